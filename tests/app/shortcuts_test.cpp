// The shortcut engine and the set files, without a display: which shortcuts are held, what
// they withhold from the ST, which of two overlapping ones acts, the actions' press and
// release sides, and reading and writing set files, the older file and the default set.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

#include "../support/tempdir.h"
#include "app/shortcutbox.h"
#include "app/shortcuts.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/shell_services.h"

namespace {

// Host key codes used as inputs.
const int KA = 38, KB = 56, KC = 54, KF12 = 96;

TYPE_SHORTCUTINFO make_cut(int action, std::initializer_list<int> ids,
                           EasyStringList *names = &CutsStrings) {
  TYPE_SHORTCUTINFO inf;
  inf.macro_names = names;
  ClearSHORTCUTINFO(&inf);
  int k = 0;
  for (int id : ids) inf.ids[k++] = uint16_t(id);
  inf.action = uint8_t(action);
  return inf;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CutEngine : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  void reset() {
    Cuts.DeleteAll(true);
    CurrentCuts.DeleteAll(true);
    CutsStrings.DeleteAll();
    CurrentCutsStrings.DeleteAll();
    CutFiles.DeleteAll();
    ShortcutBox.CurrentCutSelType = 0;
    ShortcutBox.CurrentCutSel = "";
    for (uint16_t &k : KeyState) k = 0;
    CutButtonDown[0] = CutButtonDown[1] = 0;
    bAppActive = true;
    runstate = RUNSTATE_RUNNING;
    fast_forward = slow_motion = 0;
    cut_slow_motion_speed = 0;
    MouseWheelMove = 0;
    VK_F12 = KF12;
  }
  void add(const TYPE_SHORTCUTINFO &inf) {
    Cuts.Add(inf);
    UpdateDisableIfDownLists();
  }
  void hold(int code, bool down = true) { SetKeyState(code, down, false); }
  std::set<int> withheld_keys() {
    std::set<int> s;
    for (int k = 0; k < 256; k++) {
      if (CutDisableKey[k]) s.insert(k);
    }
    return s;
  }
};

}  // namespace

TEST_F(CutEngine, InputsAreWithheldBeforeTheShortcutSeesThem) {
  struct Case {
    std::initializer_list<int> ids, held;
    std::set<int> withheld;
  } const cases[] = {
      {{KA}, {}, {KA}},              // a single key, pressed or not
      {{KA}, {KA}, {KA}},
      {{KA, KB}, {}, {}},            // neither of two held: nothing
      {{KA, KB}, {KA}, {KB}},        // one held: the other never reaches the ST
      {{KA, KB}, {KA, KB}, {KA, KB}},
      {{KA, KB, KC}, {KB}, {}},      // two of three missing
  };
  for (const Case &c : cases) {
    reset();
    add(make_cut(18, c.ids));
    for (int k : c.held) hold(k);
    ShortcutsCheck();
    EXPECT_EQ(withheld_keys(), c.withheld);
  }
  // Host joystick inputs go into their own tables.
  struct Joy {
    int code;
    int kind, joystick, slot;  // 0 axis, 1 button, 2 hat
  } const joys[] = {
      {DIRID_JOYSTICKS + 1, 0, 0, 11},                     // J1 X+
      {DIRID_JOYSTICKS + 0x100 + 2, 0, 0, 8},              // J1 Y-
      {DIRID_JOYSTICKS + 0x1400 + DIRID_BUTTON + 3, 1, 2, 3},  // J3 button 4
      {DIRID_JOYSTICKS + 0xA00 + DIRID_HAT + 6, 2, 1, 6},  // J2 hat left
  };
  for (const Joy &j : joys) {
    reset();
    add(make_cut(18, {j.code}));
    ShortcutsCheck();
    int got = j.kind == 0   ? CutDisableAxis[j.joystick][j.slot]
              : j.kind == 1 ? CutButtonMask[j.joystick] == ~(1u << j.slot)
                            : CutDisablePOV[j.joystick][j.slot];
    EXPECT_EQ(got, 1) << std::hex << j.code;
  }
}

