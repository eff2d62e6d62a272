// The options dialog under X: its frame and pages, the TOS list read from the images in the
// program folder, the machine changes that wait for the cold reset, the display, brightness,
// speed and accuracy controls, and the questions asked before a file is written over or
// emptied.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../app/dialog_fixture.h"
#include "../toolkit/xtest_display.h"
#include "input/keytable.h"
#include "input/stports.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "settings/option_page_util.h"
#include "settings/options_paths.h"
#include "settings/profile_sections.h"
#include "settings_fixture.h"
#include "sound/sound_record.h"
#include "support/launcher.h"
#include "toolkit/alert.h"
#include "toolkit/edit.h"
#include "toolkit/scrollbar.h"
#include "video/display.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

// Drives the global OptionBox under a real X server: each test opens one page, finds controls by
// id and calls the dialog's static notify procedures directly, then checks the setting, the
// control and, where one is involved, the file. Since these calls skip the event queue, their
// effect can be checked as soon as they return. Only the alert questions are answered by real
// clicks, from steps scripted beforehand. The settings are globals that outlive a test, so several
// tests save them first and put them back at the end.
std::string emutos() { return VEMRA_EMUTOS; }

// Texts of the alerts answered since the last call of answer(), in the order they came up; its
// size shows how many questions were really asked.
std::vector<std::string> questions;

// Fixture for the dialog tests. The settings are set up before the X session and torn down after
// it, so the dialog is only shown and hidden while both exist.
class OptionsDialogTest : public SettingsTest {
protected:
  GuiSession gui;
  void SetUp() override {
    SettingsTest::SetUp();
    // A skip in SetUp leaves out the test body but not TearDown, so everything in TearDown also
    // runs when no display was opened.
    if (!gui.open()) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
  }
  void TearDown() override {
    // Steps left over hold this fixture's pointer, so they have to go before it does. The dialog
    // is then hidden while the display that holds its windows is still open.
    clear_steps();
    OptionBox.Hide();
    gui.close();
    SettingsTest::TearDown();
  }
  // Page has to be set before Show, which builds it. Show rebuilds nothing when the dialog is
  // already open, so a test that wants the page built anew calls Hide first. The ASSERT leaves
  // only this helper, not the test that called it.
  void open(int page) {
    OptionBox.Page = page;
    OptionBox.Show();
    ASSERT_TRUE(OptionBox.IsVisible());
    gui.xs.pump(50);
  }
  // Read at each call rather than kept, so that the lookups by id search the page built at that
  // moment.
  static Window panel() { return OptionBox.page_window; }
  static qvk_button *button(int id) { return opt_find_button(panel(), id); }
  static qvk_dropdown *dd(int id) { return opt_find_dd(panel(), id); }
  // The class's delete function goes with the id to tell the kind of control, and the static_cast
  // relies on that match.
  static qvk_listview *list(int id) {
    return static_cast<qvk_listview *>(opt_find(panel(), id, qvk_listview::delete_qvk_listview));
  }
  // A click as the button reports it (a toggle has flipped its state first).
  static void press(qvk_button *b) {
    ASSERT_NE(b, nullptr);
    if (b->flags & BUTTON_TOGGLE) b->check_state = !b->check_state;
    TOptionBox::button_notify_proc(b, BN_CLICKED, nullptr);
  }
  static void choose(qvk_dropdown *d, int index) {
    ASSERT_NE(d, nullptr);
    // The selection moves before the notification, so a handler that reads the control instead of
    // the index finds the new item.
    d->changesel(index);
    TOptionBox::dd_notify_proc(d, DDN_SELCHANGE, index);
  }
  // The questions to come answered with their button 0 (Yes) or 1 (No), in turn.
  void answer(std::initializer_list<int> presses) {
    // Has to be called before the press that raises the question, because the callers check the
    // outcome as soon as that press returns.
    questions.clear();
    script_steps({});
    for (int b : presses) {
      script_steps_add([] {});
      // b is captured by value because the step runs after this loop has ended. The text is copied
      // before the click that answers the alert.
      script_steps_add([this, b] {
        questions.push_back(alert.text.text.c_str());
        gui.xs.click(alert.buttons[b].win, 5, 5);
      });
    }
  }
  static std::string item_text(qvk_listview *lv, int i) { return lv->item_list[i].String; }
};

