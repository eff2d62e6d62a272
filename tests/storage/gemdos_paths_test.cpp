/*
 * Checks how a path from an ST program becomes a path on the host, with a temporary folder mounted
 * as drive C:. The work goes through globals: a path is put into vemrdos_filename,
 * vemrdos_get_file_path completes and normalises it there, and vemrdos_get_PC_path looks the
 * result up below mount_path and leaves a host path in PC_filename. The tests give the second step
 * a complete path, from the first or written out. The last tests use the same mount table for the
 * boot drive, the drive bits in ST memory and the dropping of stale current paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "cpu/stmemory.h"
#include "machine/mmu.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "tests/support/tempdir.h"

namespace {

// Drive C: is TempDir/drive; beside it lies a file the ST must never reach.
class GemdosPaths : public ::testing::Test {
protected:
  TempDir root;
  std::string drive;

  void SetUp() override {
    drive = root / "drive";
    root.Write("outside.txt", "secret");
    root.Write("drive/Readme.Txt", "read me");
    root.Write("drive/games/x.prg", "program");
    // The links cover the ways out: OUT leads to the folder above the drive, SECRET.LNK to a file
    // there and DEAD to a target there that does not exist. INNER stays inside and must keep
    // working.
    std::filesystem::create_symlink(root.path, drive + "/OUT");
    std::filesystem::create_symlink(root / "outside.txt", drive + "/SECRET.LNK");
    std::filesystem::create_symlink(root / "nothing", drive + "/DEAD");
    std::filesystem::create_symlink(drive + "/games", drive + "/INNER");
    // The init comes before the mount so that it cannot undo it. Drives are numbered from A: as 0,
    // so index 2 is C:.
    vemrdos_init();
    mount_flag[2] = true;
    mount_path[2] = drive.c_str();
    vemrdos_current_drive = 2;
    vemrdos_boot_drive = 2;
  }
  void TearDown() override { vemrdos_init(); }

  // The normalised ST path, or "TOS" when no host folder serves it.
  static std::string st_path(const char *given) {
    vemrdos_filename = given;
    if (vemrdos_get_file_path() != 0) return "TOS";
    return vemrdos_filename.c_str();
  }
};

TEST_F(GemdosPaths, StPathsAreCompletedAndNormalised) {
  struct Case {
    const char *current_path, *given, *expected;
  } cases[] = {
      {"", "C:\\AUTO\\..\\FOO.PRG", "C:\\FOO.PRG"},
      {"", "C:\\LONGFILENAME.TXT", "C:\\LONGFILE.TXT"},
      {"", "c:\\name.text", "C:\\NAME.TEX"},
      {"", "C:\\A.B.C", "C:\\A.B"},
      {"", "C:\\DIR\\FILE X.TXT", "C:\\DIR\\FILE"},
      {"", "C:\\.\\DIR\\.\\F", "C:\\DIR\\F"},
      {"", "C:\\..\\..\\F", "C:\\F"},
      {"", "C:\\...\\F", "C:\\F"},
      {"", "C:\\A/..\\F", "C:\\A-.\\F"},
      {"", "C:\\DIR\\", "C:\\DIR\\"},
      {"", "C:", "C:\\"},
      {"\\GAMES", "X.PRG", "C:\\GAMES\\X.PRG"},
      {"\\GAMES", "\\X.PRG", "C:\\X.PRG"},
      {"\\GAMES", "..\\X.PRG", "C:\\X.PRG"},
      {"\\GAMES", "C:X.PRG", "C:\\GAMES\\X.PRG"},
      {"\\GAMES", "C:..\\..\\X", "C:\\X"},
      {"", "CON:", "TOS"},
      {"", "prn:", "TOS"},
      {"", "A:\\X.PRG", "TOS"},
      {"", "D:\\X.PRG", "TOS"},
  };
  // In A/..\F the slash is turned into a dash, so the part is a file name, cut at its second dot
  // to "A-.", and no step to the parent folder. A space ends a name along with its extension: FILE
  // X.TXT becomes FILE.
  for (const Case &c : cases) {
    mount_gemdos_path[2] = c.current_path;
    EXPECT_EQ(st_path(c.given), c.expected) << c.given << " with current path " << c.current_path;
  }
  // With A: current, which is not mounted, a path without a letter belongs to TOS, while one that
  // names C: is still served.
  vemrdos_current_drive = 0;
  EXPECT_EQ(st_path("X.PRG"), "TOS");
  EXPECT_EQ(st_path("C:\\X.PRG"), "C:\\X.PRG");
}

TEST_F(GemdosPaths, HostNamesAreMatchedIgnoringCase) {
  vemrdos_filename = "C:\\README.TXT";
  ASSERT_TRUE(vemrdos_get_PC_path());
  EXPECT_EQ(std::string(PC_filename), drive + "/Readme.Txt");
  mount_gemdos_path[2] = "\\GAMES";
  ASSERT_EQ(st_path("X.PRG"), "C:\\GAMES\\X.PRG");
  ASSERT_TRUE(vemrdos_get_PC_path());
  EXPECT_EQ(std::string(PC_filename), drive + "/games/x.prg");
  vemrdos_filename = "C:\\NEW\\FILE.TXT";  // what does not exist keeps the ST's spelling
  ASSERT_TRUE(vemrdos_get_PC_path());
  EXPECT_EQ(std::string(PC_filename), drive + "/NEW/FILE.TXT");
}

// Whatever the ST path, the host path lies in the drive's folder, links followed.
TEST_F(GemdosPaths, HostPathsNeverLeaveTheDrivesFolder) {
  struct Case {
    const char *given;
    bool allowed;
  } cases[] = {
      {"C:\\..\\OUTSIDE.TXT", true},  // held at the root: drive/OUTSIDE.TXT
      {"C:..\\OUTSIDE.TXT", true},
      {"\\..\\..\\OUTSIDE.TXT", true},
      {"C:\\/..\\/..\\OUTSIDE.TXT", true},
      {"C:\\OUT\\OUTSIDE.TXT", false},
      {"C:\\OUT", false},
      {"C:\\OUT\\NEW\\DEEPER.TXT", false},
      {"C:\\SECRET.LNK", false},
      {"C:\\DEAD", false},
      {"C:\\INNER\\X.PRG", true},
      {"C:\\", true},
      {"C:\\NEW.TXT", true},
  };
  // The temporary folder may itself be reached through a link, so resolved paths are compared with
  // the drive's own resolved path.
  std::string real_drive = std::filesystem::canonical(drive).string();
  for (const Case &c : cases) {
    ASSERT_NE(st_path(c.given), "TOS") << c.given;
    bool inside = vemrdos_get_PC_path();
    EXPECT_EQ(inside, c.allowed) << c.given << " -> " << PC_filename.c_str();
    if (!inside) continue;
    std::string host = PC_filename.c_str();
    EXPECT_EQ(host.compare(0, drive.size() + 1, drive + "/"), 0) << host;
    EXPECT_EQ(host.find("/.."), std::string::npos) << host;
    std::error_code ec;
    // weakly_canonical resolves the part that exists and keeps the rest, which a new name such as
    // NEW.TXT needs.
    std::string resolved = std::filesystem::weakly_canonical(host, ec).string();
    EXPECT_EQ(resolved.compare(0, real_drive.size(), real_drive), 0) << resolved;
  }
}

TEST_F(GemdosPaths, BootDriveFollowsTheDiskInDriveA) {
  ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_0), 0u);
  EXPECT_EQ(vemrdos_get_boot_drive(), 2);
  vemrdos_boot_drive = 1;  // off
  EXPECT_EQ(vemrdos_get_boot_drive(), 0);
  vemrdos_boot_drive = 4;  // E: is not mounted
  EXPECT_EQ(vemrdos_get_boot_drive(), 0);
  vemrdos_boot_drive = 2;

  std::string image = root / "boot.st";
  ASSERT_EQ(floppy_create_blank_image(image.c_str(), 720, 9, 1), 1);
  ASSERT_EQ(FloppyDrive[0].SetDisk(image.c_str()), 0);
  EXPECT_EQ(vemrdos_get_boot_drive(), 0);
  EXPECT_EQ(vemrdos_set_drive_reset(), 0);
  FloppyDrive[0].RemoveDisk();

  vemrdos_current_drive = 0;
  mount_gemdos_path[2] = "\\GAMES";
  mount_flag[5] = true;  // F:
  mount_path[5] = drive.c_str();
  // ST addresses count down from the end of the host's block, which is how the long at 0x4C2 is
  // found. It is cleared so that the bits read below come from the reset.
  host_wr32(Mem_End_minus_4 - 0x4C2, 0);
  vemrdos_reset();
  EXPECT_EQ(vemrdos_current_drive, 2);
  // Bits 0, 1, 2 and 5 give 1 + 2 + 4 + 32 = 39, which is 0x27.
  EXPECT_EQ(ram_lpeek(0x4C2), 0x27u);  // A, B, C and F
  EXPECT_TRUE(mount_gemdos_path[2].Empty());
  mount_flag[5] = false;
  vemrdos_update_drvbits();  // bits are only added
  EXPECT_EQ(ram_lpeek(0x4C2), 0x27u);
}

TEST_F(GemdosPaths, CheckPathsDropsWhatIsGone) {
  mount_gemdos_path[2] = "\\GAMES";
  vemrdos_check_paths();
  EXPECT_EQ(std::string(mount_gemdos_path[2]), "\\GAMES");
  mount_gemdos_path[2] = "\\OUT";  // a link out of the folder is no folder of the drive
  vemrdos_check_paths();
  EXPECT_TRUE(mount_gemdos_path[2].Empty());
  mount_gemdos_path[2] = "\\GAMES";
  std::filesystem::remove_all(drive + "/games");
  vemrdos_check_paths();
  EXPECT_TRUE(mount_gemdos_path[2].Empty());
  EXPECT_EQ(vemrdos_current_drive, 2);
  // Losing a folder left C: current; losing the mount makes A: current.
  mount_flag[2] = false;
  vemrdos_check_paths();
  EXPECT_EQ(vemrdos_current_drive, 0);
  EXPECT_FALSE(vemrdos_check_mount(26));
  EXPECT_FALSE(vemrdos_check_mount(-1));
}

}  // namespace
