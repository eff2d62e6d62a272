// The Display page (frame skip, borders, grille, window sizes, screenshot folder), the On
// Screen Display page and the Brightness/Contrast page with its test picture of the sixteen
// STE colour levels, also shown full screen.
#include <X11/Xutil.h>

#include <cstring>
#include <initializer_list>

#include "app/wingeom.h"
#include "app/xgui.h"
#include "machine/option.h"
#include "machine/run.h"
#include "settings/option_page_util.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/scrollbar.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/host/xshell.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

// Some of these numbers are relied on elsewhere. ID_LOW_DOUBLE and ID_MED_DOUBLE must be
// consecutive because display_button subtracts to get a resolution, and the four time drop-downs
// must run on from ID_OSD_TIMES. The slider ids and 122, the test picture, are repeated in
// page_general.cpp, where slider_change uses them.
enum {
  ID_GRILLE = 210, ID_ASYNC = 220, ID_LOW_DOUBLE = 250, ID_MED_DOUBLE = 251, ID_SHOT_FOLDER = 252,
  ID_640_400 = 253, ID_SHOT_FIELD = 254, ID_TEST_PICTURE = 122, ID_BRIGHTNESS = 10, ID_CONTRAST = 11,
  ID_OSD_LIGHT = 12000, ID_OSD_DRIVE_INFO = 12001, ID_OSD_IMAGE_NAME = 12002, ID_OSD_TIMES = 12010,
  ID_OSD_CPU = 12013, ID_OSD_SCROLLERS = 12020, ID_OSD_OFF = 12030,
};

// 272 pixels give sixteen strips of 17 each, and 120 lines give four colour bands of about 30.
const int TEST_W = 272, TEST_H = 120;
const unsigned PICTURE = BUTTON_ICON | BUTTON_LABEL | BUTTON_NO_BACKGROUND;

// The variables of the four time drop-downs, 12010 to 12013.
int *osd_time(int id) {
  switch (id) {
    case ID_OSD_TIMES: return &osd_show_plasma;
    case ID_OSD_TIMES + 1: return &osd_show_speed;
    case ID_OSD_TIMES + 2: return &osd_show_icons;
    case ID_OSD_CPU: return &osd_show_cpu;
  }
  // Other ids have no variable, so a caller that cannot vouch for its id must test for null.
  return nullptr;
}

// Does nothing when the picture button is not on the current page.
void redraw_picture_button(TOptionBox *box) {
  if (qvk_button *b = opt_find_button(box->page_window, ID_TEST_PICTURE)) b->draw();
}

}  // namespace

// Fills the controls from the current settings. Later changes come back through display_dd for the
// drop-downs and display_button for the boxes and the folder button.
void TOptionBox::CreateDisplayPage() {
  const Window pw = page_window;
  const int x = page_left;
  qvk_button *l = opt_label(this, pw, x, 10, Translation("Frameskip"));
  frameskip_dd.make_empty();
  for (const char *t : {"Draw Every Frame", "Draw Every Second Frame", "Draw Every Third Frame",
                        "Draw Every Fourth Frame", "Auto Frameskip"}) {
    frameskip_dd.additem(Translation(t));
  }
  // frameskip 1 to 4 selects entries 0 to 3 and larger values select the automatic entry: 8 gives
  // 7, which is not below 4, so entry 4 is taken. display_dd does the reverse.
  frameskip_dd.changesel(frameskip - 1 < 4 ? frameskip - 1 : 4);
  frameskip_dd.create(XD, pw, l->x + l->w + 5, 10, page_width - l->w - 5, 200, dd_notify_proc, this);
  l = opt_label(this, pw, x, 45, Translation("Borders"));
  border_dd.make_empty();
  for (const char *t : {"Never Show Borders", "Always Show Borders", "Auto Borders"}) border_dd.additem(Translation(t));
  // A border value of 2 or more is shown as the automatic entry.
  border_dd.changesel(border < 2 ? border : 2);
  border_dd.create(XD, pw, l->x + l->w + 5, 45, page_width - l->w - 5, 210, dd_notify_proc, this);
  opt_check(this, pw, x, 80, Translation("Scanline Grille"), ID_GRILLE, draw_fs_fx == 1);
  opt_check(this, pw, x, 115, Translation("Asynchronous blitting (can be faster)"), ID_ASYNC, Disp.DoAsyncBlit);
  qvk_button *size = opt_group(this, pw, x, 150, page_width, 120, Translation("Window Size"));
  opt_check(this, size->win, 10, 25, Translation("Low-res double size"), ID_LOW_DOUBLE, WinSizeForRes[0] != 0);
  opt_check(this, size->win, 10, 55, Translation("Med-res double height"), ID_MED_DOUBLE, WinSizeForRes[1] != 0);
  opt_check(this, size->win, 10, 85, Translation("Fullscreen 640x400 (never show borders only)"), ID_640_400,
            prefer_res_640_400);
  qvk_button *shots = opt_group(this, pw, x, 280, page_width, 60, Translation("Screenshots"));
  l = opt_label(this, shots->win, 10, 25, Translation("Folder"));
  EasyStr choose = Translation("Choose");
  // The button is sized to its translated caption, and the folder field gets whatever width is
  // left between the label and the button.
  int cw = qvk::get_text_width(XD, choose) + 20;
  opt_push(this, shots->win, page_width - 10 - cw, 25, cw, choose, ID_SHOT_FOLDER, BkCol);
  int fx = l->x + l->w + 5;
  // The id lets display_button find this field and show a newly chosen folder in it.
  opt_file_field(this, shots->win, fx, 25, page_width - 10 - cw - 10 - fx, ScreenShotFol)->id = ID_SHOT_FIELD;
}

