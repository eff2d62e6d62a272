// The shell's side of the services the emulation calls (machine/shell_services.h), and what
// the rest of the shell shares of the main window: its X objects and colours, its event
// procedure and its speed switches.
#ifndef VEMRA_APP_GUI_H
#define VEMRA_APP_GUI_H

#include <cstdint>

#include "machine/shell_services.h"
#include "video/host/xshell.h"

extern bool bAppMaximized;

// The main window's event procedure.
int VemrWinProc(void *object, unsigned long window, union _XEvent *event);

void slow_motion_change(bool on);
void flashlight(bool on);

#endif
