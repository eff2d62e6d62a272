// The shell's X objects that the host back-ends draw into and read: the display connection,
// the main window with its graphics context, the user interface's colours and the invisible
// pointer. The shell makes them at start-up; 0 (or null) until then and without a display.
#ifndef VEMRA_VIDEO_HOST_XSHELL_H
#define VEMRA_VIDEO_HOST_XSHELL_H

struct _XDisplay;
struct _XGC;

extern _XDisplay *XD;  // null while no display is open
extern unsigned long VemrWin;
extern _XGC *DispGC;
extern unsigned long BkCol, BlackCol, WhiteCol, BorderLightCol, BorderDarkCol;
extern unsigned long EmptyCursor;

#endif
