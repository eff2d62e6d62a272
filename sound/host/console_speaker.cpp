// The Linux console speaker, through the KIOCSOUND ioctl on the console device.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "machine/shell_services.h"
#include "sound/internal_speaker.h"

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
