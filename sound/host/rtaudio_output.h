// The program's audio output: RtAudio on ALSA, one of the output libraries of
// sound/sound_output.h, and the choice of the library the settings name.
#ifndef VEMRA_SOUND_HOST_RTAUDIO_OUTPUT_H
#define VEMRA_SOUND_HOST_RTAUDIO_OUTPUT_H

#include "sound/sound_output.h"

// Releases the library in use and takes the one x_sound_lib names, when it can be had.
int InitSound();

// The RtAudio library (RtAudio on ALSA).
bool Rt_Init();
extern const TSoundLibrary rt_sound_library;

#endif
