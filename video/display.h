// The display back-end: owns the host image the line drawers write into and puts it on the
// screen, in the main window below its tool bar or full screen through XF86VidMode. The image
// is a plain XImage or a MIT-SHM XImage shared with the X server; with no X display open it is
// an image in memory (4 bytes a pixel, 0xRRGGBB), so the picture is made the same way and can
// be saved as a screenshot.
#ifndef VEMRA_VIDEO_DISPLAY_H
#define VEMRA_VIDEO_DISPLAY_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "support/easystr.h"

#include <X11/extensions/xf86vmode.h>

enum {
  DISP_METHOD_NONE = 0,
  DISP_METHOD_X = 3,    // plain XImage (or the image in memory without a display)
  DISP_METHOD_XSHM = 4  // MIT-SHM XImage
};

class VemraDisplay {
public:
  uint8_t AlreadyWarnedOfBadMode;
  XImage *X_Img;
  XShmSegmentInfo XSHM_Info;
  uint8_t XSHM_Attached;
  int XVM_nModes;
  int XVM_ViewX, XVM_ViewY;
  XF86VidModeModeInfo **XVM_Modes;
  int Method;
  int Methods[5];
  int nCurrentMethod;
  int SurfaceWidth, SurfaceHeight;
  EasyStr ScreenShotNextFile;
  int ScreenShotFormat;
  int ScreenShotMinSize;
  uint8_t ScreenShotUseFullName;
  uint8_t ScreenShotAlwaysAddNum;
  uint8_t DoAsyncBlit;
  int SHMCompletion;
  uint8_t asyncblitinprogress;
  Window XVM_FullWin;
  uint8_t GoToFullscreenOnRun;
  int XVM_FullW, XVM_FullH;
  // The image without a display: 0xRRGGBB pixels, SurfaceWidth x SurfaceHeight.
  uint8_t *MemImage;

  VemraDisplay();
  ~VemraDisplay();
  VemraDisplay(const VemraDisplay &) = delete;
  VemraDisplay &operator=(const VemraDisplay &) = delete;

  void SetMethods(int m1, int m2 = 0, int m3 = 0, int m4 = 0, int m5 = 0);
  int Init();
  bool InitX();
  bool InitXSHM();
  bool CheckDisplayMode(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask);
  int Lock();
  void Unlock() {}
  bool Blit();
  void WaitForAsyncBlitToFinish();
  void Surround();
  void VSync() {}
  void ScreenChange();
  void RunStart(bool);
  void RunEnd(bool);
  void ChangeToFullScreen();
  void ChangeToWindowedMode(bool);
  void DrawFullScreenLetterbox();
  bool CanGoToFullScreen();
  bool BorderPossible();
  void FlipToDialogsScreen() {}
  int SetDisplayMode(int, int, int, int, int *) { return 1; }
  void Release();
  int SaveScreenShot();
  static int XVM_WinProc(void *, unsigned long, XEvent *);

  // The image as the drawers see it: data and bytes per row; null data when none.
  uint8_t *ImageData() const;
  int ImageLineLength() const;

private:
  bool InitMethod(int m);  // one method's image made; false when it cannot be
  bool ImageCreated(int depth);
  void ImageReady(int w, int h);
  void ShowInitError(const char *text, const char *title);
};

extern VemraDisplay Disp;

// The full-screen video mode for a wanted size among n modes of the given sizes, -1 when
// none fits: first a mode of exactly that size, then the smallest one at least that large; a
// wanted height of 400 is also tried as 480.
int choose_fullscreen_mode(const int *widths, const int *heights, int n, int want_w, int want_h);

extern int BytesPerPixel;   // 1-4: bytes of one pixel of the host image
extern uint8_t FullScreen;  // the picture is shown full screen
// The full-screen drawing mode (setting "DrawFSMode"); in mode 3 full screen keeps the host
// screen's resolution, so the borders can come and go there.
enum { DFSM_KEEP_RESOLUTION = 3 };
extern uint8_t draw_fs_blit_mode;
extern uint8_t using_res_640_400;
extern int monitor_width, monitor_height;
extern uint8_t prefer_res_640_400;

// Screenshots: bit 0 one at the end of the next drawn frame, bit 1 one every drawn frame
// while the shortcut is held.
extern int DoSaveScreenShot;
extern EasyStr ScreenShotFol;  // without a trailing "/"

#endif
