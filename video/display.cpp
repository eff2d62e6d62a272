#include "video/display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/xf86vmode.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "support/translate.h"
#include "video/draw.h"
#include "app/gui.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/input_frame.h"
#include "machine/emudetect.h"
#include "machine/run.h"
#include "toolkit/qvk.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

VemraDisplay Disp;

int BytesPerPixel = 2;
uint8_t FullScreen = 0;
uint8_t draw_fs_blit_mode = 1;
uint8_t using_res_640_400 = 0;
int monitor_width = 0, monitor_height = 0;
uint8_t prefer_res_640_400 = 0;

VemraDisplay::VemraDisplay()
    : AlreadyWarnedOfBadMode(0), X_Img(nullptr), XSHM_Info(), XSHM_Attached(0), XVM_nModes(0),
      XVM_ViewX(0), XVM_ViewY(0), XVM_Modes(nullptr), Method(DISP_METHOD_NONE), Methods(),
      nCurrentMethod(0), SurfaceWidth(0), SurfaceHeight(0), ScreenShotFormat(0),
      ScreenShotMinSize(0), ScreenShotUseFullName(0), ScreenShotAlwaysAddNum(0), DoAsyncBlit(0),
      SHMCompletion(36), asyncblitinprogress(0), XVM_FullWin(0), GoToFullscreenOnRun(0),
      XVM_FullW(0), XVM_FullH(0), MemImage(nullptr) {
  XSHM_Info.shmid = -1;
  XSHM_Info.shmaddr = reinterpret_cast<char *>(-1);
}

VemraDisplay::~VemraDisplay() { Release(); }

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