TEST_F(OptionsDialogTest, TheFrameBuildsOnePageAndRebuildsItOnlyWhenAnotherIsChosen) {
  open(OPT_PAGE_MACHINE);
  EXPECT_EQ(OptionBox.page_list.item_list.count, 13);
  EXPECT_EQ(OptionBox.page_list.selection, 0);
  Window w = OptionBox.Handle;
  // The control's address serves as the witness: the same pointer later means that the page was
  // not rebuilt.
  qvk_dropdown *model = dd(4005);
  ASSERT_NE(model, nullptr);
  OptionBox.Show();  // already open: nothing rebuilt
  EXPECT_EQ(OptionBox.Handle, w);
  EXPECT_EQ(dd(4005), model);
  // The page list: choosing the page shown keeps its controls, another page replaces them.
  qvk_listview &pages = OptionBox.page_list;
  TOptionBox::listview_notify_proc(&pages, LVN_SELCHANGE_MOUSE, 0);
  EXPECT_EQ(dd(4005), model);
  // Positions in the page list are not page ids: position 12 is OPT_PAGE_KVL. Control 4005 belongs
  // to the page left and 4004 to the page entered, so the two lookups show the exchange.
  pages.changesel(12);
  TOptionBox::listview_notify_proc(&pages, LVN_SELCHANGE_MOUSE, 12);
  EXPECT_EQ(OptionBox.Page, OPT_PAGE_KVL);
  EXPECT_EQ(dd(4005), nullptr);
  EXPECT_NE(button(4004), nullptr);
  gui.xs.screenshot("options_kvl");
  // Closed and opened again: the same page, built anew from the settings.
  KVLOption.StealthMode = 1;
  // ToggleVisible returns the new state: false after closing, true after opening.
  EXPECT_FALSE(OptionBox.ToggleVisible());
  EXPECT_TRUE(OptionBox.ToggleVisible());
  EXPECT_EQ(OptionBox.Page, OPT_PAGE_KVL);
  // The button shows the opposite of StealthMode, so 1 leaves it unticked.
  EXPECT_FALSE(button(4004)->check_state);
  KVLOption.StealthMode = 0;
  OptionBox.Hide();
  // A page id of no page: no item selected, an empty panel.
  open(3);
  EXPECT_EQ(OptionBox.page_list.selection, -1);
  // Walks the toolkit's list of controls; none may have the panel as its parent.
  for (qvk *q = qvk::first_qvk; q; q = q->next) EXPECT_NE(q->parent_win, panel());
}