TEST_F(CutEngine, TheMoreSpecificShortcutWinsAndTheOtherReturnsWhenItIsReleased) {
  add(make_cut(18, {KA}));      // A: ST left button
  add(make_cut(19, {KA, KB}));  // A+B: ST right button
  ASSERT_EQ(Cuts[0].suppressors[0], 1);
  ASSERT_EQ(Cuts[1].suppressors[0], CUT_REF_NONE);
  ShortcutsCheck();  // both start blocked and drop to up
  hold(KA);
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 1);
  EXPECT_EQ(CutButtonDown[1], 0);
  hold(KB);
  ShortcutsCheck();  // A's release side runs, A+B presses
  EXPECT_EQ(CutButtonDown[0], 0);
  EXPECT_EQ(CutButtonDown[1], 1);
  hold(KB, false);
  ShortcutsCheck();  // A is pressed afresh
  EXPECT_EQ(CutButtonDown[0], 1);
  EXPECT_EQ(CutButtonDown[1], 0);
  hold(KA, false);
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 0);
}

TEST_F(CutEngine, HeldActionsEndOnReleaseOrWhenTheFocusGoes) {
  add(make_cut(CUT_FAST_FORWARD, {KA}));
  add(make_cut(37, {KB}));  // slow motion at 50%
  ShortcutsCheck();
  hold(KA);
  hold(KB);
  ShortcutsCheck();
  EXPECT_EQ(fast_forward, 1);
  EXPECT_EQ(slow_motion, 1);
  EXPECT_EQ(cut_slow_motion_speed, 500);
  hold(KA, false);
  ShortcutsCheck();
  EXPECT_EQ(fast_forward, 0);
  EXPECT_EQ(slow_motion, 1);
  bAppActive = false;  // held, but the main window lost the focus
  ShortcutsCheck();
  EXPECT_EQ(slow_motion, 0);
  EXPECT_EQ(cut_slow_motion_speed, 0);
}

TEST_F(CutEngine, AShortcutOnF12NeverPressesButStillReleases) {
  add(make_cut(18, {KF12}));
  ShortcutsCheck();
  hold(KF12);
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 0);
  CutButtonDown[0] = 1;
  hold(KF12, false);
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 0);
}

TEST_F(CutEngine, CpuSpeedStepsWhileHeldWithinItsLimits) {
  unsigned normal = CpuNormalHz, now = n_cpu_cycles_per_second;
  CpuNormalHz = 8000000;
  add(make_cut(20, {KA}));
  add(make_cut(21, {KB}));
  ShortcutsCheck();
  n_cpu_cycles_per_second = 125000000;
  hold(KA);
  for (int i = 0; i < 5; i++) ShortcutsCheck();
  EXPECT_EQ(n_cpu_cycles_per_second, 128000000u);  // no step once above 127,999,999
  hold(KA, false);
  n_cpu_cycles_per_second = 10000000;
  hold(KB);
  for (int i = 0; i < 5; i++) ShortcutsCheck();
  EXPECT_EQ(n_cpu_cycles_per_second, 8000000u);  // down to the normal clock, no further
  CpuNormalHz = normal;
  n_cpu_cycles_per_second = now;
  prepare_cpu_boosted_event_plans();
}

TEST_F(CutEngine, TheWheelCountsInOneCheckOnly) {
  add(make_cut(18, {DIRID_WHEEL_UP}));
  add(make_cut(19, {DIRID_WHEEL_DOWN}));
  ShortcutsCheck();
  MouseWheelMove = 2;
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 1);
  EXPECT_EQ(CutButtonDown[1], 0);
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[0], 0);
}

