// draw-cost: host instructions per ST pixel of each line drawer, for each host pixel size,
// counted by callgrind (valgrind's instruction counter, which the load of the host does not
// change): 200 lines of a whole low-resolution (320 pixels), medium-resolution (640) or
// monochrome (640) picture of varied video memory in one palette. Each figure is one run of
// this program under valgrind. (The whole machine's figures, drawn and without drawing, are
// speed_bench's.)
//
// draw-cost --measure BPP KIND COUNT_FILE is the part run under valgrind; it writes the ST
// pixels drawn into COUNT_FILE.
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "callgrind_profile.h"
#include "cpu/stmemory.h"
#include "machine/mmu.h"
#include "video/draw.h"
#include "video/drawers.h"
#include "video/shifter.h"

namespace {

const char *const drawer_kinds[] = {"low", "low_dw", "low_400", "med", "med_400", "hi"};
const int KINDS = 6;
const int LINES = 200;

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

int measure(int bpp, int kind, const char *count_file) {
  const int ROW_PIXELS = 1600;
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

// One drawer measured under callgrind: host instructions per ST pixel, 0 when valgrind could
// not run it.
double profile(const char *self, int bpp, int kind) {
  std::string out = bench_temp_file("draw-cost"), counted = bench_temp_file("draw-cost-pixels");
  double per_pixel = 0;
  if (!out.empty() && !counted.empty() &&
      bench_spawn({"valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no", "--quiet",
                   "--callgrind-out-file=" + out, self, "--measure", std::to_string(bpp), std::to_string(kind),
                   counted})) {
    unsigned long pixels = 0;
    if (FILE *f = fopen(counted.c_str(), "r")) {
      if (fscanf(f, "%lu", &pixels) != 1) pixels = 0;
      fclose(f);
    }
    if (pixels > 0) per_pixel = callgrind_total(out) / double(pixels);
  }
  unlink(out.c_str());
  unlink(counted.c_str());
  return per_pixel;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && !strcmp(argv[1], "--measure")) return measure(atoi(argv[2]), atoi(argv[3]), argv[4]);
  if (argc != 1) {
    fprintf(stderr, "usage: draw-cost\n");
    return 2;
  }
  printf("host instructions per ST pixel of each line drawer:\n        ");
  for (const char *k : drawer_kinds) printf(" %8s", k);
  printf("\n");
  for (int bpp = 1; bpp <= 4; bpp++) {
    printf("  %2d-bit", 8 * bpp);
    for (int kind = 0; kind < KINDS; kind++) {
      double figure = profile(argv[0], bpp, kind);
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
