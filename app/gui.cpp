#include "app/gui.h"

// No display is open.
int PeekEvent() { return 2; }
