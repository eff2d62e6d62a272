// The hard-drive manager without its dialog: the mount table it builds from the list, new
// drives, and the settings of both disk managers as a restart reads them back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../storage/disk_fixtures.h"
#include "app/shell.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "settings/profile_sections.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"

namespace {

// The tests work on the program's one global hard-drive manager and on the global mount table,
// where index 0 is A: and index 2 is C:.
class HardDiskManTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  // Makes a folder inside the scratch folder and returns its path without a trailing slash, the
  // form the mount table is compared with.
  std::string folder(const std::string& name) {
    std::string p = dir / name;
    mkdir(p.c_str(), 0777);
    return p;
  }
  // Emptying the list does not by itself unmount anything. The update after it brings the mount
  // table in line, so no mount carries over into the next test.
  void TearDown() override {
    HardDiskMan.nDrives = 0;
    HardDiskMan.DisableHardDrives = false;
    HardDiskMan.update_mount();
  }
};

}  // namespace

// Each case writes its rows straight into the list, going round NewDrive so that repeated letters
// and bad paths can be set up, and then rebuilds the table. An unmounted drive must have an empty
// path too, so nothing may linger from the case before.
TEST_F(HardDiskManTest, MountTableFollowsTheList) {
  std::string c = folder("c"), d = folder("d"), d2 = folder("d2");
  struct Row {
    char letter;
    std::string path;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    bool disabled;
    std::string expect_c, expect_d;  // "" unmounted
  } cases[] = {
      {"two drives", {{'C', c}, {'D', d}}, false, c, d},
      {"switched off", {{'C', c}, {'D', d}}, true, "", ""},
      {"one letter twice: the first row serves it", {{'D', d}, {'D', d2}}, false, "", d},
      {"an Off row is never mounted", {{'B', c}, {'D', d}}, false, "", d},
      {"an empty folder would be the host's root", {{'C', ""}, {'D', d}}, false, "", d},
      {"a folder that is gone", {{'C', dir / "gone"}, {'D', d}}, false, "", d},
  };
  THardDiskManager& h = HardDiskMan;
  for (const Case& k : cases) {
    h.nDrives = int(k.rows.size());
    for (size_t i = 0; i < k.rows.size(); i++) {
      h.Drive[i].Letter = k.rows[i].letter;
      h.Drive[i].Path = k.rows[i].path.c_str();
    }
    h.DisableHardDrives = k.disabled;
    h.update_mount();
    EXPECT_EQ(mount_flag[2], !k.expect_c.empty()) << k.what;
    EXPECT_EQ(std::string((char*)mount_path[2]), k.expect_c) << k.what;
    EXPECT_EQ(mount_flag[3], !k.expect_d.empty()) << k.what;
    EXPECT_EQ(std::string((char*)mount_path[3]), k.expect_d) << k.what;
    EXPECT_FALSE(mount_flag[0] || mount_flag[1]) << k.what;
  }
  // The list still holds the last case, whose C: row names a folder that does not exist. The D:
  // folder is there and is not reported.
  EXPECT_STREQ(h.MissingFolders().c_str(), (std::string("C: ") + (dir / "gone") + "\n").c_str());
}

// The trailing slash is taken off the path. Changing the first drive to E frees C, so the next two
// get C and D. Seven more fill the list to ten, and the eleventh is refused with 0 and leaves the
// count alone.
TEST_F(HardDiskManTest, NewDrivesTakeTheFirstFreeLetter) {
  THardDiskManager& h = HardDiskMan;
  h.nDrives = 0;
  WriteDir = dir.path.c_str();
  ASSERT_EQ(h.NewDrive(WriteDir + "/"), 1);
  EXPECT_EQ(h.Drive[0].Letter, 'C');
  EXPECT_STREQ(h.Drive[0].Path.c_str(), dir.path.c_str());
  h.Drive[0].Letter = 'E';
  h.NewDrive("/x");
  EXPECT_EQ(h.Drive[1].Letter, 'C');
  h.NewDrive("/y");
  EXPECT_EQ(h.Drive[2].Letter, 'D');
  for (int i = 3; i < 10; i++) EXPECT_EQ(h.NewDrive("/z"), 1);
  EXPECT_EQ(h.NewDrive("/eleven"), 0);
  EXPECT_EQ(h.nDrives, 10);
}