// Returns true when the drop-down belongs to these pages, even if nothing was changed, and false
// when it is not one of theirs.
bool TOptionBox::display_dd(qvk_dropdown *dd, int index) {
  if (dd == &frameskip_dd) {
    // The automatic entry is stored as 8; entries 0 to 3 become 1 to 4.
    frameskip = index == 4 ? 8 : index + 1;
    return true;
  }
  if (dd == &border_dd) {
    int old = border;
    // The request can be turned down. Then border keeps its value and the drop-down is set back to
    // it, so the page does not show a mode that is not in force.
    if (ChangeBorderModeRequest(index)) {
      border = uint8_t(index);
      if (FullScreen) change_fullscreen_display_mode(true);
      // border has been overwritten by now, which is why the old mode was kept in a local for this
      // call.
      change_window_size_for_border_change(old, index);
      draw(false);
    } else {
      dd->changesel(old < 2 ? old : 2);
      dd->draw();
    }
    return true;
  }
  // Ids 12010 to 12019 are taken as handled here, though only the first four have a variable to
  // set.
  if (dd->id < ID_OSD_TIMES || dd->id >= ID_OSD_TIMES + 10) return false;
  // The stored value is the data attached to the entry and not its position: 0 for off, a number
  // of seconds, or 255 for always shown.
  if (int *v = osd_time(dd->id)) *v = int(opt_dd_data(dd, index));
  return true;
}

void TOptionBox::CreateOSDPage() {
  const Window pw = page_window;
  const int x = page_left;
  opt_check(this, pw, x, 10, Translation("Disk access light"), ID_OSD_LIGHT, osd_show_disk_light);
  opt_check(this, pw, x, 45, Translation("Disk drive track info"), ID_OSD_DRIVE_INFO, KVLOption.OsdDriveInfo);
  // The order of these rows must match the cases of osd_time, since the row number is added to
  // ID_OSD_TIMES to make the id.
  const char *rows[4] = {"Logo", "Speed bar", "State icons", "CPU speed indicator"};
  for (int r = 0; r < 4; r++) {
    qvk_dropdown *dd = opt_dropdown(this, pw, x, 80 + 35 * r, x + page_width, Translation(rows[r]), ID_OSD_TIMES + r, 200);
    dd->additem(Translation("Off"), 0);
    for (int n : {2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 30}) dd->additem(EasyStr(n) + " " + Translation("Seconds"), n);
    dd->additem(Translation("Always Shown"), 255);
    // The pointer is used unchecked because rows 0 to 3 all have a case in osd_time; a fifth row
    // would need its case there first.
    opt_dd_select(dd, *osd_time(ID_OSD_TIMES + r));
  }
  opt_check(this, pw, x, 220, Translation("Scrolling messages"), ID_OSD_SCROLLERS, osd_show_scrollers);
  opt_check(this, pw, x, 255, Translation("Disk image names"), ID_OSD_IMAGE_NAME, KVLOption.OsdImageName);
  opt_check(this, pw, x, 290, Translation("Disable on screen display"), ID_OSD_OFF, osd_disable);
}

