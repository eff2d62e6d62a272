/*
 * Tests the disk manager against real image files in a scratch folder: what ends up in the two
 * emulated drives, in the insert history, in the settings file and on disk. A test usually makes
 * an image, calls the manager, then reads the global FloppyDrive array and the manager's own
 * history to see the effect. The drives outlive a test while the manager does not, so the fixture
 * empties both drives after each one. Messages to the user are checked as text captured from
 * standard output. The later tests write zip files with hostile or damaged members and check that
 * refused archives leave nothing behind.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <vector>

#include "../storage/disk_fixtures.h"
#include "app/gui.h"
#include "dialogs/diskman.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"
#include "storage/stw.h"
#include "storage/zip.h"
#include "support/paths.h"

namespace {

class DiskManTest : public ::testing::Test {
 protected:
  // Declared before the manager, so it is destroyed after it: the folder object is still there
  // while dm is being torn down.
  ScratchFolder dir;
  TDiskManager dm;

  // Makes an image of 1440 sectors, 9 per track on 2 sides, which gives 1440 / 18 = 80 tracks.
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  std::string blank(const std::string& name) {
    std::string path = dir / name;
    EXPECT_EQ(floppy_create_blank_image(path.c_str(), 1440, 9, 2), 1);
    return path;
  }
  // The drives are global, so a disk left in one would still be inserted when the next test
  // starts.
  void TearDown() override {
    FloppyDrive[0].RemoveDisk(false);
    FloppyDrive[1].RemoveDisk(false);
  }
  // The path in one history slot of a drive, slot 0 being the newest. An unused slot gives an
  // empty string, which the tests use to show that nothing was recorded.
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
  // Eleven adds into ten slots: d10 ends in slot 0 and d1 in slot 9. The files are never created,
  // so adding to the history does not depend on the image being there.
  for (int i = 0; i < 11; i++) dm.InsertHistoryAdd(0, "n", (dir / ("d" + std::to_string(i) + ".st")).c_str(), "");
  EXPECT_EQ(hist(0, 0), dir / "d10.st");
  EXPECT_EQ(hist(0, 9), dir / "d1.st");  // d0 was pushed out by the eleventh
  // d5 is already in the list. Adding it again must move it to the front and shift d10 to slot 1,
  // without leaving a second copy further down.
  dm.InsertHistoryAdd(0, "n", (dir / "d5.st").c_str(), "");
  EXPECT_EQ(hist(0, 0), dir / "d5.st");
  int count = 0;
  // Each comparison adds 0 or 1, so the sum is the number of slots that hold d5.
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
  // The pairs cover a digit, a small letter and a capital letter as the last character of the
  // name. Game3.st has no Game4.st beside it, so nothing may go into B.
  for (Case c : {Case{"Game1.st", "Game2.st"}, Case{"gamea.st", "gameb.st"},
                 Case{"GAMEA.st", "GAMEB.st"}, Case{"Game3.st", nullptr}}) {
    // Empties B first, so that the second disk of the previous case cannot be taken for a result
    // of this one.
    FloppyDrive[1].RemoveDisk(false);
    std::string first = blank(c.first);
    if (c.second) blank(c.second);
    ASSERT_TRUE(dm.InsertDisk(0, "x", first.c_str(), false, "", false, true)) << c.first;
    if (c.second) {
      EXPECT_EQ(std::string((char*)FloppyDrive[1].GetDisk()), dir / c.second);
      std::string title = c.second;
      // The name shown for the second disk is its file name up to the dot, so Game2.st gives
      // "Game2"; the "x" passed for the first disk is not reused.
      EXPECT_STREQ((char*)FloppyDrive[1].DiskName, title.substr(0, title.find('.')).c_str());
    } else {
      EXPECT_TRUE(FloppyDrive[1].Empty()) << c.first;
    }
  }
  // Without permission for the second disk, B is left alone.
  FloppyDrive[1].RemoveDisk(false);
  // Game1.st and Game2.st still exist from the loop and AutoInsert2 is still on, so the last
  // argument alone decides that B stays empty.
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
  // A failed insert must not enter the history.
  EXPECT_EQ(hist(0, 0), "");

  testing::internal::CaptureStdout();
  // The sixth argument silences the message; the call still returns false, so a quiet caller has
  // to look at the result.
  EXPECT_FALSE(dm.InsertDisk(0, "x", missing.c_str(), false, "", true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::string junk = dir / "junk.st";
  // This file exists but holds 1000 equal bytes, so the failure comes from recognising the image
  // and not from finding it, and the message differs.
  write_file(junk, Bytes(1000, 0x55));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dm.InsertDisk(0, "x", junk.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Disk Image Error: " + junk + ": image not recognised!\n");
  EXPECT_FALSE(dm.InsertDisk(0, "x", ""));
}

TEST_F(DiskManTest, RefreshOnlyTouchesNeitherDriveNorHistory) {
  // The fourth argument asks for a refresh only. The call succeeds even though none.st does not
  // exist, which shows that the image is not opened.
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
  // The request goes through the global DiskMan, not the fixture's dm, so the folder for the new
  // image has to be set there.
  DiskMan.HomeFolder = dir.path.c_str();
  GUIEmudetectCreateDisk("NEWDISK", 2, 80, 9);
  std::string path = dir / "NEWDISK.st";
  // 2 sides x 80 tracks x 9 sectors = 1440 sectors of 512 bytes, or 737280 bytes.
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
  // A fresh manager starts without the saved values, so what it holds after LoadData must have
  // come from the file.
  TDiskManager other;
  ConfigStoreFile ini((dir / "t.ini").c_str());
  // The key ends in the drive and then the slot: drive 1, slot 0 gives "10".
  EXPECT_STREQ((char*)ini.GetStr("Disks", "InsertHistoryPath10", ""), "/d/x.st");
  other.LoadData(true, &ini);
  EXPECT_STREQ((char*)other.InsertHistory[1][0].Name, "Name");
  EXPECT_STREQ((char*)other.InsertHistory[1][0].DiskInZip, "in.st");
  EXPECT_TRUE(other.AutoInsert2);
}

namespace {

// A zip member with the attributes given (a Unix mode in the high 16 bits).
struct RawMember {
  std::string name;
  std::string data;
  // The mode tells a link from a plain file: (S_IFLNK | 0777) is 0xA1FF, stored as 0xA1FF0000.
  // Zero leaves the member without a type.
  unsigned long external = 0;
};
// Writes the names exactly as given, so a test can store absolute paths, ".." steps, backslashes
// and drive letters. Members keep the order of the vector, which matters where a good member must
// come before a bad one.
void write_zip_raw(const std::string& path, const std::vector<RawMember>& members) {
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  for (const RawMember& m : members) {
    zip_fileinfo zi = {};
    zi.external_fa = m.external;
    zipOpenNewFileInZip(zf, m.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zf, m.data.data(), unsigned(m.data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

}  // namespace

// Plays the folder view's part in a two-stage exchange. At stage 0 the manager closes the image in
// whichever drives hold it; the test then changes the file, or leaves it alone to act out a
// failure; at stage 1 the manager puts the image back under the path that is now valid.
TEST_F(DiskManTest, FileOperationsKeepTheInsertedImagesInStep) {
  struct Case {
    int action;  // 0 delete, 1 move, 2 rename
    bool success;
    // 3 puts the same image into both drives, and both must then follow the move.
    int drives;  // bit 0 A, bit 1 B: where the image is inserted
    const char* to;
    const char* name_after;  // null: the drives are left empty
    const char* path_after;
  } cases[] = {
      {2, true, 2, "Best.st", "Best", "Best.st"},
      {2, false, 2, "Best.st", "Game", "Game.st"},
      {1, true, 3, "sub/Game.st", "Game", "sub/Game.st"},
      {1, false, 1, "sub/Game.st", "Game", "Game.st"},
      {0, true, 3, "", nullptr, nullptr},
      {0, false, 1, "", "Game", "Game.st"},
  };
  // rename() does not create folders, so the target of the move cases must exist beforehand.
  mkdir((dir / "sub").c_str(), 0777);
  for (const Case& c : cases) {
    std::string from = blank("Game.st");
    for (int d = 0; d < 2; d++) {
      if (c.drives & (1 << d)) {
        ASSERT_TRUE(dm.InsertDisk(d, "Game", from.c_str()));
      }
    }
    std::string to = c.to[0] ? dir / c.to : "";
    dlv_ccn_struct n = {c.action, 0, DLV_FLAG_FILE, from.c_str(), to.c_str(), false};
    dm.file_operation(&n);
    EXPECT_TRUE(FloppyDrive[0].Empty() && FloppyDrive[1].Empty()) << "closed while the view works on it";
    if (c.success) {
      if (c.action == 0) unlink(from.c_str());
      else rename(from.c_str(), to.c_str());
    }
    // The same structure is used for both stages; success tells the manager whether to reinsert
    // from the new path or the old one.
    n.stage = 1;
    n.success = c.success;
    dm.file_operation(&n);
    for (int d = 0; d < 2; d++) {
      // A drive should be filled again only if it held the image before and the file still exists.
      // For the rename case, drives is 2, so B gets Best.st and A must stay empty.
      bool in = c.name_after && (c.drives & (1 << d));
      ASSERT_EQ(FloppyDrive[d].NotEmpty(), in) << c.action << c.success << d;
      if (!in) continue;
      EXPECT_STREQ((char*)FloppyDrive[d].DiskName, c.name_after);
      EXPECT_EQ(std::string((char*)FloppyDrive[d].GetDisk()), dir / c.path_after);
    }
    FloppyDrive[0].RemoveDisk(false);
    FloppyDrive[1].RemoveDisk(false);
    // Either name may be gone already, in which case unlink just fails. Removing both lets the
    // next case start from a new Game.st.
    unlink(from.c_str());
    if (!to.empty()) unlink(to.c_str());
  }
}

TEST_F(DiskManTest, AnImageIsWrittenBackBeforeItIsDeletedOrMovedAcrossFileSystems) {
  // An MSA image keeps its changes in a temporary copy until it is ejected.
  Bytes raw = raw_image(1440, 9, 2);
  std::string msa = dir / "game.msa";
  write_file(msa, msa_image(raw, 9, 2, 0, 79));
  ASSERT_TRUE(dm.InsertDisk(0, "game", msa.c_str()));
  TFloppyImage& A = FloppyDrive[0];
  Bytes sector(512, 0xAB);
  ASSERT_FALSE(A.SeekSector(0, 5, 1, false));
  ASSERT_EQ(fwrite(sector.data(), 1, 512, A.ImageHandle), 512u);
  // The sector was written straight through the file handle, so the test has to mark the image as
  // changed itself.
  A.WrittenTo = true;
  dlv_ccn_struct n = {0, 0, DLV_FLAG_FILE, msa.c_str(), "", false};
  dm.file_operation(&n);
  EXPECT_TRUE(A.Empty());
  EXPECT_NE(read_file(msa), msa_image(raw, 9, 2, 0, 79)) << "the change reached the file before the delete";

  // The folder view's own move across file systems: copy, compare, then delete.
  struct stat a, b;
  // A move within one file system can be a plain rename, so this part needs /dev/shm on another
  // device. Where that is not so, the test ends here without failing.
  if (stat("/dev/shm", &a) != 0 || stat(dir.path.c_str(), &b) != 0 || a.st_dev == b.st_dev) return;
  char tmpl[] = "/dev/shm/vemra-diskman-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string other = tmpl;
  ASSERT_TRUE(dm.InsertDisk(1, "game", msa.c_str()));
  // Read after the first part, so it includes the changed sector; the moved file must match it
  // byte for byte.
  Bytes before = read_file(msa);
  // Connects the view to the manager by hand, since no window is shown. Through this handler the
  // manager learns of the move and can reinsert drive B from the new path.
  dm.dir_lv.owner = &dm;
  dm.dir_lv.notify = TDiskManager::dir_lv_notify_handler;
  dm.dir_lv.folder = dir.path.c_str();
  EasyStr moved = dm.dir_lv.movecopylink_item(1, msa.c_str(), other.c_str());
  EXPECT_STREQ(moved.c_str(), (other + "/game.msa").c_str());
  EXPECT_FALSE(file_exists(msa));
  EXPECT_EQ(read_file(other + "/game.msa"), before);
  EXPECT_EQ(std::string((char*)FloppyDrive[1].GetDisk()), other + "/game.msa");
  FloppyDrive[1].RemoveDisk(false);
  unlink((other + "/game.msa").c_str());
  rmdir(other.c_str());
}

// The names are only chosen by BlankDiskPath; the file is made afterwards. The second "Blank Disk"
// becomes "Blank Disk (2)" because the loop has created the first by then. Slashes turn into
// dashes, so "a/../b" stays inside the folder as "a-..-b.st".
TEST_F(DiskManTest, BlankDisksGetFreeNamesInTheFolderShown) {
  dm.CurrentFolder = dir.path.c_str();
  struct Case {
    const char* name;
    bool stw;
    const char* path;  // "" refused
  } cases[] = {
      {"Blank Disk", false, "Blank Disk.st"}, {"Blank Disk", false, "Blank Disk (2).st"},
      {"STW Disk", true, "STW Disk.stw"},     {"a/../b", false, "a-..-b.st"},
      {"..", false, ""},                      {"", false, ""},
  };
  for (const Case& c : cases) {
    EasyStr path = dm.BlankDiskPath(c.name, c.stw);
    EXPECT_STREQ(path.c_str(), c.path[0] ? (dir / c.path).c_str() : "") << c.name;
    if (path.NotEmpty()) {
      bool ok = c.stw ? floppy_create_blank_stw(path) : dm.CreateDiskImage(path, 1440, 9, 2) == 1;
      EXPECT_TRUE(ok);
    }
  }
  EXPECT_EQ(read_file(dir / "Blank Disk (2).st").size(), 737280u);
  EXPECT_TRUE(dm.InsertDisk(0, "stw", (dir / "STW Disk.stw").c_str()));
}

TEST_F(DiskManTest, ReadOnlyToggleReinsertsTheDisk) {
  std::string a = blank("ro.st");
  ASSERT_TRUE(dm.InsertDisk(0, "ro", a.c_str(), false, "", false, false));
  ASSERT_FALSE(FloppyDrive[0].ReadOnly);
  // The name must survive, as the disk is taken out and put back. The second call has to undo the
  // first, so the flag is switched and not merely set.
  dm.ToggleReadOnly(-1);
  EXPECT_TRUE(FloppyDrive[0].ReadOnly);
  EXPECT_STREQ((char*)FloppyDrive[0].DiskName, "ro");
  dm.ToggleReadOnly(-1);
  EXPECT_FALSE(FloppyDrive[0].ReadOnly);
}

TEST_F(DiskManTest, DisksFromArchivesAreExtractedFlatAndSafely) {
  dm.CurrentFolder = dir.path.c_str();
  Bytes disk = read_file(blank("src.st"));
  std::string zip = dir / "games.zip";
  std::string st(disk.begin(), disk.end());
  write_zip_raw(zip, {{"GAME/one.st", st}, {"two.st", st}, {"link.st", "/etc/passwd", (S_IFLNK | 0777ul) << 16},
                      {"readme.txt", "hello"}});
  // Five bytes under the name of a member, so that extraction meets an existing file and has to
  // ask.
  write_file(dir / "two.st", Bytes(5, 5));
  testing::internal::CaptureStdout();
  dm.ExtractDisks(zip.c_str());  // the question about two.st is answered No
  std::string out = testing::internal::GetCapturedStdout();
  // Stored as GAME/one.st, but extracted without its folder.
  EXPECT_EQ(read_file(dir / "one.st"), disk);
  EXPECT_EQ(read_file(dir / "two.st"), Bytes(5, 5)) << "kept: the user did not agree";
  EXPECT_FALSE(file_exists(dir / "link.st"));
  EXPECT_NE(out.find("already exists, do you want to overwrite it?"), std::string::npos);
  EXPECT_NE(out.find("link.st is a link"), std::string::npos);
  // Through a link at the target the extraction never writes.
  symlink((dir / "victim").c_str(), (dir / "one.st").c_str());
  write_file(dir / "victim", Bytes(3, 3));
  dm.ExtractDisks(zip.c_str());
  EXPECT_EQ(read_file(dir / "victim"), Bytes(3, 3));

  testing::internal::CaptureStdout();
  std::string broken = dir / "broken.zip";
  write_file(broken, Bytes(100, 'P'));
  dm.ExtractDisks(broken.c_str());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot find a disk image in the ZIP file"), std::string::npos);
}

// Each archive gets its own folder on the drive, named after the zip in capitals. A single top
// folder shared by all members is dropped, so GAME/A.PRG becomes A.PRG, while ONE and TWO side by
// side are kept. Backslashes count as separators. One bad member refuses the whole archive, even
// when a good one comes first.
TEST_F(DiskManTest, WholeArchivesGoIntoANewFolderOrNowhere) {
  std::string drive = dir / "hd";
  mkdir(drive.c_str(), 0777);
  struct Case {
    std::vector<RawMember> members;
    std::vector<std::string> expect;  // files then under the new folder; empty: refused
  } cases[] = {
      {{{"GAME/", ""}, {"GAME/A.PRG", "a"}, {"GAME\\SUB\\B.DAT", "b"}}, {"A.PRG", "SUB/B.DAT"}},
      {{{"ONE/A", "a"}, {"TWO/B", "b"}}, {"ONE/A", "TWO/B"}},
      {{{"ok.txt", "a"}, {"/etc/evil", "x"}}, {}},
      {{{"ok.txt", "a"}, {"x/../../evil", "x"}}, {}},
      {{{"ok.txt", "a"}, {"C:\\evil", "x"}}, {}},
      {{{"ok.txt", "a"}, {"lnk", "/etc", (S_IFLNK | 0777ul) << 16}}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string zip = dir / ("game" + std::to_string(n++) + ".zip");
    write_zip_raw(zip, c.members);
    testing::internal::CaptureStdout();
    EasyStr folder = dm.UnpackArchive(zip.c_str(), drive.c_str());
    // Ends the capture and drops the text; only the result matters here.
    testing::internal::GetCapturedStdout();
    if (c.expect.empty()) {
      EXPECT_TRUE(folder.Empty()) << zip;
      EXPECT_FALSE(file_exists(dir / "evil"));
      continue;
    }
    ASSERT_TRUE(folder.NotEmpty()) << zip;
    for (const std::string& f : c.expect) EXPECT_TRUE(file_exists(std::string(folder.c_str()) + "/" + f)) << f;
  }
  // Nothing of the refused archives was made.
  EXPECT_FALSE(file_exists(drive + "/GAME2"));
  // The same archive again: GAME0, GAME0_2, GAME0_3; long names end in 2.
  std::string zip = dir / "game0.zip";
  // GAME0 was made by the first case of the loop, so the numbering starts at 2.
  EXPECT_STREQ(GetFileNameFromPath(dm.UnpackArchive(zip.c_str(), drive.c_str())), "GAME0_2");
  EXPECT_STREQ(GetFileNameFromPath(dm.UnpackArchive(zip.c_str(), drive.c_str())), "GAME0_3");
  std::string seven = dir / "abcdefgh.zip";
  // ABCDEFGH already uses eight characters, so the number replaces the last letter instead of
  // being appended.
  write_zip_raw(seven, {{"a", "a"}});
  EXPECT_STREQ(GetFileNameFromPath(dm.UnpackArchive(seven.c_str(), drive.c_str())), "ABCDEFGH");
  EXPECT_STREQ(GetFileNameFromPath(dm.UnpackArchive(seven.c_str(), drive.c_str())), "ABCDEFG2");
  EXPECT_STREQ(GetFileNameFromPath(dm.UnpackArchive(seven.c_str(), drive.c_str())), "ABCDEFG3");

  // A member above the size cap, or a broken member, leaves no folder behind.
  std::string big = dir / "big.zip";
  // One byte over the limit, after a member that is fine. The repeated letter compresses well, so
  // the archive itself stays small.
  write_zip_raw(big, {{"small", "s"}, {"huge", std::string(ZIP_MAX_MEMBER_BYTES + 1, 'h')}});
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dm.UnpackArchive(big.c_str(), drive.c_str()).Empty());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("too large"), std::string::npos);
  EXPECT_FALSE(file_exists(drive + "/BIG"));
  std::string bad = dir / "bad.zip";
  std::string noise(5000, 0);
  unsigned seed = 1;
  // A fixed seed gives the same bytes on every run. They hardly compress, so each member takes
  // about 5000 bytes in the archive and the damage below can be aimed by offset.
  for (char& ch : noise) ch = char((seed = seed * 1103515245 + 12345) >> 16);
  write_zip_raw(bad, {{"first", noise}, {"second", noise}});
  Bytes b = read_file(bad);
  // XOR with a nonzero value changes every byte it touches. The first member stays intact, so the
  // failure comes after one file could already have been unpacked.
  for (size_t i = 5100; i < 5200 && i < b.size(); i++) b[i] ^= 0x5A;  // inside the second member's data
  write_file(bad, b);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dm.UnpackArchive(bad.c_str(), drive.c_str()).Empty());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not extract files, this archive may be corrupt!"),
            std::string::npos);
  EXPECT_FALSE(file_exists(drive + "/BAD"));
  // Counts leftover names containing .TMP on the drive: neither the successful nor the failed runs
  // above may leave one.
  int temps = 0;
  DIR* d = opendir(drive.c_str());
  while (dirent* e = readdir(d)) temps += strstr(e->d_name, ".TMP") != nullptr;
  closedir(d);
  EXPECT_EQ(temps, 0);
}
