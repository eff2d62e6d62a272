// Boots EmuTOS headless on an STE with a colour monitor, then runs its desktop for 20
// emulated seconds unthrottled with every line drawn into the host image, and prints the
// emulated time over the host time.
#include <cstdio>

#include "headless.h"
#include "machine/option.h"
#include "machine/run.h"

int main(int argc, char **argv) {
  HeadlessOptions o;
  o.tos = argc > 1 ? argv[1] : VEMRA_DATA_DIR "/tos/etos256us.img";
  o.draw = true;
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "desktop_bench: %s\n", error.c_str());
    return 1;
  }
  headless_run_frames(25 * 60);  // to the desktop
  uint64_t start = headless_emulated_cycles(), goal = 20ull * CpuNormalHz;
  uint32_t ms = 0;
  while (headless_emulated_cycles() - start < goal) ms += headless_run_frames(shifter_freq_idx == 1 ? 60 : 50);
  double emulated = double(headless_emulated_cycles() - start) / CpuNormalHz;
  double host = ms / 1000.0;
  printf("desktop, every line drawn: emulated %.3f s in %.3f s host: %.1f times real time\n",
         emulated, host, host > 0 ? emulated / host : 0);
  return 0;
}
