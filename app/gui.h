// The shell's services to the emulation. With no display open they do nothing
// that needs one: PeekEvent answers at once that no event was pending.
#ifndef VEMRA_APP_GUI_H
#define VEMRA_APP_GUI_H

#include <cstdint>

struct _XDisplay;
extern _XDisplay *XD;  // null while no display is open
extern uint8_t RunWhenStop;
extern uint8_t bAppMinimized;
extern int fast_forward, slow_motion;
extern bool FSDoVsync;

// The main window (0 before it exists), its graphics context and the user interface's
// colours; the invisible pointer; the flashlight palette shown instead of the ST's.
extern unsigned long VemrWin;
struct _XGC;
extern _XGC *DispGC;
extern unsigned long BkCol, BlackCol, WhiteCol, BorderLightCol, BorderDarkCol;
extern unsigned long EmptyCursor;
extern uint8_t flashlight_flag;
// Centre of the captured pointer, in the main or the full-screen window.
extern int window_mouse_centre_x, window_mouse_centre_y;
// The main window's event procedure.
int VemrWinProc(void *object, unsigned long window, union _XEvent *event);

// Runs due toolkit timers and handles at most one pending X event; 2 when none was pending.
int PeekEvent();
void GUIRunStart();
void GUIRunEnd();
void PostRunMessage();
void ShortcutsCheck();
bool GUIPauseWhenInactive();
void fast_forward_change(bool on, bool flash);
void CheckResetDisplay(bool);
void CheckResetIcon();
void VemrWinResize(int dx, int dy);
void change_window_size_for_border_change(int oldborder, int newborder);
// Sets the full-screen video mode again for the borders and monitor in use; 0 on success.
int change_fullscreen_display_mode(bool flag);
// Ejects a drive's disk through the disk manager after a host file error that reopening the
// image did not mend.
void GUIDiskErrorEject(int drive);
// The keyboard focus and the pointer captured for the ST mouse.
extern bool bAppActive;        // the main window has the keyboard focus
extern int vemr_mousemode;     // 1 while the pointer is captured for the ST mouse
extern int no_set_cursor_pos;  // the captured pointer is never moved back
struct POINT {
  int x, y;
};
// The pointer relative to the main window; the capture centre when it cannot be read.
void GetCursorPos(POINT *pt);
void SetCursorPos(int x, int y);
bool GUICanGetKeys();  // the main window has the input focus
void UpdatePasteButton();  // the paste button shows whether text waits to be typed

void GUIUpdateInternalSpeakerBut();  // clears the options' internal-speaker check box
// A message box; with no display only the line on standard output. 1 (OK) then.
int Alert(const char *text, const char *title, unsigned flags);
// A modal message box with Windows-style flags; with no display only the line on standard
// output. 1 (OK) then.
int MessageBox(unsigned long owner, const char *text, const char *title, unsigned flags);

#endif
