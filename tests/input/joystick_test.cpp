/*
 * Checks how host keys, buttons, axes and hats become ST stick bits, and how joystick devices are
 * opened and read. The first group writes host state straight into KeyState and JoyPos, then asks
 * IsDirIDPressed, joy_read_buttons or the STE port registers for the result. The second group puts
 * a FIFO in the place of the device file, so InitJoysticks and JoyGetPoses go through real reads
 * while the test supplies the records. Device calls, masks and stick settings are global, so
 * set-up puts them in a known state and tear-down restores the system calls.
 */
#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/tempdir.h"
#include "host_keyboards.h"
#include "input/dirid.h"
#include "input_fixture.h"

namespace {

class JoystickTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    FreeJoysticks();
    // Every slot gets a path that cannot exist, so a joystick plugged into the test machine is
    // never opened.
    for (int n = 0; n < MAX_PC_JOYS; n++) {
      JoyInfo[n] = JoystickInfo();
      JoyInfo[n].DeviceFile = EasyStr("/nonexistent/js") + n;
      JoyPosReset(n);
    }
    // All bits set lets every button through; a cleared bit marks a button that a shortcut has
    // taken.
    for (uint32_t &m : CutButtonMask) m = 0xFFFFFFFF;
    memset(CutDisableAxis, 0, sizeof CutDisableAxis);
    memset(CutDisablePOV, 0, sizeof CutDisablePOV);
    MouseWheelMove = 0;
  }
  void TearDown() override {
    FreeJoysticks();
    // Some tests replace the ioctl entry, which would otherwise carry over into the next test.
    JoyDeviceCalls = JoyDeviceSystemCalls;
  }
  // Host joystick 0 as if open, with every axis, the hat and 40 buttons.
  static void fake_open_joystick() {
    // No device stands behind this slot, so tests write JoyPos[0] by hand. Forty buttons is
    // deliberately more than the 32 bits of dwButtons can hold.
    JoyExists[0] = 1;
    JoystickInfo &ji = JoyInfo[0];
    ji.Range = 65535;
    JoyInitAxisRange(0);
    for (uint8_t &e : ji.AxisExists) e = 1;
    ji.NumButtons = 40;
    JoyPosReset(0);
  }
};

TEST_F(JoystickTest, AxisIsPressedBeyondATenthOfTheHalfRange) {
  fake_open_joystick();
  struct {
    uint32_t y;
    bool up, down;
  } const cases[] = {{29490, true, false}, {29491, false, false}, {32767, false, false},
                     {36043, false, false}, {36044, false, true}, {0, true, false}};
  // The centre is 32767 and a tenth of the half range is 3276, so 29491 to 36043 counts as centred
  // and one step beyond either end is a press. In the codes, 0x0A is the plus side and 0x0B the
  // minus side of host joystick 0, and the low byte 2 is the Y axis.
  for (auto c : cases) {
    JoyPos[0].dwYpos = c.y;
    EXPECT_EQ(IsDirIDPressed(0x0B02, 0, true, false), c.up) << c.y;
    EXPECT_EQ(IsDirIDPressed(0x0A02, 0, true, false), c.down) << c.y;
  }
  JoyPos[0].dwYpos = 0;
  // Axis entries are signed and offset by 10, so -2 + 10 is the minus side of axis 2. Passing
  // false as the third argument ignores such holds.
  CutDisableAxis[0][-2 + 10] = 1;  // a shortcut holds the axis
  EXPECT_FALSE(IsDirIDPressed(0x0B02, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0B02, 0, false, false));
  // An axis the device lacks is never pressed, even when holds are ignored and its stored position
  // is at the far end.
  JoyInfo[0].AxisExists[AXIS_Y] = 0;
  EXPECT_FALSE(IsDirIDPressed(0x0B02, 0, false, false));
}

