/*
 * Opens, steps through and closes the drawing of one frame, and holds the destination pointers
 * that the line drawers write through. draw_begin locks the host image, then sets draw_lock, picks
 * the drawers and points at the first line; draw_next_scanline moves down a line at a time;
 * draw_end closes the frame, and only then will draw_blit present it. Outside that bracket
 * draw_scanline is the empty drawer, so a stray call writes nothing. draw() goes through the whole
 * sequence at once from the current screen address and puts the shifter's position back
 * afterwards.
 */
#include "video/draw.h"

#include <cstring>

#include "video/display.h"
#include "video/line_cache.h"
#include "machine/shell_services.h"
#include "machine/emudetect.h"
#include "machine/event_plan.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/osd.h"
#include "video/osd_drawers.h"
#include "video/palette.h"
#include "video/shifter.h"

LPPIXELWISEPROC draw_scanline = draw_scanline_dont;
LPPIXELWISEPROC draw_scanline_lowres = draw_scanline_dont;
LPPIXELWISEPROC draw_scanline_medres = draw_scanline_dont;

uint8_t draw_lock = 0;
uint8_t *draw_mem = nullptr;
int draw_line_length = 0;
uint8_t *draw_dest_ad = nullptr;
uint8_t *draw_dest_next_scanline = nullptr;
int draw_dest_increase_y = 0;
uint8_t *draw_dest_row_end = nullptr;
uint8_t *draw_image_end = nullptr;
RECT draw_blit_source_rect = {0, 0, 320, 200};
int draw_first_possible_line = 0, draw_last_possible_line = 200;
int draw_first_scanline_for_border = -30, draw_last_scanline_for_border = 240;
int res_vertical_scale = 1;
// Frames still to begin with the letterbox and the rows between lines painted black; draw_begin
// counts it down.
uint8_t draw_grille_black = 6;
int x_draw_surround_count = 4;
uint8_t CanUse_400 = 0;
uint8_t draw_fs_fx = 0;
uint8_t ResChangeResize = 1;

// The drawers by size mode, bytes per pixel and ST resolution.
static const LPPIXELWISEPROC drawer_table[3][4][3] = {
    {{draw_scanline_8_lowres_pixelwise, draw_scanline_8_medres_pixelwise, draw_scanline_8_hires},
     {draw_scanline_16_lowres_pixelwise, draw_scanline_16_medres_pixelwise,
      draw_scanline_16_hires},
     {draw_scanline_24_lowres_pixelwise, draw_scanline_24_medres_pixelwise,
      draw_scanline_24_hires},
     {draw_scanline_32_lowres_pixelwise, draw_scanline_32_medres_pixelwise,
      draw_scanline_32_hires}},
    {{draw_scanline_8_lowres_pixelwise_400, draw_scanline_8_medres_pixelwise_400,
      draw_scanline_8_hires},
     {draw_scanline_16_lowres_pixelwise_400, draw_scanline_16_medres_pixelwise_400,
      draw_scanline_16_hires},
     {draw_scanline_24_lowres_pixelwise_400, draw_scanline_24_medres_pixelwise_400,
      draw_scanline_24_hires},
     {draw_scanline_32_lowres_pixelwise_400, draw_scanline_32_medres_pixelwise_400,
      draw_scanline_32_hires}},
    {{draw_scanline_8_lowres_pixelwise_dw, draw_scanline_8_medres_pixelwise,
      draw_scanline_8_hires},
     {draw_scanline_16_lowres_pixelwise_dw, draw_scanline_16_medres_pixelwise,
      draw_scanline_16_hires},
     {draw_scanline_24_lowres_pixelwise_dw, draw_scanline_24_medres_pixelwise,
      draw_scanline_24_hires},
     {draw_scanline_32_lowres_pixelwise_dw, draw_scanline_32_medres_pixelwise,
      draw_scanline_32_hires}},
};

// Null until draw_routines_init copies drawer_table into it, so that must run before the first
// frame.
LPPIXELWISEPROC jump_draw_scanline[3][4][3];

void draw_scanline_dont(int, int, int, int) {}