// Records move when the lists grow; the shortcuts that silence others are found again after
// every change (run under the sanitizers, a stale address would be caught here).
TEST_F(CutEngine, ManyShortcutsAddedBetweenChecks) {
  ShortcutBox.CurrentCutSelType = 2;  // the edited set takes part as well
  hold(KA);
  for (int i = 0; i < 200; i++) {
    DynamicArray<TYPE_SHORTCUTINFO> &list = (i % 3) ? Cuts : CurrentCuts;
    EasyStringList *names = (i % 3) ? &CutsStrings : &CurrentCutsStrings;
    // Every 25th record is a two-input one over A and the key i, which silences every
    // one-input shortcut on A while its second key is held.
    if (i % 25 == 24) {
      list.Add(make_cut(19, {KA, 100 + i / 25}, names));
    } else {
      list.Add(make_cut(22, {KA}, names));
    }
    UpdateDisableIfDownLists();
    ShortcutsCheck();
  }
  const TYPE_SHORTCUTINFO &first = CurrentCuts[0];
  int n = 0;
  while (n < CUT_MAX_SUPPRESSORS && first.suppressors[n] != CUT_REF_NONE) {
    const TYPE_SHORTCUTINFO *d = CutFromRef(first.suppressors[n]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ids[0], KA);
    EXPECT_EQ(d->action, 19);
    n++;
  }
  EXPECT_EQ(n, CUT_MAX_SUPPRESSORS);  // eight candidates, at most five kept
  hold(100);  // the first two-input shortcut goes down: the one-input ones are blocked
  ShortcutsCheck();
  EXPECT_EQ(CutButtonDown[1], 1);
  EXPECT_EQ(Cuts[Cuts.NumItems - 2].state, CUT_BLOCKED);
  ShortcutBox.CurrentCutSelType = 0;
}

namespace {

class CutFiles_ : public CutEngine {
 protected:
  TempDir dir;
  std::string path(const std::string &name) { return dir.path + "/" + name; }
  void write(const std::string &name, const std::string &text) { dir.Write(name, text); }
};

}  // namespace

TEST_F(CutFiles_, SetsAreWrittenAndReadBackUpToTheEndMarker) {
  TYPE_SHORTCUTINFO a = make_cut(CUT_PLAY_MACRO, {KA, KB});
  a.macro_index = CutsStrings.Add("/macros/one.stmac");
  TYPE_SHORTCUTINFO b = make_cut(CUT_TYPE_ST_CHAR, {DIRID_JOYSTICKS + 0x100 + 2});
  b.st_char = 0x410123u;
  b.st_key = 50;
  DynamicArray<TYPE_SHORTCUTINFO> five, two;
  for (int i = 0; i < 5; i++) five.Add(make_cut(i + 1, {KC}));
  two.Add(a);
  two.Add(b);
  std::string f = path("set.stcut");
  TShortcutBox::SaveShortcutInfo(five, f.c_str());
  TShortcutBox::SaveShortcutInfo(two, f.c_str());
  std::string text = read_file(f);
  // The longer list's keys stay behind the end marker.
  EXPECT_NE(text.find("Shortcut2_Action=255\r\n"), std::string::npos);
  EXPECT_NE(text.find("Shortcut4_Action=5\r\n"), std::string::npos);
  EXPECT_NE(text.find("Shortcut1_Char=4260131\r\n"), std::string::npos);

  DynamicArray<TYPE_SHORTCUTINFO> back;
  EasyStringList names(eslNoSort, eslNoSort);
  ASSERT_TRUE(TShortcutBox::LoadShortcutInfo(back, names, f.c_str()));
  ASSERT_EQ(back.NumItems, 2);
  EXPECT_EQ(back[0].ids[0], KA);
  EXPECT_EQ(back[0].ids[1], KB);
  EXPECT_EQ(back[0].ids[2], CUT_NO_INPUT);
  EXPECT_EQ(back[0].action, CUT_PLAY_MACRO);
  ASSERT_EQ(back[0].macro_index, 0);
  EXPECT_STREQ(names[0].String, "/macros/one.stmac");
  EXPECT_EQ(back[0].macro_names, &names);
  EXPECT_EQ(back[1].ids[0], DIRID_JOYSTICKS + 0x100 + 2);
  EXPECT_EQ(back[1].st_char, 0x410123u);
  EXPECT_EQ(back[1].st_key, 50);
  EXPECT_EQ(back[1].macro_index, -1);
  EXPECT_EQ(back[1].state, CUT_BLOCKED);

  struct Case {
    const char *text;
    int count;
  } const ends[] = {
      {"[Shortcuts]\r\nShortcut0_ID1=38\r\n", 0},  // no "_Action": an empty set
      {"[Shortcuts]\r\nShortcut0_Action=255\r\nShortcut1_Action=3\r\n", 0},
      {"[Shortcuts]\r\nShortcut0_Action=1\r\nShortcut1_Action=2\r\nShortcut2_Action=3\r\n"
       "Shortcut3_Action=511\r\nShortcut4_Action=4\r\n",
       3},  // 511 ends it like 255
      {"", 0},
  };
  for (const Case &c : ends) {
    write("end.stcut", c.text);
    DynamicArray<TYPE_SHORTCUTINFO> got;
    EXPECT_TRUE(TShortcutBox::LoadShortcutInfo(got, names, path("end.stcut").c_str()));
    EXPECT_EQ(got.NumItems, c.count) << c.text;
  }
  DynamicArray<TYPE_SHORTCUTINFO> none;
  EXPECT_TRUE(TShortcutBox::LoadShortcutInfo(none, names, path("missing.stcut").c_str()));
  EXPECT_EQ(none.NumItems, 0);
}

