// The sound chip's loudest tone approximated on the Linux console speaker.
#ifndef VEMRA_SOUND_INTERNAL_SPEAKER_H
#define VEMRA_SOUND_INTERNAL_SPEAKER_H

extern bool sound_internal_speaker;      // settings key "InternalSpeaker"
extern const char *internal_speaker_device;  // "/dev/console"
extern double internal_speaker_last_value;   // the tone last set, 0 when silent

// Once a frame when enabled: follows the loudest channel whose tone is on. The speaker's
// start and tone are the host's (internal_speaker_start, internal_speaker_sound_by_period in
// machine/shell_services.h).
void internal_speaker_vbl();
void SoundStopInternalSpeaker();

#endif
