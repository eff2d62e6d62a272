// The ST reads its sticks as the joystick configuration binds them: EmuTOS runs an AUTO program
// of ours (st/joyread.s) that takes the keyboard processor's joystick packets and reads the STE
// enhanced ports and the parallel-port adapter, while host keys, the middle mouse button and a
// stand-in Linux joystick move the sticks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include <X11/extensions/XTest.h>

#include "../input/fifo_joystick.h"
#include "../toolkit/xtest_display.h"
#include "app/mainwin.h"
#include "app/xgui.h"
#include "toolkit/qvk.h"
#include "../storage/disk_fixtures.h"
#include "../storage/fat12.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "input/host/joydevice.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/shell_services.h"
#include "storage/blank_disk.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

enum {
  PK_HEAD = 12, STICK0 = 14, STICK1 = 15, PACKETS = 16, STE_FIRE = 18, STE_HI = 19, STE_LO = 20,
  PORT_B = 21, PORT_A = 22, GPIP = 23, LOOPS = 24
};

// Host key codes the sticks are bound to (keys no ST key table entry needs).
enum { K_UP0 = 10, K_AUTO1 = 11, K_DOWN2 = 12, K_UP3 = 13, K_LEFT4 = 14, K_RIGHT5 = 15, K_FIRE2 = 16,
       K_UP6 = 17, K_RIGHT7 = 18, K_FIRE6 = 19, K_FIRE7 = 20 };

class StJoystickTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  FifoJoysticks fifo;
  TestDisplay xs;
  uint32_t state = 0;

  void SetUp() override {
    struct stat st;
    if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
    std::string image = dir / "joy.st";
    ASSERT_EQ(floppy_create_blank_image(image.c_str(), 1440, 9, 2), 1);
    Bytes img = read_file(image);
    Fat12(img).add_file_in_folder("AUTO       ", "JOYREAD PRG", read_file(JOYREAD_PRG));
    write_file(image, img);

    // Host joystick 0 is a FIFO; the others stay closed.
    for (int n = 0; n < MAX_PC_JOYS; n++) {
      JoyInfo[n] = JoystickInfo();
      JoyInfo[n].DeviceFile = EasyStr("/nonexistent/js") + n;
    }
    ASSERT_TRUE(fifo.make(0));
    InitJoysticks(0);
    ASSERT_EQ(JoyExists[0], 1);
    ASSERT_TRUE(fifo.open_writer(0));
    for (TJoystick &j : Joy) j = TJoystick();
    bind();

    HeadlessOptions o;
    o.tos = tos_path();
    o.disk[0] = image;
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
    // The main window, for the host's mouse buttons over it.
    XD = xs.open();
    if (XD) {
      InitColoursAndIcons();
      qvk::load_res(XD);
      ASSERT_EQ(MakeGUI(), 1);
      XMapWindow(XD, VemrWin);
      XSync(XD, False);
      xs.pump(200);
    }
    memset(KeyState, 0, sizeof KeyState);
    bAppActive = true;
    for (int frames = 0; frames < 1500 && !state; frames += 50) {
      headless_run_frames(50);
      state = find_mark();
    }
    ASSERT_NE(state, 0u) << "the AUTO program did not run";
    headless_run_frames(10);
  }
  void TearDown() override {
    std::string error;
    headless_eject_disks(error);
    FreeJoysticks();
    if (XD) {
      qvk::kill_all_timers();
      CleanupGUI();
      qvk::free_res(XD);
      xs.close();
      XD = nullptr;
    }
  }
  static void bind() {
    for (int s = 0; s < 8; s++) Joy[s].ToggleKey = 1;
    Joy[0].DirID[JOYDIR_UP] = K_UP0;
    Joy[0].DirID[JOYDIR_FIRE] = DIRID_MMB;     // the middle mouse button
    Joy[1].DirID[JOYDIR_RIGHT] = 0x0A01;       // host joystick 1, X to the right
    Joy[1].DirID[JOYDIR_FIRE] = 0x0A64;        // its first button
    Joy[1].DirID[JOYDIR_AUTOFIRE] = K_AUTO1;
    Joy[1].AutoFireSpeed = 2;
    Joy[2].DirID[JOYDIR_DOWN] = K_DOWN2;
    Joy[2].DirID[JOYDIR_FIRE] = K_FIRE2;
    Joy[3].DirID[JOYDIR_UP] = K_UP3;
    Joy[4].DirID[JOYDIR_LEFT] = K_LEFT4;
    Joy[5].DirID[JOYDIR_RIGHT] = K_RIGHT5;
    Joy[6].DirID[JOYDIR_UP] = K_UP6;
    Joy[6].DirID[JOYDIR_FIRE] = K_FIRE6;
    Joy[7].DirID[JOYDIR_RIGHT] = K_RIGHT7;
    Joy[7].DirID[JOYDIR_FIRE] = K_FIRE7;
    CreateJoyAnyButtonMasks();
  }
  static uint32_t find_mark() {
    const char *mark = "VEMRA JOYS  ";
    for (uint32_t a = 0x800; a + 40 < mem_len; a++) {
      size_t k = 0;
      while (k < 12 && headless_peek(a + uint32_t(k)) == uint8_t(mark[k])) k++;
      if (k == 12) return a;
    }
    return 0;
  }
  // The host's middle button, pressed with the pointer over the main window.
  void middle_button(bool down) {
    int rx, ry;
    Window child;
    XTranslateCoordinates(XD, VemrWin, DefaultRootWindow(XD), 100, 100, &rx, &ry, &child);
    XTestFakeMotionEvent(XD, -1, rx, ry, 0);
    XTestFakeButtonEvent(XD, 2, down, 0);
    XSync(XD, False);
  }
  uint8_t seen(int field) { return headless_peek(state + uint32_t(field)); }
  uint16_t packets() { return uint16_t(seen(PACKETS) << 8 | seen(PACKETS + 1)); }
};

