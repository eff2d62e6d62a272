#include "app/intro.h"

// The introduction pages are not part of the program yet: start-up goes on
// to the TOS step, which asks for an image when none loads.
int VemraIntro() { return 2; }