// Hard drives, boot drive, folders and the inserted disk are all stored and read through the disk
// manager's SaveData and LoadData. The first store is closed before a second one opens the same
// file.
TEST_F(HardDiskManTest, SettingsOfBothManagersSurviveARestart) {
  std::string c = folder("games"), e = folder("tools"), home = folder("home");
  RunDir = dir.path.c_str();
  std::string ini = dir / "vemra.ini";
  std::string disk = dir / "d.st";
  write_file(disk, raw_image(1440, 9, 2));
  {
    THardDiskManager& h = HardDiskMan;
    h.nDrives = 0;
    h.NewDrive(c.c_str());
    h.NewDrive(e.c_str());
    h.Drive[1].Letter = 'E';
    vemrdos_boot_drive = 5;
    DiskMan.HomeFolder = home.c_str();
    // This folder is never created, so loading has to fall back to the home folder.
    DiskMan.CurrentFolder = (dir / "deleted").c_str();
    ASSERT_TRUE(DiskMan.InsertDisk(1, "Dee", disk.c_str()));
    ConfigStoreFile f(ini.c_str());
    DiskMan.SaveData(true, &f);
    f.Close();
  }
  EXPECT_TRUE(FloppyDrive[1].Empty()) << "the final save ejects";
  // The values in memory are overwritten, so that the checks below can be met only from the file.
  HardDiskMan.nDrives = 0;
  vemrdos_boot_drive = 2;
  {
    ConfigStoreFile f(ini.c_str());
    DiskMan.LoadData(true, &f);
  }
  ASSERT_EQ(HardDiskMan.nDrives, 2);
  EXPECT_TRUE(mount_flag['C' - 'A']);
  EXPECT_EQ(std::string((char*)mount_path['E' - 'A']), e);
  EXPECT_EQ(vemrdos_boot_drive, 5);
  EXPECT_STREQ((char*)FloppyDrive[1].DiskName, "Dee");
  EXPECT_STREQ(DiskMan.CurrentFolder.c_str(), home.c_str()) << "a folder that is gone gives way to home";
  // The fixture's TearDown deals only with hard drives, so the floppy is taken out here.
  FloppyDrive[1].RemoveDisk(false);

  // The keys as other builds write them.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> keys;
    int drives;
    char first_letter;
  } cases[] = {
      {"entry 0 not assigned ends the list", {{"Drive_0_Path", "NOT ASSIGNED"}, {"Drive_1_Path", "/tmp"}}, 0, 0},
      {"no letter key: C + index", {{"Drive_0_Path", "/tmp/"}, {"Drive_1_Path", "NOT ASSIGNED"}}, 1, 'C'},
      {"letter in lower case", {{"Drive_0_Path", "/tmp"}, {"Drive_0_Letter", "g"}, {"Drive_1_Path", "NOT ASSIGNED"}}, 1, 'G'},
  };
  for (const Case& k : cases) {
    std::string p = dir / "case.ini";
    // The cases share one file name; without the removal, keys from an earlier case would still be
    // in the file.
    remove(p.c_str());
    ConfigStoreFile f(p.c_str());
    for (auto& kv : k.keys) f.SetStr("HardDrives", kv.first, kv.second);
    HardDiskMan.LoadData(false, &f);
    EXPECT_EQ(HardDiskMan.nDrives, k.drives) << k.what;
    // With no drives in the list there is no first row to compare. The stored "/tmp/" must come
    // back as "/tmp", without its slash.
    if (k.drives) {
      EXPECT_EQ(HardDiskMan.Drive[0].Letter, k.first_letter) << k.what;
      EXPECT_STREQ(HardDiskMan.Drive[0].Path.c_str(), "/tmp") << k.what;
    }
    f.Close();
  }
}

// Uses a disk manager of its own, but the floppy drives are global, so what it loads and ejects
// shows in FloppyDrive.
TEST_F(HardDiskManTest, DiskManagerSettingsFallBackAndGroupsCanBeSkipped) {
  RunDir = dir.path.c_str();
  std::string ini = dir / "t.ini";
  std::string disk = dir / "a.st";
  write_file(disk, raw_image(1440, 9, 2));
  ConfigStoreFile f(ini.c_str());
  // Paths made only of slashes do not count as folders here: both settings end up as the run
  // folder.
  f.SetStr("Disks", "HomeFolder", "//");
  f.SetStr("Disks", "CurrentFolder", "///");
  f.SetStr("Disks", "Disk_A_Name", "Stored");
  f.SetStr("Disks", "Disk_A_Path", disk.c_str());
  f.SetStr("Disks", "Disk_B_Name", "Gone");
  f.SetStr("Disks", "Disk_B_Path", (dir / "gone.st").c_str());
  // One flag per settings group, and a set flag leaves that group out of the load. Passing a null
  // pointer, as the second load does, skips nothing.
  bool skip[19] = {};
  skip[PSEC_DISKEMU] = true;
  TDiskManager dm;
  dm.LoadData(false, &f, skip);
  EXPECT_TRUE(FloppyDrive[0].Empty()) << "a profile without the disk group leaves the drives alone";
  EXPECT_STREQ(dm.HomeFolder.c_str(), dir.path.c_str());
  EXPECT_STREQ(dm.CurrentFolder.c_str(), dir.path.c_str());
  testing::internal::CaptureStdout();
  dm.LoadData(false, &f, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a stored image that is gone is dropped silently";
  EXPECT_STREQ((char*)FloppyDrive[0].DiskName, "Stored");
  EXPECT_TRUE(FloppyDrive[1].Empty());
  // With this option on, the final save stores an empty path but keeps the disk's name, and the
  // drive is emptied. The default "x" in the checks below tells an empty stored value from a
  // missing key.
  dm.EjectDisksWhenQuit = true;
  dm.SaveData(true, &f);
  EXPECT_STREQ(f.GetStr("Disks", "Disk_A_Path", "x").c_str(), "");
  EXPECT_STREQ(f.GetStr("Disks", "Disk_A_Name", "x").c_str(), "Stored");
  EXPECT_TRUE(FloppyDrive[0].Empty());
  f.Close();
}