TEST_F(CutFiles_, ADamagedSetIsRefusedWithAMessageAndChangesNothing) {
  const std::string good = "[Shortcuts]\r\nShortcut0_ID1=38\r\nShortcut0_Action=29\r\n";
  const std::string cases[] = {
      good.substr(0, good.size() - 3),             // cut short inside the last line
      good + std::string("\0\0\0\0", 4) + "\r\n",  // not text
      "[Shortcuts]\r\nShortcut0_ID1=70000\r\nShortcut0_Action=29\r\n",  // does not fit 16 bits
      "[Shortcuts]\r\nShortcut0_ID1=-1\r\nShortcut0_Action=29\r\n",
      "[Shortcuts]\r\nShortcut0_ID1=a\r\nShortcut0_Action=29\r\n",
      "[Shortcuts]\r\nShortcut0_Action=300\r\n",  // an action id does not fit 8 bits
      "[Shortcuts]\r\nShortcut0_Action=29\r\nShortcut0_Char=99999999999\r\n",
      "[Shortcuts]\r\nShortcut0_Action=x29\r\n",
  };
  for (const std::string &text : cases) {
    write("bad.stcut", text);
    DynamicArray<TYPE_SHORTCUTINFO> list;
    EasyStringList names(eslNoSort, eslNoSort);
    list.Add(make_cut(4, {KC}, &names));
    names.Add("kept");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TShortcutBox::LoadShortcutInfo(list, names, path("bad.stcut").c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("damaged"), std::string::npos) << out;
    EXPECT_NE(out.find(path("bad.stcut")), std::string::npos) << out;
    EXPECT_EQ(list.NumItems, 1);
    EXPECT_EQ(names.count, 1);
    EXPECT_EQ(read_file(path("bad.stcut")), text);
  }
  write("good.stcut", good);
  DynamicArray<TYPE_SHORTCUTINFO> list;
  EXPECT_TRUE(TShortcutBox::LoadShortcutInfo(list, CutsStrings, path("good.stcut").c_str()));
  EXPECT_EQ(list.NumItems, 1);
}

namespace {

class CutSettings : public CutFiles_ {
 protected:
  EasyStr old_write;
  void SetUp() override {
    CutFiles_::SetUp();
    old_write = WriteDir;
    WriteDir = dir.path.c_str();
    ShortcutBox.CutDir = "";
  }
  void TearDown() override {
    WriteDir = old_write;
    CutFiles_::TearDown();
  }
  std::set<std::string> active() {
    std::set<std::string> s;
    for (int i = 0; i < CutFiles.count; i++) s.insert(CutFiles[i].String);
    return s;
  }
};

}  // namespace

