#include "app/gui.h"

#include <cstdio>

#include "dialogs/diskman.h"

_XDisplay *XD = nullptr;
uint8_t RunWhenStop = 0;
uint8_t bAppMinimized = 0;
int fast_forward = 0, slow_motion = 0;
bool FSDoVsync = false;
unsigned long VemrWin = 0;
_XGC *DispGC = nullptr;
unsigned long BkCol = 0, BlackCol = 0, WhiteCol = 0, BorderLightCol = 0, BorderDarkCol = 0;
unsigned long EmptyCursor = 0;
uint8_t flashlight_flag = 0;
int window_mouse_centre_x = 164, window_mouse_centre_y = 124;

bool bAppActive = false;
int vemr_mousemode = 0;
int no_set_cursor_pos = 0;

void GetCursorPos(POINT *pt) {
  pt->x = window_mouse_centre_x;
  pt->y = window_mouse_centre_y;
}
void SetCursorPos(int, int) {}
bool GUICanGetKeys() { return bAppActive; }
void UpdatePasteButton() {}

int PeekEvent() { return 2; }
void GUIRunStart() {}
void GUIRunEnd() {}
void PostRunMessage() {}
void ShortcutsCheck() {}
bool GUIPauseWhenInactive() { return false; }
void fast_forward_change(bool on, bool) { fast_forward = on; }
void CheckResetDisplay(bool) {}
void CheckResetIcon() {}
void GUIUpdateInternalSpeakerBut() {}
void VemrWinResize(int, int) {}
void change_window_size_for_border_change(int, int) {}
int change_fullscreen_display_mode(bool) { return 0; }

int Alert(const char *text, const char *title, unsigned) {
  printf("%s: %s\n", title, text);
  return 1;
}

int MessageBox(unsigned long, const char *text, const char *title, unsigned) {
  printf("%s: %s\n", title, text);
  return 1;
}

int VemrWinProc(void *, unsigned long, union _XEvent *) { return 0; }

void GUIDiskErrorEject(int drive) { DiskMan.EjectDisk(drive); }
