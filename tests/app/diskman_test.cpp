#include <gtest/gtest.h>

#include <string>

#include "../storage/disk_fixtures.h"
#include "app/gui.h"
#include "dialogs/diskman.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"

namespace {

class DiskManTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  TDiskManager dm;

  std::string blank(const std::string& name) {
    std::string path = dir / name;
    EXPECT_EQ(floppy_create_blank_image(path.c_str(), 1440, 9, 2), 1);
    return path;
  }
  void TearDown() override {
    FloppyDrive[0].RemoveDisk(false);
    FloppyDrive[1].RemoveDisk(false);
  }
  std::string hist(int drive, int slot) { return (char*)dm.InsertHistory[drive][slot].Path; }
};

}  // namespace

TEST_F(DiskManTest, InsertShowsTheNameAndHeadsTheHistory) {
  std::string a = blank("Game1.st");
  ASSERT_TRUE(dm.InsertDisk(0, "Game", a.c_str()));
  EXPECT_TRUE(FloppyDrive[0].NotEmpty());
  EXPECT_STREQ((char*)FloppyDrive[0].DiskName, "Game");
  EXPECT_EQ(hist(0, 0), a);
  EXPECT_EQ(hist(1, 0), "");
}

TEST_F(DiskManTest, HistoryKeepsEachDiskOnceNewestFirst) {
  for (int i = 0; i < 11; i++) dm.InsertHistoryAdd(0, "n", (dir / ("d" + std::to_string(i) + ".st")).c_str(), "");
  EXPECT_EQ(hist(0, 0), dir / "d10.st");
  EXPECT_EQ(hist(0, 9), dir / "d1.st");  // d0 was pushed out by the eleventh
  dm.InsertHistoryAdd(0, "n", (dir / "d5.st").c_str(), "");
  EXPECT_EQ(hist(0, 0), dir / "d5.st");
  int count = 0;
  for (int i = 0; i < 10; i++) count += hist(0, i) == dir / "d5.st";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(hist(0, 1), dir / "d10.st");
  // The same disk written in another case replaces the older entry.
  dm.InsertHistoryAdd(0, "N", (dir / "D5.ST").c_str(), "");
  EXPECT_EQ(hist(0, 0), dir / "D5.ST");
  EXPECT_NE(hist(0, 1), dir / "d5.st");
}

TEST_F(DiskManTest, SecondDiskOfASetGoesIntoB) {
  dm.AutoInsert2 = true;
  struct Case {
    const char* first;
    const char* second;  // null: B stays empty
  };
  for (Case c : {Case{"Game1.st", "Game2.st"}, Case{"gamea.st", "gameb.st"},
                 Case{"GAMEA.st", "GAMEB.st"}, Case{"Game3.st", nullptr}}) {
    FloppyDrive[1].RemoveDisk(false);
    std::string first = blank(c.first);
    if (c.second) blank(c.second);
    ASSERT_TRUE(dm.InsertDisk(0, "x", first.c_str(), false, "", false, true)) << c.first;
    if (c.second) {
      EXPECT_EQ(std::string((char*)FloppyDrive[1].GetDisk()), dir / c.second);
      std::string title = c.second;
      EXPECT_STREQ((char*)FloppyDrive[1].DiskName, title.substr(0, title.find('.')).c_str());
    } else {
      EXPECT_TRUE(FloppyDrive[1].Empty()) << c.first;
    }
  }
  // Without permission for the second disk, B is left alone.
  FloppyDrive[1].RemoveDisk(false);
  ASSERT_TRUE(dm.InsertDisk(0, "x", (dir / "Game1.st").c_str(), false, "", false, false));
  EXPECT_TRUE(FloppyDrive[1].Empty());
}

TEST_F(DiskManTest, SwapMovesTheDiskWithItsName) {
  std::string a = blank("a.st");
  ASSERT_TRUE(dm.InsertDisk(0, "Alpha", a.c_str()));
  dm.SwapDisks();
  EXPECT_TRUE(FloppyDrive[0].Empty());
  EXPECT_EQ(std::string((char*)FloppyDrive[1].GetDisk()), a);
  EXPECT_STREQ((char*)FloppyDrive[1].DiskName, "Alpha");
}

TEST_F(DiskManTest, ErrorsAreReportedUnlessQuiet) {
  std::string missing = dir / "none.st";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dm.InsertDisk(0, "x", missing.c_str()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Disk Image Error: " + missing + " doesn't exist!\n");
  EXPECT_EQ(hist(0, 0), "");

  testing::internal::CaptureStdout();
  EXPECT_FALSE(dm.InsertDisk(0, "x", missing.c_str(), false, "", true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::string junk = dir / "junk.st";
  write_file(junk, Bytes(1000, 0x55));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dm.InsertDisk(0, "x", junk.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Disk Image Error: " + junk + ": image not recognised!\n");
  EXPECT_FALSE(dm.InsertDisk(0, "x", ""));
}

TEST_F(DiskManTest, RefreshOnlyTouchesNeitherDriveNorHistory) {
  EXPECT_TRUE(dm.InsertDisk(0, "x", (dir / "none.st").c_str(), true));
  EXPECT_TRUE(FloppyDrive[0].Empty());
  EXPECT_EQ(hist(0, 0), "");
}

TEST_F(DiskManTest, InsertActionWithoutPathEjects) {
  std::string a = blank("a.st");
  ASSERT_TRUE(dm.InsertDisk(0, "A", a.c_str()));
  dm.PerformInsertAction(0, "", "", "");
  EXPECT_TRUE(FloppyDrive[0].Empty());
  EXPECT_STREQ((char*)TDiskManager::CreateDiskName("Game", ""), "Game");
  EXPECT_STREQ((char*)TDiskManager::CreateDiskName("Game", "disk1.st"), "Game (disk1.st)");
}

TEST_F(DiskManTest, EmulatorDetectionRequestMakesAndInsertsADisk) {
  DiskMan.HomeFolder = dir.path.c_str();
  GUIEmudetectCreateDisk("NEWDISK", 2, 80, 9);
  std::string path = dir / "NEWDISK.st";
  EXPECT_EQ(read_file(path).size(), 1440u * 512);
  EXPECT_EQ(std::string((char*)FloppyDrive[0].GetDisk()), path);
  EXPECT_STREQ((char*)FloppyDrive[0].DiskName, "NEWDISK");
}

TEST_F(DiskManTest, SettingsKeepTheHistory) {
  dm.InsertHistoryAdd(1, "Name", "/d/x.st", "in.st");
  dm.AutoInsert2 = true;
  {
    ConfigStoreFile ini((dir / "t.ini").c_str());
    dm.SaveData(false, &ini);
    ini.Close();
  }
  TDiskManager other;
  ConfigStoreFile ini((dir / "t.ini").c_str());
  EXPECT_STREQ((char*)ini.GetStr("Disks", "InsertHistoryPath10", ""), "/d/x.st");
  other.LoadData(true, &ini);
  EXPECT_STREQ((char*)other.InsertHistory[1][0].Name, "Name");
  EXPECT_STREQ((char*)other.InsertHistory[1][0].DiskInZip, "in.st");
  EXPECT_TRUE(other.AutoInsert2);
}
