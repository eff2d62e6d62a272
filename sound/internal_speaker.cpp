// The tone the console speaker plays: the sound chip's loudest channel whose tone is on. The
// speaker itself is the host's (sound/host/console_speaker.cpp).
#include "sound/internal_speaker.h"

#include "machine/shell_services.h"
#include "sound/psg.h"

bool sound_internal_speaker = false;
const char *internal_speaker_device = "/dev/console";
double internal_speaker_last_value = 0;

void SoundStopInternalSpeaker() { internal_speaker_sound_by_period(0); }

void internal_speaker_vbl() {
  int loudest = -1, loudest_volume = 0;
  for (int c = 0; c < 3; c++) {
    if (psg_reg[PSGR_MIXER] & (1 << c)) continue;
    int volume = psg_reg[PSGR_VOLUME_A + c] & 15;
    if (volume > loudest_volume) loudest = c, loudest_volume = volume;
  }
  if (loudest < 0) {
    internal_speaker_sound_by_period(0);
    internal_speaker_last_value = 0;
    return;
  }
  double value = psg_tone_period(loudest) * 9.545448;
  if (value != internal_speaker_last_value) {
    internal_speaker_last_value = value;
    internal_speaker_sound_by_period(int(value));
  }
}
