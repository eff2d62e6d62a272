// The shortcuts dialog on a display: opening and closing it, choosing, activating and
// editing sets, and what reaches their files.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <set>
#include <string>

#include "../support/tempdir.h"
#include "../toolkit/xtest_display.h"
#include "app/mainwin.h"
#include "app/shell.h"
#include "app/shortcutbox.h"
#include "app/xgui.h"
#include "input/keytable.h"
#include "toolkit/alert.h"
#include "toolkit/button.h"
#include "toolkit/dropdown.h"
#include "toolkit/qvk.h"

namespace {

const int KEY = 38;
const std::string SET_A = "[Shortcuts]\r\nShortcut0_ID1=38\r\nShortcut0_Action=18\r\n"
                          "Shortcut1_ID1=39\r\nShortcut1_Action=19\r\n"
                          "Shortcut2_ID1=40\r\nShortcut2_Action=16\r\n"
                          "Shortcut3_Action=255\r\n";

class ShortcutBoxTest : public ::testing::Test {
 protected:
  TestDisplay xs;
  TempDir dir;
  char arg0[8] = "vemra";
  char* argv[2] = {arg0, nullptr};
  void SetUp() override {
    XD = xs.open();
    if (!XD) GTEST_SKIP() << "no X server";
    _argc = 1;
    _argv = argv;
    InitColoursAndIcons();
    qvk::load_res(XD);
    ASSERT_EQ(MakeGUI(), 1);
    dir.Write("cuts/a.stcut", SET_A);
    dir.Write("cuts/b.stcut", "[Shortcuts]\r\nShortcut0_ID1=41\r\nShortcut0_Action=19\r\n");
    dir.Write("cuts/sub/c.stcut", "");
    ShortcutBox.CutDir = (dir / "cuts").c_str();
    ShortcutBox.CurrentCutSel = "";
    ShortcutBox.CurrentCutSelType = 0;
    CutFiles.DeleteAll();
    CutFiles.Add((dir / "cuts/a.stcut").c_str());
    ShortcutBox.LoadAllCuts(true);
    bAppActive = true;
  }
  void TearDown() override {
    if (!XD) return;
    ShortcutBox.Hide();
    CutFiles.DeleteAll();
    ShortcutBox.LoadAllCuts(true);
    qvk::kill_all_timers();
    CleanupGUI();
    qvk::free_res(XD);
    xs.close();
    XD = nullptr;
    VemrWin = 0;
  }
  int item(const std::string& name) {
    qvk_dir_lv& lv = ShortcutBox.DirLV;
    for (int i = 0; i < lv.sl.count; i++) {
      if (lv.get_item_name(i) == name.c_str()) return i;
    }
    return -1;
  }
  // What a click on an item does: it is selected and the dialog is told.
  void select(const std::string& name) {
    int i = item(name);
    ASSERT_GE(i, 0) << name;
    ShortcutBox.DirLV.lv.changesel(i);
    qvk_dir_lv::lv_notify_proc(&ShortcutBox.DirLV.lv, LVN_SELCHANGE_MOUSE, i);
  }
  void click_icon(const std::string& name) {
    int i = item(name);
    ASSERT_GE(i, 0) << name;
    qvk_dir_lv::lv_notify_proc(&ShortcutBox.DirLV.lv, LVN_ICONCLICK, i);
  }
  qvk* control(int id) { return qvk::find(ShortcutBox.Scroller.win, id); }
  void click(int id) {
    qvk_button* b = static_cast<qvk_button*>(control(id));
    ASSERT_NE(b, nullptr) << id;
    xs.click(b->win, 5, 5);
    xs.pump(150);
  }
  void press_and_check(int key) {
    SetKeyState(key, true, false);
    ShortcutsCheck();
    ShortcutsCheck();
  }
  void release_and_check(int key) {
    SetKeyState(key, false, false);
    ShortcutsCheck();
  }
};

}  // namespace

