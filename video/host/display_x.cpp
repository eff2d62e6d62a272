/*
 * Shows the emulated picture on an X11 display through one host image, held either in ordinary
 * memory or in a shared memory segment. Either way of creating it ends in ImageCreated, which
 * checks the pixel format, and Release takes down whatever has been built. For a frame, Lock hands
 * the image memory to the drawing code and Blit then copies it to the main window or the
 * full-screen window. A shared memory copy may still be running when Blit returns, so a flag in
 * DispX records it and Lock waits for it before the memory is written again. Going full screen
 * switches the video mode and keeps the mode list until the return to a window.
 */
#include "video/host/display_x.h"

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
#include "machine/shell_services.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/input_frame.h"
#include "machine/emudetect.h"
#include "machine/run.h"
#include "toolkit/qvk.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

// In the shared memory fields, -1 stands for no segment (shmid) and no mapping (shmaddr). These
// are also the values shmget and shmat return on failure, so Release can test them after a start
// that stopped halfway.
VemraDisplayX DispX;

static int XVM_WinProc(void *, unsigned long win, XEvent *ev);

// The old image goes first. The monitor size is read only while windowed, so in full screen the
// earlier values stay.
int VemraDisplay::Init() {
  Release();
  if (XD != nullptr && !FullScreen) {
    monitor_width = DisplayWidth(XD, DefaultScreen(XD));
    monitor_height = DisplayHeight(XD, DefaultScreen(XD));
  }
  return InitNextMethod();
}

bool VemraDisplay::InitMethod(int m) {
  if (m == DISP_METHOD_X) return InitX();
  if (m == DISP_METHOD_XSHM) return InitXSHM();
  return false;
}