TEST_F(JoystickTest, ButtonsHatsAndCodesThatAreNeverPressed) {
  fake_open_joystick();
  // Bits 0 and 31 are the first and last buttons that fit. Button codes start at 0x64, which is
  // 100.
  JoyPos[0].dwButtons = 0x80000001;
  EXPECT_TRUE(IsDirIDPressed(0x0A64, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0A64 + 31, 0, true, false));
  EXPECT_FALSE(IsDirIDPressed(0x0A64 + 35, 0, true, false));  // beyond the 32 button bits
  CutButtonMask[0] = 0xFFFFFFFE;
  EXPECT_FALSE(IsDirIDPressed(0x0A64, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0A64, 0, false, false));

  // Hat positions are hundredths of a degree, and codes 200 to 207 step by 45 degrees. With the
  // last argument true, a diagonal also counts for its two neighbours, so 45 degrees presses both
  // 0 and 90; with false only the exact direction matches.
  JoyPos[0].dwPOV = 4500;
  EXPECT_TRUE(IsDirIDPressed(0x0AC8, 0, true, true));
  EXPECT_TRUE(IsDirIDPressed(0x0ACA, 0, true, true));
  EXPECT_FALSE(IsDirIDPressed(0x0AC8, 0, true, false));
  EXPECT_FALSE(IsDirIDPressed(0x0ACA, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0AC9, 0, true, false));
  // 315 and 0 degrees have to be treated as 45 apart, across the wrap at 360.
  JoyPos[0].dwPOV = 31500;  // up-left is next to up
  EXPECT_TRUE(IsDirIDPressed(0x0AC8, 0, true, true));
  JoyPos[0].dwPOV = JOY_HAT_CENTRED;
  for (int d = 200; d < 208; d++) EXPECT_FALSE(IsDirIDPressed(0x0A00 + d, 0, true, true));

  // Several of these lie just outside a valid group: axes run from 1 to 6, so 0 and 7 miss, and
  // 0xD0 is 208, one past the last hat direction. 0x1401 is a valid axis code, but of a second
  // joystick that is not open.
  for (int code : {0x0A00, 0x0A07, 0x0AD0, 0x5A01, 0x1401, 0x0150, 0xFF00, 0xFFFF})
    EXPECT_FALSE(IsDirIDPressed(code, 0, false, true)) << std::hex << code;
  MouseWheelMove = 1;
  EXPECT_TRUE(IsDirIDPressed(0x0201, 0, true, false));
  EXPECT_FALSE(IsDirIDPressed(0x0202, 0, true, false));
}

TEST_F(JoystickTest, StickBitsFromBindings) {
  Joy[1].ToggleKey = 1;
  for (int d = 0; d < 5; d++) Joy[1].DirID[d] = 100 + d;
  // Fire and directions come from separate calls: joy_read_buttons refreshes the fire bit in
  // stick, and joy_get_pos returns the combined value. Up is 0x01, right 0x08 and fire 0x80, so up
  // with right reads 0x09.
  auto read = [] {
    joy_read_buttons();
    return joy_get_pos(1);
  };
  SetKeyState(100, true, false);
  SetKeyState(103, true, false);
  EXPECT_EQ(read(), 0x09);
  SetKeyState(101, true, false);  // up with down cancels both
  SetKeyState(104, true, false);
  EXPECT_EQ(read(), 0x88);
  // A second key for the same direction works as an alternative to the first, so up returns
  // although key 100 has been let go.
  Joy[1].DirID[JOYDIR_UP2] = 105;
  SetKeyState(100, false, false);
  SetKeyState(101, false, false);
  SetKeyState(105, true, false);
  EXPECT_EQ(read(), 0x89);
  bAppActive = false;  // nothing while the main window is inactive
  joy_read_buttons();
  EXPECT_EQ(stick[1] & 0x80, 0);
  EXPECT_EQ(joy_get_pos(1), 0);
}

TEST_F(JoystickTest, AutofireAlternates) {
  Joy[0].ToggleKey = 1;
  Joy[0].DirID[JOYDIR_AUTOFIRE] = 110;
  Joy[0].AutoFireSpeed = 2;
  SetKeyState(110, true, false);
  std::string pattern;
  for (int f = 0; f < 9; f++) {
    joy_read_buttons();
    pattern += (stick[0] & 0x80) ? '1' : '0';
  }
  // Fire starts on the very first frame, then changes every two frames: 1, 00, 11, 00, 11. Letting
  // go also clears the counter, so the next press fires at once again.
  EXPECT_EQ(pattern, "100110011");
  SetKeyState(110, false, false);
  joy_read_buttons();
  EXPECT_EQ(stick[0] & 0x80, 0);
  EXPECT_EQ(AutoFireCount[0], 0);
}

