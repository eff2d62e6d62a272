// The sound chip's loudest tone approximated on the Linux console speaker.
#ifndef VEMRA_SOUND_INTERNAL_SPEAKER_H
#define VEMRA_SOUND_INTERNAL_SPEAKER_H

extern bool sound_internal_speaker;      // settings key "InternalSpeaker"
extern const char *internal_speaker_device;  // "/dev/console"
extern double internal_speaker_last_value;   // the tone last set, 0 when silent

// At sound start when enabled: the console is opened once, on the first start that needs it.
void internal_speaker_start();
// Once a frame when enabled: follows the loudest channel whose tone is on.
void internal_speaker_vbl();
void internal_speaker_sound_by_period(int period);  // 0 silences it
void SoundStopInternalSpeaker();

#endif
