// Blank disks of the three kinds the disk manager makes, used by EmuTOS: booted from a host
// folder as C:, our program BLANKUSE.PRG writes a file to the disk in A and to the one in B
// (formatting an STW disk first, as it comes unformatted like a new real disk). After the
// disks are ejected the files are read back on the host side with mtools.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gemdos_emutos.h"
#include "storage/blank_disk.h"
#include "storage/stw.h"

namespace {

// A program's standard output, run with an argument vector; "" when it failed.
std::string output_of(std::vector<std::string> args) {
  int fd[2];
  if (pipe(fd) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    // Blank ST disks begin their FAT with 0xF0 while the boot sector says 0xF9: TOS does
    // not mind, mtools' MS-DOS check does.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    close(fd[0]);
    close(fd[1]);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

class BlankDiskOnEmuTos : public GemdosOnEmuTos {
protected:
  void SetUp() override {
    GemdosOnEmuTos::SetUp();
    if (IsSkipped()) return;
    if (output_of({"mtype", "--version"}).empty() && output_of({"mdir", "--version"}).empty())
      GTEST_SKIP() << "mtools is not installed";
    install("gemdos_blankuse", "AUTO/BLANKUSE.PRG");
  }
  // Boots with the disks in A and B, runs until the program is done, ejects.
  void run(const std::string &a, const std::string &b) {
    HeadlessOptions o;
    o.tos = tos_path();
    o.drives.push_back({2, drive_c});
    o.disk[0] = a;
    o.disk[1] = b;
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
    bool done = false;
    for (int f = 0; f < 20000 && !done; f += 50) {
      headless_run_frames(50);
      done = headless_lpeek(RESULTS) == 0x424C4E4B;
    }
    EXPECT_TRUE(done) << "BLANKUSE.PRG did not finish";
    headless_run_frames(50);
    EXPECT_TRUE(headless_eject_disks(error)) << error;
  }
  static std::string mtype(const std::string &image) {
    return output_of({"mtype", "-i", image, "::FROMST.TXT"});
  }
};

}  // namespace

TEST_F(BlankDiskOnEmuTos, StandardCustomAndStwBlanksTakeAFile) {
  std::string standard = top / "Blank Disk.st", custom = top / "Custom.st", stw = top / "STW Disk.stw";
  ASSERT_EQ(floppy_create_blank_image(standard.c_str(), 1440, 9, 2), 1);
  // The custom dialog's defaults: tracks 0 to 80, 9 sectors, 2 sides.
  ASSERT_EQ(floppy_create_blank_image(custom.c_str(), 81 * 9 * 2, 9, 2), 1);
  run(standard, custom);
  EXPECT_EQ(result(0), 6) << "Fcreate A";
  EXPECT_EQ(result(1), 19) << "Fwrite A";
  EXPECT_EQ(result(3), 19) << "Fwrite B";
  EXPECT_EQ(mtype(standard), "WRITTEN BY THE ST\r\n");
  EXPECT_EQ(mtype(custom), "WRITTEN BY THE ST\r\n");
  std::string listing = output_of({"mdir", "-i", custom, "::"});
  EXPECT_NE(listing.find("FROMST   TXT"), std::string::npos) << listing;

  ASSERT_TRUE(floppy_create_blank_stw(stw.c_str()));
  write("FORMATB", "");
  std::string again = top / "again.st";
  ASSERT_EQ(floppy_create_blank_image(again.c_str(), 1440, 9, 2), 1);
  run(again, stw);
  EXPECT_EQ(result(4), 0) << "formatted without error";
  EXPECT_EQ(result(3), 19) << "Fwrite B";
  // The STW disk as sectors, through the project's own converter, for mtools.
  std::string back = top / "stw.st";
  output_of({STWCONV, stw, back});
  ASSERT_EQ(access(back.c_str(), F_OK), 0) << "converted";
  EXPECT_EQ(mtype(back), "WRITTEN BY THE ST\r\n");
}
