/*
 * Holds calibration and last polled position for each host joystick, and sets both to neutral
 * values before any device is read.
 */
#include "input/joydevice.h"

#include <cstring>

JoystickInfo JoyInfo[MAX_PC_JOYS];
JOYINFOEX JoyPos[MAX_PC_JOYS];
uint8_t JoyExists[MAX_PC_JOYS];
int NumJoysticks = 0;
bool DisablePCJoysticks = false;
int JoyReadMethod = 0;

JoystickInfo::JoystickInfo() {
  Range = 65535;
  for (int a = 0; a < 6; a++) {
    Min[a] = 0;
    Max[a] = Length[a] = Range;
    Mid[a] = Range / 2;
    DeadZone[a] = 25;
  }
  memset(AxisExists, 0, sizeof AxisExists);
  NumButtons = -1;
  On = 1;
  NoEvent = 0;
  Dev = -1;
}

uint32_t GetAxisPosition(int axis, const JOYINFOEX *record) {
  if (axis < 0 || axis > 5) return 0;
  // Indexes from dwXpos across the six position fields, so they must stay adjacent and in axis
  // order.
  return (&record->dwXpos)[axis];
}

void JoyInitAxisRange(int n) {
  JoystickInfo &ji = JoyInfo[n];
  for (int a = 0; a < 6; a++) {
    ji.Min[a] = 0;
    ji.Max[a] = ji.Length[a] = ji.Range;
    ji.Mid[a] = ji.Range / 2;
  }
}

void JoyInitCalibration(int n) {
  JoyInitAxisRange(n);
  JoystickInfo &ji = JoyInfo[n];
  for (int a = 0; a < 6; a++) ji.DeadZone[a] = 25;
  ji.AxisExists[AXIS_POV] = 0;
  ji.NumButtons = -1;
  ji.On = 0;
}

void JoyPosReset(int n) {
  JOYINFOEX &p = JoyPos[n];
  memset(&p, 0, sizeof p);
  p.dwSize = sizeof p;
  uint32_t *pos = &p.dwXpos;
  for (int a = 0; a < 6; a++) pos[a] = uint32_t(JoyInfo[n].Mid[a]);
  p.dwPOV = JOY_HAT_CENTRED;
}

// Its constructor runs at program start. It must stay below JoyInfo and JoyPos, since objects in
// one source file are constructed in order and it uses both.
static struct JoyInfoDevices {
  JoyInfoDevices() {
    for (int n = 0; n < MAX_PC_JOYS; n++) {
      JoyInfo[n].DeviceFile = EasyStr("/dev/js") + n;
      JoyPosReset(n);
    }
  }
} joy_info_devices;