TEST_F(JoystickTest, WhichSticksAreActive) {
  build_key_table("us", KEYLANG_US);
  Joy[0].ToggleKey = VK_NUMLOCK;  // host keys are recorded untoggled: Num Lock reads inverted
  Joy[1].ToggleKey = xkey(70);
  Joy[2].ToggleKey = 1;
  Joy[3].ToggleKey = 1;
  EXPECT_TRUE(IsToggled(0));
  EXPECT_FALSE(IsToggled(1));
  // Changes only the toggled state, with the key not held, as a lock key looks after it has been
  // tapped.
  SetKeyState(xkey(70), false, true);
  EXPECT_TRUE(IsToggled(1));
  EXPECT_TRUE(IsToggled(3));
  Joy[2].Type = 1;  // a JagPad on port A takes the whole port
  EXPECT_FALSE(IsToggled(3));
  EXPECT_FALSE(IsToggled(4));
}

TEST_F(JoystickTest, KeysUsedByActiveSticks) {
  Joy[2].ToggleKey = 1;
  Joy[2].DirID[JOYDIR_AUTOFIRE] = 50;
  Joy[2].DirID[JOYDIR_FIRE] = 51;
  Joy[4].ToggleKey = 0;
  Joy[4].DirID[JOYDIR_UP] = 52;
  EXPECT_TRUE(joy_is_key_used(51));
  EXPECT_FALSE(joy_is_key_used(50));  // autofire counts only with a speed
  Joy[2].AutoFireSpeed = 1;
  EXPECT_TRUE(joy_is_key_used(50));
  EXPECT_FALSE(joy_is_key_used(52));  // stick 4 is inactive
  Joy[2].Type = 1;
  Joy[2].JagDirID[16] = 53;
  EXPECT_TRUE(joy_is_key_used(53));
}

TEST_F(JoystickTest, AnyFireMaskLeavesOutBoundButtons) {
  JoyInfo[0].NumButtons = 4;
  JoyInfo[1].NumButtons = 40;
  Joy[0].DirID[JOYDIR_UP] = 0x0A65;
  Joy[0].DirID[JOYDIR_FIRE] = 0x0A64;  // fire does not count
  Joy[0].DirID[JOYDIR_AUTOFIRE] = 0x0A66;
  CreateJoyAnyButtonMasks();
  // Four buttons give 0x0F. Bit 1 goes because up uses that button, while fire's bit 0 stays,
  // leaving 0x0D. The autofire button, bit 2, is taken out only once a speed is set, which gives
  // 0x09 below.
  EXPECT_EQ(JoyAnyButtonMask[0], 0x0Du);
  EXPECT_EQ(JoyAnyButtonMask[1], 0xFFFFFFFFu);
  EXPECT_EQ(JoyAnyButtonMask[2], 0u);
  Joy[0].AutoFireSpeed = 3;
  CreateJoyAnyButtonMasks();
  EXPECT_EQ(JoyAnyButtonMask[0], 0x09u);

  fake_open_joystick();
  // The helper sets 40 buttons, so the count goes back to 4. The mask of 0x09 built above remains
  // in use: 0x02 misses it and 0x08 hits it.
  JoyInfo[0].NumButtons = 4;
  Joy[1].ToggleKey = 1;
  // Host joysticks are numbered from 1 here, so this means slot 0.
  Joy[1].AnyFireOnJoy = 1;
  JoyPos[0].dwButtons = 0x02;  // bound to stick 0's up
  joy_read_buttons();
  EXPECT_EQ(stick[1] & 0x80, 0);
  JoyPos[0].dwButtons = 0x08;
  joy_read_buttons();
  EXPECT_EQ(stick[1] & 0x80, 0x80);
}

TEST_F(JoystickTest, SteEnhancedPortRegisters) {
  stick[2] = 0x81;
  stick[3] = 0x08;
  stick[4] = 0x02;
  stick[5] = 0x84;
  // Pressed inputs read as 0. 0xFF9202 holds stick 5 in the high half and stick 3 in the low: left
  // is 4 and right is 8, so 0x48 inverted gives 0xB7. 0xFF9203 pairs sticks 4 and 2 in the same
  // way: down and up give 0x21, inverted 0xDE.
  struct {
    uint32_t address;
    uint8_t value;
  } const regs[] = {{0xFF9200, 0xFF}, {0xFF9201, 0xF6}, {0xFF9202, 0xB7}, {0xFF9203, 0xDE},
                    {0xFF9210, 0xFF}, {0xFF9211, 6},    {0xFF9213, 1},    {0xFF9215, 9},
                    {0xFF9217, 15},   {0xFF9216, 0xFF}, {0xFF9220, 0xFB}, {0xFF9221, 0xFE},
                    {0xFF9222, 0xFB}, {0xFF9223, 0xFE}};
  for (auto r : regs) {
    bool error = false;
    EXPECT_EQ(JoyReadSTEAddress(r.address, &error), r.value) << std::hex << r.address;
    EXPECT_FALSE(error);
  }
  // Addresses between and beyond the registers read as 0xFF and raise the error flag, which starts
  // out false for each one.
  for (uint32_t a : {0xFF9204u, 0xFF920Fu, 0xFF9218u, 0xFF9224u, 0xFF92FFu}) {
    bool error = false;
    EXPECT_EQ(JoyReadSTEAddress(a, &error), 0xFF);
    EXPECT_TRUE(error) << std::hex << a;
  }
}

