/*
 * Supplies the X11 side of the shell: message boxes, colours and icons, window and pointer
 * queries, event dispatch and the filters of the file chooser. InitColoursAndIcons must run once
 * the display is open; it creates the two contexts under which a window's procedure and object are
 * stored, and ProcessEvent looks both up to deliver an event. Until then message boxes are printed
 * instead of shown. Without a display the event functions report 2 and the screen sizes keep their
 * last values.
 */
#include "app/xgui.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/mainwin.h"
#include "machine/run.h"
#include "rc/pictures.h"
#include "settings/options_paths.h"
#include "sound/sound.h"
#include "storage/zip.h"
#include "support/clock.h"
#include "support/launcher.h"
#include "support/translate.h"
#include "toolkit/alert.h"
#include "toolkit/fileselect.h"
#include "toolkit/hints.h"
#include "toolkit/button.h"
#include "toolkit/qvk.h"
#include "video/host/display_x.h"
#include "video/palette.h"

bool bAppMaximized = false;

IconGroup Ico16, Ico32, Ico64, IcoTOSFlags;
int Wid = 0, Height = 0;
XErrorRecord XError;

namespace {

// The fixed colours of the private colour map on 8-bit displays. Index 13
// appears twice: the later grey is the colour kept there.
ICONCOLOURPAIR standard_palette[18] = {
    {0, 0x000000},   {8, 0xFF0000},   {9, 0x00FF00},   {10, 0x0000FF},  {11, 0xFFFF00},
    {12, 0x00FFFF},  {13, 0xFF00FF},  {13, 0xC0C0C0},  {14, 0xE0E0E0},  {247, 0x0000C0},
    {248, 0x800000}, {249, 0x008000}, {250, 0x000080}, {251, 0x808000}, {252, 0x008080},
    {253, 0x800080}, {254, 0x808080}, {255, 0xFFFFFF}};

// texts ends at the first null, results pairs an answer with each button by position, and failure
// is the index of the answer used when no button was chosen.
struct BoxButtons {
  const char *texts[3];
  int results[3];
  int failure;
};

const BoxButtons &buttons_for(unsigned set) {
  static const BoxButtons kSets[] = {
      {{"Okay", nullptr, nullptr}, {IDOK, 0, 0}, 0},
      {{"Okay", "Cancel", nullptr}, {IDOK, IDCANCEL, 0}, 1},
      {{"Abort", "Retry", "Ignore"}, {IDABORT, IDRETRY, IDIGNORE}, 0},
      {{"Yes", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}, 2},
      {{"Yes", "No", nullptr}, {IDYES, IDNO, 0}, 1},
      {{"Retry", "Cancel", nullptr}, {IDRETRY, IDCANCEL, 0}, 1},
  };
  // Sets above 5 fall back to the single Okay button.
  return kSets[set <= 5 ? set : 0];
}

int icon_for(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONSTOP: return 9;
    case MB_ICONQUESTION: return 8;
    case MB_ICONEXCLAMATION: return 7;
    case MB_ICONINFORMATION: return 10;
  }
  return -1;
}

// The dot is searched for after the last slash, so /roms.img/readme has no extension.
bool has_ext(const char *path, const char *ext) {
  const char *name = strrchr(path, '/');
  name = name ? name + 1 : path;
  const char *dot = strrchr(name, '.');
  return dot && strcasecmp(dot + 1, ext) == 0;
}

}  // namespace

namespace {

// The box itself; printed: the caller has already put the message on standard output.
int message_box(const char *text, const char *title, unsigned flags, bool printed) {
  int icon = icon_for(flags);
  if (icon >= 0) {
    alert.set_icons(&Ico32, icon, &Ico16, icon);
  } else {
    alert.set_icons(nullptr, 0, nullptr, 0);
  }
  const BoxButtons &set = buttons_for(flags & 0xF);
  EasyStr list;
  for (int i = 0; i < 3 && set.texts[i]; i++) {
    if (i) list += "|";
    list += Translation(set.texts[i]);
  }
  // The default-button field counts from 0 and the value passed on from 1: flags of 0x100 give 2.
  // A field above 3 gives -1.
  unsigned def_field = (flags >> 8) & 0xF;
  int def = def_field <= 3 ? int(def_field) + 1 : -1;
  // Without a display, or before the GUI exists, no box can be shown: the
  // message goes to standard output and the failure answer stands.
  if (!XD || !cWinProc) {
    if (!printed) printf("%s: %s\n", title, text);
    return set.results[set.failure];
  }
  int index = alert.ask(XD, text, title, list, def, set.failure);
  // An index outside the set, or one without a button, takes the failure answer, so results is not
  // read out of range.
  if (index < 0 || index > 2 || !set.texts[index]) index = set.failure;
  return set.results[index];
}

}  // namespace

