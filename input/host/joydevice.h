// The Linux joystick devices behind the host's joysticks (input/joydevice.h): opening,
// closing and calibrating them; JoyGetPoses (machine/shell_services.h) polls them.
#ifndef VEMRA_INPUT_HOST_JOYDEVICE_H
#define VEMRA_INPUT_HOST_JOYDEVICE_H

#include <sys/types.h>

#include "input/joydevice.h"

// The system calls the devices are reached through; tests put stand-ins here.
struct TJoyDeviceCalls {
  int (*open)(const char *path, int flags);
  ssize_t (*read)(int fd, void *buf, size_t n);
  int (*ioctl)(int fd, unsigned long request, void *arg);
  int (*close)(int fd);
};
extern TJoyDeviceCalls JoyDeviceCalls;
extern const TJoyDeviceCalls JoyDeviceSystemCalls;

void InitJoysticks(int method);  // method 2 opens nothing
void XOpenJoystick(int n);
void XCloseJoystick(int n);
void FreeJoysticks();

#endif
