// The snapshot front end on EmuTOS booted headless: the history of recent snapshots, the
// menu's entries, the backups that undo a reset, a load and a save over, and the media
// steps that put back a disk found elsewhere or give up without the TOS image.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "emutos_machine.h"
#include "headless.h"
#include "sts_layout.h"
#include "machine/oshooks.h"
#include "machine/snapshot.h"
#include "machine/snapshot_front.h"
#include "machine/shell_services.h"
#include "machine/tos.h"
#include "support/portable.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "tests/support/tempdir.h"

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> history() {
  std::vector<std::string> h;
  for (EasyStr &e : StateHist) h.push_back(e.c_str());
  return h;
}

void set_history(const std::vector<std::string> &h) {
  for (int i = 0; i < 10; i++) StateHist[i] = i < int(h.size()) ? h[i].c_str() : "";
}

// The menu as (text, action, second value) lines.
std::vector<std::string> menu() {
  EasyStringList items(eslNoSort, eslNoSort);
  SnapShotGetOptions(&items);
  std::vector<std::string> lines;
  for (int i = 0; i < items.count; i++) {
    lines.push_back(std::string(items[i].String) + " " + std::to_string(items[i].Data[0]) + " " +
                    std::to_string(items[i].Data[1]));
  }
  return lines;
}

