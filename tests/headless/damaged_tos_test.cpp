// A damaged TOS image that faults before its first frame with a stack pointer the exception
// frame cannot use: the double fault resets the ST, which faults again at once, for ever. A
// run of frames still ends after those frames of emulated time, the clock running on through
// every reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "headless.h"
#include "machine/run.h"
#include "tests/support/tempdir.h"
#include "video/osd.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

// Stops a run that has not ended by itself after the time given, as any part of the system may
// stop one, so that a run that would go on for ever fails the test instead of holding it.
class Watchdog {
public:
  explicit Watchdog(int seconds) : thread([this, seconds] {
      std::unique_lock<std::mutex> lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; })) {
        fired = true;
        runstate = RUNSTATE_STOPPING;
      }
    }) {}
  ~Watchdog() { stop(); }
  // True when the run had to be stopped.
  bool stop() {
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
    return fired;
  }

private:
  std::mutex m;
  std::condition_variable cv;
  bool done = false, fired = false;
  std::thread thread;
};

// Standard output goes nowhere while the machine prints a line for every power-on.
class QuietOutput {
public:
  QuietOutput() {
    fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietOutput() {
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }

private:
  int saved;
};

TEST(DamagedTos, ARunOfFramesEndsThoughTheMachineResetsForEver) {
  struct stat st;
  if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  std::string tos = TempDir::Read(tos_path());
  struct Case {
    const char *what;
    std::string image;
  };
  // The stack pointer is 0 after power-on until TOS sets one, so an exception before that
  // cannot push its frame: ILLEGAL as the first instruction, which faults before it takes any
  // time, or an image cut after its header, which runs into the 0xFF filling the rest of the
  // ROM (line F).
  std::string illegal = tos;
  illegal[0] = char(0x4A);
  illegal[1] = char(0xFC);
  const Case cases[] = {{"ILLEGAL at the start", illegal}, {"cut after 64 bytes", tos.substr(0, 64)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    HeadlessOptions o;
    o.tos = dir.Write("damaged.img", c.image);
    o.mem_kb = 512;
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
    osd_scroller = "";
    const uint64_t before = headless_emulated_cycles();
    bool stopped;
    {
      QuietOutput quiet;
      Watchdog watchdog(60);
      headless_run_frames(20);
      stopped = watchdog.stop();
    }
    EXPECT_FALSE(stopped) << "the run did not end by itself";
    // TOS never gets to set 50 Hz: frames of the colour monitor's 60 Hz, the count stopping at
    // the scan line after the last VBL.
    const uint64_t cycles = headless_emulated_cycles() - before;
    EXPECT_GE(cycles, 20 * 133604ull);
    EXPECT_LE(cycles, 20 * 133604ull + 512);
    EXPECT_STREQ(osd_scroller.c_str(), "CRASH AND BURN - ST RESET");
  }
}

}  // namespace
