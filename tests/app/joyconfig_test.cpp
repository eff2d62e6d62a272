// The joystick configuration: its pickers record keys, the middle mouse button and a stand-in
// Linux joystick into the sticks of the port pair shown; setups, JagPads, calibration markers
// and the mouse speed; and its settings, which a restart reads back as they were saved.
#include <gtest/gtest.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

#include "../input/fifo_joystick.h"
#include "../support/tempdir.h"
#include "dialog_fixture.h"
#include "app/xgui.h"
#include "dialogs/joyconfig.h"
#include "input/dirid.h"
#include "input/host/joydevice.h"
#include "input/input_frame.h"
#include "input/keytable.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

namespace {

// Both test groups work on the same global stick, setup and device records, so each test starts
// here to shed what an earlier one left. FreeJoysticks runs first, before the JoyInfo records are
// overwritten.
void reset_joysticks() {
  FreeJoysticks();
  for (int s = 0; s < 8; s++) {
    Joy[s] = TJoystick();
    for (auto &setup : JoySetup) setup[s] = TJoystick();
  }
  for (int n = 0; n < MAX_PC_JOYS; n++) {
    JoyInfo[n] = JoystickInfo();
    JoyInitCalibration(n);  // as the dialog makes them at start-up: closed
    // Each slot gets a path that cannot exist, such as /nonexistent/js0, so a test has a working
    // device only if it names one itself.
    JoyInfo[n].DeviceFile = EasyStr("/nonexistent/js") + n;
  }
  nJoySetup = 0;
  mouse_speed = 10;
  TJoystickConfig::BasePort = 0;
  JoyConfig.ConfigST = 1;
  JoyConfig.PCJoyEdit = 0;
}

TEST(JoystickSettings, BindingsAndCalibrationSurviveARestart) {
  reset_joysticks();
  TempDir dir;
  std::string ini = dir / "vemra.ini";
  Joy[1].ToggleKey = 1;
  // Every direction gets a different value, 40 upwards, so bindings that are swapped or shifted by
  // one in the file cannot compare equal.
  for (int d = 0; d < JOYDIR_COUNT; d++) Joy[1].DirID[d] = 40 + d;
  Joy[1].AutoFireSpeed = 3;
  Joy[2].Type = 1;
  Joy[2].JagDirID[16] = 0x0A65;
  Joy[7].DirID[JOYDIR_FIRE] = 0x200;
  // This binding sits in setup 2 while setup 1 is current, which shows that setups not in use are
  // saved too.
  JoySetup[2][5].DirID[JOYDIR_LEFT] = 0x1401;
  nJoySetup = 1;
  JoyInfo[3].DeviceFile = "/dev/input/js3";
  JoyInfo[3].NumButtons = 6;
  JoyInfo[3].Min[1] = 100;
  JoyInfo[3].Max[1] = 9000;
  JoyInfo[3].DeadZone[1] = 40;
  JoyInfo[3].AxisExists[1] = 1;
  JoyInfo[3].Range = 10000;
  mouse_speed = 7;
  TJoystickConfig::BasePort = 4;
  JoyConfig.ConfigST = 0;
  JoyConfig.PCJoyEdit = 3;
  {
    // The store lives only in this block, so it is destroyed before the same path is opened again
    // for loading.
    ConfigStoreFile f(ini.c_str());
    JoyConfig.SaveData(true, &f);
  }
  // The copies must be taken before reset_joysticks clears the live sticks they are compared with.
  const TJoystick saved1 = Joy[1], saved2 = Joy[2];

  reset_joysticks();
  DisablePCJoysticks = true;
  ConfigStoreFile f(ini.c_str());
  JoyConfig.LoadData(true, &f, nullptr);
  EXPECT_EQ(nJoySetup, 1);
  // A byte compare covers the whole stick record, including the fields this test leaves at their
  // defaults.
  EXPECT_EQ(memcmp(&Joy[1], &saved1, sizeof saved1), 0);
  EXPECT_EQ(memcmp(&Joy[2], &saved2, sizeof saved2), 0);
  EXPECT_EQ(Joy[7].DirID[JOYDIR_FIRE], 0x200);
  EXPECT_EQ(JoySetup[2][5].DirID[JOYDIR_LEFT], 0x1401);
  const JoystickInfo &ji = JoyInfo[3];
  EXPECT_STREQ(ji.DeviceFile.c_str(), "/dev/input/js3");
  EXPECT_EQ(ji.NumButtons, 6);
  EXPECT_EQ(ji.Range, 10000);
  EXPECT_EQ(ji.DeadZone[1], 40);
  EXPECT_EQ(ji.Length[1], 8900);  // length and centre follow from the limits read
  // The limits 100 and 9000 give a length of 8900, and half of that above the minimum puts the
  // centre at 4550.
  EXPECT_EQ(ji.Mid[1], 100 + 4450);
  // The loaded axis starts at its centre, so it reads as a stick at rest until a device reports
  // something.
  EXPECT_EQ(JoyPos[3].dwYpos, uint32_t(ji.Mid[1]));
  EXPECT_EQ(mouse_speed, 7);
  EXPECT_EQ(TJoystickConfig::BasePort, 4);
  EXPECT_EQ(JoyConfig.ConfigST, 0);
  EXPECT_EQ(JoyConfig.PCJoyEdit, 3);
  f.Close();
}

// Section names count from 1 and the arrays from 0, so "Joystick 1" lands in Joy[0] and
// "PCJoystick 1" in JoyInfo[0]. The four out-of-range values of the first section end up where
// reset_joysticks had them, while 4000 buttons are cut to 32.
TEST(JoystickSettings, OddValuesInTheFileAreKeptInRange) {
  reset_joysticks();
  TempDir dir;
  std::string ini = dir.Write("vemra.ini",
                              "[Joysticks]\r\nSetup=7\r\nBasePort=9\r\nPCJoyEdit=99\r\nMouseSpeed=0\r\n"
                              "[Joystick 1]\r\nAutoFireSpeed=42\r\n"
                              "[PCJoystick 1]\r\nAxis_0_Range=100\r\nAxis_5_Range=512\r\nNumButtons=4000\r\n");
  ConfigStoreFile f(ini.c_str());
  DisablePCJoysticks = true;
  JoyConfig.LoadData(false, &f, nullptr);
  EXPECT_EQ(nJoySetup, 0);
  EXPECT_EQ(TJoystickConfig::BasePort, 0);
  EXPECT_EQ(JoyConfig.PCJoyEdit, 0);
  EXPECT_EQ(mouse_speed, 10);
  EXPECT_EQ(Joy[0].AutoFireSpeed, 5);
  EXPECT_EQ(JoyInfo[0].NumButtons, 32);
  EXPECT_EQ(JoyInfo[0].Range, 512);  // the last range read decides
  JoyConfig.SaveData(false, &f);
  // A joystick holds one range for all its axes, so saving writes 512 under each of the six keys
  // and the 100 read for axis 0 is gone.
  for (int a = 0; a < 6; a++) EXPECT_EQ(f.GetInt("PCJoystick 1", EasyStr("Axis_") + a + "_Range", 0), 512) << a;
  // A skipped group is left as it is.
  bool skipped[19] = {};
  // The file was saved before Joy[3] is set to 1234, so loading this group would overwrite the
  // value; its survival proves the skip.
  skipped[12] = true;
  Joy[3].DirID[0] = 1234;
  JoyConfig.LoadData(false, &f, skipped);
  EXPECT_EQ(Joy[3].DirID[0], 1234);
  f.Close();
}

// ---------------------------------------------------------------- the dialog

int poll_joysticks(void *, Window, int) {
  // Runs as a toolkit timer, so that positions are sampled while a test pumps events.
  JoyGetPoses();
  return 0;
}

// Fixture that opens the joystick dialog on known state: the key and text tables are filled and
// the sticks reset before Show, so the controls are built from the defaults.
class JoyDialogTest : public DialogGuiTest {
 protected:
  void SetUp() override {
    DialogGuiTest::SetUp();
    // A skip inside the base SetUp returns only from that method, so the missing display has to be
    // checked again here.
    if (!XD) return;
    UNIX_get_fake_VKs();
    InitKeyTable();
    init_DirID_to_text();
    reset_joysticks();
    JoyConfig.Show();
    ASSERT_TRUE(JoyConfig.IsVisible());
    xs.pump(100);
  }
  void TearDown() override {
    if (XD) {
      JoyConfig.Hide();
      FreeJoysticks();
    }
    DialogGuiTest::TearDown();
  }
  // A choice in a drop-down, as its list reports it.
  void choose(qvk_dropdown &dd, int index) {
    dd.changesel(index);
    dd.draw();
    dd.notify(&dd, DDN_SELCHANGE, index);
    xs.pump(50);
  }
  void focus(qvk &q) {
    // Typed keys go to the window with the focus, so tests call this before key(). X reports an
    // error if the window is not viewable, so the page holding the control must be showing.
    XSetInputFocus(XD, q.win, RevertToParent, CurrentTime);
    xs.pump(60);
  }
  void key(KeySym s) {
    KeyCode k = XKeysymToKeycode(XD, s);
    XTestFakeKeyEvent(XD, k, True, 0);
    XTestFakeKeyEvent(XD, k, False, 0);
    XSync(XD, False);
    xs.pump(60);
  }
  // Bindings hold X key codes, which depend on the server's keyboard map, so expected values are
  // looked up rather than written as constants.
  int code_of(KeySym s) { return XKeysymToKeycode(XD, s); }
};

TEST_F(JoyDialogTest, PickersRecordKeysTheMiddleButtonAndAJoystickForThePortPairShown) {
  FifoJoysticks fifo;
  ASSERT_TRUE(fifo.make(0));
  choose(JoyConfig.PortDD, 1);  // STE Port A: sticks 2 and 3
  EXPECT_EQ(TJoystickConfig::BasePort, 2);
  // A picker's column is added to the base port: with BasePort 2, column 1 edits stick 3 and
  // column 0 stick 2.
  focus(JoyConfig.Picker[1][JOYDIR_UP]);
  key(XK_w);
  EXPECT_EQ(Joy[3].DirID[JOYDIR_UP], code_of(XK_w));
  xs.click(JoyConfig.Picker[0][JOYDIR_FIRE].win, 10, 10, 2);
  xs.pump(60);
  EXPECT_EQ(Joy[2].DirID[JOYDIR_FIRE], 0x200);
  xs.click(JoyConfig.ActiveBox[1].win, 5, 5);
  xs.pump(60);
  EXPECT_EQ(Joy[3].ToggleKey, 1);
  EXPECT_EQ(Joy[2].ToggleKey, 0);
  choose(JoyConfig.SpeedDD[0], 2);
  EXPECT_EQ(Joy[2].AutoFireSpeed, 2);

  // The stand-in joystick opened on the PC page, its position shown live.
  choose(JoyConfig.PageDD, 0);
  EXPECT_EQ(JoyConfig.ConfigST, 0);
  JoyConfig.DeviceEd.set_text(fifo.path_of(0).c_str(), false);
  // The text was set from code, so the change notification is delivered by hand before Open is
  // clicked.
  JoyConfig.DeviceEd.notify(&JoyConfig.DeviceEd, EDN_CHANGE, 0);
  xs.click(JoyConfig.OpenBox.win, 5, 5);
  xs.pump(60);
  ASSERT_EQ(JoyExists[0], 1);
  EXPECT_TRUE(JoyConfig.OpenBox.check_state);
  EXPECT_EQ(JoyConfig.AxesDD.drop_list.item_list.count, 3);  // the old interface: 0 to 2 axes
  EXPECT_NE(JoyConfig.RangeDD.selection, -1);
  // A FIFO's writing end needs a reader, so it is opened only after the dialog has opened the
  // device.
  ASSERT_TRUE(fifo.open_writer(0));
  qvk::set_timer(JoyConfig.Handle, 99, 20, poll_joysticks, nullptr);
  // Taken with the stick at rest; the record that follows moves X from 5000 to the full 10000 and
  // holds the first button, which is bit 0 of LightsShown.
  int centre = JoyConfig.Axis[0].pos.x;
  ASSERT_TRUE(fifo.record(0, 1, 10000, 5000));
  xs.pump(200);
  EXPECT_GT(JoyConfig.Axis[0].pos.x, centre + 100);
  EXPECT_EQ(JoyConfig.LightsShown, 1u);
  xs.screenshot("joystick_pc_page");
  // The stick goes back to its centre before a picker gets the focus, so that the next deflection
  // is a fresh movement to record.
  ASSERT_TRUE(fifo.record(0, 0, 5000, 5000));
  xs.pump(150);

  choose(JoyConfig.PageDD, 1);
  focus(JoyConfig.Picker[0][JOYDIR_RIGHT]);
  ASSERT_TRUE(fifo.record(0, 0, 9500, 5000));
  xs.pump(200);
  EXPECT_EQ(Joy[2].DirID[JOYDIR_RIGHT], 0x0A01);
  xs.screenshot("joystick_st_page");
}

// Relies on the path from reset_joysticks: the click would check the box, and the failed open has
// to clear it again and leave the slot off.
TEST_F(JoyDialogTest, ADeviceThatDoesNotOpenLeavesOpenUnchecked) {
  choose(JoyConfig.PageDD, 0);
  xs.click(JoyConfig.OpenBox.win, 5, 5);
  xs.pump(60);
  EXPECT_FALSE(JoyConfig.OpenBox.check_state);
  EXPECT_EQ(JoyInfo[0].On, 0);
  EXPECT_STREQ(JoyConfig.PCPanel.text.c_str(), "ERROR: Can't open joystick device.");
}

TEST_F(JoyDialogTest, SetupsAndJagPads) {
  Joy[0].DirID[JOYDIR_UP] = 11;
  choose(JoyConfig.SetupDD, 1);
  // Choosing a setup stores the live sticks in the old one and loads the new one: 11 stays with
  // setup 0 and 22 with setup 1, each returning when its setup is chosen again.
  EXPECT_EQ(nJoySetup, 1);
  EXPECT_EQ(Joy[0].DirID[JOYDIR_UP], DIRID_NONE);
  Joy[0].DirID[JOYDIR_UP] = 22;
  choose(JoyConfig.SetupDD, 0);
  EXPECT_EQ(Joy[0].DirID[JOYDIR_UP], 11);
  choose(JoyConfig.SetupDD, 1);
  EXPECT_EQ(Joy[0].DirID[JOYDIR_UP], 22);
  choose(JoyConfig.SetupDD, 0);

  // A JagPad on STE port B: column 0 its directions and buttons, column 1 its keypad.
  choose(JoyConfig.PortDD, 2);
  xs.click(JoyConfig.JagPadBox.win, 5, 5);
  xs.pump(60);
  EXPECT_EQ(Joy[4].Type, 1);
  EXPECT_STREQ(JoyConfig.Column[1].text.c_str(), "Pad Keyboard");
  focus(JoyConfig.Picker[0][JOYDIR_UP]);
  key(XK_i);
  focus(JoyConfig.JagPicker[3]);  // Option
  key(XK_o);
  focus(JoyConfig.JagPicker[0]);  // button A
  key(XK_p);
  EXPECT_EQ(Joy[4].DirID[JOYDIR_UP], code_of(XK_i));
  EXPECT_EQ(Joy[4].JagDirID[3], code_of(XK_o));
  EXPECT_EQ(Joy[4].JagDirID[0], code_of(XK_p));
  // With a JagPad in column 0, column 1 belongs to the same pad, so nothing typed here may reach
  // stick 5.
  EXPECT_EQ(Joy[5].DirID[JOYDIR_UP], DIRID_NONE);
  xs.screenshot("joystick_jagpad");
}

TEST_F(JoyDialogTest, CalibrationMarkersAndTheMouseSpeedStayInTheirBounds) {
  JoyConfig.PCJoyEdit = 0;
  JoyInfo[0].Range = 10000;
  JoyInitAxisRange(0);
  const int u = JoyConfig.Axis[0].bar.w - 5 - 2;
  // Range units per pixel of marker travel: if u were 200, a pixel would be worth 50 units and the
  // centre would fall at 100 + 1, the extra pixel making up for truncation.
  const double scale = 10000.0 / u;
  const int centre = int(5000 / scale) + 1;
  struct Case {
    // Part 2 drags the minimum, 3 the maximum, 4 and 5 the dead-zone markers. The cases build on
    // each other: the first squeezes the maximum to 10000 / 8 = 1250, and the second must restore
    // it so that the dead-zone cases have their centre at 5000.
    int part, x;
    int min, max, dz;
  } const cases[] = {
      {3, 5, 0, 1250, 25},             // the maximum no lower than the minimum + an eighth
      {3, u + 40, 0, 10000, 25},       // beyond the bar's end: the range
      {2, -20, 0, 10000, 25},          // the minimum no lower than 0
      {4, centre, 0, 10000, 10},       // a dead-zone marker on the centre: 10 percent
      {5, u, 0, 10000, 90},            // at the bar's end: 90
  };
  for (const Case &c : cases) {
    JoyConfig.MarkerDragged(6100 + c.part, c.x);
    EXPECT_EQ(JoyInfo[0].Min[0], c.min) << c.part << " " << c.x;
    EXPECT_EQ(JoyInfo[0].Max[0], c.max) << c.part << " " << c.x;
    EXPECT_EQ(JoyInfo[0].DeadZone[0], c.dz) << c.part << " " << c.x;
    // The centre must follow every drag; with limits 0 and 1250 it is 625.
    EXPECT_EQ(JoyInfo[0].Mid[0], JoyInfo[0].Min[0] + (JoyInfo[0].Max[0] - JoyInfo[0].Min[0]) / 2);
  }

  qvk_scrollbar &sb = JoyConfig.MouseSB;
  // The bar counts from 0 and the speed from 1, so the default speed 10 sits at position 9.
  EXPECT_EQ(sb.position, 9);
  // Thirty steps are more than the whole scale holds, so a missing limit would show as an
  // overshoot in either direction.
  for (int i = 0; i < 30; i++) sb.notify(&sb, SBN_SCROLLBYONE, 1);
  EXPECT_EQ(mouse_speed, 19);
  for (int i = 0; i < 30; i++) sb.notify(&sb, SBN_SCROLLBYONE, -1);
  EXPECT_EQ(mouse_speed, 1);
  sb.notify(&sb, SBN_SCROLL, 19);  // the thumb at the right end
  EXPECT_EQ(mouse_speed, 20);
}

}  // namespace
