// The shell's X services: the X error handler, GUI colours and icon strips,
// screen, focus and pointer queries, event dispatch, link buttons and the file
// chooser's filters.
#ifndef VEMRA_APP_XGUI_H
#define VEMRA_APP_XGUI_H

#include <X11/Xlib.h>

#include "app/gui.h"
#include "toolkit/icongroup.h"

extern IconGroup Ico16, Ico32, Ico64, IcoTOSFlags;
extern int Wid, Height;

struct XErrorRecord {
  long words[5];
};
extern XErrorRecord XError;

struct WINPOSITIONDATA {
  int Left, Top, Width, Height;
  bool Maximized, Minimized;
};

int HandleXError(Display *d, XErrorEvent *error);
void InitColoursAndIcons();
void CleanupGUI();
void vemra_qvk_alloc_colours(Display *d);
void vemra_qvk_free_colours(Display *d);
void vemra_qvk_modal_notify(int start);

int GetScreenWidth();
int GetScreenHeight();
int GetWindowPositionData(Window w, WINPOSITIONDATA *out);
bool SetForegroundWindow(Window w, Time time = CurrentTime);
Window GetForegroundWindow();
int ProcessEvent(XEvent *ev);
int hyperlink_np(struct qvk_button *b, int mess, int *data);

struct stat;
int romfile_parse_routine(char *path, struct stat *st);
int diskfile_parse_routine(char *path, struct stat *st);
int wavfile_parse_routine(char *path, struct stat *st);
int folder_parse_routine(char *path, struct stat *st);
int cartfile_parse_routine(char *path, struct stat *st);

bool SetProp(Window w, XContext c, long value);
long GetProp(Window w, XContext c);

#endif