TEST_F(JoystickTest, JagPadRowsFollowTheSelectByte) {
  Joy[2].ToggleKey = 1;
  Joy[2].Type = 1;
  for (int i = 0; i < JAGPAD_KEYS; i++) Joy[2].JagDirID[i] = 60 + i;
  Joy[2].DirID[JOYDIR_UP] = 90;
  SetKeyState(60 + 15, true, false);  // row F7: first data bit
  SetKeyState(60 + 3, true, false);   // row F7: fire line
  SetKeyState(60 + 4, true, false);   // pause, in the idle row
  SetKeyState(90, true, false);
  // A cleared bit selects a row. With 0xF7 only keys 15 and 3 are seen, on bits 8 and 17; with
  // 0xFE it is up and pause, on bits 8 and 16. Bit 8 of this result is bit 0 of 0xFF9202,
  // inverted.
  paddles_ReadMask = 0xF7;
  EXPECT_EQ(ReadJagPad(2), (1u << 8) | (1u << 17));
  paddles_ReadMask = 0xFE;
  EXPECT_EQ(ReadJagPad(2), (1u << 8) | (1u << 16));
  bool error = false;
  EXPECT_EQ(JoyReadSTEAddress(0xFF9201, &error), 0xFE);  // pause on bit 0, no fire line
  EXPECT_EQ(JoyReadSTEAddress(0xFF9202, &error), 0xFE);  // up on the first data bit
  EXPECT_EQ(JoyReadSTEAddress(0xFF9203, &error), 0xFF);
  // Independent of the selected row: each pad key has the bit of its index, and up has bit 17.
  EXPECT_EQ(GetJagPadDown(2, 0xFFFFFFFF), (1u << 15) | (1u << 3) | (1u << 4) | (1u << 17));
}

TEST_F(JoystickTest, DefaultBindings) {
  build_key_table("us", KEYLANG_US);
  SetJoyToDefaults(0, 3);
  SetJoyToDefaults(1, 2);
  SetJoyToDefaults(2, 0);
  const int32_t *d = JoySetup[0][0].DirID;
  // Linux key numbers in the order up, down, left, right, fire and one more: W, Z, A, S, left
  // Shift and Tab. The second set is the arrow keys, right Ctrl and Enter.
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4], d[5]}),
            (std::vector<int>{xkey(17), xkey(44), xkey(30), xkey(31), xkey(42), xkey(15)}));
  d = JoySetup[0][1].DirID;
  EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3], d[4], d[5]}),
            (std::vector<int>{xkey(103), xkey(108), xkey(105), xkey(106), xkey(97), xkey(28)}));
  EXPECT_EQ(JoySetup[0][2].DirID[0], 0x0B02);
  EXPECT_EQ(JoySetup[0][2].DirID[5], 0x0A65);
}

TEST_F(JoystickTest, BindingNames) {
  build_key_table("us", KEYLANG_US);
  init_DirID_to_text();
  // Host joystick codes go up by ten in the high byte, 0x0A for J1 and 0x14 for J2, plus one for
  // the minus side. The flag picks the ST's key names, so key 104 is PgUp on the host and Help on
  // the ST. A key without a name shows its number, as in #200.
  struct {
    int dirid;
    bool st;
    const char *text;
  } const cases[] = {
      {0x0A64, false, "J1 But 1"}, {0x0A65, false, "J1 But 2"}, {0x0B01, false, "J1 X -"},
      {0x0A02, false, "J1 Y +"},   {0x1401, false, "J2 X +"},   {0x1506, false, "J2 V -"},
      {0x0A07, false, "J1    "},   {0x0AC9, false, "J1 Hat 45"}, {0x0AC8, false, "J1 Hat 0"},
      {0x0ACF, false, "J1 Hat 315"}, {0x0200, false, "MMB"},    {0x0201, false, "Wheel Up"},
      {0x0202, false, "Wheel Down"}, {0xFFFF, false, ""},       {0xFF00, false, ""},
      {0x0150, false, ""},         {xkey(30), false, "A"},      {xkey(59), false, "F1"},
      {xkey(42), false, "L-Shift"}, {xkey(104), false, "PgUp"}, {xkey(104), true, "Help"},
      {xkey(109), true, "Undo"},   {xkey(87), true, "Pad ("},   {xkey(88), true, "Pad )"},
      {xkey(87), false, "F11"},    {xkey(71), false, "Pad 7"}, {xkey(57), false, "Space"},
      {VK_SHIFT, false, "Shift"},  {xkey(39), false, ";"},      {200, false, "#200"},
  };
  for (auto c : cases) EXPECT_STREQ(DirID_to_text(c.dirid, c.st).c_str(), c.text) << std::hex << c.dirid;
}

