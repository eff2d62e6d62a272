// The machine's clock wraps round every 2^32 cycles and passes 2^31 on the way. EmuTOS runs
// a program that keeps timers A, B and D and the floppy controller busy; started with the
// clock placed so that it passes 2^31 or 2^32 while the program runs, the machine does
// exactly what it does when started at 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "../storage/disk_fixtures.h"
#include "../storage/fat12.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/option.h"
#include "machine/run.h"
#include "storage/blank_disk.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

const int kFramesToCrossing = 60;  // frames run one by one before the clock passes the boundary
const int kFrames = 2 * kFramesToCrossing;
const int kWindow = 50;             // frames over which the counts are compared

// What the program's counters and the clock show after one frame.
struct Sample {
  uint32_t vbl;  // time of the frame's VBL, counted from power-on
  uint32_t hz_200, timer_a, timer_b, timer_d, reads, failed;
};

struct Outcome {
  uint32_t boot_frames = 0;  // frames until the program's counters showed; 0: never
  uint32_t ram_digest = 0;
  char cpu[256] = {};
  Sample samples[kFrames + 1] = {};
};

// Where the program keeps its counts: a mark, then timers A, B and D, reads and failed reads.
constexpr uint32_t kCounts = 0x200, kCountsMark = 0x434C4B57;  // "CLKW"

Sample sample() {
  return {uint32_t(time_diff(cpu_time_of_last_vbl, power_on_time)), headless_lpeek(0x4BA),
          headless_lpeek(kCounts + 4),  headless_lpeek(kCounts + 8),  headless_lpeek(kCounts + 12),
          headless_lpeek(kCounts + 16), headless_lpeek(kCounts + 20)};
}

// Boots EmuTOS from the disk with the clock starting at `clock`, waits for the program's
// counts and then runs single frames. In a process of its own, so that every run starts from
// the same state.
Outcome run_machine(const std::string &disk, const std::string &write_dir, int32_t clock) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);  // a clock that stops never reaches the next frame
    Outcome o;
    HeadlessOptions h;
    h.tos = tos_path();
    h.disk[0] = disk;
    h.write_dir = write_dir;
    h.clock = clock;
    std::string error;
    if (headless_start(h, error)) {
      headless_run_frames(1);
      headless_fix_clock();
      for (uint32_t f = 0; f < 3000 && !o.boot_frames; f += 10) {
        headless_run_frames(10);
        if (headless_lpeek(kCounts) == kCountsMark) o.boot_frames = f + 10;
      }
      if (o.boot_frames) {
        o.samples[0] = sample();
        for (int i = 1; i <= kFrames; i++) {
          headless_run_frames(1);
          o.samples[i] = sample();
        }
      }
      uint32_t h32 = 2166136261u;
      for (uint32_t a = 0; a < mem_len; a++) h32 = (h32 ^ headless_peek(a)) * 16777619u;
      o.ram_digest = h32;
      snprintf(o.cpu, sizeof o.cpu, "%s", headless_cpu_state().c_str());
    }
    ssize_t w = write(fds[1], &o, sizeof o);
    _exit(w == ssize_t(sizeof o) ? 0 : 1);
  }
  close(fds[1]);
  Outcome o;
  size_t got = 0;
  while (got < sizeof o) {
    ssize_t r = read(fds[0], reinterpret_cast<char *>(&o) + got, sizeof o - got);
    if (r <= 0) break;
    got += size_t(r);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the machine's process failed";
  if (got != sizeof o) return {};
  return o;
}

class ClockWrapTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string disk;
  void SetUp() override {
    struct stat st;
    if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
    disk = dir / "clock.st";
    ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
    Bytes img = read_file(disk);
    Fat12(img).add_file_in_folder("AUTO       ", "CLOCKWRAPRG", read_file(CLOCKWRAP_PRG));
    write_file(disk, img);
  }
};

// Counts over the frames a to b of a run.
struct Counts {
  double cycles, hz_200, timer_a, timer_b, timer_d, reads;
};
Counts counts(const Outcome &o, int a, int b) {
  const Sample &s = o.samples[a], &e = o.samples[b];
  return {double(e.vbl - s.vbl),       double(e.hz_200 - s.hz_200),   double(e.timer_a - s.timer_a),
          double(e.timer_b - s.timer_b), double(e.timer_d - s.timer_d), double(e.reads - s.reads)};
}

TEST_F(ClockWrapTest, RunsAcrossTwoToThe31And32AsFromZero) {
  fflush(stdout);  // nothing of this process's output for the machines' processes to write
  Outcome from0 = run_machine(disk, dir.path, 0);
  ASSERT_NE(from0.boot_frames, 0u) << "the program did not run";
  const uint32_t frame = from0.samples[1].vbl - from0.samples[0].vbl;
  // The frame's length in cycles and the rates of TOS's 200 Hz timer C and the program's
  // timers over a stretch of frames, with the floppy reads going on. (How many reads fit
  // depends on the tracks that the stretch reads; they are compared with the run from 0.)
  auto expect_rates = [&](const Outcome &o, int a, int b, const char *what) {
    Counts c = counts(o, a, b);
    double seconds = c.cycles / CpuNormalHz;
    EXPECT_EQ(c.cycles, double(b - a) * frame) << what;
    EXPECT_NEAR(c.hz_200, 200 * seconds, 1.0) << what;
    EXPECT_NEAR(c.timer_a, 400 * seconds, 1.0) << what;
    EXPECT_NEAR(c.timer_b, 256 * seconds, 1.0) << what;
    EXPECT_NEAR(c.timer_d, 1024 * seconds, 1.0) << what;
    EXPECT_GT(c.reads, 10.0) << what;
  };
  const int m = kFramesToCrossing;
  expect_rates(from0, m - kWindow, m, "from 0");

  for (uint64_t boundary : {uint64_t(1) << 31, uint64_t(1) << 32}) {
    SCOPED_TRACE(boundary == uint64_t(1) << 31 ? "across 2^31" : "across 2^32");
    // Half a frame after the VBL of frame m the clock passes the boundary.
    const int32_t clock = int32_t(uint32_t(boundary - from0.samples[m].vbl - frame / 2));
    Outcome o = run_machine(disk, dir.path, clock);
    ASSERT_EQ(o.boot_frames, from0.boot_frames);
    for (int i = 1; i <= kFrames; i++)
      ASSERT_EQ(o.samples[i].vbl - o.samples[i - 1].vbl, frame) << "frame " << i;
    expect_rates(o, m - kWindow, m, "before");
    expect_rates(o, m + 1, m + 1 + kWindow, "after");
    expect_rates(o, m - kWindow / 2, m + kWindow / 2, "across");
    EXPECT_EQ(o.samples[kFrames].failed, 0u);
    // Cycle for cycle the same machine.
    EXPECT_EQ(memcmp(o.samples, from0.samples, sizeof o.samples), 0);
    EXPECT_EQ(o.ram_digest, from0.ram_digest);
    EXPECT_STREQ(o.cpu, from0.cpu);
  }
}

}  // namespace
