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
// Ejects a drive's disk through the disk manager after a host file error that reopening the
// image did not mend.
void GUIDiskErrorEject(int drive);
// A message box; with no display only the line on standard output. 1 (OK) then.
int Alert(const char *text, const char *title, unsigned flags);

#endif
