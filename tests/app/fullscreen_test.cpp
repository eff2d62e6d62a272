// Full screen on a real X server that has the XF86VidMode extension (Xorg with the dummy
// video driver, started by the test): the video mode chosen for the borders, the way back to
// the window, the shortcuts that switch, and leaving full screen when the program quits.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>

#include <utility>

#include "../support/tempdir.h"
#include "../toolkit/xtest_display.h"
#include "app/mainwin.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "app/xgui.h"
#include "input/keytable.h"
#include "machine/mmu.h"
#include "machine/run.h"
#include "toolkit/qvk.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

class FullScreenTest : public ::testing::Test {
 protected:
  TempDir dir;
  pid_t pid = 0;
  char arg0[8] = "vemra";
  char* argv[2] = {arg0, nullptr};
  void SetUp() override {
    std::string name, why;
    XD = xorg_dummy_open(dir.path, &pid, &name, &why);
    if (!XD) GTEST_SKIP() << why;
    _argc = 1;
    _argv = argv;
    InitColoursAndIcons();
    qvk::load_res(XD);
    // The ST memory and the drawers, for the picture drawn on the way back to the window.
    ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_0), 0u);
    ASSERT_TRUE(draw_routines_init());
    ASSERT_EQ(MakeGUI(), 1);
    InitKeyTable();
    Disp.SetMethods(DISP_METHOD_X, 0);
    ASSERT_NE(Disp.Init(), 0);
    draw_init_resdependent();
    XMapWindow(XD, VemrWin);
    XSync(XD, False);
  }
  void TearDown() override {
    if (!XD) return;
    Disp.ChangeToWindowedMode(false);
    Disp.Release();
    qvk::kill_all_timers();
    CleanupGUI();
    qvk::free_res(XD);
    free_Mem();
    xvfb_close(XD, pid);
    XD = nullptr;
    VemrWin = 0;
  }
  std::pair<int, int> mode() {
    int dot = 0;
    XF86VidModeModeLine line = {};
    XF86VidModeGetModeLine(XD, DefaultScreen(XD), &dot, &line);
    if (line.privsize && line.c_private) XFree(line.c_private);
    return {line.hdisplay, line.vdisplay};
  }
  void shortcut(int action) {
    TYPE_SHORTCUTINFO inf;
    inf.macro_names = &CutsStrings;
    ClearSHORTCUTINFO(&inf);
    inf.ids[0] = 38;
    inf.action = uint8_t(action);
    Cuts.DeleteAll(true);
    Cuts.Add(inf);
    UpdateDisableIfDownLists();
    bAppActive = true;
    ShortcutsCheck();
    SetKeyState(38, true, false);
    ShortcutsCheck();
    SetKeyState(38, false, false);
    ShortcutsCheck();
  }
};

}  // namespace

TEST_F(FullScreenTest, TheModeFollowsTheBordersAndIsRestoredOnLeaving) {
  const std::pair<int, int> desktop{1024, 768};
  ASSERT_EQ(mode(), desktop);
  EXPECT_TRUE(Disp.CanGoToFullScreen());
  EXPECT_NE(FullScreenBut, nullptr);  // offered on the tool bar
  uint8_t old_border = border;
  struct Case {
    int border;
    std::pair<int, int> mode;
  } const cases[] = {{0, {640, 480}}, {1, {800, 600}}};
  for (const Case& c : cases) {
    border = uint8_t(c.border);
    Disp.ChangeToFullScreen();
    ASSERT_TRUE(FullScreen) << c.border;
    EXPECT_EQ(mode(), c.mode) << c.border;
    Disp.ChangeToWindowedMode(false);
    EXPECT_FALSE(FullScreen);
    EXPECT_EQ(mode(), desktop) << c.border;
  }
  border = old_border;
}

TEST_F(FullScreenTest, ShortcutsSwitchAtTheNextRunAndQuittingLeavesFullScreen) {
  border = 0;
  runstate = RUNSTATE_RUNNING;
  shortcut(CUT_TOGGLE_FULLSCREEN);
  // The run stops and starts again at once, full screen.
  EXPECT_TRUE(Disp.GoToFullscreenOnRun);
  EXPECT_TRUE(FullScreenBut->check_state);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  EXPECT_TRUE(RunWhenStop);
  RunWhenStop = 0;
  Disp.RunStart(false);
  ASSERT_TRUE(FullScreen);
  EXPECT_EQ(mode(), std::make_pair(640, 480));
  runstate = RUNSTATE_RUNNING;
  shortcut(CUT_TOGGLE_FULLSCREEN);  // in full screen the toggle means windowed
  EXPECT_FALSE(Disp.GoToFullscreenOnRun);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  Disp.RunEnd(false);
  EXPECT_FALSE(FullScreen);
  EXPECT_EQ(mode(), std::make_pair(1024, 768));
  // Full screen while stopped (as a run leaves it when it ends in it), then quit.
  RunWhenStop = 0;
  runstate = RUNSTATE_STOPPED;
  Disp.ChangeToFullScreen();
  ASSERT_TRUE(FullScreen);
  QuitVemra();
  EXPECT_FALSE(FullScreen);
  EXPECT_EQ(mode(), std::make_pair(1024, 768));
  Quitting = false;
  Cuts.DeleteAll(true);
  UpdateDisableIfDownLists();
}

// On a server without the extension (Xvfb) full screen is not offered and asking for it
// changes nothing.
TEST(FullScreenWithoutTheExtension, IsNotOffered) {
  TestDisplay xs;
  XD = xs.open();
  if (!XD) GTEST_SKIP() << "no X server";
  int ev, err;
  if (XF86VidModeQueryExtension(XD, &ev, &err)) GTEST_SKIP() << "this server has the extension";
  EXPECT_FALSE(Disp.CanGoToFullScreen());
  Disp.ChangeToFullScreen();
  EXPECT_FALSE(FullScreen);
  xs.close();
  XD = nullptr;
}
