// The host's joysticks: up to eight Linux joystick devices, read without blocking
// in the driver's event records or in its old fixed records.
#ifndef VEMRA_INPUT_JOYDEVICE_H
#define VEMRA_INPUT_JOYDEVICE_H

#include <sys/types.h>

#include <cstdint>

#include "support/easystr.h"

const int MAX_PC_JOYS = 8;
enum { AXIS_X = 0, AXIS_Y, AXIS_Z, AXIS_R, AXIS_U, AXIS_V, AXIS_POV };
const uint32_t JOY_HAT_CENTRED = 0xFFFFFFFF;

struct JoystickInfo {
  int32_t Min[6], Max[6], Mid[6], Length[6];
  uint8_t AxisExists[7];  // six axes and the hat
  int32_t NumButtons;     // -1: ask the device
  uint8_t On;
  uint8_t NoEvent;        // the device speaks the old fixed-record format
  EasyStr DeviceFile;
  int Dev;                // file descriptor, -1 closed
  int32_t DeadZone[6];    // percent of the half range
  int32_t Range;

  JoystickInfo();
};

struct JOYINFOEX {
  uint32_t dwSize, dwFlags;
  uint32_t dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  uint32_t dwButtons, dwButtonNumber;
  uint32_t dwPOV;  // hundredths of a degree; 65535 and above centred
};

extern JoystickInfo JoyInfo[MAX_PC_JOYS];
extern JOYINFOEX JoyPos[MAX_PC_JOYS];
extern uint8_t JoyExists[MAX_PC_JOYS];
extern int NumJoysticks;
extern bool DisablePCJoysticks;
extern int JoyReadMethod;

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
void JoyGetPoses();
void JoyInitAxisRange(int n);
void JoyInitCalibration(int n);
void JoyPosReset(int n);
uint32_t GetAxisPosition(int axis, const JOYINFOEX *record);

#endif
