// The display back-end: owns the host image the line drawers write into and puts it on the
// screen. The program's back-end (video/host/display_x.cpp) shows it in the main window below
// its tool bar or full screen through XF86VidMode, as a plain XImage or a MIT-SHM XImage
// shared with the X server; the headless driver's keeps an image in memory (4 bytes a pixel,
// 0xRRGGBB), so the picture is made the same way and can be saved as a screenshot. This file
// and video/screenshot.cpp define what both share; the methods marked "back-end" are each
// back-end's own.
#ifndef VEMRA_VIDEO_DISPLAY_H
#define VEMRA_VIDEO_DISPLAY_H

#include <cstdint>

#include "support/easystr.h"

enum {
  DISP_METHOD_NONE = 0,
  DISP_METHOD_X = 3,    // plain XImage (or the image in memory without a display)
  DISP_METHOD_XSHM = 4  // MIT-SHM XImage
};

class VemraDisplay {
public:
  uint8_t AlreadyWarnedOfBadMode = 0;
  int Method = DISP_METHOD_NONE;
  int Methods[5] = {};
  int nCurrentMethod = 0;
  int SurfaceWidth = 0, SurfaceHeight = 0;
  EasyStr ScreenShotNextFile;
  EasyStr ScreenShotFailure;  // why the last screenshot was not saved; empty when it was
  int ScreenShotFormat = 0;
  int ScreenShotMinSize = 0;
  uint8_t ScreenShotUseFullName = 0;
  uint8_t ScreenShotAlwaysAddNum = 0;
  uint8_t DoAsyncBlit = 0;
  uint8_t GoToFullscreenOnRun = 0;

  VemraDisplay() = default;
  ~VemraDisplay() { Release(); }
  VemraDisplay(const VemraDisplay &) = delete;
  VemraDisplay &operator=(const VemraDisplay &) = delete;

  void SetMethods(int m1, int m2 = 0, int m3 = 0, int m4 = 0, int m5 = 0);
  int Init();  // back-end
  // The pixel format of the image, given by its colour masks; false (said once) when the
  // line drawers have none for it.
  bool CheckDisplayMode(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask);
  int Lock();  // back-end
  void Unlock() {}
  bool Blit();                      // back-end
  void WaitForAsyncBlitToFinish();  // back-end
  void Surround();                  // back-end
  void VSync() {}
  void ScreenChange();
  void RunStart(bool);
  void RunEnd(bool);
  void ChangeToFullScreen();         // back-end
  void ChangeToWindowedMode(bool);   // back-end
  void DrawFullScreenLetterbox();    // back-end
  bool CanGoToFullScreen();          // back-end
  bool BorderPossible();             // back-end
  void FlipToDialogsScreen() {}
  int SetDisplayMode(int, int, int, int, int *) { return 1; }
  void Release();  // back-end
  int SaveScreenShot();

  // The image as the drawers see it: data and bytes per row; null data when none. Back-end.
  uint8_t *ImageData() const;
  int ImageLineLength() const;

  // For the back-ends: one method's image made (false when it cannot be); the image of w x h
  // pixels exists and its pixel format is known, so the colour tables follow; an error
  // message shown.
  bool InitMethod(int m);  // back-end
  int InitNextMethod();     // the methods tried from the next one on: the one in use, or 0
  bool InitX();                 // back-end: the plain image
  bool InitXSHM();              // back-end: the shared image
  bool ImageCreated(int depth);  // back-end: the common end of both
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
// Full screen in 8-bit colour (else 16); the refresh rates chosen per depth (row 0 8-bit, row 1
// 16-bit) and size (column 1 640 x 480, 2 800 x 600; 0 any), and those tested.
extern uint8_t display_option_8_bit_fs;
extern uint8_t prefer_pc_hz[2][3], tested_pc_hz[2][3];

// Screenshots: bit 0 one at the end of the next drawn frame, bit 1 one every drawn frame
// while the shortcut is held.
extern int DoSaveScreenShot;
extern EasyStr ScreenShotFol;  // without a trailing "/"

#endif
