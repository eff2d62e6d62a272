// The input picker records keys, the middle button and host-joystick inputs
// as the DirIDs the joystick code reads; the joysticks are stand-in devices
// (FIFOs speaking the driver's old fixed records).
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support/tempdir.h"
#include "app/gui.h"
#include "gui_fixture.h"
#include <X11/extensions/XTest.h>
#include "input/host/joydevice.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "toolkit/buttonpicker.h"
#include "widget_recorder.h"

namespace {

Messages g_bp;
int bp_np(qvk_buttonpicker*, int mess, int data) {
  g_bp.push_back({mess, data});
  return 0;
}

// The main window's timer keeps the joystick globals up to date.
int poll_joysticks(void*, Window, int) {
  JoyGetPoses();
  return 0;
}

class PickerTest : public GuiTest {
 protected:
  qvk_buttonpicker bp;
  TempDir dir;
  int writers[2] = {-1, -1};
  void SetUp() override {
    GuiTest::SetUp();
    if (!d) return;
    g_bp.clear();
    XD = d;
    UNIX_get_fake_VKs();
    InitKeyTable();
    make_top(300, 100);
  }
  void TearDown() override {
    if (d) {
      FreeJoysticks();
      for (int w : writers) {
        if (w >= 0) close(w);
      }
      XD = nullptr;
    }
    GuiTest::TearDown();
  }
  void make_box(bool st_keys, bool joystick) {
    bp.st_key_mode = st_keys;
    bp.allow_joystick = joystick;
    ASSERT_EQ(bp.create(d, top, 10, 10, 120, 25, bp_np, this, 1), 1);
    xs.pump(30);
  }
  void focus_box() {
    XSetInputFocus(d, bp.win, RevertToParent, CurrentTime);
    xs.pump(60);
  }
  int code_of(KeySym s) { return XKeysymToKeycode(d, s); }
  void press_key(KeySym s, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), down, 0);
    XSync(d, False);
    xs.pump(30);
  }
  // Two stand-in joysticks: range 10000, two axes, two buttons.
  void open_joysticks() {
    for (int n = 0; n < MAX_PC_JOYS; n++) {
      JoyInfo[n] = JoystickInfo();
      JoyInfo[n].DeviceFile = EasyStr("/nonexistent/js") + n;
    }
    for (int n = 0; n < 2; n++) {
      std::string fifo = dir / ("js" + std::to_string(n));
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      JoyInfo[n].DeviceFile = fifo.c_str();
    }
    InitJoysticks(0);
    ASSERT_EQ(NumJoysticks, 2);
    for (int n = 0; n < 2; n++) {
      writers[n] = open((dir / ("js" + std::to_string(n))).c_str(), O_WRONLY | O_NONBLOCK);
      ASSERT_GE(writers[n], 0);
    }
    qvk::set_timer(top, 5, 20, poll_joysticks, nullptr);
  }
  void joystick(int n, int buttons, int x, int y) {
    JS_DATA_TYPE rec = {buttons, x, y};
    ASSERT_EQ(write(writers[n], &rec, sizeof rec), ssize_t(sizeof rec));
    xs.pump(150);
  }
};

}  // namespace

