// The first-run introduction: shown when the settings hold no TOS image.
#ifndef VEMRA_APP_INTRO_H
#define VEMRA_APP_INTRO_H

// 1 abort the start (cancelled, or no TOS image chosen), 0 a TOS image was loaded and the
// introduction is complete. (2, asking for the normal TOS step, is never returned.)
int VemraIntro();

#endif
