// Sound output for a run: the frame mixer that once a video frame mixes and filters the sound
// chip's channels and the DMA sound into the host output ring, keeping a set number of frames
// ahead of the play position.
#ifndef VEMRA_SOUND_SOUND_H
#define VEMRA_SOUND_SOUND_H

#include <atomic>
#include <cstdint>

enum {  // output types (sound_mode)
  SOUND_MODE_MUTE = 0, SOUND_MODE_NOFILTER, SOUND_MODE_CHIP, SOUND_MODE_EMULATED,
  SOUND_MODE_SHARPCHIP, SOUND_MODE_SHARPSAMPLES, SOUND_MODE_MONITOR
};

extern int sound_mode;       // settings key "SoundMode"
extern int sound_last_mode;  // settings key "LastSoundMode"
extern int psg_write_n_screens_ahead;  // settings key "WriteAhead"
extern int psg_voltage, psg_dv;  // the output filter at the current frame's write end
extern bool sound_first_vbl;

// 0 started or nothing to do; 1 failed or not wanted.
int Sound_Start();
void Sound_Stop(bool quitting);
// Once a frame, from the VBL event.
int Sound_VBL();

// The frames the mixer writes ahead of the play position: the setting, clamped so that the
// writer never reaches the samples the player has yet to play.
int sound_write_ahead(int samples_per_frame);

#endif