int MessageBox(unsigned long, const char *text, const char *title, unsigned flags) {
  return message_box(text, title, flags, false);
}

int Alert(const char *text, const char *title, unsigned flags) {
  Disp.FlipToDialogsScreen();
  // Printed and flushed before the box opens, so the message is on standard output even if the box
  // cannot appear.
  printf("%s: %s\n", title, text);
  fflush(stdout);
  return message_box(text, title, flags | MB_TASKMODAL, true);
}

int HandleXError(Display *d, XErrorEvent *error) {
  // The raw event is kept in XError, where SetForegroundWindow looks after a sync. Returning from
  // here lets the program carry on, where Xlib's default handler would exit.
  memcpy(XError.words, error, sizeof XError.words);
  printf("X Error, oh dear, things may be going wrong.\n");
  char text[300] = {};
  XGetErrorText(d, error->error_code, text, 299);
  if (text[0]) printf("%s\n", text);
  return 0;
}

void vemra_qvk_alloc_colours(Display *) {
  qvk::col_black = 0;
  qvk::col_white = 255;
  qvk::col_grey = 13;
  qvk::col_border_dark = 254;
  qvk::col_border_light = 14;
  qvk::col_sel_back = 247;
  qvk::col_sel_fore = 255;
  qvk::col_bk = 13;
  qvk::colormap = colormap;
}

void vemra_qvk_free_colours(Display *) {}

void vemra_qvk_modal_notify(int start) {
  // Sound is touched only for a running emulation, so closing a box does not start it in a stopped
  // one.
  if (runstate != RUNSTATE_RUNNING) return;
  if (start) {
    Sound_Stop(false);
  } else {
    Sound_Start();
  }
}

void InitColoursAndIcons() {
  if (!XD) return;
  int scr = DefaultScreen(XD);
  XVisualInfo want;
  want.screen = scr;
  want.c_class = PseudoColor;
  want.depth = 8;
  int n = 0;
  // The private map is made only when the default depth is 8 and a PseudoColor visual exists; n
  // then counts the matches.
  XVisualInfo *vi = DefaultDepth(XD, scr) == 8
                        ? XGetVisualInfo(XD, VisualScreenMask | VisualClassMask | VisualDepthMask, &want, &n)
                        : nullptr;
  if (vi && n > 0) {
    colormap = XCreateColormap(XD, RootWindow(XD, scr), vi->visual, AllocAll);
    XColor cols[256];
    for (int i = 0; i < 256; i++) cols[i].pixel = unsigned(i);
    // XQueryColors fills in the colour of each pixel named, so the default map's colours are
    // copied first and only the fixed cells differ from it.
    XQueryColors(XD, DefaultColormap(XD, scr), cols, 256);
    for (int i = 0; i < 256; i++) cols[i].flags = DoRed | DoGreen | DoBlue;
    for (const ICONCOLOURPAIR &p : standard_palette) {
      XColor &c = cols[p.pixel];
      // Moves each 8-bit part to the top of X's 16-bit range: 0xC0C0C0 gives 0xC000 for red, green
      // and blue.
      c.red = (unsigned short)(((p.colour >> 16) & 0xFF) << 8);
      c.green = (unsigned short)(((p.colour >> 8) & 0xFF) << 8);
      c.blue = (unsigned short)((p.colour & 0xFF) << 8);
    }
    XStoreColors(XD, colormap, cols, 256);
    IconGroup::ColList = standard_palette;
    IconGroup::ColListLen = 18;
    qvk::alloc_colours_vector = vemra_qvk_alloc_colours;
    qvk::free_colours_vector = vemra_qvk_free_colours;
    WhiteCol = 255;
    BlackCol = 0;
    BkCol = 13;
    BorderLightCol = 14;
    BorderDarkCol = 254;
  } else {
    WhiteCol = WhitePixel(XD, scr);
    BlackCol = BlackPixel(XD, scr);
    BkCol = GetColourValue(XD, 0xC000, 0xC000, 0xC000, WhiteCol);
    BorderLightCol = GetColourValue(XD, 0xE000, 0xE000, 0xE000, WhiteCol);
    BorderDarkCol = GetColourValue(XD, 0x8000, 0x8000, 0x8000, BlackCol);
  }
  if (vi) XFree(vi);
  // Creating these marks the GUI as ready: message_box shows no window before cWinProc is set.
  cWinProc = XUniqueContext();
  cWinThis = XUniqueContext();
  Ico16.LoadIconsFromMemory(XD, Get_icon16_bmp(), 16, RC_TRANSPARENT);
  Ico32.LoadIconsFromMemory(XD, Get_icon32_bmp(), 32, RC_TRANSPARENT);
  Ico64.LoadIconsFromMemory(XD, Get_icon64_bmp(), 64, RC_TRANSPARENT);
  IcoTOSFlags.LoadIconsFromMemory(XD, Get_tos_flags_bmp(), 16, RC_TRANSPARENT);
  hints.XD = XD;
  fileselect.lpig = &Ico16;
  fileselect.set_alert_box_icons(&Ico32, &Ico16);
  qvk_button::pcheck_ig = &Ico16;
  qvk_button::check_on_icon = 48;
  qvk_button::check_off_icon = 61;
}