// Image size for both methods.
static void image_size(int *w, int *h) {
  // BorderPossible also answers true without a display, so the size is then 768 x 540. A screen
  // exactly 640 wide gets 640 x 480.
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


// Common end of both methods once the image exists: the pixel format decides.
bool VemraDisplay::ImageCreated(int depth) {
  // Taken from the image itself, because depth alone does not give the storage size: a depth of 24
  // is often stored in 32 bits, and (32 + 7) / 8 gives 4 bytes.
  BytesPerPixel = (DispX.X_Img->bits_per_pixel + 7) / 8;
  // A format that is turned down releases the image here, so callers can return false without any
  // cleanup.
  if (!CheckDisplayMode(DispX.X_Img->red_mask, DispX.X_Img->green_mask, DispX.X_Img->blue_mask)) {
    Release();
    return false;
  }
  if (DispX.XSHM_Attached) printf("Bytes per pixel=%d  Depth=%d\n", BytesPerPixel, depth);
  ImageReady(DispX.X_Img->width, DispX.X_Img->height);
  return true;
}

// The image of w x h pixels exists and its pixel format is known: the colour tables follow.

bool VemraDisplay::InitX() {
  int w, h;
  Release();
  image_size(&w, &h);
  if (XD == nullptr) return false;
  int scr = DefaultScreen(XD);
  int depth = DefaultDepth(XD, scr);
  // A first value, needed for the row padding passed to XCreateImage; ImageCreated replaces it
  // with the real one. Depths 15 and 16 give 2, depth 24 gives 4.
  BytesPerPixel = depth > 23 ? 4 : (depth + 7) / 8;
  DispX.X_Img = XCreateImage(XD, DefaultVisual(XD, scr), unsigned(depth), ZPixmap, 0, nullptr,
                       unsigned(w), unsigned(h), 8 * BytesPerPixel, 0);
  char *buf = nullptr;
  // XCreateImage allocates no pixel memory. The buffer must come from the malloc family, since
  // XDestroyImage frees it together with the structure.
  if (DispX.X_Img != nullptr) {
    // The buffer follows the row length that Xlib chose.
    buf = static_cast<char *>(calloc(size_t(DispX.X_Img->bytes_per_line) * size_t(h), 1));
    DispX.X_Img->data = buf;
  }
  if (DispX.X_Img == nullptr || buf == nullptr) {
    if (DispX.X_Img) XDestroyImage(DispX.X_Img);
    DispX.X_Img = nullptr;
    ShowInitError("Couldn't create XImage.", "Display Error");
    return false;
  }
  return ImageCreated(depth);
}

namespace {
// A variable at file level, because an Xlib error handler has no argument for the caller's own
// data.
bool shm_attach_error = false;
// Stands in for Xlib's default handler, which would end the program when the server refuses the
// attach.
int shm_attach_handler(Display *, XErrorEvent *) {
  shm_attach_error = true;
  return 0;
}
}  // namespace

// Builds in order: image structure, segment, mapping into this process, attach by the server. A
// failure after the structure is requested calls Release, which undoes just the steps that were
// reached.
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
  DispX.X_Img = XShmCreateImage(XD, DefaultVisual(XD, scr), unsigned(depth), ZPixmap, nullptr, &DispX.XSHM_Info,
                          unsigned(w), unsigned(h));
  if (DispX.X_Img == nullptr) {
    ShowInitError("Couldn't create shared memory XImage.", "SHM Error");
    Release();
    return false;
  }
  // Readable and writable by this user only.
  DispX.XSHM_Info.shmid = shmget(IPC_PRIVATE, size_t(DispX.X_Img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
  if (DispX.XSHM_Info.shmid == -1) {
    ShowInitError("Couldn't allocate shared memory.", "SHM Error");
    Release();
    return false;
  }
  DispX.XSHM_Info.shmaddr = static_cast<char *>(shmat(DispX.XSHM_Info.shmid, nullptr, 0));
  // shmat reports failure with -1, not with a null pointer.
  if (DispX.XSHM_Info.shmaddr == reinterpret_cast<char *>(-1)) {
    ShowInitError("Couldn't attach shared memory.", "SHM Error");
    Release();
    return false;
  }
  // Release compares these two pointers to tell shared pixel data from a buffer that has to be
  // freed.
  DispX.X_Img->data = DispX.XSHM_Info.shmaddr;
  DispX.XSHM_Info.readOnly = False;
  // An attach the server refuses arrives as an X error: catch it through a sync.
  XSync(XD, False);
  // The sync before this lets errors of earlier requests reach the previous handler, so the flag
  // reflects the attach alone.
  shm_attach_error = false;
  XErrorHandler old = XSetErrorHandler(shm_attach_handler);
  Status ok = XShmAttach(XD, &DispX.XSHM_Info);
  // XShmAttach only queues a request. The server must have answered it before the previous handler
  // is put back, or a refusal would go there.
  XSync(XD, False);
  XSetErrorHandler(old);
  if (!ok || shm_attach_error) {
    ShowInitError("The X server couldn't attach the shared memory.", "SHM Error");
    Release();
    return false;
  }
  // Set only once the server has accepted, because Release sends a detach request when it is set.
  DispX.XSHM_Attached = 1;
  // Both sides are attached: the segment goes away when the last one detaches.
  shmctl(DispX.XSHM_Info.shmid, IPC_RMID, nullptr);
  // The server assigns the extension's event numbers at run time, so the completion event has to
  // be computed and cannot be a case label.
  DispX.SHMCompletion = XShmGetEventBase(XD) + ShmCompletion;
  return ImageCreated(depth);
}


uint8_t *VemraDisplay::ImageData() const {
  if (DispX.X_Img) return reinterpret_cast<uint8_t *>(DispX.X_Img->data);
  return nullptr;
}

int VemraDisplay::ImageLineLength() const {
  if (DispX.X_Img) return DispX.X_Img->bytes_per_line;
  return 0;
}

// Returns 0 when the drawing pointers are set and 1 when there is no image or display. The wait
// comes first because the server may still be reading a shared image. draw_image_end is one past
// the last row: 540 rows of 3072 bytes end 1658880 bytes after the start.
int VemraDisplay::Lock() {
  uint8_t *data = ImageData();
  if (data == nullptr || XD == nullptr) return 1;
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

// Returns false only without a display or a usable image; a window too small to show anything
// counts as success. The source rectangle's right and bottom serve directly as width and height.
bool VemraDisplay::Blit() {
  if (XD == nullptr) return false;
  int pw = draw_blit_source_rect.right, ph = draw_blit_source_rect.bottom;
  int sx = 0, sy = 0, x, y, w = pw, h = ph;
  Window dest;
  if (FullScreen) {
    dest = DispX.XVM_FullWin;
    x = (DispX.XVM_FullW - pw) / 2;
    y = (DispX.XVM_FullH - ph) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (h > DispX.XVM_FullH) h = DispX.XVM_FullH;
  } else {
    dest = VemrWin;
    int W, H;
    window_size(VemrWin, &W, &H);
    // Windowed, the picture has a 2-pixel frame on each side and a 20-pixel strip above it, hence
    // 4 and 24. A 640 x 400 picture in an 804 x 624 window gets x = 80 and y = 100, then 82 and
    // 122 after the offsets below. Surround must use the same sums for its frame to fit.
    if (W - 4 <= 0 || H - 24 <= 0) return true;
    x = (W - 4 - pw) / 2;
    y = (H - 24 - ph) / 2;
    // A picture wider than the window shows its middle part: with 600 usable pixels for 640, x is
    // -20, so copying starts at column 20 and takes 600. The height works the same way.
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
  if (Method == DISP_METHOD_X && DispX.X_Img) {
    XPutImage(XD, dest, DispGC, DispX.X_Img, sx, sy, x, y, unsigned(w), unsigned(h));
  } else if (Method == DISP_METHOD_XSHM && DispX.X_Img) {
    // One flag tracks one copy, so the previous one has to be finished before another starts.
    WaitForAsyncBlitToFinish();
    // The final True asks for the completion event that WaitForAsyncBlitToFinish looks for.
    XShmPutImage(XD, dest, DispGC, DispX.X_Img, sx, sy, x, y, unsigned(w), unsigned(h), True);
    DispX.asyncblitinprogress = 1;
    if (!DoAsyncBlit) WaitForAsyncBlitToFinish();
  } else {
    return false;
  }
  // Drawn after the picture so that it lies on top; w and h are the sizes left after clipping.
  if (runstate != 0 && pc == rom_addr && w >= 320 && h >= 200) osd_draw_reset_info(x, y, w, h);
  return true;
}

// Polls for the completion event and leaves other event types in the queue. The wait ends after
// 50000 polls or once clock() has advanced by more than 20000, and the flag is cleared even then,
// so a lost event cannot stall the emulator.
void VemraDisplay::WaitForAsyncBlitToFinish() {
  if (!DispX.asyncblitinprogress) return;
  if (XD != nullptr) {
    XEvent ev;
    clock_t limit = clock() + 20000;
    XFlush(XD);
    for (int n = 50000; n > 0; n--) {
      if (XCheckTypedEvent(XD, DispX.SHMCompletion, &ev)) break;
      if (clock() > limit) break;
    }
  }
  DispX.asyncblitinprogress = 0;
}

void VemraDisplay::Surround() {
  if (FullScreen || XD == nullptr || VemrWin == 0) return;
  int W, H;
  window_size(VemrWin, &W, &H);
  int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  int mx = (W - w - 4) / 2, my = (H - 20 - h - 4) / 2;
  // Halving drops an odd pixel, which goes to the bottom and right strips. With a height of 625
  // and a 400-line picture, my is 100 and bottom is 101.
  int bottom = my + ((H - 20) & 1), right = mx + (W & 1);
  GC gc = DispGC;
  XSetForeground(XD, gc, BkCol);
  if (my > 0) XFillRectangle(XD, VemrWin, gc, 0, 20, unsigned(W), unsigned(my));
  if (bottom > 0) XFillRectangle(XD, VemrWin, gc, 0, h + my + 24, unsigned(W), unsigned(bottom));
  if (mx > 0) XFillRectangle(XD, VemrWin, gc, 0, my + 20, unsigned(mx), unsigned(h + 4));
  if (right > 0) XFillRectangle(XD, VemrWin, gc, w + mx + 4, my + 20, unsigned(right), unsigned(h + 4));
  int L = mx, T = my + 20, R = L + w + 4, B = T + h + 4;
  // With no room around the picture, the frame moves out to the window's edges, below the top
  // strip.
  if (my <= 0) {
    T = 20;
    B = H;
  }
  if (mx <= 0) {
    L = 0;
    R = W;
  }
  // The order matters at the corners: the white lines, drawn later, cover the ends of the black
  // ones.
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




bool VemraDisplay::CanGoToFullScreen() {
  int ev, err;
  return XD != nullptr && XF86VidModeQueryExtension(XD, &ev, &err);
}

bool VemraDisplay::BorderPossible() {
  if (XD == nullptr) return true;
  return DisplayWidth(XD, DefaultScreen(XD)) > 640;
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
  if (!XF86VidModeGetAllModeLines(XD, scr, &DispX.XVM_nModes, &DispX.XVM_Modes)) return;
  // Bit 0 of border asks for 800 x 600, and 400 lines are considered only when border is 0. An
  // extended monitor's own size overrides both.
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
  std::vector<int> widths(static_cast<size_t>(DispX.XVM_nModes)), heights(static_cast<size_t>(DispX.XVM_nModes));
  for (int i = 0; i < DispX.XVM_nModes; i++) {
    widths[size_t(i)] = DispX.XVM_Modes[i]->hdisplay;
    heights[size_t(i)] = DispX.XVM_Modes[i]->vdisplay;
  }
  // The result indexes the mode list, as both arrays are filled in its order; a negative value
  // means no mode fits.
  int m = choose_fullscreen_mode(widths.data(), heights.data(), DispX.XVM_nModes, want_w, want_h);
  if (m < 0) {
    Alert(EasyStr(Translation("Can't change to fullscreen. Your video card doesn't support the "
                              "required screen mode")) + size_suffix(want_w, want_h),
          Translation("Error"), 16);
    XFree(DispX.XVM_Modes);
    DispX.XVM_Modes = nullptr;
    return;
  }
  int mw = DispX.XVM_Modes[m]->hdisplay, mh = DispX.XVM_Modes[m]->vdisplay;
  XSetWindowAttributes swa;
  // Keeps the window manager from placing or decorating the window.
  swa.override_redirect = True;
  swa.backing_store = NotUseful;
  DispX.XVM_FullWin = XCreateWindow(XD, RootWindow(XD, scr), 0, 0, unsigned(mw), unsigned(mh), 0,
                              CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackingStore, &swa);
  SetProp(XD, DispX.XVM_FullWin, cWinProc, long(XVM_WinProc));
  SetProp(XD, DispX.XVM_FullWin, cWinThis, long(this));
  SetProp(XD, DispX.XVM_FullWin, qvk::cModal, -1);
  XSelectInput(XD, DispX.XVM_FullWin,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                   FocusChangeMask);
  XMapWindow(XD, DispX.XVM_FullWin);
  // Saved before the switch, so that ChangeToWindowedMode can restore it.
  XF86VidModeGetViewPort(XD, scr, &DispX.XVM_ViewX, &DispX.XVM_ViewY);
  XWarpPointer(XD, None, DispX.XVM_FullWin, 0, 0, 0, 0, 0, 0);
  FullScreen = XF86VidModeSwitchToMode(XD, scr, DispX.XVM_Modes[m]) ? 1 : 0;
  if (FullScreen) {
    XF86VidModeSetViewPort(XD, scr, (DisplayWidth(XD, scr) - mw) / 2,
                           (DisplayHeight(XD, scr) - mh) / 2);
    if (draw_grille_black < 50) draw_grille_black = 50;
    // The grab also confines the pointer to this window.
    XGrabPointer(XD, DispX.XVM_FullWin, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, DispX.XVM_FullWin, EmptyCursor, CurrentTime);
    window_mouse_centre_x = mw / 2;
    window_mouse_centre_y = mh / 2;
    XWarpPointer(XD, None, DispX.XVM_FullWin, 0, 0, 0, 0, window_mouse_centre_x, window_mouse_centre_y);
    // Cleared after the warp, so that mouse movement is counted afresh from the centre.
    mouse_move_since_last_interrupt_x = mouse_move_since_last_interrupt_y = 0;
    DispX.XVM_FullW = mw;
    DispX.XVM_FullH = mh;
    using_res_640_400 = mh < 480;
  } else {
    // A failed switch gives back the window and the mode list, leaving the windowed state as it
    // was.
    XDestroyWindow(XD, DispX.XVM_FullWin);
    DispX.XVM_FullWin = 0;
    Alert(EasyStr(Translation("Can't change to fullscreen. There was an error switching to the "
                              "required screen mode")) + size_suffix(mw, mh),
          Translation("Error"), 16);
    XFree(DispX.XVM_Modes);
    DispX.XVM_Modes = nullptr;
  }
}

void VemraDisplay::ChangeToWindowedMode(bool) {
  if (!FullScreen) return;
  int scr = DefaultScreen(XD);
  if (DispX.XVM_Modes) {
    // Must come before the list is freed, since the mode to return to is its first entry.
    XF86VidModeSwitchToMode(XD, scr, DispX.XVM_Modes[0]);
    XF86VidModeSetViewPort(XD, scr, DispX.XVM_ViewX, DispX.XVM_ViewY);
    XFree(DispX.XVM_Modes);
    DispX.XVM_Modes = nullptr;
  }
  XUngrabPointer(XD, CurrentTime);
  XDestroyWindow(XD, DispX.XVM_FullWin);
  DispX.XVM_FullWin = 0;
  FullScreen = 0;
  using_res_640_400 = 0;
}

// The full-screen window's events: key and button events go to the main window's procedure.
static int XVM_WinProc(void *, unsigned long win, XEvent *ev) {
  // The ordinary event loop may fetch the completion event first; clearing the flag here saves a
  // later wait from running to its limit.
  if (ev->type == DispX.SHMCompletion) {
    DispX.asyncblitinprogress = 0;
    return 0;
  }
  switch (ev->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
      // Passes on the main window's own handle and object, so its procedure treats the event as
      // one of its own.
      if (LPWINDOWPROCEDURE proc = LPWINDOWPROCEDURE(GetProp(XD, VemrWin, cWinProc))) {
        proc(reinterpret_cast<void *>(GetProp(XD, VemrWin, cWinThis)), VemrWin, ev);
      }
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
  if (DispX.XVM_FullW != pw) {
    int m = (DispX.XVM_FullW - pw) / 2;
    XFillRectangle(XD, DispX.XVM_FullWin, DispGC, 0, 0, unsigned(m), unsigned(DispX.XVM_FullH));
    // The extra pixel covers an odd remainder: 541 lines in 600 give n = 29, and the lower bar
    // starts at 570 and needs 30 lines. With an even remainder it falls outside the window and is
    // clipped.
    XFillRectangle(XD, DispX.XVM_FullWin, DispGC, m + pw, 0, unsigned(m + 1), unsigned(DispX.XVM_FullH));
  }
  if (DispX.XVM_FullH != ph) {
    int n = (DispX.XVM_FullH - ph) / 2;
    XFillRectangle(XD, DispX.XVM_FullWin, DispGC, 0, 0, unsigned(DispX.XVM_FullW), unsigned(n));
    XFillRectangle(XD, DispX.XVM_FullWin, DispGC, 0, n + ph, unsigned(DispX.XVM_FullW), unsigned(n + 1));
  }
}

// Can be called at any stage of a start and repeatedly, since each resource is tested and then
// marked as gone. Drawing is ended first, while the image memory still exists.
void VemraDisplay::Release() {
  draw_end();
  if (DispX.XSHM_Attached && XD != nullptr) {
    // The first sync lets the server finish copies that read the segment, and the second makes
    // sure it has detached before the mapping goes.
    XSync(XD, False);
    XShmDetach(XD, &DispX.XSHM_Info);
    XSync(XD, False);
  }
  DispX.XSHM_Attached = 0;
  if (DispX.X_Img) {
    // A shared image's data is the segment, detached below; a plain image's is freed here.
    if (DispX.XSHM_Info.shmaddr == DispX.X_Img->data) DispX.X_Img->data = nullptr;
    XDestroyImage(DispX.X_Img);
    DispX.X_Img = nullptr;
  }
  if (DispX.XSHM_Info.shmaddr != reinterpret_cast<char *>(-1)) {
    shmdt(DispX.XSHM_Info.shmaddr);
    DispX.XSHM_Info.shmaddr = reinterpret_cast<char *>(-1);
  }
  // Removes a segment from a start that failed before InitXSHM had marked it for removal.
  if (DispX.XSHM_Info.shmid != -1) {
    shmctl(DispX.XSHM_Info.shmid, IPC_RMID, nullptr);
    DispX.XSHM_Info.shmid = -1;
  }
  palette_remove();
  Method = DISP_METHOD_NONE;
}