bool has_line(const std::vector<std::string> &lines, const std::string &prefix) {
  for (auto &l : lines) {
    if (l.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

TEST(SnapshotHistory, NewestFirstWithoutGapsOrTwins) {
  struct Case {
    std::vector<std::string> before;
    std::string add;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"A", "", "", "B"}, "C", {"C", "A", "B"}},
      {{"C", "A", "B"}, "A", {"A", "C", "B"}},
      {{"A", "", "", "B", "C", "D", "E", "F", "G", "H"}, "X", {"X", "A", "B", "C", "D", "E", "F", "G", "H"}},
      {{"a.sts"}, "A.STS", {"A.STS"}},  // equal ignoring case
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "11", {"11", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
  };
  for (const Case &c : cases) {
    set_history(c.before);
    AddSnapShotToHistory(c.add.c_str());
    std::vector<std::string> want = c.after;
    want.resize(10);
    EXPECT_EQ(history(), want) << "adding " << c.add;
  }
}

class SnapshotFront : public ::testing::Test {
protected:
  TempDir dir;

  void SetUp() override {
    if (!have_emutos()) GTEST_SKIP() << "no TOS image at " << emutos_path();
    boot_emutos(100);
    WriteDir = dir.path.c_str();
    LastSnapShot = "";
    set_history({});
  }
  void TearDown() override { WriteDir = ""; }
};

TEST_F(SnapshotFront, MenuOffersWhatCanBeDone) {
  std::vector<std::string> m = menu();
  EXPECT_EQ(m[0], "&Load Memory Snapshot 200 0");
  EXPECT_EQ(m[1], "&Save Memory Snapshot 201 0");
  EXPECT_FALSE(has_line(m, "Save Over")) << "no save over while LastSnapShot is empty";

  LastSnapShot = (dir / "game.sts").c_str();
  ASSERT_TRUE(SaveSnapShot(LastSnapShot, -1, true));
  ASSERT_TRUE(SnapShotSaveOver());
  GUISaveResetBackup();
  m = menu();
  EXPECT_TRUE(has_line(m, "Save Over game 205 0"));
  EXPECT_TRUE(has_line(m, "Undo Save Over game 206 0"));
  EXPECT_TRUE(has_line(m, "Undo Last Reset 207 0"));
  EXPECT_FALSE(has_line(m, "Undo Last Memory Snapshot Load"));
  EXPECT_EQ(m.back(), "game 210 0") << "the history, by file name";

  // A history entry whose file is gone is not offered.
  AddSnapShotToHistory((dir / "gone.sts").c_str());
  EXPECT_EQ(menu().back(), "game 211 0");

  // While the ST has a host file open, or is inside a multi-step call, saving is not offered.
  vemrdos_file[VEMRDOS_FIRST_HANDLE].open = true;
  m = menu();
  vemrdos_file[VEMRDOS_FIRST_HANDLE].open = false;
  EXPECT_EQ(m[1], "Can't save snapshot because 0 1");
  EXPECT_EQ(m[2], "The ST has file(s) open 0 1");
  EXPECT_FALSE(has_line(m, "&Save Memory Snapshot"));
  on_rte = ON_RTE_GEMDOS;
  m = menu();
  on_rte = ON_RTE_NONE;
  EXPECT_EQ(m[2], "The ST is in the middle of a disk operation 0 1");
}

TEST_F(SnapshotFront, LoadingMakesTheUndoBackupAndLoadingABackupDoesNot) {
  std::string file = dir / "state.sts";
  ASSERT_TRUE(SaveSnapShot(file.c_str(), -1, false));
  GUISaveResetBackup();
  ASSERT_TRUE(exists(SnapShotResetBackupPath().c_str()));
  headless_run_frames(20);
  std::string running = headless_cpu_state();

  ASSERT_TRUE(LoadSnapShot(file.c_str(), true, false, true));
  EXPECT_FALSE(exists(SnapShotResetBackupPath().c_str())) << "at most one undo entry at a time";
  ASSERT_TRUE(exists(SnapShotLoadBackupPath().c_str()));
  EXPECT_EQ(history()[0], file);

  // Undoing the load gives back the machine as it was before it.
  ASSERT_TRUE(LoadSnapShot(SnapShotLoadBackupPath(), false, false, true));
  EXPECT_EQ(headless_cpu_state(), running);
  EXPECT_EQ(history()[0], file) << "backups do not go into the history";

  // Loading the reset backup makes no load backup.
  DeleteFile(SnapShotLoadBackupPath());
  GUISaveResetBackup();
  ASSERT_TRUE(LoadSnapShot(SnapShotResetBackupPath(), false, false, true));
  EXPECT_FALSE(exists(SnapShotLoadBackupPath().c_str()));
}

TEST_F(SnapshotFront, SaveOverKeepsTheOldFileUntilUndone) {
  LastSnapShot = (dir / "game.sts").c_str();
  ASSERT_TRUE(SaveSnapShot(LastSnapShot, -1, false));
  std::string first = TempDir::Read(LastSnapShot.c_str());
  headless_run_frames(30);
  ASSERT_TRUE(SnapShotSaveOver());
  std::string backup = SnapShotGetLastBackupPath().c_str();
  EXPECT_EQ(backup, dir / "game.stsbackup");
  EXPECT_EQ(TempDir::Read(backup), first);
  EXPECT_NE(TempDir::Read(LastSnapShot.c_str()), first);
  ASSERT_TRUE(SnapShotUndoSaveOver());
  EXPECT_EQ(TempDir::Read(LastSnapShot.c_str()), first);
  EXPECT_FALSE(exists(backup));
  // Without a backup there is nothing to undo, and the snapshot stays.
  EXPECT_FALSE(SnapShotUndoSaveOver());
  EXPECT_EQ(TempDir::Read(LastSnapShot.c_str()), first);
  // Only ".sts" files get a save-over backup.
  LastSnapShot = (dir / "game.bin").c_str();
  EXPECT_TRUE(SnapShotGetLastBackupPath().Empty());
}

TEST_F(SnapshotFront, DiskMovedToTheHomeFolderGoesBackIn) {
  TempDir elsewhere;
  std::string disk = elsewhere / "work.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 720, 9, 1), 1);
  ASSERT_TRUE(GUIDiskInsert(0, "My Work", disk.c_str(), "", true));
  floppy_mediach[0] = 0;
  std::string file = dir / "disk.sts";
  ASSERT_TRUE(SaveSnapShot(file.c_str(), -1, false));
  GUIDiskEject(0);
  // The image now lies in the disk manager's home folder (the write folder here).
  ASSERT_EQ(rename(disk.c_str(), (dir / "work.st").c_str()), 0);
  ASSERT_TRUE(LoadSnapShot(file.c_str(), false, false, true));
  EXPECT_EQ(std::string(FloppyDrive[0].GetDisk().c_str()), dir / "work.st");
  EXPECT_STREQ(FloppyDrive[0].DiskName.c_str(), "My Work");
  EXPECT_EQ(floppy_mediach[0], 0) << "the snapshot's disk-change counter, not the insertion's";
  GUIDiskEject(0);
}

// A disk inserted by a path relative to the working folder is stored by its whole path: the
// snapshot loaded from another working folder, which has an image of the same name, opens
// the image that was in the drive. A snapshot of an older writer that holds the relative
// path loads as before, from the working folder.
TEST_F(SnapshotFront, RelativeDiskPathsAreStoredWholeAndOldOnesStillLoad) {
  TempDir other;
  std::string mine = dir / "work.st", theirs = other / "work.st";
  ASSERT_EQ(floppy_create_blank_image(mine.c_str(), 720, 9, 1), 1);
  ASSERT_EQ(floppy_create_blank_image(theirs.c_str(), 1440, 9, 2), 1);
  char *was = getcwd(nullptr, 0);
  ASSERT_NE(was, nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ASSERT_TRUE(GUIDiskInsert(0, "Work", "./work.st", "", true));
  std::string file = dir / "relative.sts";
  bool saved = SaveSnapShot(file.c_str(), -1, false);
  GUIDiskEject(0);
  int moved = chdir(other.path.c_str());
  bool loaded = saved && moved == 0 && LoadSnapShot(file.c_str(), false, false, true);
  std::string in_drive = FloppyDrive[0].GetDisk().c_str();
  GUIDiskEject(0);

  // The same snapshot as an older writer wrote it: the path as it was typed.
  StsFile sts(read_bytes(file));
  const std::string typed = "work.st";
  std::vector<uint8_t> path = {uint8_t(typed.size()), 0, 0, 0};
  path.insert(path.end(), typed.begin(), typed.end());
  const StsFile::Field &stored = sts.at("disk_path_a");
  EXPECT_EQ(std::string(sts.bytes.begin() + long(stored.offset), sts.bytes.begin() + long(stored.offset + stored.size)),
            mine);
  sts.splice(stored.prefix, 4 + stored.size, path);
  std::string old = dir / "old.sts";
  if (FILE *out = fopen(old.c_str(), "wb")) {
    fwrite(sts.bytes.data(), 1, sts.bytes.size(), out);
    fclose(out);
  }
  bool old_loaded = LoadSnapShot(old.c_str(), false, false, true);
  std::string old_in_drive = FloppyDrive[0].GetDisk().c_str();
  GUIDiskEject(0);
  EXPECT_EQ(chdir(was), 0);
  free(was);

  ASSERT_TRUE(saved);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(in_drive, mine);
  EXPECT_TRUE(old_loaded);
  EXPECT_EQ(old_in_drive, "work.st") << "taken from the working folder, " << other.path;
}

// A snapshot names a file that is no disk image as drive A's disk: it is not opened (the ST
// could write to it), the user is asked, and closing the question gives the load up.
TEST_F(SnapshotFront, DiskPathThatIsNoImageIsNotOpened) {
  std::string notes = dir / "notes.txt";
  std::string content(737280, 'n');
  FILE *f = fopen(notes.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
  std::string file = dir / "notes.sts";
  ASSERT_TRUE(SaveSnapShot(file.c_str(), -1, false));
  StsFile sts(read_bytes(file));
  std::vector<uint8_t> path = {uint8_t(notes.size()), 0, 0, 0};
  path.insert(path.end(), notes.begin(), notes.end());
  sts.splice(sts.at("disk_path_a").prefix, 4, path);
  if (FILE *out = fopen(file.c_str(), "wb")) {
    fwrite(sts.bytes.data(), 1, sts.bytes.size(), out);
    fclose(out);
  }
  EXPECT_FALSE(LoadSnapShot(file.c_str(), false, false, true));
  EXPECT_TRUE(FloppyDrive[0].Empty());
  EXPECT_EQ(TempDir::Read(notes), content);
}

TEST_F(SnapshotFront, MissingTosImageEndsTheLoadWithAReset) {
  std::string rom = ROMFile.c_str();
  ROMFile = (dir / "gone.img").c_str();
  std::string file = dir / "tos.sts";
  ASSERT_TRUE(SaveSnapShot(file.c_str(), -1, false));
  ROMFile = rom.c_str();
  headless_run_frames(10);
  // The user is asked to find the image; without an answer the load gives up.
  EXPECT_FALSE(LoadSnapShot(file.c_str(), false, true, false));
  EXPECT_EQ(std::string(ROMFile.c_str()), rom);
  EXPECT_NE(headless_cpu_state().find("PC=E00"), std::string::npos) << "cold reset into TOS";
}

}  // namespace
