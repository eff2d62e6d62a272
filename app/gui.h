// The shell's services to the emulation: run control hooks, event peeking and
// message boxes. With no display open they do nothing that needs one:
// PeekEvent answers at once that no event was pending.
#ifndef VEMRA_APP_GUI_H
#define VEMRA_APP_GUI_H

#include <cstdint>

struct _XDisplay;
extern _XDisplay *XD;  // null while no display is open
extern uint8_t RunWhenStop;
extern uint8_t bAppMinimized;
extern bool bAppActive, bAppMaximized;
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

// Message box flags and results.
enum {
  MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
  MB_RETRYCANCEL = 5,
  MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
  MB_TASKMODAL = 0x2000,
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
};

// A modal message box: buttons by flags & 0xF, icon by flags & 0xF0; the
// result code of the button pressed (closing counts as the second button).
int MessageBox(unsigned long owner, const char *text, const char *title, unsigned flags);
// Prints the title, ": " and the text on standard output, then shows the box.
int Alert(const char *text, const char *title, unsigned flags);

// Runs due toolkit timers and handles at most one pending X event; 2 when none was pending.
int PeekEvent();

// Run control (main window).
void GUIRunStart();
void GUIRunEnd();
void PostRunMessage();
void ShortcutsCheck();
bool GUIPauseWhenInactive();
void fast_forward_change(bool on, bool flash);
void slow_motion_change(bool on);
void flashlight(bool on);
void CheckResetDisplay(bool = false);
void CheckResetIcon();
void VemrWinResize(int dx, int dy);
void change_window_size_for_border_change(int oldborder, int newborder);
// Sets the full-screen video mode again for the borders and monitor in use; 0 on success.
int change_fullscreen_display_mode(bool flag);
// Ejects a drive's disk through the disk manager after a host file error that reopening the
// image did not mend.
void GUIDiskErrorEject(int drive);
// A blank disk of sides x tracks x sectors sectors named after name in the disk manager's
// home folder, put into drive A (asked for by the emulator-detection interface).
void GUIEmudetectCreateDisk(const char *name, int sides, int tracks, int sectors);

// The keyboard focus and the pointer captured for the ST mouse.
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

#endif
