// Boots EmuTOS on an STE with 1 MB and runs 10 emulated seconds unthrottled,
// printing the emulated time over the host time.
//   boot_bench [TOS [DISK]]   DISK goes into drive A (a raw image or an STW image, to
//                             compare the sector-level and the bit-level floppy controller)
#include <cstdio>

#include "headless.h"
#include "machine/option.h"

int main(int argc, char **argv) {
  HeadlessOptions o;
  o.tos = argc > 1 ? argv[1] : VEMRA_EMUTOS;
  if (argc > 2) o.disk[0] = argv[2];
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "boot_bench: %s\n", error.c_str());
    return 1;
  }
  uint32_t ms = headless_run_frames(600);  // 10 s at 60 Hz
  double emulated = double(headless_emulated_cycles()) / CpuNormalHz;
  double host = ms / 1000.0;
  printf("emulated %.3f s in %.3f s host: %.1f times real time\n", emulated, host, host > 0 ? emulated / host : 0);
  headless_eject_disks(error);
  return 0;
}
