// Boots EmuTOS headless on an STE with a colour monitor, then runs its desktop for 20
// emulated seconds unthrottled with every line drawn into the host image, and prints the
// emulated time over the host time. With --sound the frames also mix their sound into the
// output ring, played by the test output a frame at a time as a stream would. With --osd the
// on-screen display is drawn over every frame as well (its clock restarts at every run of
// frames, so the logo, the speed bar and the play icon show).
#include <cstdio>
#include <cstring>

#include "headless.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/test_output.h"

int main(int argc, char **argv) {
  HeadlessOptions o;
  o.tos = VEMRA_EMUTOS;
  bool sound = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--sound") == 0) sound = true;
    else if (strcmp(argv[i], "--osd") == 0) o.osd = true;
    else o.tos = argv[i];
  }
  o.draw = true;
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "desktop_bench: %s\n", error.c_str());
    return 1;
  }
  if (sound) {
    SoundUseTestOutput();
    sound_test_play_frames = true;
  }
  headless_run_frames(25 * 60);  // to the desktop
  uint64_t start = headless_emulated_cycles(), goal = 20ull * CpuNormalHz;
  uint32_t ms = 0;
  while (headless_emulated_cycles() - start < goal) ms += headless_run_frames(shifter_freq_idx == 1 ? 60 : 50);
  double emulated = double(headless_emulated_cycles() - start) / CpuNormalHz;
  double host = ms / 1000.0;
  printf("desktop, every line drawn%s%s: emulated %.3f s in %.3f s host: %.1f times real time\n",
         sound ? ", sound mixed" : "", o.osd ? ", on-screen display" : "", emulated, host, host > 0 ? emulated / host : 0);
  return 0;
}
