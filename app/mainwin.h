// The main window: the tool bar, the area the ST screen is drawn in, its
// window procedure and the run control (run, stop, fast forward, slow motion,
// mouse capture, paste).
#ifndef VEMRA_APP_MAINWIN_H
#define VEMRA_APP_MAINWIN_H

#include <X11/Xlib.h>

#include "app/gui.h"
#include "support/easystr.h"
#include "toolkit/button.h"

extern Pixmap VemrWinIconPixmap, VemrWinIconMaskPixmap;
extern Atom RunVemraAtom, LoadSnapShotAtom;
extern bool RunMessagePosted;
extern bool fast_forward_stuck_down;
extern int ff_doubleclick_time;
// Start-up asked for a run before the window had the input focus: the run
// starts when the focus arrives.
extern bool BootRunWhenFocused;

// Settings the main window reads.
extern bool StartEmuOnClick, PauseWhenInactive, HighPriority, ShowTips;


// Tool-bar buttons (ids are their numbers in the notify procedure).
enum {
  ID_DISK_BUT = 100, ID_RUN_BUT = 101, ID_RESET_BUT = 102, ID_JOY_BUT = 103, ID_INF_BUT = 105,
  ID_OPT_BUT = 107, ID_SNAPSHOT_BUT = 108, ID_FAST_BUT = 109, ID_CUT_BUT = 112, ID_PAT_BUT = 113,
  ID_PASTE_BUT = 114, ID_FULLSCREEN_BUT = 115, ID_SCREENSHOT_BUT = 116,
};
extern qvk_button *RunBut, *FastBut, *ResetBut, *SnapShotBut, *ScreenShotBut, *PasteBut,
    *FullScreenBut, *InfBut, *PatBut, *CutBut, *OptBut, *JoyBut, *DiskBut;

const int MAIN_TIMER_ID = 2000;
const int MAIN_TIMER_MS = 50;
// A window procedure's answer that asks the event loop for a run.
const int WINPROC_RUN = 3;

int MakeGUI();
void MainWinRelease();
int VemrWinButtonNotifyProc(qvk_button *b, int mess, int *data);
class qvk_popup;
int vemrwin_popup_notify(qvk_popup *popup, int mess, int index);
int timerproc(void *data, Window w, int id);
void SetVemrMouseMode(int mode);

#endif