// A null start, or one at or past the image's end, gives an empty row, which leaves the drawers no
// room to write. Otherwise the row is cut off at the image's end: 640 pixels of 4 bytes end 2560
// bytes on, or sooner if less is left.
void draw_set_dest(uint8_t *row_start) {
  draw_dest_ad = row_start;
  size_t row = size_t(Disp.SurfaceWidth) * size_t(BytesPerPixel);
  if (row_start == nullptr || draw_image_end == nullptr || row_start >= draw_image_end) {
    draw_dest_row_end = row_start;
  } else {
    size_t left = size_t(draw_image_end - row_start);
    draw_dest_row_end = row_start + (row < left ? row : left);
  }
}

void draw_next_scanline() {
  if (!draw_lock) return;
  uint8_t *next = draw_dest_next_scanline;
  // Past the image nothing more is written; the pointer stays at its end.
  if (next == nullptr || next >= draw_image_end) {
    draw_set_dest(draw_image_end);
    return;
  }
  draw_set_dest(next);
  // Distances are compared instead of pointers, so no address beyond the image is ever formed.
  // With one row left and a step of two, the next line becomes the image's end.
  if (size_t(draw_image_end - next) > size_t(draw_dest_increase_y)) {
    draw_dest_next_scanline = next + draw_dest_increase_y;
  } else {
    draw_dest_next_scanline = draw_image_end;
  }
}

// One frame's event plan: lines scan-line events from first, line apart, the start of the
// VBL right after the line event whose span holds it, then the VBL and the end entry.
static void lay_out_plan(screen_event_entry *plan, int size, int first, int line, int lines,
                         int start_vbl, int vbl) {
  int i = 0;
  for (int n = 0; n < lines; n++) {
    int t = first + line * n;
    plan[i++] = {t, event_scanline};
    // The spans touch without overlapping, so the entry goes in at most once. In the 70 Hz plan,
    // line event 493 is at 200 + 224 * 493 = 110632 and the next at 110856, so 110680 falls
    // between them.
    if (t <= start_vbl && start_vbl < t + line) plan[i++] = {start_vbl, event_start_vbl};
  }
  plan[i++] = {vbl, event_vbl_interrupt};
  plan[i++] = {vbl, nullptr};
  while (i <= size) plan[i++] = {0, nullptr};
}

bool draw_routines_init() {
  // Each VBL time is the line length times the line count, as in 512 * 313 = 160256, and each VBL
  // start lies 1544 before it. A change to one of these numbers needs the others to follow.
  lay_out_plan(event_plan_50hz, EVENT_PLAN_50HZ_SIZE, HblTiming, 512, 313, 158712, 160256);
  lay_out_plan(event_plan_60hz, EVENT_PLAN_60HZ_SIZE, HblTiming, 508, 263, 132060, 133604);
  lay_out_plan(event_plan_70hz, EVENT_PLAN_70HZ_SIZE, 200, 224, 501, 110680, 112224);
  event_plan_50hz_vbl = nullptr;
  // Searched for, because the inserted VBL start shifts the later entries; the null event ends the
  // loop.
  for (screen_event_entry *e = event_plan_50hz; e->event; e++) {
    if (e->event == event_vbl_interrupt) event_plan_50hz_vbl = e;
  }
  // This is the address of the drawers' own palette array, so colours stored through it are the
  // ones they read.
  PCpal = Get_PCpal();
  memcpy(jump_draw_scanline, drawer_table, sizeof drawer_table);
  draw_scanline = draw_scanline_dont;
  osd_routines_init();
  return true;
}

void init_screen() {
  // An open frame is closed first, while the sizes it was begun with still hold. A screen_res
  // other than 0 to 2 leaves the previous sizes in place.
  draw_end();
  if (screen_res == 0) {
    shifter_x = 320;
    shifter_y = 200;
    res_vertical_scale = 1;
  } else if (screen_res == 1) {
    shifter_x = 640;
    shifter_y = 200;
    res_vertical_scale = 1;
  } else if (screen_res == 2) {
    shifter_x = 640;
    shifter_y = 400;
    res_vertical_scale = 2;
  }
  // The borders add 30 lines above and 40 below, scaled: low resolution runs from -30 to 240, 270
  // lines, and high resolution from -60 to 480, 540 lines.
  draw_first_scanline_for_border = -30 * res_vertical_scale;
  draw_last_scanline_for_border = shifter_y + 40 * res_vertical_scale;
  cpu_cycles_from_hbl_to_timer_b = shifter_freq == 60 ? 400 : shifter_freq == 72 ? 192 : 404;
}

// Between frames the second call only installs the empty drawer; the real choice is then made by
// the next draw_begin.
void res_change() {
  if (ResChangeResize) VemrWinResize(0, 0);
  draw_set_jumps_and_source();
}