// ---------------------------------------------------------------- host devices

class JoyDeviceTest : public JoystickTest {
protected:
  TempDir dir;
  std::string fifo;
  int writer = -1;

  void SetUp() override {
    JoystickTest::SetUp();
    fifo = dir / "js0";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Has to follow the base set-up, which gives every slot a path that does not exist.
    JoyInfo[0].DeviceFile = fifo.c_str();
  }
  void TearDown() override {
    JoystickTest::TearDown();
    if (writer >= 0) close(writer);
  }
  void open_writer() {
    // Opening a FIFO for writing without blocking fails unless a reader already has it open, so
    // InitJoysticks must run before this.
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
  }
  void write_bytes(const void *p, size_t n) { ASSERT_EQ(write(writer, p, n), ssize_t(n)); }
  void event(int type, int number, int value) {
    // The record's own order is time, value, type, number, which differs from the order of the
    // arguments.
    js_event e = {0, int16_t(value), uint8_t(type), uint8_t(number)};
    write_bytes(&e, sizeof e);
  }
};

TEST_F(JoyDeviceTest, OldFixedRecordFormat) {
  InitJoysticks(0);  // a FIFO answers no driver version: the old format
  ASSERT_EQ(JoyExists[0], 1);
  EXPECT_EQ(NumJoysticks, 1);
  EXPECT_EQ(JoyInfo[0].On, 1);
  EXPECT_EQ(JoyInfo[1].On, 0);  // the devices that did not open are switched off
  const JoystickInfo &ji = JoyInfo[0];
  EXPECT_EQ(ji.NoEvent, 1);
  EXPECT_EQ(ji.Range, 10000);
  EXPECT_EQ(ji.NumButtons, 2);
  EXPECT_EQ(ji.AxisExists[AXIS_X] + ji.AxisExists[AXIS_Y], 2);
  EXPECT_EQ(ji.AxisExists[AXIS_Z] + ji.AxisExists[AXIS_V], 0);

  open_writer();
  JoyGetPoses();  // nothing waiting: nothing changes
  EXPECT_EQ(JoyPos[0].dwXpos, 5000u);
  // Fields are buttons, x and y. With a range of 10000 the centre is 5000 and the dead zone
  // reaches 500 either way, so 5500 is still stored as 5000.
  JS_DATA_TYPE rec = {3, 5500, -5};
  write_bytes(&rec, sizeof rec);
  rec = {1, 20000, 9000};
  write_bytes(&rec, sizeof rec);
  JoyGetPoses();
  EXPECT_EQ(JoyPos[0].dwButtons, 3u);
  EXPECT_EQ(JoyPos[0].dwXpos, 5000u);  // inside the dead zone
  EXPECT_EQ(JoyPos[0].dwYpos, 0u);     // clamped to the minimum
  JoyGetPoses();  // one record per poll
  // The second record's x of 20000 is cut to the maximum; its y of 9000 is in range and kept.
  EXPECT_EQ(JoyPos[0].dwXpos, 10000u);
  EXPECT_EQ(JoyPos[0].dwYpos, 9000u);
  EXPECT_TRUE(IsDirIDPressed(0x0A01, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0A64, 0, true, false));
  EXPECT_FALSE(IsDirIDPressed(0x0A65, 0, true, false));
  XCloseJoystick(0);
  EXPECT_EQ(NumJoysticks, 0);
  EXPECT_EQ(JoyPos[0].dwButtons, 0u);
  EXPECT_FALSE(IsDirIDPressed(0x0A64, 0, true, false));
}