TEST_F(OptionsDialogTest, TheTosListShowsTheImagesOfTheProgramFolderAndNothingElse) {
  std::string image = TempDir::Read(emutos());
  ASSERT_GT(image.size(), 1000u);
  // Makes a copy of the real image with another header: the version goes high byte first into
  // bytes 2 and 3, the country into byte 29. 0x0104 becomes the bytes 1 and 4 and is listed as
  // 1.04.
  auto variant = [&](const char *name, int version, int country) {
    std::string v = image;
    v[2] = char(version >> 8), v[3] = char(version);
    v[29] = char(country);
    dir.Write(name, v);
  };
  dir.Write("etos.img", image);
  variant("v104.img", 0x0104, 3);
  // Version 0 gives a row with an empty version field, and the upper-case extension has to be
  // accepted as well.
  variant("zero.IMG", 0, 1);
  // From here to folder.img nothing may be listed: this variant, an empty file, one of 20 bytes
  // that ends before the country byte, noise, a good image named .txt, and a directory named like
  // an image.
  variant("notos.rom", 0x81AA, 0);
  dir.Write("empty.img", "");
  dir.Write("short.img", image.substr(0, 20));
  std::string noise(4096, 0);
  // Computed rather than random, so the file has the same bytes in each run.
  for (size_t i = 0; i < noise.size(); i++) noise[i] = char(i * 7919 >> 3);
  dir.Write("random.img", noise);
  dir.Write("image.txt", image);
  mkdir((dir / "folder.img").c_str(), 0755);
  // The running image lies elsewhere, under a name the folder has already.
  ROMFile = dir.Write("elsewhere/etos.img", image).c_str();
  tos_version = 0x0206;

  open(OPT_PAGE_TOS);
  qvk_listview *lv = list(1000);
  ASSERT_NE(lv, nullptr);
  ASSERT_EQ(lv->item_list.count, 4);  // etos, v104, zero and the link to the running one
  // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is kept
  // back.
  char target[512] = {};
  ASSERT_GT(readlink((dir / "etos(2).img").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, ROMFile.c_str());
  // Sorted by version: 0, 1.04, then the two 2.06 images.
  EXPECT_EQ(item_text(lv, 0), std::string("\1zero.IMG\1\1") + (dir / "zero.IMG"));
  // A row is one string with its fields parted by \1: version, file name, a third field and the
  // full path. The first 14 characters are the version, the name and their separators, 4 + 1 + 8 +
  // 1.
  EXPECT_EQ(item_text(lv, 1).substr(0, 14), "1.04\1v104.img\1");
  // The icon number is 101 plus the flag, so flag 4 gives 105, and no flag counts as -1 and gives
  // 100.
  EXPECT_EQ(lv->item_list[1].Data[0], 4 + 101) << "country 3: flag 4";
  EXPECT_EQ(lv->item_list[0].Data[0], 100) << "country 1: no flag";
  // The rest of the row is appended to the expected text, so only the first 14 characters are
  // really compared. The folder's own etos.img has the same version and name; the path checked
  // next tells which row is selected.
  EXPECT_EQ(item_text(lv, lv->selection), "2.06\1etos.img\1" + item_text(lv, lv->selection).substr(14));
  EXPECT_NE(item_text(lv, lv->selection).find(ROMFile.c_str()), std::string::npos);
  gui.xs.screenshot("options_tos");

  // Choosing an image makes it pending; choosing the running one again clears that.
  lv->changesel(1);
  TOptionBox::listview_notify_proc(lv, LVN_SELCHANGE_MOUSE, 1);
  EXPECT_STREQ(OptionBox.NewROMFile, (dir / "v104.img").c_str());
  EXPECT_TRUE(OptionBox.NeedReset());
  // The running image is looked up by its path, so the test does not depend on how the two 2.06
  // rows are ordered.
  for (int i = 0; i < lv->item_list.count; i++) {
    if (item_text(lv, i).find(ROMFile.c_str()) == std::string::npos) continue;
    lv->changesel(i);
    TOptionBox::listview_notify_proc(lv, LVN_SELCHANGE, i);
  }
  EXPECT_STREQ(OptionBox.NewROMFile, "");
  // Built again, the link is listed as the running image: no second link.
  OptionBox.Hide();
  open(OPT_PAGE_TOS);
  EXPECT_EQ(list(1000)->item_list.count, 4);
  // Had the existing link not been recognised, the next free name would have been etos(3).img.
  EXPECT_NE(access((dir / "etos(3).img").c_str(), F_OK), 0);
}

TEST_F(OptionsDialogTest, MemoryAndMonitorWaitForTheColdResetUnlessTheyAreTheRunningOnes) {
  open(OPT_PAGE_MACHINE);
  qvk_dropdown *mem = dd(910), *mon = dd(920), *speed = dd(8);
  ASSERT_TRUE(mem && mon && speed);
  EXPECT_EQ(mem->selection, 1) << "two 512 KB banks: 1 MB";
  struct Step {
    int item;
    int bank0;  // -1: nothing pending
  } const steps[] = {{1, -1}, {2, MEMCONF_2MB}, {4, MEMCONF_7MB}, {1, -1}};
  // Item 1 is the memory now running. Choosing it first leaves nothing pending, and choosing it
  // last has to withdraw the 7 MB left by the step before, so that no reset is needed afterwards.
  for (const Step &s : steps) {
    choose(mem, s.item);
    EXPECT_EQ(OptionBox.NewMemConf0, s.bank0) << s.item;
  }
  EXPECT_FALSE(OptionBox.NeedReset());
  const int running = TOptionBox::GetCurrentMonitorSel();
  // The test uses monitor items 0 and 1, so 1 - running is the other one; -1 again stands for
  // nothing pending.
  choose(mon, 1 - running);
  EXPECT_EQ(OptionBox.NewMonitorSel, 1 - running);
  choose(mon, running);
  EXPECT_EQ(OptionBox.NewMonitorSel, -1);
  // The clock of an ST (8021247 Hz) is an extra last item, besides the 8 MHz one.
  if (n_cpu_cycles_per_second == CPU_STF_HZ) {
    EXPECT_EQ(speed->selection, speed->list_items->count - 1);
    EXPECT_EQ(opt_dd_data(speed, speed->selection), long(CPU_STF_HZ));
    EXPECT_EQ(opt_dd_data(speed, 0), 8000000);
  }
  // The keyboard language is taken at once.
  uint32_t lang = KeyboardLangID;
  choose(dd(940), 3);
  EXPECT_EQ(KeyboardLangID, KEYLANG_GERMAN);
  KeyboardLangID = lang;
  // The language was put back by plain assignment, past the dialog, so the key table has to be
  // rebuilt to match it.
  InitKeyTable();
}

TEST_F(OptionsDialogTest, DisplayAndOnScreenDisplayControlsSetTheirVariables) {
  int old_frameskip = frameskip, old_speed = osd_show_speed;
  uint8_t old_border = border;
  frameskip = 8;
  border = 3;
  open(OPT_PAGE_DISPLAY);
  EXPECT_EQ(OptionBox.frameskip_dd.selection, 4) << "8: automatic";
  EXPECT_EQ(OptionBox.border_dd.selection, 2) << "3 shows as automatic";
  // Items 0 to 3 stand for a frame skip of 1 to 4, and item 4 for the value 8.
  choose(&OptionBox.frameskip_dd, 3);
  EXPECT_EQ(frameskip, 4);
  choose(&OptionBox.frameskip_dd, 4);
  EXPECT_EQ(frameskip, 8);
  // Automatic borders asked for while they are automatic: refused, nothing changes.
  choose(&OptionBox.border_dd, 2);
  EXPECT_EQ(border, 3);
  border = 0;
  choose(&OptionBox.border_dd, 1);
  // Whether borders can be shown depends on the display: if not, border stays 0 and the drop-down
  // has to return to item 0.
  EXPECT_EQ(border, Disp.BorderPossible() ? 1 : 0);
  EXPECT_EQ(OptionBox.border_dd.selection, border);
  OptionBox.Hide();

  osd_show_speed = 7;
  open(OPT_PAGE_OSD);
  EXPECT_EQ(dd(12011)->selection, 0) << "no item for 7: Off shown";
  // Building the page must not write the Off it shows back into a value it has no item for.
  EXPECT_EQ(osd_show_speed, 7);
  choose(dd(12011), 12);
  EXPECT_EQ(osd_show_speed, 255);
  press(button(12002));
  // Compared with the button and not with a fixed value, because the test does not set
  // OsdImageName beforehand.
  EXPECT_EQ(KVLOption.OsdImageName, button(12002)->check_state);
  press(button(12030));
  EXPECT_TRUE(osd_disable);
  press(button(12030));
  EXPECT_FALSE(osd_disable);
  frameskip = old_frameskip, osd_show_speed = old_speed, border = old_border;
}

TEST_F(OptionsDialogTest, BrightnessChangesTheTestPictureAndTheColourTable) {
  brightness = contrast = 0;
  open(OPT_PAGE_BRIGHTNESS);
  XImage *img = OptionBox.test_image;
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->width, 272);
  // Reads through the pointer taken before the slider moves, so the later checks also need the
  // picture to be redrawn in the same XImage, not in a new one.
  auto pixel = [img](int x, int y) { return XGetPixel(img, x, y); };
  // 16 strips of 17 pixels; the leftmost black in all four bands.
  for (int y : {5, 40, 70, 110}) EXPECT_EQ(pixel(3, y), pixel(3, 5)) << y;
  // Strip n covers the columns 17n to 17n + 16: column 16 ends the first strip, and 17 and 33 are
  // the two ends of the second.
  EXPECT_NE(pixel(16, 5), pixel(17, 5));
  EXPECT_EQ(pixel(17, 5), pixel(33, 5));
  const unsigned long white = pixel(270, 5);
  const uint32_t table_white = palette_table[0xFFF];
  qvk_scrollbar *bar = static_cast<qvk_scrollbar *>(opt_find(panel(), 10, qvk_scrollbar::delete_qvk_scrollbar));
  ASSERT_NE(bar, nullptr);
  // The slider counts from 0 and brightness from -128, so the left end gives -128.
  TOptionBox::scrollbar_notify_proc(bar, SBN_SCROLL, 0);
  EXPECT_EQ(brightness, -128);
  EXPECT_STREQ(button(OPT_VALUE_LABEL + 10)->text, "Brightness: -128");
  EXPECT_NE(pixel(270, 5), white);
  EXPECT_NE(palette_table[0xFFF], table_white);
  // 1000 lies far beyond the right end; the value has to stop at 128.
  TOptionBox::scrollbar_notify_proc(bar, SBN_SCROLLBYONE, 1000);
  EXPECT_EQ(brightness, 128);
  gui.xs.screenshot("options_brightness");
  brightness = 0;
  // The colour table is computed from brightness and contrast, so resetting the variable alone
  // would leave the table at the brightness last chosen.
  make_palette_table(brightness, contrast);
}