TEST_F(PickerTest, KeysAndTheMiddleButton) {
  make_box(false, false);
  focus_box();
  EXPECT_EQ(of_kind(g_bp, BPN_FOCUSCHANGE), std::vector<long>{FocusIn});
  struct Step {
    KeySym key;
    bool down;
    int code;  // reported, -1 nothing reported
  } const steps[] = {
      {XK_a, true, code_of(XK_a)},          {XK_a, false, -1},
      {XK_Pause, true, 0xFFFF},             {XK_Pause, false, -1},
      {XK_Shift_L, true, VK_LSHIFT},        {XK_Shift_R, true, VK_SHIFT},  // both held: the generic code
      {XK_Shift_R, false, -1},              {XK_Shift_L, false, -1},
      {XK_Control_R, true, VK_RCONTROL},    {XK_Control_R, false, -1},
  };
  for (const Step& s : steps) {
    g_bp.clear();
    press_key(s.key, s.down);
    std::vector<long> want;
    if (s.code >= 0) want.push_back(s.code);
    EXPECT_EQ(of_kind(g_bp, BPN_CHANGE), want) << XKeysymToString(s.key) << (s.down ? " down" : " up");
    if (s.code >= 0) {
      EXPECT_EQ(bp.code, s.code);
    }
  }
  EXPECT_EQ(std::string(bp.text.c_str()), "R-Ctrl");
  xs.screenshot("input_picker");
  // The middle button records itself; the wheel and the other buttons only focus.
  for (int b : {1, 3, 4, 5}) {
    g_bp.clear();
    xs.click(bp.win, 20, 10, b);
    xs.pump(30);
    EXPECT_TRUE(of_kind(g_bp, BPN_CHANGE).empty()) << b;
  }
  xs.click(bp.win, 20, 10, 2);
  xs.pump(30);
  EXPECT_EQ(bp.code, 0x200);
  EXPECT_EQ(std::string(bp.text.c_str()), "MMB");
  XSetInputFocus(d, top, RevertToParent, CurrentTime);
  xs.pump(30);
  EXPECT_EQ(of_kind(g_bp, BPN_FOCUSCHANGE).back(), FocusOut);
}

TEST_F(PickerTest, StKeyModeTakesOnlyKeysOfTheSt) {
  make_box(true, false);
  focus_box();
  // A host key with no ST key: the code stays, the message still comes.
  KeySym none = 0;
  for (KeySym s : {XK_Super_L, XK_Menu, XK_Hyper_L, XK_Multi_key}) {
    KeyCode k = XKeysymToKeycode(d, s);
    if (k && key_table[k] == 0) {
      none = s;
      break;
    }
  }
  press_key(XK_a, true);
  press_key(XK_a, false);
  EXPECT_EQ(bp.code, code_of(XK_a));
  if (none) {
    g_bp.clear();
    press_key(none, true);
    press_key(none, false);
    EXPECT_EQ(bp.code, code_of(XK_a));
    EXPECT_EQ(of_kind(g_bp, BPN_CHANGE), std::vector<long>{code_of(XK_a)});
  }
  // Either Control key is the ST's one Control key.
  press_key(XK_Control_R, true);
  press_key(XK_Control_R, false);
  if (key_table[VK_CONTROL]) {
    EXPECT_EQ(bp.code, VK_CONTROL);
  }
}

TEST_F(PickerTest, JoystickAxesAndButtonsAsTheirCodes) {
  open_joysticks();
  // Held beyond the dead zone when the box gains the focus: not recorded.
  joystick(0, 0, 5000, 9500);
  make_box(false, true);
  focus_box();
  xs.pump(150);
  EXPECT_TRUE(of_kind(g_bp, BPN_CHANGE).empty());
  // Released and pushed again it is: axis 1 of joystick 0, positive.
  struct Step {
    int joy, buttons, x, y;
    int code;
  } const steps[] = {
      {0, 0, 5000, 5000, -1},
      {0, 0, 5000, 9500, 0x0A02},
      {0, 0, 5000, 5000, -1},
      {0, 0, 600, 5000, 0x0B01},     // axis 0 negative
      {0, 0, 5000, 5000, -1},
      {1, 1, 5000, 5000, 0x1464},    // button 0 of joystick 1
      {1, 0, 5000, 5000, -1},
      {1, 2, 9500, 5000, 0x1465},    // a button wins over an axis of the same stick
  };
  for (const Step& s : steps) {
    g_bp.clear();
    joystick(s.joy, s.buttons, s.x, s.y);
    std::vector<long> want;
    if (s.code >= 0) want.push_back(s.code);
    EXPECT_EQ(of_kind(g_bp, BPN_CHANGE), want) << std::hex << s.code;
  }
  EXPECT_EQ(bp.code, 0x1465);
  EXPECT_EQ(std::string(bp.text.c_str()), "J2 But 2");
  // Without the focus the box records nothing.
  XSetInputFocus(d, top, RevertToParent, CurrentTime);
  xs.pump(60);
  g_bp.clear();
  joystick(0, 1, 5000, 5000);
  EXPECT_TRUE(of_kind(g_bp, BPN_CHANGE).empty());
  // The codes are the ones the joystick code reads as pressed.
  EXPECT_TRUE(IsDirIDPressed(0x0A64, 0, false, false));
}