TEST_F(CutSettings, ANewShortcutFolderGetsTheActiveDefaultSet) {
  ConfigStoreFile ini;
  ShortcutBox.LoadData(true, &ini, nullptr);
  std::string def = path("shortcuts/Default.stcut");
  EXPECT_EQ(active(), std::set<std::string>{def});
  EXPECT_EQ(std::string(ShortcutBox.CurrentCutSel.c_str()), def);
  EXPECT_EQ(ShortcutBox.CurrentCutSelType, 2);
  // With the dialog closed the active sets are in Cuts: F11, F12 and the screenshot on End.
  ASSERT_EQ(Cuts.NumItems, 3);
  EXPECT_EQ(Cuts[2].action, CUT_SCREENSHOT);
  EXPECT_EQ(Cuts[2].ids[0], VK_END);
  ShortcutBox.SaveData(false, &ini);
  EXPECT_STREQ(ini.GetStr("Shortcuts", "SelectedCutFile0", "?"), def.c_str());
  EXPECT_STREQ(ini.GetStr("Shortcuts", "SelectedCutFile1", "?"), "");
  EXPECT_STREQ(ini.GetStr("Shortcuts", "CutDir", "?"), path("shortcuts").c_str());
  // The next start finds the folder and the saved list, and writes no default set again.
  write("shortcuts/Default.stcut", "");
  ShortcutBox.LoadData(true, &ini, nullptr);
  EXPECT_EQ(active(), std::set<std::string>{def});
  EXPECT_EQ(Cuts.NumItems, 0);
  // An empty key ends the list even when a later one names a set.
  std::string other = path("shortcuts/other.stcut");
  write("shortcuts/other.stcut", "");
  ini.SetStr("Shortcuts", "SelectedCutFile2", other.c_str());
  ShortcutBox.LoadData(false, &ini, nullptr);
  EXPECT_EQ(active(), std::set<std::string>{def});
  // A profile that skips the shortcut group changes nothing.
  bool skipped[19] = {};
  skipped[2] = true;
  ini.SetStr("Shortcuts", "SelectedCutFile0", other.c_str());
  ShortcutBox.LoadData(false, &ini, skipped);
  EXPECT_EQ(active(), std::set<std::string>{def});
  ShortcutBox.LoadData(false, &ini, nullptr);
  EXPECT_EQ(active(), std::set<std::string>{other});
}

TEST_F(CutSettings, TheOlderShortcutFileIsConvertedOnce) {
  const std::string set = "Shortcut0_ID1=38\r\nShortcut0_Action=29\r\n";
  struct Case {
    std::string dat;
    std::set<std::string> files;  // under the shortcut folder
    std::set<std::string> active;
  } const cases[] = {
      {"[__Permanent__]\r\n" + set + "[Shortcuts]\r\nCurrentGame=Game\r\n",
       {"Main Shortcuts.stcut"}, {"Main Shortcuts.stcut"}},
      {"[__Permanent__]\r\n" + set + "[a/b]\r\n" + set + "[Other]\r\n" + set +
           "[Shortcuts]\r\nCurrentGame=a/b\r\n",
       {"Main Shortcuts.stcut", "Shortcut Sets"},
       {"Main Shortcuts.stcut", "Shortcut Sets/a-b.stcut"}},
  };
  for (const Case &c : cases) {
    std::string folder = path("shortcuts");
    std::filesystem::remove_all(folder);
    mkdir(folder.c_str(), 0777);
    write("shortcuts.dat", c.dat);
    ConfigStoreFile ini;
    ini.SetStr("Shortcuts", "CutDir", folder.c_str());
    ShortcutBox.LoadData(true, &ini, nullptr);
    std::set<std::string> files, want_active;
    for (const std::string &f : c.files) files.insert(f);
    for (const std::string &f : c.active) want_active.insert(folder + "/" + f);
    std::set<std::string> listed;
    DIR *d = opendir(folder.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
      if (e->d_name[0] != '.') listed.insert(e->d_name);
    }
    if (d) closedir(d);
    EXPECT_EQ(listed, files);
    EXPECT_EQ(active(), want_active);
    EXPECT_EQ(Cuts.NumItems, int(want_active.size()));
    EXPECT_EQ(ini.GetInt("Shortcuts", "Updated24Shortcuts", 0), 1);
    EXPECT_NE(read_file(path("shortcuts.dat")).find("Done25Update=1"), std::string::npos);
    if (c.files.count("Shortcut Sets")) {
      EXPECT_TRUE(access((folder + "/Shortcut Sets/Other.stcut").c_str(), F_OK) == 0);
    }
    // Converted before: a settings file without the key does not convert it again.
    unlink((folder + "/Main Shortcuts.stcut").c_str());
    ConfigStoreFile again;
    again.SetStr("Shortcuts", "CutDir", folder.c_str());
    ShortcutBox.LoadData(true, &again, nullptr);
    EXPECT_NE(access((folder + "/Main Shortcuts.stcut").c_str(), F_OK), 0);
    EXPECT_EQ(again.GetInt("Shortcuts", "Updated24Shortcuts", 0), 1);
  }
}