void CleanupGUI() {
  if (!XD) return;
  if (VemrWin) {
    XAutoRepeatOn(XD);
    // Widgets go before their window, and the colour map at the end, once this window and the
    // icons are gone.
    qvk::destroy_children_of(VemrWin);
    XDestroyWindow(XD, VemrWin);
    VemrWin = 0;
    qvk::free_res(XD);
  }
  MainWinRelease();
  Ico16.FreeIcons();
  Ico32.FreeIcons();
  Ico64.FreeIcons();
  IcoTOSFlags.FreeIcons();
  if (colormap) XFreeColormap(XD, colormap);
  colormap = 0;
}

int GetScreenWidth() {
  // Without a display the last width read is returned, 0 at first.
  if (XD) Wid = DisplayWidth(XD, DefaultScreen(XD));
  return Wid;
}

int GetScreenHeight() {
  if (XD) Height = DisplayHeight(XD, DefaultScreen(XD));
  return Height;
}

int GetWindowPositionData(Window w, WINPOSITIONDATA *out) {
  if (!XD || !w) return 1;
  XWindowAttributes wa;
  if (!XGetWindowAttributes(XD, w, &wa)) return 1;
  int x = 0, y = 0;
  Window child;
  // Translating the window's own origin gives root coordinates even when a window manager has put
  // it inside a frame.
  XTranslateCoordinates(XD, w, wa.root, 0, 0, &x, &y, &child);
  out->Left = x;
  out->Top = y;
  out->Width = wa.width;
  out->Height = wa.height;
  out->Maximized = false;
  // A window that is merely unmapped counts as minimized too.
  out->Minimized = wa.map_state != IsViewable;
  return 0;
}

bool SetForegroundWindow(Window w, Time time) {
  if (!XD || !w) return false;
  XRaiseWindow(XD, w);
  // X errors arrive asynchronously. This sync brings in older ones before the word is cleared; the
  // second waits for one caused by the focus request.
  XSync(XD, False);
  XError.words[1] = 0;
  XSetInputFocus(XD, w, RevertToNone, time);
  XSync(XD, False);
  return XError.words[1] == 0;
}

Window GetForegroundWindow() {
  if (!XD) return 0;
  Window focus;
  int revert;
  XGetInputFocus(XD, &focus, &revert);
  return focus;
}