void TOptionBox::CreateBrightnessPage() {
  const Window pw = page_window;
  const int x = page_left;
  // The table has to be built before the picture, whose pixels are looked up in it.
  make_palette_table(brightness, contrast);
  test_image = test_group.NewIconImage(XD, TEST_W, TEST_H);
  DrawBrightnessBitmap(test_image);
  // The button is 274 wide with its border, so starting 137 left of the middle centres it on the
  // page.
  qvk_button *pic = new qvk_button(XD, pw, x + page_width / 2 - 137, 10, TEST_W + 2, TEST_H + 2, button_notify_proc,
                                   this, PICTURE | BUTTON_SUNKEN, "", ID_TEST_PICTURE, BkCol);
  pic->set_icon(&test_group, 0);
  opt_hint(this, pic->win, Translation("Click to view fullscreen"));
  opt_centred_label(this, pw, x, 135, page_width, Translation("There should be 16 vertical strips (one black)"));
  // The two value labels start empty; slider_change finds them by these ids and writes their text.
  opt_centred_label(this, pw, x, 160, page_width, "")->id = OPT_VALUE_LABEL + ID_BRIGHTNESS;
  opt_centred_label(this, pw, x, 225, page_width, "")->id = OPT_VALUE_LABEL + ID_CONTRAST;
  const int ids[2] = {ID_BRIGHTNESS, ID_CONTRAST}, ys[2] = {190, 255}, values[2] = {brightness, contrast};
  qvk_scrollbar *bars[2];
  for (int i = 0; i < 2; i++) {
    bars[i] = opt_owned<qvk_scrollbar>();
    bars[i]->horizontal = true;
    bars[i]->id = ids[i];
    bars[i]->create(XD, pw, x, ys[i], page_width, 25, scrollbar_notify_proc, this);
    // Brightness and contrast are stored around zero, so 128 is added to get a position and
    // slider_change takes it off again. The range less the page of 10 is 256, the span from -128
    // to 128.
    bars[i]->init(266, 10, values[i] + 128);
    bars[i]->draw();
  }
  // One call is enough to fill both labels, because slider_change rewrites every label it finds
  // whichever slider it is given.
  slider_change(bars[1]);
}

// Paints sixteen vertical strips of rising level in four bands from top to bottom: grey, red,
// green and blue. The image may be of any size, so the same code serves the page and the full
// screen; a null image is ignored.
void TOptionBox::DrawBrightnessBitmap(XImage *image) {
  if (!image) return;
  const int w = image->width, h = image->height, b = (image->bits_per_pixel + 7) / 8;
  // The data is treated as h rows of exactly w * b bytes, and p below runs from one row into the
  // next without skipping any padding.
  memset(image->data, 0, size_t(w) * size_t(h) * size_t(b));
  // Such an image stays zeroed. A width below 16 would also make the strip width 0 and the
  // division in the loop fail.
  if (b < 2 || w < 16) return;
  const int strip = w / 16, q = h / 4;
  uint8_t *p = reinterpret_cast<uint8_t *>(image->data);
  for (int j = 0; j < h; j++) {
    for (int x = 0; x < w; x++) {
      int d = x / strip;
      // Columns left over by the division join the last strip: at a width of 1366 a strip is 85
      // wide, and columns 1360 to 1365 would otherwise give level 16.
      if (d > 15) d = 15;
      // The STE keeps the lowest bit of a colour level in bit 3 of its nibble, so the level is
      // rearranged to match: level 1 becomes 8, level 5 becomes 2 + 8 = 10, and 15 stays 15.
      const int e = (d >> 1) + 8 * (d & 1);
      int r = 0, g = 0, bl = 0;
      if (j <= q) {
        r = g = bl = e;
      } else if (j <= 2 * q) {
        r = e;
      } else if (j <= 3 * q) {
        g = e;
      } else {
        bl = e;
      }
      // The index has one nibble per colour, red highest; grey of level 5 looks up 0xAAA.
      uint32_t pixel = palette_table[r << 8 | g << 4 | bl];
      if (b == 2) {
        uint16_t v = uint16_t(pixel);
        memcpy(p, &v, 2);
      } else {
        memcpy(p, &pixel, size_t(b) < sizeof pixel ? size_t(b) : sizeof pixel);
      }
      p += b;
    }
  }
}

