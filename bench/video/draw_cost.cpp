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
// draw-cost drawers: host instructions per ST pixel of each line drawer, 200 lines of a whole
// low-resolution (320 pixels), medium-resolution (640) or monochrome (640) picture of varied
// video memory in one palette, for each host pixel size.
//
// draw-cost --measure SCENARIO drawn|undrawn COUNT_FILE and draw-cost --measure-drawer BPP
// KIND COUNT_FILE are the parts run under valgrind; they write the emulated cycles, or the
// pixels, measured into COUNT_FILE.
#include <fcntl.h>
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
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/test_output.h"
#include "video/draw.h"
#include "video/drawers.h"
#include "video/shifter.h"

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

// The drawers by kind, and the ST pixels of a line each draws here.
const char *const drawer_kinds[] = {"low", "low_dw", "low_400", "med", "med_400", "hi"};
const int KINDS = 6;

LPPIXELWISEPROC drawer_of(int bpp, int kind) {
  static const LPPIXELWISEPROC t[4][KINDS] = {
#define VEMRA_DRAWER_ROW(N)                                                                       \
  {draw_scanline_##N##_lowres_pixelwise, draw_scanline_##N##_lowres_pixelwise_dw,                 \
   draw_scanline_##N##_lowres_pixelwise_400, draw_scanline_##N##_medres_pixelwise,                \
   draw_scanline_##N##_medres_pixelwise_400, draw_scanline_##N##_hires}
      VEMRA_DRAWER_ROW(8), VEMRA_DRAWER_ROW(16), VEMRA_DRAWER_ROW(24), VEMRA_DRAWER_ROW(32)};
#undef VEMRA_DRAWER_ROW
  return t[bpp - 1][kind];
}

int measure_drawer(int bpp, int kind, const char *count_file) {
  const int LINES = 200, ROW_PIXELS = 1600;
  if (bpp < 1 || bpp > 4 || kind < 0 || kind >= KINDS || make_Mem(MEMCONF_512, MEMCONF_512) == 0) return 1;
  uint32_t x = 2463534242u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (uint32_t a = 0; a < mem_len; a++) Mem_End[-1 - long(a)] = uint8_t(next());
  for (uint32_t &p : pal) p = next();
  std::vector<uint8_t> image(size_t(2 * LINES + 2) * ROW_PIXELS * size_t(bpp));
  draw_line_length = ROW_PIXELS * bpp;
  draw_image_end = image.data() + image.size();
  LPPIXELWISEPROC d = drawer_of(bpp, kind);
  const bool mono = kind == KINDS - 1;
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
  for (int line = 0; line < LINES; line++) {
    shifter_draw_pointer = 0x10000 + uint32_t(line) * 160;
    draw_dest_ad = image.data() + size_t(2 * line) * size_t(draw_line_length);
    draw_dest_row_end = draw_dest_ad + draw_line_length;
    if (mono) {
      d(0, 40, 0, 0);
    } else {
      d(0, 320, 0, 0);
    }
  }
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_STOP_INSTRUMENTATION;
  FILE *f = fopen(count_file, "w");
  if (f == nullptr) return 1;
  fprintf(f, "%d\n", LINES * (kind >= 3 ? 640 : 320));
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

// Runs this program under callgrind with the arguments of one measurement (after --measure
// or --measure-drawer and before the count file): host instructions per unit the measured part
// wrote into its count file, 0 when valgrind could not run it. keep_profile names a file to keep
// the profile in (empty: none).
double profile(const char *self, const std::vector<std::string> &measurement, const std::string &keep_profile) {
  char out[] = "/tmp/draw-cost.XXXXXX";
  char counted[] = "/tmp/draw-cost-count.XXXXXX";
  int fd = mkstemp(out), fd2 = mkstemp(counted);
  if (fd >= 0) close(fd);
  if (fd2 >= 0) close(fd2);
  if (fd < 0 || fd2 < 0) return 0;
  std::string out_option = std::string("--callgrind-out-file=") + out;
  std::vector<const char *> args = {"valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
                                    "--quiet", out_option.c_str(), self};
  for (const std::string &a : measurement) args.push_back(a.c_str());
  args.push_back(counted);
  args.push_back(nullptr);
  // The machine's own messages go nowhere.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int status = -1;
  if (posix_spawnp(&child, "valgrind", &quiet, nullptr, const_cast<char *const *>(args.data()), environ) == 0)
    waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&quiet);
  double instructions = read_profile_total(out);
  unsigned long long units = 0;
  if (FILE *f = fopen(counted, "r")) {
    if (fscanf(f, "%llu", &units) != 1) units = 0;
    fclose(f);
  }
  if (!keep_profile.empty()) rename(out, keep_profile.c_str());
  unlink(out);
  unlink(counted);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || instructions <= 0 || units == 0) return 0;
  return instructions / double(units);
}

int report_drawers(const char *self) {
  printf("host instructions per ST pixel of each line drawer:\n        ");
  for (const char *k : drawer_kinds) printf(" %8s", k);
  printf("\n");
  for (int bpp = 1; bpp <= 4; bpp++) {
    printf("  %2d-bit", 8 * bpp);
    for (int kind = 0; kind < KINDS; kind++) {
      double figure = profile(self, {"--measure-drawer", std::to_string(bpp), std::to_string(kind)}, "");
      if (figure <= 0) {
        fprintf(stderr, "\ndraw-cost: valgrind did not profile the drawers (is valgrind installed?)\n");
        return 1;
      }
      printf(" %8.2f", figure);
    }
    printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && !strcmp(argv[1], "--measure")) return measure(argv[2], !strcmp(argv[3], "drawn"), argv[4]);
  if (argc == 5 && !strcmp(argv[1], "--measure-drawer")) return measure_drawer(atoi(argv[2]), atoi(argv[3]), argv[4]);
  if (argc == 2 && !strcmp(argv[1], "drawers")) return report_drawers(argv[0]);
  // DRAW_COST_PROFILES=PREFIX keeps each profile as PREFIX-SCENARIO-drawn and so on.
  const char *keep = getenv("DRAW_COST_PROFILES");
  std::vector<const Scenario *> chosen;
  for (int i = 1; i < argc; i++) {
    const Scenario *found = nullptr;
    for (const Scenario &s : scenarios)
      if (!strcmp(argv[i], s.name)) found = &s;
    if (found == nullptr) {
      fprintf(stderr, "usage: draw-cost [cpu|desktop|scroll]... | draw-cost drawers\n");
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
      const char *how = drawn ? "drawn" : "undrawn";
      std::string kept = keep ? std::string(keep) + "-" + s->name + "-" + how : "";
      figure[drawn] = profile(argv[0], {"--measure", s->name, how}, kept) * CpuNormalHz;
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
