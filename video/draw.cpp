#include "video/draw.h"

#include "machine/event_plan.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/shifter.h"

int draw_first_scanline_for_border = -30, draw_last_scanline_for_border = 240;
int bad_drawing = 0;
int draw_lock = 0;
int border = 0;
bool FullScreen = false;
int BytesPerPixel = 4;

// One plan: lines scan-line events from first, line apart, with the start of the
// VBL placed after the line event whose span holds it, then the VBL and the end.
static void lay_out_plan(screen_event_entry *plan, int first, int line, int lines, int start_vbl, int vbl) {
  int i = 0;
  for (int n = 0; n < lines; n++) {
    int t = first + line * n;
    plan[i++] = {t, event_scanline};
    if (t <= start_vbl && start_vbl < t + line) plan[i++] = {start_vbl, event_start_vbl};
  }
  plan[i++] = {vbl, event_vbl_interrupt};
  plan[i++] = {vbl, nullptr};
  plan[i] = {0, nullptr};
}

bool draw_routines_init() {
  lay_out_plan(event_plan_50hz, HblTiming, 512, 313, 158712, 160256);
  lay_out_plan(event_plan_60hz, HblTiming, 508, 263, 132060, 133604);
  lay_out_plan(event_plan_70hz, 200, 224, 501, 110680, 112224);
  event_plan_50hz_vbl = nullptr;
  for (screen_event_entry *e = event_plan_50hz; e->event; e++) {
    if (e->event == event_vbl_interrupt) event_plan_50hz_vbl = e;
  }
  return true;
}

void init_screen() {
  draw_end();
  int scale = 1;
  if (screen_res == 2) {
    shifter_y = 400;
    scale = 2;
  } else if (screen_res < 2) {
    shifter_y = 200;
  }
  draw_first_scanline_for_border = -30 * scale;
  draw_last_scanline_for_border = shifter_y + 40 * scale;
  cpu_cycles_from_hbl_to_timer_b = shifter_freq == 60 ? 400 : shifter_freq == 72 ? 192 : 404;
}

void res_change() {}

// No host image in this form: frames are not drawn.
int draw_begin() { return 1; }
void draw_end() { draw_lock = 0; }
void draw(bool) {}
bool draw_blit() { return false; }
