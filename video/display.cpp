// What both display back-ends share: the display globals, the choice of methods, the pixel
// formats the line drawers serve, the image's size once made, and the run's start and end.
#include "video/display.h"

#include "machine/shell_services.h"
#include "support/translate.h"
#include "video/draw.h"
#include "video/line_cache.h"
#include "video/osd_cover.h"
#include "video/palette.h"

VemraDisplay Disp;

int BytesPerPixel = 2;
uint8_t FullScreen = 0;
uint8_t draw_fs_blit_mode = 1;
uint8_t using_res_640_400 = 0;
int monitor_width = 0, monitor_height = 0;
uint8_t prefer_res_640_400 = 0;
uint8_t display_option_8_bit_fs = 0;
uint8_t prefer_pc_hz[2][3] = {}, tested_pc_hz[2][3] = {};

// The list ends at the first zero and the entries after it are cleared too: SetMethods(4, 0, 3)
// leaves only method 4. InitNextMethod then starts again from the first entry.
void VemraDisplay::SetMethods(int m1, int m2, int m3, int m4, int m5) {
  int m[5] = {m1, m2, m3, m4, m5};
  for (int i = 0; i < 5; i++) {
    Methods[i] = m[i];
    if (m[i] == 0) {
      for (int j = i + 1; j < 5; j++) Methods[j] = 0;
      break;
    }
  }
  nCurrentMethod = 0;
}

// The index moves on before the attempt, so a method that fails is not tried again and a later
// call goes on with the one after it. Method changes only on success.
int VemraDisplay::InitNextMethod() {
  while (nCurrentMethod < 5) {
    int m = Methods[nCurrentMethod++];
    if (m == 0) break;
    if (InitMethod(m)) {
      Method = m;
      return m;
    }
  }
  return 0;
}

bool VemraDisplay::CheckDisplayMode(unsigned long red, unsigned long green, unsigned long blue) {
  bool ok = false;
  if (BytesPerPixel == 1) {
    ok = true;
  } else if (BytesPerPixel == 2) {
    // Two-byte pixels hold green in five bits or in six, and rgb555 tells which; other masks leave
    // ok false.
    if (blue == 0x1F && green == 0x3E0 && red == 0x7C00) {
      rgb555 = 1;
      ok = true;
    } else if (blue == 0x1F && green == 0x7E0 && red == 0xF800) {
      rgb555 = 0;
      ok = true;
    }
  } else if (BytesPerPixel == 3 || BytesPerPixel == 4) {
    rgb555 = 0;
    rgb32_bluestart_bit = 0;
    if (blue == 0xFF && green == 0xFF00 && red == 0xFF0000) {
      ok = true;
    } else if (BytesPerPixel == 4 && blue == 0xFF00 && green == 0xFF0000 && red == 0xFF000000) {
      rgb32_bluestart_bit = 8;
      ok = true;
    }
  }
  // A failure after the first is returned without another message box.
  if (ok || AlreadyWarnedOfBadMode) return ok;
  EasyStr text = Translation("Sorry, your current screen mode is not supported by Vemra.");
  if (BytesPerPixel <= 4) {
    text += "\n\n";
    text += Translation(
        "If you want you can e-mail us with the below text and we'll consider adding support "
        "for it:");
    text += "\n\n";
    // One character per bit from the top down: red 0x1F, green 0x7E0 and blue 0xF800 in two bytes
    // give BBBBBGGGGGGRRRRR.
    for (int bit = BytesPerPixel * 8 - 1; bit >= 0; bit--) {
      unsigned long m = 1UL << bit;
      char c = '0';
      if (red & m) c = 'R';
      if (green & m) c = 'G';
      if (blue & m) c = 'B';
      text += c;
    }
  }
  MessageBox(0, text, Translation("Display Error"), 64);
  AlreadyWarnedOfBadMode = 1;
  return false;
}

void VemraDisplay::ShowInitError(const char *text, const char *title) {
  MessageBox(0, Translation(text), Translation(title), 64);
}

void VemraDisplay::ImageReady(int w, int h) {
  // A new image, perhaps where the last one was: what it holds is not the last frame's.
  line_cache_forget();
  // draw_set_dest derives a row's end from this width, and an extended monitor's picture is
  // clipped to both sizes.
  SurfaceWidth = w;
  SurfaceHeight = h;
  osd_cover_forget();
  draw_init_resdependent();
  palette_prepare(true);
}

void VemraDisplay::ScreenChange() {
  // Saved before Release, so the same method can be tried again whatever Release does to the
  // field.
  int m = Method;
  Release();
  if (InitMethod(m)) {
    Method = m;
  } else {
    Init();
  }
}

void VemraDisplay::RunStart(bool) {
  if (GoToFullscreenOnRun) ChangeToFullScreen();
}

void VemraDisplay::RunEnd(bool) {
  if (FullScreen) {
    ChangeToWindowedMode(false);
    draw(true);
  }
}

int choose_fullscreen_mode(const int *widths, const int *heights, int n, int want_w, int want_h) {
  for (int pass = 0; pass < 2; pass++) {
    // The exact pass covers both heights before any larger mode counts: 640 x 400 among 800 x 600
    // and 640 x 480 gives 640 x 480. The -1 ends the loop for other heights.
    int tries[2] = {want_h, want_h == 400 ? 480 : -1};
    for (int t = 0; t < 2 && tries[t] > 0; t++) {
      int wh = tries[t], best = -1, best_d = 0;
      for (int i = 0; i < n; i++) {
        if (pass == 0) {
          if (widths[i] == want_w && heights[i] == wh) return i;
        } else if (widths[i] >= want_w && heights[i] >= wh) {
          // The excess is width plus height, not area: for 768 x 540, 800 x 600 scores 32 + 60 =
          // 92 and 1024 x 768 scores 484. Equal scores keep the earlier mode.
          int d = (widths[i] - want_w) + (heights[i] - wh);
          if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
          }
        }
      }
      if (best >= 0) return best;
    }
  }
  return -1;
}