// Shows the picture over the whole screen and stays in its own event loop until a key or mouse
// button is pressed. It then takes the window down and gives the page its small picture back.
void TOptionBox::FullscreenBrightnessBitmap() {
  const int sw = GetScreenWidth(), sh = GetScreenHeight();
  XSetWindowAttributes swa = {};
  // The window manager leaves such a window alone, so it gets no frame and can cover the screen
  // exactly.
  swa.override_redirect = True;
  swa.backing_store = NotUseful;
  swa.background_pixel = BlackCol;
  Window win = XCreateWindow(XD, DefaultRootWindow(XD), 0, 0, unsigned(sw), unsigned(sh), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackingStore | CWBackPixel, &swa);
  SetProp(XD, win, cWinProc, long(WinProc));
  SetProp(XD, win, cWinThis, long(this));
  SetProp(XD, win, qvk::cModal, -1);
  XSelectInput(XD, win, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | LeaveWindowMask |
                            FocusChangeMask);
  // The large image takes the place of the small one in test_image for as long as the window is
  // up.
  test_image = test_group.NewIconImage(XD, sw, sh);
  DrawBrightnessBitmap(test_image);
  qvk_button *pic = new qvk_button(XD, win, 0, 0, sw, sh, nullptr, this, PICTURE, "", 0, BlackCol);
  pic->set_icon(&test_group, 0);
  XMapWindow(XD, win);
  // With the grab, presses outside this program's windows are reported to win too, so a click
  // anywhere ends the loop.
  XGrabPointer(XD, win, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
  XEvent ev;
  for (;;) {
    if (!qvk::wait_for_event(XD, &ev, 100)) continue;
    // The picture covers the whole window, so an event may name either of the two.
    bool mine = ev.xany.window == win || ev.xany.window == pic->win;
    if (mine && (ev.type == ButtonPress || ev.type == KeyPress)) break;
    // Everything else is passed on, which keeps the program's other windows served while this loop
    // runs.
    ProcessEvent(&ev);
  }
  // The children go first, then the properties and timers tied to the window, and the window
  // itself last.
  qvk::destroy_children_of(win);
  RemoveProp(XD, win, cWinProc);
  RemoveProp(XD, win, cWinThis);
  RemoveProp(XD, win, qvk::cModal);
  qvk::kill_timer(win, QVK_ANY_ID);
  // The X server ends the pointer grab by itself once the window is no longer viewable.
  XDestroyWindow(XD, win);
  XFlush(XD);
  test_image = test_group.NewIconImage(XD, TEST_W, TEST_H);
  DrawBrightnessBitmap(test_image);
  redraw_picture_button(this);
}

// Applies a click and returns true if the id is one of these pages' controls; false tells the
// caller that it was not handled.
bool TOptionBox::display_button(qvk_button *b) {
  const bool on = b->check_state;
  switch (b->id) {
    case ID_GRILLE:
      draw_fs_fx = on ? 1 : 0;
      if (draw_grille_black < 4) draw_grille_black = 4;
      // While emulation is not running the picture is redrawn here, so that the change shows at
      // once.
      if (runstate != RUNSTATE_RUNNING) draw(false);
      return true;
    case ID_ASYNC: Disp.DoAsyncBlit = on; return true;
    case ID_LOW_DOUBLE:
    case ID_MED_DOUBLE: {
      // Gives 0 for low and 1 for medium resolution, the index into WinSizeForRes and the value
      // compared with screen_res.
      int r = b->id - ID_LOW_DOUBLE;
      WinSizeForRes[r] = on ? 1 : 0;
      if (ResChangeResize && screen_res == r) VemrWinResize(0, 0);
      return true;
    }
    case ID_640_400: prefer_res_640_400 = on; return true;
    case ID_SHOT_FOLDER: {
      EasyStr folder = opt_choose_folder(ScreenShotFol);
      // An empty result leaves the present folder alone.
      if (folder.NotEmpty()) {
        ScreenShotFol = folder;
        CreateDirectory(folder, nullptr);
        if (qvk_button *field = opt_find_button(page_window, ID_SHOT_FIELD)) field->set_text(folder);
      }
      return true;
    }
    case ID_TEST_PICTURE: FullscreenBrightnessBitmap(); return true;
    case ID_OSD_LIGHT: osd_show_disk_light = on; return true;
    case ID_OSD_DRIVE_INFO: KVLOption.OsdDriveInfo = on; return true;
    case ID_OSD_IMAGE_NAME: KVLOption.OsdImageName = on; return true;
    case ID_OSD_SCROLLERS: osd_show_scrollers = on; return true;
    case ID_OSD_OFF: ChangeOSDDisable(on); return true;
  }
  return false;
}