TEST_F(OptionsDialogTest, TheSpeedSlidersGiveTheirValuesAndLabels) {
  open(OPT_PAGE_GENERAL);
  // Run and fast forward speed are kept as 100000 divided by the percentage: 100% is 1000, 200% is
  // 500, 300% is 333 with the fraction dropped, and 0 stands for unlimited. Slow motion goes the
  // other way, ten times the percentage, so 1% is 10 and 80% is 800.
  struct Case {
    int id, position;
    int *variable;
    int value;
    const char *label;
  } const cases[] = {
      {2, 10, &run_speed_ticks_per_second, 1000, "Run speed: 100%"},
      {2, 189, &run_speed_ticks_per_second, 100, "Run speed: 1000%"},
      {1, 0, &fast_forward_max_speed, 500, "Maximum fast forward speed: 200%"},
      {1, 1, &fast_forward_max_speed, 333, "Maximum fast forward speed: 300%"},
      {1, 18, &fast_forward_max_speed, 0, "Maximum fast forward speed: Unlimited"},
      {0, 0, &slow_motion_speed, 10, "Slow motion speed: 1%"},
      {0, 79, &slow_motion_speed, 800, "Slow motion speed: 80%"},
  };
  for (const Case &c : cases) {
    qvk_scrollbar *bar = static_cast<qvk_scrollbar *>(opt_find(panel(), c.id, qvk_scrollbar::delete_qvk_scrollbar));
    ASSERT_NE(bar, nullptr);
    TOptionBox::scrollbar_notify_proc(bar, SBN_SCROLL, c.position);
    EXPECT_EQ(*c.variable, c.value) << c.label;
    // A slider's label is a button whose id is the slider's own plus OPT_VALUE_LABEL.
    EXPECT_STREQ(button(OPT_VALUE_LABEL + c.id)->text, c.label);
  }
  // Unlimited fast forward puts its slider at the right end when the page is built.
  OptionBox.Hide();
  // Relies on the last fast forward case above having left fast_forward_max_speed at 0.
  open(OPT_PAGE_GENERAL);
  EXPECT_EQ(static_cast<qvk_scrollbar *>(opt_find(panel(), 1, qvk_scrollbar::delete_qvk_scrollbar))->position, 18);
  run_speed_ticks_per_second = 1000;
  slow_motion_speed = 100;
}

