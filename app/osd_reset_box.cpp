// The machine information box drawn into the window over the picture while the machine
// stands at the TOS start after a reset, with the TOS's country flag after its first line.
#include <X11/Xlib.h>

#include <cstring>

#include "app/gui.h"
#include "app/xgui.h"
#include "machine/tos.h"
#include "settings/optionbox.h"
#include "toolkit/icongroup.h"
#include "toolkit/qvk.h"
#include "machine/shell_services.h"
#include "video/display.h"
#include "video/host/display_x.h"
#include "video/osd.h"

namespace {

int text_width(const char *text) { return XTextWidth(qvk::font, text, int(strlen(text))); }

}  // namespace

// Measures all lines first, since the widest sets the box's width, then draws background, border,
// text and flag in that order. Without a font, a window or lines it draws nothing.
void osd_draw_reset_info(int x, int y, int w, int h) {
  if (XD == nullptr || qvk::font == nullptr) return;
  Window win = FullScreen ? DispX.XVM_FullWin : Window(VemrWin);
  if (win == 0) return;
  EasyStringList lines(eslNoSort, eslNoSort);
  osd_get_reset_info(&lines);
  const int n = lines.count;
  if (n == 0) return;
  // Lines are fitted to the picture's width less 30, but to no less than 200: a width of 320 gives
  // 290.
  const int limit = w - 30 > 200 ? w - 30 : 200;
  osd_fit_reset_lines(&lines, limit, text_width);
  const int L = qvk::font->ascent + qvk::font->descent;
  int B = 0;
  for (int i = 0; i < n; i++) {
    // The first line reserves 18 more pixels for the flag, which is drawn 2 pixels after its text.
    int width = text_width(lines[i].String) + (i == 0 ? 18 : 0);
    if (width > B) B = width;
  }
  const int box_h = n * (L + 2);
  // With x = 0, w = 320 and B = 200 the text starts at 160 - 105 = 55.
  const int x0 = x + w / 2 - (B + 10) / 2, y0 = y + h / 2 - box_h / 2;
  GC gc = DispGC;
  XSetFont(XD, gc, qvk::font->fid);
  XSetForeground(XD, gc, WhiteCol);
  XFillRectangle(XD, win, gc, x0 - 4, y0 - 2, unsigned(B + 8), unsigned(box_h + 2));
  qvk::draw_border(XD, win, gc, x0 - 5, y0 - 3, B + 10, box_h + 3, 1, BlackCol, BlackCol);
  XSetForeground(XD, gc, BlackCol);
  for (int i = 0; i < n; i++) {
    const char *t = lines[i].String;
    XDrawString(XD, win, gc, x0, y0 + qvk::font->ascent + i * (L + 2), t, int(strlen(t)));
  }
  if (tos_version) {
    const int flag = TOptionBox::TOSLangToFlagIdx(ROM_PEEK(0x1D));
    // Centres the flag in the line: L = 16 moves it down 2 pixels, 12 or less not at all.
    const int fy = y0 + (L - 12 > 0 ? L - 12 : 0) / 2;
    IcoTOSFlags.DrawIcon(flag, win, gc, x0 + text_width(lines[0].String) + 2, fy);
  }
}
