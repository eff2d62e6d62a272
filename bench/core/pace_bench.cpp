// Runs frames paced to real time at 100% speed, as the program does, at 50, 60 and 72 Hz (an
// idle ROM at the frequency set through the sync register, or on a monochrome monitor), and
// prints the host time they took against the time the frames stand for (frame count /
// frequency, the frame length at 100% speed).
//   pace_bench [SECONDS]   the seconds of frames at each frequency (default 60)
#include <cstdio>
#include <cstdlib>

#include "headless.h"
#include "machine/iodecoder.h"
#include "machine/run.h"
#include "video/shifter.h"

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? atoi(argv[1]) : 60;
  struct Rate {
    int freq;
    bool mono;
    uint8_t sync;
  } rates[] = {{50, false, 2}, {60, false, 0}, {72, true, 0}};
  for (const Rate &r : rates) {
    HeadlessOptions o;
    o.tos = IDLE_ROM;
    o.mono = r.mono;
    std::string error;
    if (!headless_start(o, error)) {
      fprintf(stderr, "pace_bench: %s\n", error.c_str());
      return 1;
    }
    if (!r.mono) io_write_b(0xFF820A, r.sync);
    headless_run_frames(2);  // the frequency holds from the next frame on
    if (shifter_freq != r.freq) {
      fprintf(stderr, "pace_bench: the machine runs at %d Hz, not %d\n", shifter_freq, r.freq);
      return 1;
    }
    disable_speed_limiting = false;
    const int frames = seconds * r.freq;
    uint32_t ms = headless_run_frames(frames);
    disable_speed_limiting = true;
    double host = ms / 1000.0, real = double(frames) / r.freq;
    printf("%d Hz: %d frames in %.3f s host for %.3f s: %+.3f%%\n", r.freq, frames, host, real,
           100.0 * (host - real) / real);
  }
  return 0;
}