TEST_F(StJoystickTest, EveryStickMovesAsItsBindingsSay) {
  ASSERT_EQ(seen(STICK0), 0);
  struct Step {
    const char *what;
    int key;               // a host key held, -1 none
    int joy_buttons, joy_x;  // the stand-in joystick's record
    int field;
    uint8_t mask, value;   // what the ST program sees
  } const steps[] = {
      {"nothing held", -1, 0, 5000, STICK1, 0xFF, 0x00},
      {"key: stick 0 up", K_UP0, 0, 5000, STICK0, 0xFF, 0x01},
      {"middle button: stick 0 fire", VK_MBUTTON, 0, 5000, STICK0, 0xFF, 0x80},
      {"joystick axis: stick 1 right", -1, 0, 10000, STICK1, 0xFF, 0x08},
      {"joystick button: stick 1 fire", -1, 1, 5000, STICK1, 0xFF, 0x80},
      {"key: STE stick 2 down", K_DOWN2, 0, 5000, STE_LO, 0xFF, 0xFD},
      {"key: STE stick 2 fire", K_FIRE2, 0, 5000, STE_FIRE, 0x0F, 0x0E},
      {"key: STE stick 3 up", K_UP3, 0, 5000, STE_HI, 0xFF, 0xFE},
      {"key: STE stick 4 left", K_LEFT4, 0, 5000, STE_LO, 0xFF, 0xBF},
      {"key: STE stick 5 right", K_RIGHT5, 0, 5000, STE_HI, 0xFF, 0x7F},
      {"key: parallel stick 6 up", K_UP6, 0, 5000, PORT_B, 0xFF, 0xFE},
      {"key: parallel stick 7 right", K_RIGHT7, 0, 5000, PORT_B, 0xFF, 0x7F},
      {"key: parallel stick 6 fire", K_FIRE6, 0, 5000, PORT_A, 0x20, 0x00},
      {"key: parallel stick 7 fire", K_FIRE7, 0, 5000, GPIP, 0x01, 0x00},
      {"all released", -1, 0, 5000, STICK1, 0xFF, 0x00},
  };
  for (const Step &s : steps) {
    bool mouse = s.key == VK_MBUTTON;
    if (mouse && !XD) continue;  // the host's buttons need the X server
    if (mouse) {
      middle_button(true);
    } else if (s.key >= 0) {
      SetKeyState(s.key, true, false);
    }
    ASSERT_TRUE(fifo.record(0, s.joy_buttons, s.joy_x, 5000));
    headless_run_frames(10);
    EXPECT_EQ(seen(s.field) & s.mask, s.value) << s.what;
    if (mouse) {
      middle_button(false);
    } else if (s.key >= 0) {
      SetKeyState(s.key, false, false);
    }
    headless_run_frames(10);
  }
  // Released, the lines are back at rest.
  EXPECT_EQ(seen(STICK0), 0);
  EXPECT_EQ(seen(STE_HI), 0xFF);
  EXPECT_EQ(seen(STE_LO), 0xFF);
  EXPECT_EQ(seen(PORT_B), 0xFF);
  EXPECT_EQ(seen(GPIP) & 1, 1);
}

TEST_F(StJoystickTest, AutofireAlternatesAtItsRate) {
  uint16_t before = packets();
  SetKeyState(K_AUTO1, true, false);
  headless_run_frames(40);
  SetKeyState(K_AUTO1, false, false);
  headless_run_frames(10);
  // Speed 2: fire on for two frames, off for two; every change is a packet.
  int changes = packets() - before;
  EXPECT_GE(changes, 18);
  EXPECT_LE(changes, 22);
  EXPECT_EQ(seen(STICK1), 0);
}

}  // namespace
