// The program's display back-end on X11: the host image as a plain XImage or a MIT-SHM
// XImage shared with the X server, shown in the main window below its tool bar or full screen
// in a window of its own through XF86VidMode. The methods of VemraDisplay marked "back-end"
// are defined here; this is the X state they keep.
#ifndef VEMRA_VIDEO_HOST_DISPLAY_X_H
#define VEMRA_VIDEO_HOST_DISPLAY_X_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/xf86vmode.h>

#include "video/display.h"
#include "video/host/xshell.h"

struct VemraDisplayX {
  XImage *X_Img = nullptr;
  XShmSegmentInfo XSHM_Info = {};
  uint8_t XSHM_Attached = 0;
  int XVM_nModes = 0;
  int XVM_ViewX = 0, XVM_ViewY = 0;
  XF86VidModeModeInfo **XVM_Modes = nullptr;
  int SHMCompletion = 36;
  uint8_t asyncblitinprogress = 0;
  Window XVM_FullWin = 0;
  int XVM_FullW = 0, XVM_FullH = 0;

  VemraDisplayX() {
    XSHM_Info.shmid = -1;
    XSHM_Info.shmaddr = reinterpret_cast<char *>(-1);
  }
};
extern VemraDisplayX DispX;

#endif
