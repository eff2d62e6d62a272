#include "machine/blitter.h"

blitter_struct Blit;

// No blit can be started yet.
void Blitter_Start_Now() {}