// Kept within the table's four rows: 0 or less takes the 8-bit drawers, above 4 the 32-bit ones.
static int bytes_index() {
  int i = BytesPerPixel - 1;
  return i < 0 ? 0 : i > 3 ? 3 : i;
}

static int res_index() { return screen_res < 0 ? 0 : screen_res > 2 ? 2 : screen_res; }

// The drawers of a size mode and host pixel size: the current one for resolution res, and
// the two that a shift-mode write switches between.
static void select_drawers(int mode, int b, int res) {
  draw_scanline = jump_draw_scanline[mode][b][res];
  draw_scanline_lowres = jump_draw_scanline[mode][b][0];
  draw_scanline_medres = jump_draw_scanline[mode][b][1];
}

// Needs an open frame, as the line step comes from the locked image's row length. The cases are
// tested in order and the first match decides: Falcon mode, extended monitor, full screen or 400
// lines, then the plain window.
void draw_set_jumps_and_source() {
  if (!draw_lock) {
    draw_scanline = draw_scanline_dont;
    return;
  }
  const int b = bytes_index();
  const bool borders = border & 1;
  RECT &rc = draw_blit_source_rect;
  rc.left = rc.top = 0;
  if (emudetect_falcon_mode) {
    const int s = emudetect_falcon_mode_size;
    // All three are the same, so a shift-mode write cannot switch to an ST drawer.
    draw_scanline = draw_scanline_lowres = draw_scanline_medres = emudetect_falcon_draw_scanline;
    draw_dest_increase_y = draw_line_length;
    if (FullScreen || CanUse_400) {
      rc.right = borders ? 768 : 640;
      rc.bottom = borders ? 540 : 400;
      // The rectangle is 400 or 540 rows high, so at size 1 the lines go two rows apart: 200 or
      // 270 of them fill it.
      if (s == 1) draw_dest_increase_y = 2 * draw_line_length;
    } else if (borders) {
      rc.right = 384 * s;
      rc.bottom = 270 * s;
    } else {
      rc.right = 320 * s;
      rc.bottom = (overscan && border == 2 && emudetect_falcon_extra_height) ? 240 * s : 200 * s;
    }
    return;
  }
  if (extended_monitor) {
    // A single plane takes the monochrome drawer whatever screen_res says.
    select_drawers(0, b, em_planes == 1 ? 2 : res_index());
    rc.right = em_width < Disp.SurfaceWidth ? em_width : Disp.SurfaceWidth;
    rc.bottom = em_height < Disp.SurfaceHeight ? em_height : Disp.SurfaceHeight;
    draw_dest_increase_y = draw_line_length;
    return;
  }
  if (FullScreen || CanUse_400) {
    // Effect 1 draws low resolution at double width but single height, leaving every second row to
    // the black that draw_begin lays down. Otherwise the 400-line drawers fill both rows.
    select_drawers(draw_fs_fx == 1 ? 2 : 1, b, res_index());
    rc.right = 640;
    rc.bottom = 400;
    if (borders) {
      rc.right = 768;
      rc.bottom = 540;
    } else if (FullScreen && overscan && border == 2) {
      rc.bottom = 480;
    }
    // A colour line takes two host rows, so 200 lines fill 400; a monochrome line takes one.
    draw_dest_increase_y = mfp_colour_monitor() ? 2 * draw_line_length : draw_line_length;
    return;
  }
  select_drawers(0, b, res_index());
  rc.right = shifter_x;
  rc.bottom = shifter_y;
  if (mixed_output) {
    // Low-resolution lines are doubled to 640 pixels so that they match the medium-resolution
    // lines in the same picture.
    draw_scanline_lowres = jump_draw_scanline[2][b][0];
    if (screen_res == 0) draw_scanline = draw_scanline_lowres;
    rc.right = 640;
  }
  if (borders) {
    // Side borders bring 320 to 384 pixels and 640 to 768; mixed output counts as 640 even in low
    // resolution.
    rc.right += (screen_res || mixed_output) ? 128 : 64;
    rc.bottom = shifter_y + 70 * res_vertical_scale;
  }
  draw_dest_increase_y = draw_line_length;
}