// Returns 2 without a display, 0 for a window with no procedure, otherwise the procedure's own
// result.
int ProcessEvent(XEvent *ev) {
  if (!XD) return 2;
  LPWINDOWPROCEDURE proc = reinterpret_cast<LPWINDOWPROCEDURE>(GetProp(XD, ev->xany.window, cWinProc));
  if (!proc) return 0;
  return proc(reinterpret_cast<void *>(GetProp(XD, ev->xany.window, cWinThis)), ev->xany.window, ev);
}

int PeekEvent() {
  if (!XD) return 2;
  // Timers are checked on each call with a display, even when no event waits. The result 2 then
  // means that no event was processed.
  qvk::check_timers();
  if (!XPending(XD)) return 2;
  XEvent ev;
  XNextEvent(XD, &ev);
  return ProcessEvent(&ev);
}

int PeekEventWait(int ms) {
  if (ms <= 0) return PeekEvent();
  if (!XD) {
    // Sleeps the full time, so a caller's loop keeps its pace without a display.
    Sleep(uint32_t(ms));
    return 2;
  }
  XEvent ev;
  if (!qvk::wait_for_event(XD, &ev, ms)) return 2;
  return ProcessEvent(&ev);
}

void GetCursorPos(POINT *p) {
  Window w = FullScreen && DispX.XVM_FullWin ? DispX.XVM_FullWin : VemrWin;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  // The position is relative to the window. XQueryPointer returns False when the pointer is on
  // another screen, and the stored centre then stands in.
  if (XD && w && XQueryPointer(XD, w, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    p->x = wx;
    p->y = wy;
  } else {
    p->x = window_mouse_centre_x;
    p->y = window_mouse_centre_y;
  }
}

void SetCursorPos(int x, int y) {
  Window w = FullScreen && DispX.XVM_FullWin ? DispX.XVM_FullWin : VemrWin;
  if (XD && w) XWarpPointer(XD, None, w, 0, 0, 0, 0, x, y);
}

int hyperlink_np(qvk_button *b, int mess, int *) {
  if (mess != BN_CLICKED) return 0;
  const char *text = b->text;
  // A button text may be a label, a bar and a link; without a bar the whole text is the link.
  const char *bar = strchr(text, '|');
  EasyStr link = bar ? bar + 1 : text;
  int which = -1;
  if (strncasecmp(link, "http://", 7) == 0) which = 0;
  else if (strncasecmp(link, "ftp://", 6) == 0) which = 1;
  else if (strncasecmp(link, "mailto:", 7) == 0) which = 2;
  if (which < 0) return 0;
  EasyStr address = which == 2 ? EasyStr((char *)link + 7) : link;
  shell_execute(Comlines[which], EasyStr("[URL]\n") + address + "\n[ADDRESS]\n" + address,
                XD ? ConnectionNumber(XD) : -1);
  return 0;
}

int romfile_parse_routine(char *path, struct stat *st) {
  // Folders are accepted before the extension is looked at. st may be null, and the name alone
  // then decides.
  if (st && S_ISDIR(st->st_mode)) return 50;
  return has_ext(path, "IMG") || has_ext(path, "ROM") ? 125 : 0;
}

int diskfile_parse_routine(char *path, struct stat *st) {
  if (st && S_ISDIR(st->st_mode)) return 50;
  const char *name = strrchr(path, '/');
  name = name ? name + 1 : path;
  const char *dot = strrchr(name, '.');
  return dot && ExtensionIsDisk(dot + 1) ? 127 : 0;
}

int wavfile_parse_routine(char *path, struct stat *st) {
  if (st && S_ISDIR(st->st_mode)) return 50;
  return has_ext(path, "WAV") ? 126 : 0;
}

int folder_parse_routine(char *, struct stat *st) {
  return st && S_ISDIR(st->st_mode) ? 50 : 0;
}

int cartfile_parse_routine(char *path, struct stat *st) {
  if (st && S_ISDIR(st->st_mode)) return 50;
  // Needs st as well as the extension, since the size must be exactly 131076 bytes.
  return has_ext(path, "STC") && st && st->st_size == 131076 ? 125 : 0;
}

bool SetProp(Window w, XContext c, long value) { return qvk::SetProp(XD, w, c, value); }
long GetProp(Window w, XContext c) { return qvk::GetProp(XD, w, c); }
