// The host's joysticks as the input code reads them: up to eight, their calibration and their
// last polled positions. The devices are the host's (input/host/joydevice.h); they are polled
// with JoyGetPoses (machine/shell_services.h).
#ifndef VEMRA_INPUT_JOYDEVICE_H
#define VEMRA_INPUT_JOYDEVICE_H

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

// The value of axis 0 to 5 in a polled position record.
uint32_t GetAxisPosition(int axis, const JOYINFOEX *record);
void JoyInitAxisRange(int n);    // axis ranges from Range
void JoyInitCalibration(int n);  // ranges from Range, dead zones 25, buttons unknown, off
void JoyPosReset(int n);         // axes centred, no buttons, hat centred

#endif
