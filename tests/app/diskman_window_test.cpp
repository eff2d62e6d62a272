// The disk manager's window and the hard-drive manager's dialog driven through XTest: the
// back and forward lists, the menus each state offers, inserting by double click and by
// dragging onto a drive, resizing, and the hard-drive rows with Ok and Cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../storage/disk_fixtures.h"
#include "../toolkit/xtest_display.h"
#include "app/xgui.h"
#include "cpu/stmemory.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/paths.h"
#include "toolkit/popup.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

namespace {

class DiskManWindowTest : public ::testing::Test {
 protected:
  TestDisplay xs;
  ScratchFolder dir;
  TDiskManager& dm = DiskMan;

  void SetUp() override {
    XD = xs.open();
    if (!XD) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
    InitColoursAndIcons();
    qvk::load_res(XD);
    for (const char* n : {"a.st", "b.st"}) floppy_create_blank_image((dir / n).c_str(), 720, 9, 1);
    write_file(dir / "c.msa", msa_image(raw_image(720, 9, 1), 9, 1, 0, 79));
    mkdir((dir / "sub").c_str(), 0777);
    dm.CurrentFolder = dm.HomeFolder = dir.path.c_str();
    dm.Width = 500;
    dm.Height = 400;
  }
  void TearDown() override {
    if (!XD) return;
    if (pop.window) pop.close(false);
    HardDiskMan.Hide();
    dm.Hide();
    for (auto& d : FloppyDrive) d.RemoveDisk(false);
    for (auto& h : dm.InsertHistory)
      for (auto& e : h) e = TDiskManager::_DM_INSERT_STRUCT();
    CleanupGUI();
    qvk::free_res(XD);
    xs.close();
    XD = nullptr;
  }
  int row_y(int i) { return 1 + i * dm.dir_lv.lv.item_height + dm.dir_lv.lv.item_height / 2 - dm.dir_lv.lv.scroll_y; }
  int index_of(const char* file) {
    for (int i = 0; i < dm.dir_lv.sl.count; i++) {
      if (std::string(GetFileNameFromPath(dm.dir_lv.get_item_path(i))) == file) return i;
    }
    return -1;
  }
  // The menu texts open now, then closed without a choice.
  std::vector<std::string> menu_texts() {
    std::vector<std::string> t;
    if (!pop.window) return t;
    for (int i = 0; i < pop.menu.count; i++) t.push_back(pop.menu[i].String);
    pop.close(false);
    xs.pump(20);
    return t;
  }
};

}  // namespace

TEST_F(DiskManWindowTest, BackAndForwardLists) {
  dm.Show();
  xs.pump(50);
  std::string f1 = dir / "f1", f2 = dir / "f2", f3 = dir / "f3";
  for (auto& f : {f1, f2, f3}) mkdir(f.c_str(), 0777);
  dm.HistBackLength = dm.HistForwardLength = 0;
  dm.GoBack();  // empty: nothing
  EXPECT_STREQ(dm.CurrentFolder.c_str(), dir.path.c_str());
  struct Step {
    const char* what;
    int action;  // 0 visit, 1 back, 2 forward
    std::string folder, expect;
    int back, forward;
  } steps[] = {
      {"visit f1", 0, f1, f1, 1, 0},   {"visit f2", 0, f2, f2, 2, 0},      {"visit f3/", 0, f3 + "/", f3, 3, 0},
      {"back", 1, "", f2, 2, 1},       {"back", 1, "", f1, 1, 2},          {"forward", 2, "", f2, 2, 1},
      {"new folder empties forward", 0, dir / "sub", dir / "sub", 3, 0},
  };
  for (const Step& s : steps) {
    if (s.action == 0) dm.set_path(s.folder.c_str(), true, true);
    if (s.action == 1) xs.click(dm.BackBut.win, 5, 5);
    if (s.action == 2) xs.click(dm.ForwardBut.win, 5, 5);
    xs.pump(40);
    EXPECT_STREQ(dm.CurrentFolder.c_str(), s.expect.c_str()) << s.what;
    EXPECT_STREQ(dm.PathLabel.text.c_str(), s.expect.c_str()) << s.what;
    EXPECT_STREQ(dm.dir_lv.folder.c_str(), s.expect.c_str()) << s.what;
    EXPECT_EQ(dm.HistBackLength, s.back) << s.what;
    EXPECT_EQ(dm.HistForwardLength, s.forward) << s.what;
  }
  for (int i = 0; i < 12; i++) dm.set_path(i % 2 ? f1.c_str() : f2.c_str(), true, false);
  EXPECT_EQ(dm.HistBackLength, 10) << "the eleventh push drops the oldest";
  // Opening a folder in the view pushes it too.
  dm.set_path(dir.path.c_str(), true, true);
  xs.pump(30);
  int before = dm.HistBackLength;
  xs.click(dm.dir_lv.lv.win, 40, row_y(index_of("sub")));
  xs.click(dm.dir_lv.lv.win, 40, row_y(index_of("sub")));
  xs.pump(60);
  EXPECT_STREQ(dm.CurrentFolder.c_str(), (dir / "sub").c_str());
  EXPECT_EQ(dm.HistBackLength, before == 10 ? 10 : before + 1);
}

