// Boots EmuTOS on an STE with 1 MB and runs 20000 frames unthrottled (over 330 emulated
// seconds, past the point where the cycle clock passes 2^31), printing the host time per
// frame for the first 1000 frames, for the thousand frames around 2^31 and for the rest.
#include <cstdio>

#include "cpu/registers.h"
#include "headless.h"
#include "machine/option.h"

int main(int argc, char **argv) {
  HeadlessOptions o;
  o.tos = argc > 1 ? argv[1] : VEMRA_EMUTOS;
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "long_run_bench: %s\n", error.c_str());
    return 1;
  }
  // At 60 Hz a frame is 133604 cycles: 2^31 is passed in frame 16073.
  struct Stretch {
    const char *name;
    int frames;
  } stretches[] = {{"frames 0-1000", 1000},
                   {"frames 1000-15573", 14573},
                   {"frames 15573-16573 (2^31)", 1000},
                   {"frames 16573-20000", 3427}};
  for (const Stretch &s : stretches) {
    uint32_t ms = headless_run_frames(s.frames);
    printf("%-28s %8.4f ms a frame\n", s.name, double(ms) / s.frames);
  }
  double emulated = double(headless_emulated_cycles()) / CpuNormalHz;
  printf("emulated %.3f s, clock now %u\n", emulated, uint32_t(cpu_time_now()));
  return 0;
}
