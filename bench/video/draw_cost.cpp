// draw-cost [SCENARIO...]: host instructions per emulated second, counted by callgrind
// (valgrind's instruction counter, which the load of the host does not change), of the whole
// machine with its picture drawn (every frame converted into the host image, as in the
// program window) and without a display (the headless driver with no host image), for:
//   cpu      the CPU-bound program of cpu-bench started with the interrupts masked once
//            EmuTOS has booted, on an STF with 1 MB: the picture never changes;
//   desktop  the EmuTOS desktop on an STE, its sound mixed into the output ring;
//   scroll   an STE scrolling its whole screen one pixel every frame by hardware scrolling
//            (tests/video/st/hscroll.s): every line differs from the last frame's.
// With no scenario named, all three. Each figure is one run of this program under valgrind,
// measuring 50 frames once the scenario is under way.
//
// draw-cost --measure SCENARIO drawn|undrawn COUNT_FILE is the part run under valgrind; it
// writes the emulated cycles measured into COUNT_FILE.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/test_output.h"

extern char **environ;

namespace {

const int MEASURED_FRAMES = 50;
const uint32_t PROGRAM_BASE = 0x1000;

struct Scenario {
  const char *name, *title;
};
const Scenario scenarios[] = {
    {"cpu", "CPU-bound program, STF"},
    {"desktop", "EmuTOS desktop with sound, STE"},
    {"scroll", "whole-screen hardware scroll, STE"},
};

bool load_file(const char *path, std::vector<uint8_t> &out) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return false;
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back(uint8_t(c));
  fclose(f);
  return true;
}

// Brings the scenario to its measured part; false with a message when it cannot.
bool set_up(const std::string &name, bool drawn) {
  HeadlessOptions o;
  o.tos = VEMRA_EMUTOS;
  o.draw = drawn;
  o.model = name == "cpu" ? STF : STE;
  if (name == "scroll") o.tos = HSCROLL_ROM;
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "draw-cost: %s\n", error.c_str());
    return false;
  }
  if (name == "cpu") {
    std::vector<uint8_t> program;
    if (!load_file(CPU_MIX_BIN, program)) {
      fprintf(stderr, "draw-cost: cannot open %s\n", CPU_MIX_BIN);
      return false;
    }
    headless_run_frames(100);  // EmuTOS boots
    for (size_t i = 0; i < program.size(); i++) m68k_poke(PROGRAM_BASE + uint32_t(i), program[i]);
    // EmuTOS waits in STOP between interrupts; the program runs with them masked.
    cpu_stopped = false;
    sr = 0x2700;
    M68000.SetPC(PROGRAM_BASE);
  } else if (name == "desktop") {
    SoundUseTestOutput();
    sound_test_play_frames = true;
    headless_run_frames(25 * 60);  // to the desktop
  } else {
    headless_run_frames(10);
  }
  return true;
}

int measure(const std::string &name, bool drawn, const char *count_file) {
  if (!set_up(name, drawn)) return 1;
  uint64_t before = headless_emulated_cycles();
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
  headless_run_frames(MEASURED_FRAMES);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_STOP_INSTRUMENTATION;
  FILE *f = fopen(count_file, "w");
  if (f == nullptr) return 1;
  fprintf(f, "%llu\n", (unsigned long long)(headless_emulated_cycles() - before));
  fclose(f);
  return 0;
}

// The host instructions counted in a callgrind profile.
double read_profile_total(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 7, "totals:") == 0) return atof(line.c_str() + 7);
  return 0;
}

// Runs one measurement under callgrind: host instructions per emulated second, 0 when valgrind
// could not run it. keep_profile names a file to keep the profile in (empty: none).
double profile(const char *self, const std::string &name, bool drawn, const std::string &keep_profile) {
  char out[] = "/tmp/draw-cost.XXXXXX";
  char counted[] = "/tmp/draw-cost-cycles.XXXXXX";
  int fd = mkstemp(out), fd2 = mkstemp(counted);
  if (fd >= 0) close(fd);
  if (fd2 >= 0) close(fd2);
  if (fd < 0 || fd2 < 0) return 0;
  std::string out_option = std::string("--callgrind-out-file=") + out;
  std::vector<const char *> args = {"valgrind", "--tool=callgrind", "--instr-atstart=no",
                                    "--collect-atstart=no", "--quiet", out_option.c_str(), self,
                                    "--measure", name.c_str(), drawn ? "drawn" : "undrawn", counted,
                                    nullptr};
  pid_t child;
  int status = -1;
  if (posix_spawnp(&child, "valgrind", nullptr, nullptr, const_cast<char *const *>(args.data()), environ) == 0)
    waitpid(child, &status, 0);
  double instructions = read_profile_total(out);
  unsigned long long cycles = 0;
  if (FILE *f = fopen(counted, "r")) {
    if (fscanf(f, "%llu", &cycles) != 1) cycles = 0;
    fclose(f);
  }
  if (!keep_profile.empty()) rename(out, keep_profile.c_str());
  unlink(out);
  unlink(counted);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || instructions <= 0 || cycles == 0) return 0;
  return instructions / (double(cycles) / CpuNormalHz);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && !strcmp(argv[1], "--measure")) return measure(argv[2], !strcmp(argv[3], "drawn"), argv[4]);
  // DRAW_COST_PROFILES=PREFIX keeps each profile as PREFIX-SCENARIO-drawn and so on.
  const char *keep = getenv("DRAW_COST_PROFILES");
  std::vector<const Scenario *> chosen;
  for (int i = 1; i < argc; i++) {
    const Scenario *found = nullptr;
    for (const Scenario &s : scenarios)
      if (!strcmp(argv[i], s.name)) found = &s;
    if (found == nullptr) {
      fprintf(stderr, "usage: draw-cost [cpu|desktop|scroll]...\n");
      return 2;
    }
    chosen.push_back(found);
  }
  if (chosen.empty())
    for (const Scenario &s : scenarios) chosen.push_back(&s);
  printf("host instructions per emulated second (millions), drawn and without a display:\n");
  for (const Scenario *s : chosen) {
    double figure[2];
    for (int drawn = 0; drawn < 2; drawn++) {
      std::string kept = keep ? std::string(keep) + "-" + s->name + (drawn ? "-drawn" : "-undrawn") : "";
      figure[drawn] = profile(argv[0], s->name, drawn != 0, kept);
      if (figure[drawn] <= 0) {
        fprintf(stderr, "draw-cost: valgrind did not profile %s (is valgrind installed?)\n", s->name);
        return 1;
      }
    }
    printf("  %-36s drawn %6.1f  without a display %6.1f  drawing %6.1f\n", s->title, figure[1] / 1e6,
           figure[0] / 1e6, (figure[1] - figure[0]) / 1e6);
  }
  return 0;
}
