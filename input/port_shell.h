// What the emulated ports ask of the shell: a port error shown to the user, and the
// display brought back after a device was opened or closed.
#ifndef VEMRA_INPUT_PORT_SHELL_H
#define VEMRA_INPUT_PORT_SHELL_H

void port_shell_alert(const char *text, const char *title);  // a message box with the exclamation icon
void port_shell_check_display();

#endif
