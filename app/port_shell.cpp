/*
 * Passes the input code's alerts and display checks to the GUI.
 */
#include "input/port_shell.h"

#include "app/gui.h"

void port_shell_alert(const char *text, const char *title) { Alert(text, title, 48); }

void port_shell_check_display() { CheckResetDisplay(false); }