// Returns 0 for success and also when a frame is already open; a failed lock passes its code on
// and leaves draw_lock clear.
int draw_begin() {
  if (draw_lock) return 0;
  if (border & 1) {
    draw_first_possible_line = draw_first_scanline_for_border;
    draw_last_possible_line = draw_last_scanline_for_border;
  } else {
    draw_first_possible_line = 0;
    draw_last_possible_line = shifter_y;
    if (FullScreen && overscan && border == 2) draw_last_possible_line += 40;
  }
  if (draw_grille_black) Disp.DrawFullScreenLetterbox();
  int res = Disp.Lock();
  if (res) return res;
  if (BytesPerPixel == 1) palette_copy();
  osd_draw_begin();
  // Must come before the next call, which with draw_lock clear would install the empty drawer and
  // leave the rectangle and line step unset.
  draw_lock = 1;
  draw_set_jumps_and_source();
  draw_mem += draw_blit_source_rect.top * draw_line_length +
              draw_blit_source_rect.left * BytesPerPixel;
  draw_set_dest(draw_mem);
  draw_dest_next_scanline = draw_mem + draw_dest_increase_y;
  line_cache_frame_start();
  if (draw_grille_black) {
    if (draw_dest_increase_y > draw_line_length && draw_fs_fx == 1) {
      // The rows between the lines of the scan-line effect.
      int rows = Disp.BorderPossible() ? 270 : 200, width = Disp.BorderPossible() ? 768 : 640;
      size_t bytes = size_t(width) * size_t(BytesPerPixel);
      uint8_t *p = draw_dest_ad + draw_line_length;
      // A row is cleared only if all its bytes lie inside the image.
      for (int i = 0; i < rows && p + bytes <= draw_image_end; i++, p += draw_dest_increase_y) {
        memset(p, 0, bytes);
        // These writes bypass the drawers, so the line cache is told the row, found as the byte
        // offset divided by the row length.
        line_cache_rows_drawn_over(int((p - Disp.ImageData()) / draw_line_length), 1);
      }
    }
    draw_grille_black--;
  }
  if (x_draw_surround_count > 0) {
    Disp.Surround();
    x_draw_surround_count--;
  }
  return 0;
}

// Does nothing without an open frame, which lets init_screen call it at any time.
void draw_end() {
  if (!draw_lock) return;
  // The on-screen display is kept out of a frame that is about to be saved.
  if (DoSaveScreenShot == 0 && !slow_motion) osd_draw();
  Disp.Unlock();
  osd_draw_end();
  draw_scanline = draw_scanline_dont;
  draw_lock = 0;
  if (DoSaveScreenShot) {
    Disp.SaveScreenShot();
    // Only the single-shot bit is cleared: 3 becomes 2, and the next frame is saved as well.
    DoSaveScreenShot &= ~1;
  }
}

bool draw_blit() {
  // An unfinished frame is never presented.
  if (draw_lock || bAppMinimized) return false;
  if (BytesPerPixel == 1) palette_flip();
  return Disp.Blit();
}

void draw(bool osd) {
  int old_scan_y = scan_y, old_drawn = scanline_drawn_so_far, old_pixel = shifter_pixel;
  uint32_t old_sdp = shifter_draw_pointer, old_start = shifter_draw_pointer_at_start_of_line;
  shifter_draw_pointer = xbios2;
  // Without a host image to draw into (none was made, or there is no display at all) there
  // is nothing to redraw.
  if (!draw_lock && draw_begin() == 0) {
    int first = 0, last = shifter_y;
    if (extended_monitor) {
      last = Disp.SurfaceHeight < em_height ? Disp.SurfaceHeight : em_height;
    } else if (border & 1) {
      first = draw_first_scanline_for_border;
      last = draw_last_scanline_for_border;
    }
    for (int y = first; y < last; y++) {
      scan_y = y;
      scanline_drawn_so_far = 0;
      // Each line starts where the one before left the pointer; only the first starts at xbios2.
      shifter_draw_pointer_at_start_of_line = shifter_draw_pointer;
      Shifter.DrawScanlineToEnd();
    }
    // Set up before draw_end, which is where osd_draw runs.
    if (osd) osd_init_draw_static();
    draw_end();
    draw_blit();
  }
  // Restored even when no frame could be begun, since the draw pointer was already changed before
  // that test.
  scan_y = old_scan_y;
  scanline_drawn_so_far = old_drawn;
  shifter_pixel = old_pixel;
  shifter_draw_pointer = old_sdp;
  shifter_draw_pointer_at_start_of_line = old_start;
}