// The event driver's answers, in place of the ioctls a FIFO cannot give.
static int event_driver_ioctl(int, unsigned long request, void *arg) {
  // Answering the version request is what selects the event format; without an answer the old
  // fixed records are assumed.
  if (request == JSIOCGVERSION) {
    *static_cast<uint32_t *>(arg) = 0x020100;
    return 0;
  }
  if (request == JSIOCGAXES) {
    *static_cast<uint8_t *>(arg) = 8;
    return 0;
  }
  if (request == JSIOCGBUTTONS) {
    *static_cast<uint8_t *>(arg) = 200;
    return 0;
  }
  // Translates the driver's axis numbers into Linux axis codes. Numbers 6 and 7 are the two halves
  // of the hat, so their events end up in dwPOV.
  if (request == JSIOCGAXMAP) {
    uint8_t *map = static_cast<uint8_t *>(arg);
    const uint8_t codes[8] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};
    for (int i = 0; i < 8; i++) map[i] = codes[i];
    return 0;
  }
  return -1;
}

TEST_F(JoyDeviceTest, EventFormat) {
  // Must be in place before InitJoysticks, which asks these questions while opening the device.
  JoyDeviceCalls.ioctl = event_driver_ioctl;
  InitJoysticks(0);
  ASSERT_EQ(JoyExists[0], 1);
  const JoystickInfo &ji = JoyInfo[0];
  EXPECT_EQ(ji.NoEvent, 0);
  EXPECT_EQ(ji.Range, 65535);
  EXPECT_EQ(ji.NumButtons, 200);
  for (int a = 0; a <= AXIS_POV; a++) EXPECT_EQ(ji.AxisExists[a], 1) << a;
  CreateJoyAnyButtonMasks();
  EXPECT_EQ(JoyAnyButtonMask[0], 0xFFFFFFFFu);

  open_writer();
  // The driver marks records of the initial state with the INIT bit; they have to count like
  // ordinary events. Button 3 becomes bit 3, 0x08.
  event(JS_EVENT_BUTTON | JS_EVENT_INIT, 3, 1);
  event(JS_EVENT_BUTTON, 40, 1);  // beyond the 32 button bits: ignored
  event(JS_EVENT_AXIS, 0, -32768);
  // Signed values are shifted by 32767, so the largest one becomes 65534, one short of the range.
  event(JS_EVENT_AXIS, 1, 32767);
  event(JS_EVENT_AXIS, 2, 1000);  // inside the dead zone
  event(JS_EVENT_AXIS, 6, 32767);
  event(JS_EVENT_AXIS, 7, -32767);
  event(5, 0, 1);  // unknown record
  JoyGetPoses();  // every waiting record is taken
  EXPECT_EQ(JoyPos[0].dwButtons, 0x08u);
  EXPECT_EQ(JoyPos[0].dwXpos, 0u);  // -32768 + 32767 is below the minimum
  EXPECT_EQ(JoyPos[0].dwYpos, 65534u);
  EXPECT_EQ(JoyPos[0].dwZpos, 32767u);
  EXPECT_EQ(JoyPos[0].dwPOV, 4500u);  // up and right
  EXPECT_TRUE(IsDirIDPressed(0x0B01, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0A02, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0A67, 0, true, false));
  EXPECT_TRUE(IsDirIDPressed(0x0AC9, 0, true, false));
  EXPECT_FALSE(IsDirIDPressed(0x0A64 + 40, 0, true, false));
  event(JS_EVENT_BUTTON, 3, 0);
  // Only the horizontal half of the hat returns to the centre. The vertical half is remembered
  // from the earlier event, so the hat turns from 4500 to 0.
  event(JS_EVENT_AXIS, 6, 0);
  JoyGetPoses();
  EXPECT_EQ(JoyPos[0].dwButtons, 0u);
  EXPECT_EQ(JoyPos[0].dwPOV, 0u);  // up only
}

TEST_F(JoyDeviceTest, KnownCalibrationIsKeptAndDisabledMethodOpensNothing) {
  JoyDeviceCalls.ioctl = event_driver_ioctl;
  // A slot that already has its buttons and axes keeps them: the driver's 200 buttons and its Z
  // axis are not taken over.
  JoyInfo[0].NumButtons = 6;  // from the settings
  JoyInfo[0].AxisExists[AXIS_X] = 1;
  InitJoysticks(0);
  EXPECT_EQ(JoyInfo[0].NumButtons, 6);
  EXPECT_EQ(JoyInfo[0].AxisExists[AXIS_Z], 0);
  // Choosing this method also closes the joystick that the first call opened.
  InitJoysticks(2);
  EXPECT_EQ(JoyExists[0], 0);
  EXPECT_EQ(NumJoysticks, 0);
}

}  // namespace
