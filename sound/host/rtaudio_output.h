// The program's audio output: RtAudio on ALSA, one of the output libraries of
// sound/sound_output.h, and the choice of the library the settings name.
#ifndef VEMRA_SOUND_HOST_RTAUDIO_OUTPUT_H
#define VEMRA_SOUND_HOST_RTAUDIO_OUTPUT_H

#include <vector>

#include "sound/sound_output.h"

// Releases the library in use and takes the one x_sound_lib names, when it can be had.
int InitSound();

// The RtAudio library (RtAudio on ALSA).
bool Rt_Init();

// The output devices the library probed, by their numbers, with the default output marked;
// none while the library is not in use.
struct TSoundDevice {
  EasyStr name;
  int id;
  bool is_default;
};
std::vector<TSoundDevice> Rt_OutputDevices();
extern const TSoundLibrary rt_sound_library;

#endif
