/*
 * Chooses the picture size and applies it to the main window or the full-screen mode.
 * VemrWinResize takes the row from the current resolution and the entry from WinSizeForRes,
 * WinSizeFor limits that to the row and the screen, and SetVemrWinSize adds the frame.
 * VemrWinSizeChanged goes the other way, from the window's size to CanUse_400.
 */
#include "app/wingeom.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/xgui.h"
#include "machine/emudetect.h"
#include "video/draw.h"
#include "video/display.h"
#include "video/shifter.h"

const WinSizeEntry WinSize[WIN_SIZE_ROWS][WIN_SIZE_ENTRIES] = {
    {{320, 200}, {640, 400}, {960, 600}, {1280, 800}, {-1, -1}},
    {{640, 200}, {640, 400}, {1280, 400}, {1280, 800}, {-1, -1}},
    {{640, 400}, {1280, 800}, {-1, -1}, {0, 0}, {0, 0}},
    {{800, 600}, {-1, -1}, {0, 0}, {0, 0}, {0, 0}},
};

const WinSizeEntry WinSizeBorder[WIN_SIZE_ROWS][WIN_SIZE_ENTRIES] = {
    {{384, 270}, {768, 540}, {1152, 810}, {1536, 1080}, {-1, -1}},
    {{768, 270}, {768, 540}, {1536, 540}, {1536, 1080}, {-1, -1}},
    {{768, 540}, {1536, 1080}, {-1, -1}, {0, 0}, {0, 0}},
    {{800, 600}, {-1, -1}, {0, 0}, {0, 0}, {0, 0}},
};

int WinSizeForRes[3] = {0, 0, 0};

namespace {
const int FRAME_W = 4, FRAME_H = 24;  // the tool bar and the sunken frame around the picture
const int MIN_W = 324, MIN_H = 224;
}  // namespace

// With borders off, row 0 and index 3 on a screen 1024 wide, 1280 is too wide, so the search steps
// down to 960x600. Index 4 in row 2 is first cut to 1, its last size.
WinSizeEntry WinSizeFor(int res, int index, bool borders, int screen_width) {
  if (res < 0 || res >= WIN_SIZE_ROWS) res = 0;
  const WinSizeEntry* row = (borders ? WinSizeBorder : WinSize)[res];
  // A stored index past the row's end means its last size.
  int last = 0;
  while (last + 1 < WIN_SIZE_ENTRIES && row[last + 1].x > 0) last++;
  int i = index < 0 ? 0 : index > last ? last : index;
  while (i > 0 && row[i].x > screen_width) i--;
  return row[i];
}

void VemrWinResize(int, int) {
  int res = mixed_output ? 1 : screen_res;
  if (extended_monitor) {
    // The picture is capped to leave room for the frame: a 1024x768 screen allows at most
    // 1020x709.
    int w = GetScreenWidth() - FRAME_W, h = GetScreenHeight() - 59;
    SetVemrWinSize(em_width < w ? em_width : w, em_height < h ? em_height : h);
    return;
  }
  // WinSizeForRes covers three resolutions but the tables have four rows; the fourth holds a
  // single size, so index 0 serves it.
  int index = res >= 0 && res < 3 ? WinSizeForRes[res] : 0;
  WinSizeEntry e = WinSizeFor(res, index, border & 1, GetScreenWidth());
  SetVemrWinSize(e.x, e.y);
}

void SetVemrWinSize(int width, int height) {
  if (!XD || !VemrWin) return;
  // A window that has the size already is left alone: clearing it would queue its exposures
  // for nothing, and a machine that resets over and over asks for the same size each time.
  Window root;
  int x, y;
  unsigned w = 0, h = 0, bw, depth;
  // If the geometry cannot be read, same stays false and the resize goes ahead.
  bool same = XGetGeometry(XD, VemrWin, &root, &x, &y, &w, &h, &bw, &depth) &&
              int(w) == width + FRAME_W && int(h) == height + FRAME_H;
  if (!bAppMaximized && !bAppMinimized && !same) {
    XResizeWindow(XD, VemrWin, unsigned(width + FRAME_W), unsigned(height + FRAME_H));
    // Zero width and height reach to the window's edges, and True asks for the exposures that
    // repaint it.
    XClearArea(XD, VemrWin, 0, 0, 0, 0, True);
  }
  XSizeHints hints = {};
  hints.flags = PMinSize;
  hints.min_width = MIN_W;
  hints.min_height = MIN_H;
  XSetWMNormalHints(XD, VemrWin, &hints);
}

void change_window_size_for_border_change(int old_border, int new_border) {
  // Only bit 0 changes the size: going from 0 to 2 leaves the window alone, 2 to 3 resizes it.
  if (ResChangeResize && ((old_border ^ new_border) & 1)) VemrWinResize(0, 0);
}

int change_fullscreen_display_mode(bool) {
  int depth = display_option_8_bit_fs ? 8 : 16;
  int w = 640, h = 480;
  int hz = prefer_pc_hz[display_option_8_bit_fs ? 0 : 1][1 + (border & 1)];
  if (border == 3) {
    // Automatic borders that are open close: the picture keeps the mode's size.
    border = 2;
    overscan = 0;
    // border must already be 2 here, because VemrWinResize reads it to choose the table.
    change_window_size_for_border_change(3, 2);
  }
  if (border & 1) {
    w = 800;
    h = 600;
  }
  if (extended_monitor) {
    w = em_width > 640 ? em_width : 640;
    h = em_height > 480 ? em_height : 480;
    hz = 0;
  }
  // This comes last so that the monitor's own size replaces whatever was chosen above; hz is kept.
  if (draw_fs_blit_mode == DFSM_KEEP_RESOLUTION) {
    w = monitor_width;
    h = monitor_height;
  }
  return Disp.SetDisplayMode(w, h, depth, hz, nullptr);
}

void VemrWinSizeChanged(int width, int height) {
  if (draw_grille_black < 10) draw_grille_black = 10;
  uint8_t was = CanUse_400;
  if (border & 1) {
    // The limits are the 768x540 and 640x400 pictures plus the 4x24 frame.
    CanUse_400 = width >= 772 && height >= 564;
  } else {
    CanUse_400 = width >= 644 && height >= 424;
  }
  if (CanUse_400 != was && !FullScreen) {
    draw_end();
    draw(false);
  }
  if (x_draw_surround_count < 10) x_draw_surround_count = 10;
}