TEST_F(OptionsDialogTest, RecordingOverAFileAsksWithItsPathAndNoRecordsNothing) {
  WAVOutputFile = dir.Write("take one.wav", "earlier take").c_str();
  OptionBox.RecordWarnOverwrite = true;
  open(OPT_PAGE_SOUND);
  answer({1});
  press(button(5100));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(WAVOutputFile.c_str()), std::string::npos) << questions[0];
  EXPECT_FALSE(sound_record);
  // The tick has to follow sound_record and not the click, so a refused recording leaves the
  // button unticked.
  EXPECT_FALSE(button(5100)->check_state);
  EXPECT_EQ(TempDir::Read(WAVOutputFile.c_str()), "earlier take");
  // Yes: the file is started again.
  answer({0});
  press(button(5100));
  EXPECT_TRUE(sound_record);
  EXPECT_TRUE(button(5100)->check_state);
  // The same button stops a recording under way. The file is read only after that, and its RIFF
  // header shows that the earlier content was replaced, not added to.
  press(button(5100));
  EXPECT_FALSE(sound_record);
  EXPECT_FALSE(button(5100)->check_state);
  EXPECT_EQ(TempDir::Read(WAVOutputFile.c_str()).substr(0, 4), "RIFF");
}

TEST_F(OptionsDialogTest, EmptyingAPortsOutputFileAsksWithItsPath) {
  TSTPort &port = STPort[PARALLEL_PORT];
  // Closed before its type and file are changed, so that the port starts from a known state.
  port.Close();
  port.Type = PORTTYPE_NONE;
  port.File = dir.Write("printer out.dmp", "printed before").c_str();
  open(OPT_PAGE_PORTS);
  qvk_dropdown *type = dd(1220);
  ASSERT_NE(type, nullptr);
  int file_item = -1;
  // The item is found by the port type it carries, so the test does not depend on the order of the
  // list.
  for (int i = 0; i < type->list_items->count; i++) {
    if (opt_dd_data(type, i) == PORTTYPE_FILE) file_item = i;
  }
  choose(type, file_item);
  EXPECT_EQ(port.Type, PORTTYPE_FILE);
  EXPECT_TRUE(port.IsOpen()) << "a file opens at once";
  answer({1});
  press(button(1227));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find(port.File.c_str()), std::string::npos) << questions[0];
  // Also shows that opening the port on this file, before the question, did not empty it.
  EXPECT_EQ(TempDir::Read(port.File.c_str()), "printed before");
  answer({0});
  press(button(1227));
  EXPECT_EQ(TempDir::Read(port.File.c_str()), "");
  EXPECT_TRUE(port.IsOpen());
  port.Close();
  port.Type = PORTTYPE_NONE;
}

