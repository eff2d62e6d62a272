// The host's joysticks: up to eight Linux joystick devices, read without blocking in the
// driver's event records or in its old fixed records.
#include "input/host/joydevice.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "machine/shell_services.h"

// Polls the host's sticks and turns what the driver sends into JoyPos, reaching the system through
// the replaceable JoyDeviceCalls table. InitJoysticks opens the slots whose On is set;
// XOpenJoystick learns whether the driver speaks event records and where its hat is, and
// JoyGetPoses then reads each open slot in the matching way. The hat comes as two axes, whose last
// values are kept here because an event carries just one of them.
static int sys_open(const char *path, int flags) { return ::open(path, flags); }
static ssize_t sys_read(int fd, void *buf, size_t n) { return ::read(fd, buf, n); }
static int sys_ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
static int sys_close(int fd) { return ::close(fd); }

const TJoyDeviceCalls JoyDeviceSystemCalls = {sys_open, sys_read, sys_ioctl, sys_close};
TJoyDeviceCalls JoyDeviceCalls = JoyDeviceSystemCalls;

// Per open joystick, the driver's axis numbers of its first hat (-1 none).
static int hat_axis_x[MAX_PC_JOYS], hat_axis_y[MAX_PC_JOYS];
static int hat_x[MAX_PC_JOYS], hat_y[MAX_PC_JOYS];

// Zero is a real axis number, so the arrays must not keep the zeros that static storage starts
// with.
static struct HatAxes {
  HatAxes() {
    for (int n = 0; n < MAX_PC_JOYS; n++) hat_axis_x[n] = hat_axis_y[n] = -1;
  }
} hat_axes;

// The position record centred, and the hat's last axis values with it.
static void reset_position(int n) {
  JoyPosReset(n);
  hat_x[n] = hat_y[n] = 0;
}

void XCloseJoystick(int n) {
  JoystickInfo &ji = JoyInfo[n];
  if (ji.Dev >= 0) {
    JoyDeviceCalls.close(ji.Dev);
    ji.Dev = -1;
    if (NumJoysticks > 0) NumJoysticks--;
  }
  JoyExists[n] = 0;
  hat_axis_x[n] = hat_axis_y[n] = -1;
  reset_position(n);
}

void FreeJoysticks() {
  for (int n = 0; n < MAX_PC_JOYS; n++) XCloseJoystick(n);
}

