// The first-run introduction: shown when the settings hold no TOS image.
#ifndef VEMRA_APP_INTRO_H
#define VEMRA_APP_INTRO_H

// 1 abort the start, 2 go on to the TOS step, anything else: a TOS image was loaded.
int VemraIntro();

#endif