TEST_F(OptionsDialogTest, ACommandLineTypedOnThePathsPageRunsAsTypedWithoutAShell) {
  open(OPT_PAGE_PATHS);
  // The drop list puts a ready-made command line into the field and the setting.
  press(button(15001));
  ASSERT_NE(OptionBox.path_drop_list.win, 0u);
  // Picking an entry also closes the list, whose window is 0 from then on.
  TOptionBox::listview_notify_proc(&OptionBox.path_drop_list, LVN_DROPPED_PICK, 1);
  EXPECT_STREQ(Comlines[0], "konqueror \"[URL]\"");
  EXPECT_EQ(OptionBox.path_drop_list.win, 0u);
  // Typed: the field reports each change.
  qvk_edit *web = opt_find_edit(panel(), 15000);
  ASSERT_NE(web, nullptr);
  std::string out = dir / "argv.bin";
  // The helper program gets the output file as its first argument and writes each later one to it,
  // followed by a zero byte. A shell would take ;echo as a second command.
  std::string typed = std::string(ARGV_DUMP) + " " + out + " \"[URL]\" ;echo";
  web->set_text(typed.c_str(), false);
  TOptionBox::edit_notify_proc(web, EDN_CHANGE, 0);
  ASSERT_STREQ(Comlines[0], typed.c_str());
  // The second argument pairs a placeholder with its replacement, each ended by a newline.
  shell_execute(Comlines[0], "[URL]\nhttp://a b/$(x)\n", -1);
  std::string got;
  // The program runs on its own, so its output is awaited for up to 200 times 20 ms, about four
  // seconds.
  for (int i = 0; i < 200 && got.empty(); i++) {
    usleep(20000);
    got = TempDir::Read(out);
  }
  // The space and $(x) stay inside one argument and ;echo arrives as plain text.
  EXPECT_EQ(got, std::string("http://a b/$(x)") + '\0' + ";echo" + '\0');
  Comlines[0] = "netscape \"[URL]\"";
}