int VemraDisplay::Init() {
  Release();
  if (XD != nullptr && !FullScreen) {
    monitor_width = DisplayWidth(XD, DefaultScreen(XD));
    monitor_height = DisplayHeight(XD, DefaultScreen(XD));
  }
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

bool VemraDisplay::InitMethod(int m) {
  if (m == DISP_METHOD_X) return InitX();
  if (m == DISP_METHOD_XSHM) return InitXSHM();
  return false;
}

// Image size for both methods.
static void image_size(int *w, int *h) {
  if (extended_monitor && XD != nullptr) {
    *w = DisplayWidth(XD, DefaultScreen(XD));
    *h = DisplayHeight(XD, DefaultScreen(XD));
  } else if (Disp.BorderPossible()) {
    *w = 768;
    *h = 540;
  } else {
    *w = 640;
    *h = 480;
  }
}

void VemraDisplay::ShowInitError(const char *text, const char *title) {
  MessageBox(0, Translation(text), Translation(title), 64);
}

// Common end of both methods once the image exists: the pixel format decides.
bool VemraDisplay::ImageCreated(int depth) {
  BytesPerPixel = (X_Img->bits_per_pixel + 7) / 8;
  if (!CheckDisplayMode(X_Img->red_mask, X_Img->green_mask, X_Img->blue_mask)) {
    Release();
    return false;
  }
  if (XSHM_Attached) printf("Bytes per pixel=%d  Depth=%d\n", BytesPerPixel, depth);
  ImageReady(X_Img->width, X_Img->height);
  return true;
}

// The image of w x h pixels exists and its pixel format is known: the colour tables follow.
void VemraDisplay::ImageReady(int w, int h) {
  SurfaceWidth = w;
  SurfaceHeight = h;
  draw_init_resdependent();
  palette_prepare(true);
}

bool VemraDisplay::InitX() {
  int w, h;
  Release();
  image_size(&w, &h);
  if (XD == nullptr) {
    // No display: the picture goes into memory only.
    MemImage = static_cast<uint8_t *>(calloc(size_t(w) * size_t(h), 4));
    if (MemImage == nullptr) return false;
    BytesPerPixel = 4;
    CheckDisplayMode(0xFF0000, 0xFF00, 0xFF);
    ImageReady(w, h);
    return true;
  }
  int scr = DefaultScreen(XD);
  int depth = DefaultDepth(XD, scr);
  BytesPerPixel = depth > 23 ? 4 : (depth + 7) / 8;
  X_Img = XCreateImage(XD, DefaultVisual(XD, scr), unsigned(depth), ZPixmap, 0, nullptr,
                       unsigned(w), unsigned(h), 8 * BytesPerPixel, 0);
  char *buf = nullptr;
  if (X_Img != nullptr) {
    // The buffer follows the row length that Xlib chose.
    buf = static_cast<char *>(calloc(size_t(X_Img->bytes_per_line) * size_t(h), 1));
    X_Img->data = buf;
  }
  if (X_Img == nullptr || buf == nullptr) {
    if (X_Img) XDestroyImage(X_Img);
    X_Img = nullptr;
    ShowInitError("Couldn't create XImage.", "Display Error");
    return false;
  }
  return ImageCreated(depth);
}

namespace {
bool shm_attach_error = false;
int shm_attach_handler(Display *, XErrorEvent *) {
  shm_attach_error = true;
  return 0;
}
}  // namespace

bool VemraDisplay::InitXSHM() {
  if (XD == nullptr) return false;
  Release();
  if (!XShmQueryExtension(XD)) {
    ShowInitError("MIT shared memory extension not available.", "SHM Error");
    return false;
  }
  int w, h;
  image_size(&w, &h);
  int scr = DefaultScreen(XD);
  int depth = DefaultDepth(XD, scr);
  X_Img = XShmCreateImage(XD, DefaultVisual(XD, scr), unsigned(depth), ZPixmap, nullptr, &XSHM_Info,
                          unsigned(w), unsigned(h));
  if (X_Img == nullptr) {
    ShowInitError("Couldn't create shared memory XImage.", "SHM Error");
    Release();
    return false;
  }
  // Readable and writable by this user only.
  XSHM_Info.shmid = shmget(IPC_PRIVATE, size_t(X_Img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
  if (XSHM_Info.shmid == -1) {
    ShowInitError("Couldn't allocate shared memory.", "SHM Error");
    Release();
    return false;
  }
  XSHM_Info.shmaddr = static_cast<char *>(shmat(XSHM_Info.shmid, nullptr, 0));
  if (XSHM_Info.shmaddr == reinterpret_cast<char *>(-1)) {
    ShowInitError("Couldn't attach shared memory.", "SHM Error");
    Release();
    return false;
  }
  X_Img->data = XSHM_Info.shmaddr;
  XSHM_Info.readOnly = False;
  // An attach the server refuses arrives as an X error: catch it through a sync.
  XSync(XD, False);
  shm_attach_error = false;
  XErrorHandler old = XSetErrorHandler(shm_attach_handler);
  Status ok = XShmAttach(XD, &XSHM_Info);
  XSync(XD, False);
  XSetErrorHandler(old);
  if (!ok || shm_attach_error) {
    ShowInitError("The X server couldn't attach the shared memory.", "SHM Error");
    Release();
    return false;
  }
  XSHM_Attached = 1;
  // Both sides are attached: the segment goes away when the last one detaches.
  shmctl(XSHM_Info.shmid, IPC_RMID, nullptr);
  SHMCompletion = XShmGetEventBase(XD) + ShmCompletion;
  return ImageCreated(depth);
}

bool VemraDisplay::CheckDisplayMode(unsigned long red, unsigned long green, unsigned long blue) {
  bool ok = false;
  if (BytesPerPixel == 1) {
    ok = true;
  } else if (BytesPerPixel == 2) {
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
  if (ok || AlreadyWarnedOfBadMode) return ok;
  EasyStr text = Translation("Sorry, your current screen mode is not supported by Vemra.");
  if (BytesPerPixel <= 4) {
    text += "\n\n";
    text += Translation(
        "If you want you can e-mail us with the below text and we'll consider adding support "
        "for it:");
    text += "\n\n";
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

uint8_t *VemraDisplay::ImageData() const {
  if (X_Img) return reinterpret_cast<uint8_t *>(X_Img->data);
  return MemImage;
}

int VemraDisplay::ImageLineLength() const {
  if (X_Img) return X_Img->bytes_per_line;
  return MemImage ? SurfaceWidth * 4 : 0;
}

int VemraDisplay::Lock() {
  uint8_t *data = ImageData();
  if (data == nullptr || (XD == nullptr && MemImage == nullptr)) return 1;
  WaitForAsyncBlitToFinish();
  draw_mem = data;
  draw_line_length = ImageLineLength();
  draw_image_end = data + size_t(draw_line_length) * size_t(SurfaceHeight);
  return 0;
}

// Size of a window, 0 x 0 when it cannot be read.
static void window_size(Window w, int *width, int *height) {
  Window root;
  int x, y;
  unsigned ww = 0, hh = 0, bw, depth;
  *width = *height = 0;
  if (w && XGetGeometry(XD, w, &root, &x, &y, &ww, &hh, &bw, &depth)) {
    *width = int(ww);
    *height = int(hh);
  }
}

bool VemraDisplay::Blit() {
  if (XD == nullptr) return false;
  int pw = draw_blit_source_rect.right, ph = draw_blit_source_rect.bottom;
  int sx = 0, sy = 0, x, y, w = pw, h = ph;
  Window dest;
  if (FullScreen) {
    dest = XVM_FullWin;
    x = (XVM_FullW - pw) / 2;
    y = (XVM_FullH - ph) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (h > XVM_FullH) h = XVM_FullH;
  } else {
    dest = VemrWin;
    int W, H;
    window_size(VemrWin, &W, &H);
    if (W - 4 <= 0 || H - 24 <= 0) return true;
    x = (W - 4 - pw) / 2;
    y = (H - 24 - ph) / 2;
    if (x < 0) {
      sx = -x;
      w = W - 4;
      x = 0;
    }
    if (y < 0) {
      sy = -y;
      h = H - 24;
      y = 0;
    }
    x += 2;
    y += 22;
  }
  if (Method == DISP_METHOD_X && X_Img) {
    XPutImage(XD, dest, DispGC, X_Img, sx, sy, x, y, unsigned(w), unsigned(h));
  } else if (Method == DISP_METHOD_XSHM && X_Img) {
    WaitForAsyncBlitToFinish();
    XShmPutImage(XD, dest, DispGC, X_Img, sx, sy, x, y, unsigned(w), unsigned(h), True);
    asyncblitinprogress = 1;
    if (!DoAsyncBlit) WaitForAsyncBlitToFinish();
  } else {
    return false;
  }
  if (runstate != 0 && pc == rom_addr && w >= 320 && h >= 200) osd_draw_reset_info(x, y, w, h);
  return true;
}

void VemraDisplay::WaitForAsyncBlitToFinish() {
  if (!asyncblitinprogress) return;
  if (XD != nullptr) {
    XEvent ev;
    clock_t limit = clock() + 20000;
    XFlush(XD);
    for (int n = 50000; n > 0; n--) {
      if (XCheckTypedEvent(XD, SHMCompletion, &ev)) break;
      if (clock() > limit) break;
    }
  }
  asyncblitinprogress = 0;
}

void VemraDisplay::Surround() {
  if (FullScreen || XD == nullptr || VemrWin == 0) return;
  int W, H;
  window_size(VemrWin, &W, &H);
  int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  int mx = (W - w - 4) / 2, my = (H - 20 - h - 4) / 2;
  int bottom = my + ((H - 20) & 1), right = mx + (W & 1);
  GC gc = DispGC;
  XSetForeground(XD, gc, BkCol);
  if (my > 0) XFillRectangle(XD, VemrWin, gc, 0, 20, unsigned(W), unsigned(my));
  if (bottom > 0) XFillRectangle(XD, VemrWin, gc, 0, h + my + 24, unsigned(W), unsigned(bottom));
  if (mx > 0) XFillRectangle(XD, VemrWin, gc, 0, my + 20, unsigned(mx), unsigned(h + 4));
  if (right > 0) XFillRectangle(XD, VemrWin, gc, w + mx + 4, my + 20, unsigned(right), unsigned(h + 4));
  int L = mx, T = my + 20, R = L + w + 4, B = T + h + 4;
  if (my <= 0) {
    T = 20;
    B = H;
  }
  if (mx <= 0) {
    L = 0;
    R = W;
  }
  XSetForeground(XD, gc, BlackCol);
  XDrawLine(XD, VemrWin, gc, L + 1, T + 1, R - 1, T + 1);
  XDrawLine(XD, VemrWin, gc, L + 1, T + 2, L + 1, B - 1);
  XSetForeground(XD, gc, BorderDarkCol);
  XDrawLine(XD, VemrWin, gc, L, T, R - 1, T);
  XDrawLine(XD, VemrWin, gc, L, T, L, B - 1);
  XSetForeground(XD, gc, WhiteCol);
  XDrawLine(XD, VemrWin, gc, L + 1, B - 1, R - 1, B - 1);
  XDrawLine(XD, VemrWin, gc, R - 1, T + 1, R - 1, B - 1);
  XSetForeground(XD, gc, BorderLightCol);
  XDrawLine(XD, VemrWin, gc, L + 2, B - 2, R - 2, B - 2);
  XDrawLine(XD, VemrWin, gc, R - 2, T + 2, R - 2, B - 2);
}

void VemraDisplay::ScreenChange() {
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

bool VemraDisplay::CanGoToFullScreen() {
  int ev, err;
  return XD != nullptr && XF86VidModeQueryExtension(XD, &ev, &err);
}

bool VemraDisplay::BorderPossible() {
  if (XD == nullptr) return true;
  return DisplayWidth(XD, DefaultScreen(XD)) > 640;
}

int choose_fullscreen_mode(const int *widths, const int *heights, int n, int want_w, int want_h) {
  for (int pass = 0; pass < 2; pass++) {
    int tries[2] = {want_h, want_h == 400 ? 480 : -1};
    for (int t = 0; t < 2 && tries[t] > 0; t++) {
      int wh = tries[t], best = -1, best_d = 0;
      for (int i = 0; i < n; i++) {
        if (pass == 0) {
          if (widths[i] == want_w && heights[i] == wh) return i;
        } else if (widths[i] >= want_w && heights[i] >= wh) {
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

static EasyStr size_suffix(int w, int h) {
  EasyStr s = " (";
  s += w;
  s += "x";
  s += h;
  s += ")";
  return s;
}

void VemraDisplay::ChangeToFullScreen() {
  if (FullScreen || !CanGoToFullScreen()) return;
  int scr = DefaultScreen(XD);
  if (!XF86VidModeGetAllModeLines(XD, scr, &XVM_nModes, &XVM_Modes)) return;
  int want_w = 640, want_h = 480;
  if (border & 1) {
    want_w = 800;
    want_h = 600;
  } else if (prefer_res_640_400 && border == 0) {
    want_h = 400;
  }
  if (extended_monitor) {
    want_w = em_width;
    want_h = em_height;
  }
  std::vector<int> widths(static_cast<size_t>(XVM_nModes)), heights(static_cast<size_t>(XVM_nModes));
  for (int i = 0; i < XVM_nModes; i++) {
    widths[size_t(i)] = XVM_Modes[i]->hdisplay;
    heights[size_t(i)] = XVM_Modes[i]->vdisplay;
  }
  int m = choose_fullscreen_mode(widths.data(), heights.data(), XVM_nModes, want_w, want_h);
  if (m < 0) {
    Alert(EasyStr(Translation("Can't change to fullscreen. Your video card doesn't support the "
                              "required screen mode")) + size_suffix(want_w, want_h),
          Translation("Error"), 16);
    XFree(XVM_Modes);
    XVM_Modes = nullptr;
    return;
  }
  int mw = XVM_Modes[m]->hdisplay, mh = XVM_Modes[m]->vdisplay;
  XSetWindowAttributes swa;
  swa.override_redirect = True;
  swa.backing_store = NotUseful;
  XVM_FullWin = XCreateWindow(XD, RootWindow(XD, scr), 0, 0, unsigned(mw), unsigned(mh), 0,
                              CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackingStore, &swa);
  SetProp(XD, XVM_FullWin, cWinProc, long(XVM_WinProc));
  SetProp(XD, XVM_FullWin, cWinThis, long(this));
  SetProp(XD, XVM_FullWin, qvk::cModal, -1);
  XSelectInput(XD, XVM_FullWin,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                   FocusChangeMask);
  XMapWindow(XD, XVM_FullWin);
  XF86VidModeGetViewPort(XD, scr, &XVM_ViewX, &XVM_ViewY);
  XWarpPointer(XD, None, XVM_FullWin, 0, 0, 0, 0, 0, 0);
  FullScreen = XF86VidModeSwitchToMode(XD, scr, XVM_Modes[m]) ? 1 : 0;
  if (FullScreen) {
    XF86VidModeSetViewPort(XD, scr, (DisplayWidth(XD, scr) - mw) / 2,
                           (DisplayHeight(XD, scr) - mh) / 2);
    if (draw_grille_black < 50) draw_grille_black = 50;
    XGrabPointer(XD, XVM_FullWin, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, XVM_FullWin, EmptyCursor, CurrentTime);
    window_mouse_centre_x = mw / 2;
    window_mouse_centre_y = mh / 2;
    XWarpPointer(XD, None, XVM_FullWin, 0, 0, 0, 0, window_mouse_centre_x, window_mouse_centre_y);
    mouse_move_since_last_interrupt_x = mouse_move_since_last_interrupt_y = 0;
    XVM_FullW = mw;
    XVM_FullH = mh;
    using_res_640_400 = mh < 480;
  } else {
    XDestroyWindow(XD, XVM_FullWin);
    XVM_FullWin = 0;
    Alert(EasyStr(Translation("Can't change to fullscreen. There was an error switching to the "
                              "required screen mode")) + size_suffix(mw, mh),
          Translation("Error"), 16);
    XFree(XVM_Modes);
    XVM_Modes = nullptr;
  }
}

void VemraDisplay::ChangeToWindowedMode(bool) {
  if (!FullScreen) return;
  int scr = DefaultScreen(XD);
  if (XVM_Modes) {
    XF86VidModeSwitchToMode(XD, scr, XVM_Modes[0]);
    XF86VidModeSetViewPort(XD, scr, XVM_ViewX, XVM_ViewY);
    XFree(XVM_Modes);
    XVM_Modes = nullptr;
  }
  XUngrabPointer(XD, CurrentTime);
  XDestroyWindow(XD, XVM_FullWin);
  XVM_FullWin = 0;
  FullScreen = 0;
  using_res_640_400 = 0;
}

int VemraDisplay::XVM_WinProc(void *, unsigned long win, XEvent *ev) {
  if (ev->type == Disp.SHMCompletion) {
    Disp.asyncblitinprogress = 0;
    return 0;
  }
  switch (ev->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
      VemrWinProc(nullptr, VemrWin, ev);
      break;
    case FocusOut:
      runstate = 1;
      break;
    case Expose:
      if (draw_grille_black < 50) draw_grille_black = 50;
      break;
    default:
      break;
  }
  (void)win;
  return 0;
}

void VemraDisplay::DrawFullScreenLetterbox() {
  if (!FullScreen || using_res_640_400 || extended_monitor || XD == nullptr) return;
  int pw = draw_blit_source_rect.right, ph = draw_blit_source_rect.bottom;
  XSetForeground(XD, DispGC, BlackPixel(XD, DefaultScreen(XD)));
  if (XVM_FullW != pw) {
    int m = (XVM_FullW - pw) / 2;
    XFillRectangle(XD, XVM_FullWin, DispGC, 0, 0, unsigned(m), unsigned(XVM_FullH));
    XFillRectangle(XD, XVM_FullWin, DispGC, m + pw, 0, unsigned(m + 1), unsigned(XVM_FullH));
  }
  if (XVM_FullH != ph) {
    int n = (XVM_FullH - ph) / 2;
    XFillRectangle(XD, XVM_FullWin, DispGC, 0, 0, unsigned(XVM_FullW), unsigned(n));
    XFillRectangle(XD, XVM_FullWin, DispGC, 0, n + ph, unsigned(XVM_FullW), unsigned(n + 1));
  }
}

void VemraDisplay::Release() {
  draw_end();
  if (XSHM_Attached && XD != nullptr) {
    XSync(XD, False);
    XShmDetach(XD, &XSHM_Info);
    XSync(XD, False);
  }
  XSHM_Attached = 0;
  if (X_Img) {
    // A shared image's data is the segment, detached below; a plain image's is freed here.
    if (XSHM_Info.shmaddr == X_Img->data) X_Img->data = nullptr;
    XDestroyImage(X_Img);
    X_Img = nullptr;
  }
  if (XSHM_Info.shmaddr != reinterpret_cast<char *>(-1)) {
    shmdt(XSHM_Info.shmaddr);
    XSHM_Info.shmaddr = reinterpret_cast<char *>(-1);
  }
  if (XSHM_Info.shmid != -1) {
    shmctl(XSHM_Info.shmid, IPC_RMID, nullptr);
    XSHM_Info.shmid = -1;
  }
  free(MemImage);
  MemImage = nullptr;
  palette_remove();
  Method = DISP_METHOD_NONE;
}