void XOpenJoystick(int n) {
  XCloseJoystick(n);
  JoystickInfo &ji = JoyInfo[n];
  if (!ji.On) return;
  // read_events reads until nothing is left, which would hang on a quiet stick without O_NONBLOCK.
  int fd = JoyDeviceCalls.open(ji.DeviceFile.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  ji.Dev = fd;
  JoyExists[n] = 1;
  uint32_t version = 0;
  // A driver that can't answer the version request is read in the old fixed records.
  ji.NoEvent = JoyDeviceCalls.ioctl(fd, JSIOCGVERSION, &version) < 0;
  if (!ji.NoEvent) ji.Range = 65535;

  uint8_t axis_map[ABS_CNT];
  // 0xFF matches no hat axis, so a failed request leaves the stick without a hat.
  memset(axis_map, 0xFF, sizeof axis_map);
  uint8_t axes = 0;
  if (!ji.NoEvent) {
    JoyDeviceCalls.ioctl(fd, JSIOCGAXES, &axes);
    if (JoyDeviceCalls.ioctl(fd, JSIOCGAXMAP, axis_map) < 0) memset(axis_map, 0xFF, sizeof axis_map);
    for (int a = 0; a < axes && a < ABS_CNT; a++) {
      if (axis_map[a] == ABS_HAT0X && hat_axis_x[n] < 0) hat_axis_x[n] = a;
      if (axis_map[a] == ABS_HAT0Y && hat_axis_y[n] < 0) hat_axis_y[n] = a;
    }
  }

  // A negative count means the stick's layout is not known yet; otherwise the stored button count
  // is kept.
  if (ji.NumButtons < 0) {
    if (ji.NoEvent) {
      ji.Range = 10000;
      JoyInitAxisRange(n);
      ji.AxisExists[AXIS_X] = ji.AxisExists[AXIS_Y] = 1;
      ji.NumButtons = 2;
    } else {
      uint8_t buttons = 0;
      JoyDeviceCalls.ioctl(fd, JSIOCGBUTTONS, &buttons);
      for (int a = 0; a < 6; a++) ji.AxisExists[a] = a < axes;
      ji.AxisExists[AXIS_POV] = hat_axis_x[n] >= 0 && hat_axis_y[n] >= 0;
      ji.NumButtons = buttons;
    }
  }
  if (ji.NoEvent) {
    for (int a = AXIS_Z; a <= AXIS_V; a++) ji.AxisExists[a] = 0;
  }
  reset_position(n);
  NumJoysticks++;
}

void InitJoysticks(int method) {
  FreeJoysticks();
  NumJoysticks = 0;
  if (method == 2) return;
  for (int n = 0; n < MAX_PC_JOYS; n++) {
    XOpenJoystick(n);
    // A slot that did not open is switched off, so XOpenJoystick returns early for it until On is
    // set again.
    if (!JoyExists[n]) JoyInfo[n].On = 0;
  }
  JoyGetPoses();
}

// A position inside the axis's dead zone reads as the centre.
static uint32_t clamp_and_snap(const JoystickInfo &ji, int a, long pos) {
  if (pos < ji.Min[a]) pos = ji.Min[a];
  if (pos > ji.Max[a]) pos = ji.Max[a];
  // The dead zone is a percentage of half the axis: with half-length 32767, centre 32767 and 10
  // percent, z is 3276 and 29492 to 36042 read as 32767.
  long z = long(ji.Length[a] / 2) * ji.DeadZone[a] / 100;
  if (pos > ji.Mid[a] - z && pos < ji.Mid[a] + z) pos = ji.Mid[a];
  return uint32_t(pos);
}

static void set_hat(int n) {
  static const uint32_t angle[3][3] = {  // [y + 1][x + 1]
      {31500, 0, 4500},
      {27000, JOY_HAT_CENTRED, 9000},
      {22500, 18000, 13500}};
  // Hundredths of a degree clockwise from up: hat_x = 1 with hat_y = -1 picks row 0, column 2,
  // which is 4500, up and right.
  JoyPos[n].dwPOV = angle[hat_y[n] + 1][hat_x[n] + 1];
}

static int hat_direction(int value) { return value < -16383 ? -1 : value > 16383 ? 1 : 0; }

// Event records queue up in the driver; all that are waiting are taken, so the
// position never lags behind the stick.
static const int MAX_EVENTS_PER_POLL = 256;

static void read_events(int n) {
  JoystickInfo &ji = JoyInfo[n];
  JOYINFOEX &p = JoyPos[n];
  for (int i = 0; i < MAX_EVENTS_PER_POLL; i++) {
    struct js_event e;
    if (JoyDeviceCalls.read(ji.Dev, &e, sizeof e) != ssize_t(sizeof e)) return;
    // On opening, the driver reports the current state as events marked JS_EVENT_INIT; with the
    // mark removed they set the starting position like later ones.
    int type = e.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_BUTTON) {
      if (e.number <= 31) {
        if (e.value) p.dwButtons |= 1u << e.number;
        else p.dwButtons &= ~(1u << e.number);
      }
    } else if (type == JS_EVENT_AXIS) {
      // Indexing from dwXpos relies on six position fields lying in axis order. The driver's
      // -32767 to 32767 becomes 0 to 65534.
      if (e.number <= 5) (&p.dwXpos)[e.number] = clamp_and_snap(ji, e.number, long(e.value) + 32767);
      if (e.number == hat_axis_x[n]) {
        hat_x[n] = hat_direction(e.value);
        set_hat(n);
      } else if (e.number == hat_axis_y[n]) {
        hat_y[n] = hat_direction(e.value);
        set_hat(n);
      }
    }
  }
}

static void read_fixed_record(int n) {
  JoystickInfo &ji = JoyInfo[n];
  struct JS_DATA_TYPE d;
  // The record holds the present state, not a change, so one read is enough; a short read leaves
  // the last position.
  if (JoyDeviceCalls.read(ji.Dev, &d, sizeof d) != ssize_t(sizeof d)) return;
  JoyPos[n].dwButtons = uint32_t(d.buttons);
  JoyPos[n].dwXpos = clamp_and_snap(ji, AXIS_X, d.x);
  JoyPos[n].dwYpos = clamp_and_snap(ji, AXIS_Y, d.y);
}

void JoyGetPoses() {
  for (int n = 0; n < MAX_PC_JOYS; n++) {
    if (!JoyExists[n] || JoyInfo[n].Dev < 0) continue;
    if (JoyInfo[n].NoEvent) read_fixed_record(n);
    else read_events(n);
  }
}