TEST_F(DiskManWindowTest, MenusOfferWhatTheStateAllows) {
  dm.Show();
  xs.pump(50);
  auto drive_menu = [&](int drive) {
    xs.click(dm.DriveLabel[drive].win, 20, 10, 3);
    xs.pump(40);
    return menu_texts();
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(drive_menu(0), V{}) << "empty drives, no history: no menu";
  ASSERT_TRUE(dm.InsertDisk(1, "Bee", (dir / "b.st").c_str()));
  dm.InsertHistoryAdd(0, "Old", (dir / "a.st").c_str(), "");
  EXPECT_EQ(drive_menu(0), (V{"Swap", "-", "Old"})) << "empty A while B holds a disk";
  EXPECT_EQ(drive_menu(1), (V{"Read Only", "Swap", "Remove Disk From Drive", "Go To Disk"}))
      << "the disk in the drive is left out of its history";
  EXPECT_STREQ(dm.DriveLabel[1].text.c_str(), "Bee");

  // Home: a left click away from home goes home; at home it opens the quick folders.
  dm.QuickFol[0] = (dir / "sub").c_str();
  xs.click(dm.HomeBut.win, 5, 5);
  xs.pump(40);
  V home = menu_texts();
  ASSERT_EQ(home.size(), 10u);
  EXPECT_EQ(home[0], "1: " + (dir / "sub"));
  EXPECT_FALSE(dm.HomeBut.check_state) << "closing the menu unchecks the button";
  dm.set_path((dir / "sub").c_str(), true, true);
  xs.click(dm.HomeBut.win, 5, 5, 3);
  xs.pump(40);
  EXPECT_EQ(menu_texts().size(), 12u) << "away from home: the home item and a separator first";
  xs.click(dm.HomeBut.win, 5, 5);
  xs.pump(40);
  EXPECT_STREQ(dm.CurrentFolder.c_str(), dir.path.c_str());
  xs.click(dm.OptionsBut.win, 5, 5);
  xs.pump(40);
  V opts = menu_texts();
  ASSERT_EQ(opts.size(), 16u);
  EXPECT_EQ(opts[0], "Disconnect Drive B");
  EXPECT_EQ(opts[13], "Double Click On Disk Inserts, Resets and Runs");

  // The folder view's context menu on a file and on a folder.
  dm.RefreshDiskView("");
  xs.pump(30);
  xs.click(dm.dir_lv.lv.win, 40, row_y(index_of("a.st")), 3);
  xs.pump(40);
  std::vector<std::string> file_menu;
  for (int i = 0; i < dm.dir_lv.popup.menu.count; i++) file_menu.push_back(dm.dir_lv.popup.menu[i].String);
  if (dm.dir_lv.popup.window) dm.dir_lv.popup.close(false);
  xs.pump(20);
  ASSERT_GE(file_menu.size(), 8u);
  EXPECT_EQ(file_menu[0], "Insert Into Drive A");
  EXPECT_EQ(file_menu[6], "Read Only");
  EXPECT_EQ(file_menu.back(), "New STW Disk Image");
}

TEST_F(DiskManWindowTest, DoubleClickAndDragInsert) {
  dm.Show();
  xs.pump(50);
  dm.DoubleClickAction = 0;
  int a = index_of("a.st");
  xs.click(dm.dir_lv.lv.win, 40, row_y(a));
  xs.click(dm.dir_lv.lv.win, 40, row_y(a));
  xs.pump(60);
  EXPECT_TRUE(FloppyDrive[0].Empty()) << "double click does nothing";
  usleep(400000);
  dm.DoubleClickAction = 1;
  xs.click(dm.dir_lv.lv.win, 40, row_y(a));
  xs.click(dm.dir_lv.lv.win, 40, row_y(a));
  xs.pump(60);
  ASSERT_TRUE(FloppyDrive[0].NotEmpty());
  EXPECT_STREQ((char*)FloppyDrive[0].DiskName, "a");
  EXPECT_STREQ(dm.DriveLabel[0].text.c_str(), "a");

  auto drag_to = [&](int item, Window target) {
    usleep(400000);
    xs.move_to(dm.dir_lv.lv.win, 40, row_y(item));
    xs.press(1);
    xs.pump(20);
    xs.move_to(dm.dir_lv.lv.win, 40, row_y(item) + 6);
    xs.pump(20);
    // On the way out over the parent link, a drop target, then straight past the list's
    // edge, as a quick hand goes.
    xs.move_to(dm.dir_lv.lv.win, 40, row_y(0));
    xs.pump(20);
    xs.move_to(target, 10, 10);
    xs.pump(30);
    xs.release(1);
    xs.pump(60);
    EXPECT_EQ(dm.dir_lv.lv.selection, item) << "the dragged item stays selected";
  };
  drag_to(index_of("c.msa"), dm.DriveLabel[1].win);
  ASSERT_TRUE(FloppyDrive[1].NotEmpty()) << "dragged onto drive B's label";
  EXPECT_STREQ((char*)FloppyDrive[1].DiskName, "c");
  FloppyDrive[1].RemoveDisk(false);
  drag_to(index_of("sub"), dm.DrivePic[1].win);
  EXPECT_TRUE(FloppyDrive[1].Empty()) << "a folder dropped on a drive inserts nothing";
  drag_to(index_of("b.st"), dm.DrivePic[1].win);
  EXPECT_STREQ((char*)FloppyDrive[1].DiskName, "b");
  xs.screenshot("diskman_inserted");

  xs.click(dm.EjectBut[0].win, 5, 5);
  xs.pump(40);
  EXPECT_TRUE(FloppyDrive[0].Empty());
  EXPECT_STREQ(dm.DriveLabel[0].text.c_str(), "");

  // Resized to its smallest, every control keeps some width.
  XResizeWindow(XD, dm.Handle, 202, 170);
  xs.pump(100);
  EXPECT_EQ(dm.Width, 202);
  for (qvk* w : {(qvk*)&dm.DriveLabel[0], (qvk*)&dm.PathLabel, (qvk*)&dm.dir_lv.lv}) {
    XWindowAttributes at;
    XGetWindowAttributes(XD, w->win, &at);
    EXPECT_GE(at.width, 10);
    EXPECT_GE(at.height, 10);
  }
}

TEST_F(DiskManWindowTest, HardDriveRowsApplyOnOkAndComeBackOnCancel) {
  THardDiskManager& h = HardDiskMan;
  std::string c = dir / "c", d = dir / "d", e = dir / "e";
  for (auto& f : {c, d, e}) mkdir(f.c_str(), 0777);
  h.nDrives = 0;
  for (auto& f : {c, d, e}) h.NewDrive(f.c_str());
  h.update_mount();
  dm.Show();
  xs.pump(30);
  struct Case {
    const char* what;
    bool ok;
    int drives_after;
  } cases[] = {{"Cancel restores all three", false, 3}, {"Ok keeps two", true, 2}};
  for (const Case& k : cases) {
    h.Show();
    xs.pump(50);
    EXPECT_STREQ(h.FolderEd[1].text.c_str(), (d + "/").c_str());
    xs.click(h.RemoveBut[1].win, 5, 5);
    xs.pump(50);
    EXPECT_EQ(h.nDrives, 2);
    EXPECT_STREQ(h.FolderEd[1].text.c_str(), (e + "/").c_str()) << "the rows below move up";
    dm.Hide();
    EXPECT_TRUE(dm.IsVisible()) << "the disk manager stays while the hard-drive manager is open";
    xs.click(k.ok ? h.OkBut.win : h.CancelBut.win, 5, 5);
    xs.pump(50);
    EXPECT_FALSE(h.IsVisible()) << k.what;
    EXPECT_EQ(h.nDrives, k.drives_after) << k.what;
  }
  // After Ok: C, and E with its letter moved up with its row; D is gone.
  EXPECT_STREQ(mount_path[2].c_str(), c.c_str());
  EXPECT_FALSE(mount_flag[3]);
  EXPECT_STREQ(mount_path[4].c_str(), e.c_str());
  // The boot drop-down: "Off" for 1, "C:" for 2.
  for (int boot : {1, 2}) {
    vemrdos_boot_drive = boot;
    h.Show();
    xs.pump(30);
    EXPECT_EQ(h.BootDD.selection, boot - 1);
    xs.click(h.CancelBut.win, 5, 5);
    xs.pump(30);
  }
}

// New Hard Drive gives the row a new folder of its own inside the write folder, never the
// write folder itself (the settings file and the snapshots lie there): made, empty, when Ok
// keeps the row, not made when the dialog is cancelled.
TEST_F(DiskManWindowTest, NewHardDriveMountsANewEmptyFolderOfItsOwn) {
  THardDiskManager& h = HardDiskMan;
  ScratchFolder write;
  WriteDir = write.path.c_str();
  write_file(write / "vemra.ini", Bytes(10, 'x'));
  const std::string st_c = write / "st_c", st_d = write / "st_d";
  auto new_row = [&] {
    xs.click(h.NewBut.win, 5, 5);
    xs.pump(50);
    return std::string(h.FolderEd[h.nDrives - 1].text.c_str());
  };
  h.nDrives = 0;
  h.update_mount();
  for (bool ok : {false, true}) {
    h.Show();
    xs.pump(30);
    EXPECT_EQ(new_row(), st_c + "/");
    ASSERT_EQ(h.nDrives, 1);
    EXPECT_EQ(h.Drive[0].Letter, 'C');
    EXPECT_FALSE(file_exists(st_c)) << "made only when the row is kept";
    if (ok) xs.screenshot("harddiskman_new_drive");
    xs.click(ok ? h.OkBut.win : h.CancelBut.win, 5, 5);
    xs.pump(50);
    EXPECT_FALSE(h.IsVisible()) << "no question about the folder";
  }
  ASSERT_EQ(h.nDrives, 1);
  EXPECT_TRUE(mount_flag[2]);
  EXPECT_STREQ(mount_path[2].c_str(), st_c.c_str());
  std::error_code none;
  EXPECT_TRUE(std::filesystem::is_empty(st_c, none) && !none) << "a new empty folder";

  // The next new row takes the next letter and its folder; a row whose letter's folder is
  // in use takes the next free name; a row given another folder makes none.
  h.Show();
  xs.pump(30);
  EXPECT_EQ(new_row(), st_d + "/");
  xs.click(h.RemoveBut[0].win, 5, 5);  // drive C: its folder stays
  xs.pump(50);
  EXPECT_EQ(new_row(), write / "st_c_2/") << "st_c exists";
  EXPECT_EQ(new_row(), write / "st_e/");
  h.FolderEd[2].set_text((dir.path + "/").c_str(), false);
  xs.click(h.OkBut.win, 5, 5);
  xs.pump(50);
  ASSERT_FALSE(h.IsVisible());
  ASSERT_EQ(h.nDrives, 3);
  EXPECT_STREQ(mount_path[3].c_str(), st_d.c_str()) << "drive D";
  EXPECT_STREQ(mount_path[2].c_str(), (write / "st_c_2").c_str()) << "drive C";
  EXPECT_STREQ(mount_path[4].c_str(), dir.path.c_str()) << "drive E";
  EXPECT_FALSE(file_exists(write / "st_e"));
  for (int d = 2; d < 26; d++) EXPECT_STRNE(mount_path[d].c_str(), write.path.c_str()) << char('A' + d);
  h.nDrives = 0;
  h.update_mount();
}