TEST_F(ShortcutBoxTest, OpensFromTheToolBarAndClosesWithTheWindowManager) {
  // The tool bar's Shortcuts button.
  XMapWindow(XD, VemrWin);
  xs.pump(100);
  xs.click(CutBut->win, 5, 5);
  xs.pump(150);
  ASSERT_TRUE(ShortcutBox.IsVisible());
  EXPECT_EQ(window_title(XD, ShortcutBox.Handle), "Shortcuts");
  XWindowAttributes wa;
  XGetWindowAttributes(XD, ShortcutBox.Handle, &wa);
  EXPECT_EQ(wa.width, 600);
  EXPECT_EQ(wa.height, 400);
  EXPECT_TRUE(CutBut->check_state);
  xs.screenshot("shortcuts_dialog");
  qvk::send_event(XD, ShortcutBox.Handle, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
  xs.pump(150);
  EXPECT_FALSE(ShortcutBox.IsVisible());
  EXPECT_FALSE(CutBut->check_state);
  // Its position and that it was open outlive a restart.
  ShortcutBox.Left = 120;
  ShortcutBox.Top = 80;
  ConfigStoreFile ini;
  ShortcutBox.Show();
  ShortcutBox.SaveData(false, &ini);
  ShortcutBox.Hide();
  ShortcutBox.Left = ShortcutBox.Top = 0;
  ShortcutBox.LoadData(false, &ini, nullptr);
  EXPECT_TRUE(ShortcutBox.IsVisible());
  EXPECT_EQ(ShortcutBox.Left, 120);
  EXPECT_EQ(ShortcutBox.Top, 80);
}

TEST_F(ShortcutBoxTest, TheChosenActiveSetIsEditedLiveAndSavedOnClosing) {
  ShortcutBox.Show();
  ASSERT_EQ(Cuts.NumItems, 3);
  select("a");
  EXPECT_EQ(ShortcutBox.CurrentCutSelType, 2);
  // Its shortcuts moved into the editor and still work.
  EXPECT_EQ(Cuts.NumItems, 0);
  ASSERT_EQ(CurrentCuts.NumItems, 3);
  press_and_check(KEY);
  EXPECT_EQ(CutButtonDown[0], 1);
  release_and_check(KEY);
  EXPECT_EQ(CutButtonDown[0], 0);
  // A line whose action the list leaves out (full screen) shows "Other".
  qvk_dropdown* action = static_cast<qvk_dropdown*>(control(200 + 3));
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(action->drop_list.item_list[action->selection].String, "Other");

  // Line 0 deleted: lines 1 and 2 move up.
  click(5);
  ASSERT_EQ(CurrentCuts.NumItems, 2);
  EXPECT_EQ(CurrentCuts[0].ids[0], 39);
  EXPECT_EQ(CurrentCuts[1].action, 16);
  EXPECT_EQ(control(200 + 0), nullptr);  // the last line's controls are gone
  EXPECT_NE(control(100 + 0), nullptr);
  // A new line.
  click(9998);
  ASSERT_EQ(CurrentCuts.NumItems, 3);
  EXPECT_EQ(CurrentCuts[2].ids[0], CUT_NO_INPUT);
  xs.screenshot("shortcuts_editing");
  EXPECT_NE(control(200 + 3), nullptr);
  ShortcutBox.Hide();
  // Closed: the set was written and is back among the active ones.
  std::string text = TempDir::Read(dir / "cuts/a.stcut");
  EXPECT_NE(text.find("Shortcut0_ID1=39\r\n"), std::string::npos);
  EXPECT_NE(text.find("Shortcut3_Action=255\r\n"), std::string::npos);
  EXPECT_EQ(Cuts.NumItems, 3);
  EXPECT_EQ(CurrentCuts.NumItems, 0);
}

TEST_F(ShortcutBoxTest, AFolderHasNoLinesAndClickingAnIconActivatesASet) {
  ShortcutBox.Show();
  select("sub");
  EXPECT_EQ(ShortcutBox.CurrentCutSelType, 0);
  click(9998);  // nothing is edited: nothing to add to
  EXPECT_EQ(CurrentCuts.NumItems, 0);
  EXPECT_EQ(control(9998) ? static_cast<qvk_button*>(control(9998))->y : -1, 5);

  // b is not the selected entry; clicking its icon activates it at once.
  click_icon("b");
  std::set<std::string> active;
  for (int i = 0; i < CutFiles.count; i++) active.insert(CutFiles[i].String);
  EXPECT_EQ(active, (std::set<std::string>{dir / "cuts/a.stcut", dir / "cuts/b.stcut"}));
  EXPECT_EQ(Cuts.NumItems, 4);
  press_and_check(41);
  EXPECT_EQ(CutButtonDown[1], 1);
  release_and_check(41);
  click_icon("b");  // and again: inactive
  EXPECT_EQ(CutFiles.count, 1);
  EXPECT_EQ(Cuts.NumItems, 3);
}

TEST_F(ShortcutBoxTest, ARefusedSetIsNotWrittenBack) {
  const std::string broken = "[Shortcuts]\r\nShortcut0_ID1=99999\r\nShortcut0_Action=18\r\n";
  dir.Write("cuts/broken.stcut", broken);
  ShortcutBox.Show();
  // The message about it is closed as soon as it shows.
  script_steps({[] {}, [] {}, [] {
    qvk::send_event(XD, alert.window, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
    XFlush(XD);
  }});
  testing::internal::CaptureStdout();
  select("broken");
  clear_steps();
  ShortcutBox.Hide();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("damaged"), std::string::npos);
  EXPECT_EQ(TempDir::Read(dir / "cuts/broken.stcut"), broken);
}
