#include "machine/mfp.h"

// No interrupt source is attached yet.
void check_for_interrupts_pending() {}
