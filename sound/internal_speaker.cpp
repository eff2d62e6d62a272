#include "sound/internal_speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "app/gui.h"
#include "sound/psg.h"

bool sound_internal_speaker = false;
const char *internal_speaker_device = "/dev/console";
double internal_speaker_last_value = 0;

namespace {

// The console stays open from the first start that needs it to the end of the program.
struct Console {
  int fd = -1;
  ~Console() {
    if (fd < 0) return;
    ioctl(fd, KIOCSOUND, 0);
    close(fd);
  }
} console;

}  // namespace

void internal_speaker_start() {
  if (!sound_internal_speaker || console.fd >= 0) return;
  console.fd = open(internal_speaker_device, O_RDONLY | O_NONBLOCK);
  if (console.fd < 0) {
    printf("Couldn't open console for internal speaker output\n");
    sound_internal_speaker = false;
    GUIUpdateInternalSpeakerBut();
  }
}

void internal_speaker_sound_by_period(int period) {
  if (console.fd >= 0) ioctl(console.fd, KIOCSOUND, period);
}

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