TEST_F(OptionsDialogTest, AProfilesGroupTickIsWrittenIntoItsFileAtOnce) {
  std::string profile = dir / "game.ini";
  SaveAllDialogData(false, profile.c_str(), nullptr);
  OptionBox.ProfileDir = dir.path.c_str();
  OptionBox.ProfileSel = profile.c_str();
  open(OPT_PAGE_PROFILES);
  qvk_listview *groups = list(2112);
  ASSERT_NE(groups, nullptr);
  int sound = -1;
  // The table ends at an entry with a null Name. Its index is also the row in the group list,
  // which is why sound is used for both.
  for (int i = 0; ProfileSection[i].Name; i++) {
    if (ProfileSection[i].ID == PSEC_SOUND) sound = i;
  }
  ASSERT_GE(sound, 0);
  EXPECT_EQ(groups->item_list[sound].Data[0], 48 + 101) << "a missing key: applied";
  EXPECT_EQ(TOptionBox::listview_notify_proc(groups, LVN_ICONCLICK, sound), 1);
  // Read back from the file straight after the click: the first click writes 4096 and the second
  // 8192, with no save in between.
  EXPECT_EQ(GetCSFInt("ProfileSections", "Sound", 0, profile.c_str()), 4096);
  EXPECT_EQ(groups->item_list[sound].Data[0], 61 + 101);
  TOptionBox::listview_notify_proc(groups, LVN_ICONCLICK, sound);
  EXPECT_EQ(GetCSFInt("ProfileSections", "Sound", 0, profile.c_str()), 8192);
  // Nothing selected: no profile, the controls hidden.
  OptionBox.dir_lv.lv.selection = -1;
  TOptionBox::dir_lv_notify_proc(&TOptionBox::dir_lv, DLVN_SELCHANGE, -1);
  EXPECT_STREQ(OptionBox.ProfileSel, "");
  XWindowAttributes wa;
  XGetWindowAttributes(XD, button(2109)->win, &wa);
  // IsUnmapped means that the button itself is hidden; a mapped button inside a hidden parent
  // would be IsUnviewable.
  EXPECT_EQ(wa.map_state, IsUnmapped);
  // Loaded from the page: a profile of the machine closes the dialog, button and all.
  OptionBox.ProfileSel = profile.c_str();
  // The handler takes this button away with the dialog, so press() must not touch it after the
  // notification.
  press(button(2110));
  EXPECT_FALSE(OptionBox.IsVisible());
  OptionBox.ProfileSel = "";
}

TEST_F(OptionsDialogTest, TheAccuracySwitchesAreTheirBits) {
  // The whole structure is copied, so every switch changed through the page is put back at once;
  // the ROM flag lives in KVLConfig and is saved apart.
  TOption saved = KVLOption;
  uint8_t rom = KVLConfig.Hd6301RomLoaded;
  KVLConfig.Hd6301RomLoaded = 0;
  KVLOption.HD6301Emu = 0;
  KVLOption.StealthMode = 0;
  open(OPT_PAGE_KVL);
  EXPECT_TRUE(button(4004)->check_state);
  press(button(4004));
  EXPECT_EQ(KVLOption.StealthMode, 1);
  press(button(4004));
  EXPECT_EQ(KVLOption.StealthMode, 0);
  // Without the keyboard processor's ROM image the simulation cannot be ticked.
  press(button(4006));
  EXPECT_EQ(KVLOption.HD6301Emu, 0);
  // The tick press() may have set has to be taken back when the choice is refused.
  EXPECT_FALSE(button(4006)->check_state);
  // Button 4014 sits in the same row as 4006, 220 pixels to its right.
  EXPECT_EQ(button(4014)->x - button(4006)->x, 220);
  EXPECT_EQ(button(4014)->y, button(4006)->y);
  KVLOption = saved;
  KVLConfig.Hd6301RomLoaded = rom;
}

}  // namespace
