#include "gemdos_emutos.h"

#include <ctime>
#include <set>
#include <vector>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

// A host time in local time and the DOS time and date words it gives.
struct DosStamp {
  time_t host;
  uint32_t time_then_date;
};

DosStamp stamp_2001_02_03() {
  struct tm t = {};
  t.tm_year = 101, t.tm_mon = 1, t.tm_mday = 3, t.tm_hour = 4, t.tm_min = 5, t.tm_sec = 6, t.tm_isdst = -1;
  uint32_t time = 6 / 2 | 5 << 5 | 4 << 11, date = 3 | 2 << 5 | (2001 - 1980) << 9;
  return {mktime(&t), time << 16 | date};
}

void set_mtime(const std::string &path, time_t when) {
  struct utimbuf times = {when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// A program file: header, text, then what follows it (the relocation table).
std::string program_file(uint32_t text_length, const std::string &text, const std::string &tail) {
  std::string f = {'\x60', '\x1A'};
  for (uint32_t v : {text_length, 0u, 0u, 0u, 0u, 0u})
    for (int s = 24; s >= 0; s -= 8) f += char(v >> s);
  f += std::string(2, '\0');
  return f + text + tail;
}

bool owner_may_write(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

TEST_F(GemdosOnEmuTos, ProgramFromHostDriveWorksWithFilesAndFolders) {
  install("gemdos_files");
  write("input.txt", "hello from the host\n");
  ASSERT_TRUE(boot_and_wait());
  EXPECT_EQ(result(0), 2);                    // booted from C:
  EXPECT_EQ(result(1), 0);                    // Dcreate newdir
  EXPECT_GE(result(2), 6);                    // Fcreate handle
  EXPECT_EQ(result(3), 26);                   // Fwrite
  EXPECT_EQ(result(4), 10);                   // Fseek
  EXPECT_EQ(result(5), 5);                    // Fread
  EXPECT_EQ(uint32_t(result(6)), text4("KLMN"));
  EXPECT_EQ(result(7), 0);                    // Fclose
  EXPECT_EQ(result(8), 0);                    // Frename
  EXPECT_EQ(result(9), 0);                    // Fcreate + Fclose
  EXPECT_EQ(result(10), 0);                   // Fdelete
  EXPECT_EQ(result(11), -33);                 // Fopen of the deleted file
  EXPECT_EQ(result(12), 0);                   // Dcreate SUB
  EXPECT_EQ(result(13), 0);                   // Dsetpath
  EXPECT_EQ(result(14), 0);                   // Dgetpath
  EXPECT_EQ(uint32_t(result(15)), text4("\\NEW"));
  EXPECT_EQ(result(16), 0);                   // Fsfirst
  EXPECT_EQ(result(17), -49);                 // the list ends
  EXPECT_EQ(result(18), 4);                   // ".", "..", RESULT.TXT, SUB
  EXPECT_EQ(result(19), 7);
  EXPECT_EQ(result(20), 0);                   // Ddelete SUB
  EXPECT_GE(result(21), 6);                   // Fopen \INPUT.TXT
  EXPECT_EQ(result(22), 20);
  EXPECT_EQ(uint32_t(result(23)), text4("hell"));
  EXPECT_EQ(result(24), 0);
  EXPECT_EQ(result(25), 8);                   // Fwrite from the TOS ROM

  EXPECT_EQ(TempDir::Read(c("NEWDIR/RESULT.TXT")), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(TempDir::Read(c("NEWDIR/ROM.BIN")), TempDir::Read(tos_path()).substr(0, 8));
  EXPECT_FALSE(fs::exists(c("NEWDIR/DATA.TXT")));
  EXPECT_FALSE(fs::exists(c("NEWDIR/TEMP.TXT")));
  EXPECT_FALSE(fs::exists(c("NEWDIR/SUB")));
}

TEST_F(GemdosOnEmuTos, SearchesListUpperCase83NamesAndEnd) {
  install("gemdos_search");
  write("LIST/Readme.Txt", "first");
  write("LIST/readme.txt", "second!");  // the same name to the ST
  write("LIST/longname.text", "not 8.3");
  write("LIST/ro.txt", "read only");
  fs::permissions(c("LIST/ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  DosStamp when = stamp_2001_02_03();
  set_mtime(write("LIST/dated.bin", "0123456789"), when.host);
  fs::create_directories(c("LIST/sub"));
  top.Write("outside.txt", "secret");
  fs::create_symlink(top / "outside.txt", c("LIST/link.txt"));
  fs::create_symlink(c("LIST/dated.bin"), c("LIST/ok.lnk"));
  ASSERT_TRUE(boot_and_wait());

  EXPECT_EQ(result(0), 0);
  EXPECT_EQ(result(1), -49);
  ASSERT_EQ(result(2), 4);
  std::set<std::string> names;
  for (int k = 0; k < result(2); k++) {
    std::string name;
    for (uint32_t i = 0; i < 14 && headless_peek(0x300 + 16 * k + i); i++) name += char(headless_peek(0x300 + 16 * k + i));
    names.insert(name);
    EXPECT_EQ(headless_peek(0x300 + 16 * k + 14), name == "RO.TXT" ? 1 : 0) << name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"README.TXT", "RO.TXT", "DATED.BIN", "OK.LNK"}));
  EXPECT_EQ(uint32_t(result(3)), when.time_then_date);
  EXPECT_EQ(result(4), 10);
  EXPECT_EQ(result(5), 7);  // with SUB, "." and ".."
  EXPECT_EQ(result(6), 0x10);
  EXPECT_EQ(result(7), 0);  // volume label
  EXPECT_EQ(uint32_t(result(8)), text4("DEVA"));
  EXPECT_EQ(result(9), 9);
  EXPECT_EQ(result(10), -49);
  EXPECT_EQ(result(11), 0);  // two searches keep their own places
  EXPECT_EQ(result(12), 0);
  EXPECT_EQ(result(13), -49);  // a copied DTA continues no search
}

TEST_F(GemdosOnEmuTos, ProgramsStayInsideTheDriveAndRam) {
  install("gemdos_safety");
  top.Write("outside.txt", "secret");
  fs::create_symlink(top.path, c("OUT"));
  fs::create_symlink(top / "outside.txt", c("SECRET.LNK"));
  write("RO.TXT", "read only");
  fs::permissions(c("RO.TXT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  write("BIG.BIN", std::string(256, 'B'));
  write("NOTPRG.PRG", "this is not a program");
  write("KEEP1.TXT", "1");
  write("KEEP2.TXT", "2");
  std::string rts_rts = "\x4E\x75\x4E\x75\x4E\x75\x4E\x75";
  write("FARREL.PRG", program_file(8, rts_rts, std::string("\x00\x01\x00\x00\x00", 5)));  // beyond the text
  write("ODDREL.PRG", program_file(8, rts_rts, std::string("\x00\x00\x00\x02\x03\x00", 6)));  // odd step
  write("SHORT.PRG", program_file(1000, rts_rts, ""));  // text cut short
  ASSERT_TRUE(boot_and_wait());

  for (int k = 0; k < 10; k++) EXPECT_EQ(result(k), -33) << "way out " << k;
  EXPECT_EQ(result(10), -34);  // Fcreate through a link out: no folder of the drive
  EXPECT_EQ(result(11), -34);  // Dcreate through it
  EXPECT_EQ(result(12), -34);  // Fsfirst through it
  EXPECT_GE(result(13), 6);    // a read-only file opens for reading
  EXPECT_EQ(result(14), -36);  // and refuses writing
  EXPECT_EQ(result(15), 9);
  EXPECT_EQ(result(16), 0);
  EXPECT_EQ(result(17), -36);  // read and write
  EXPECT_EQ(result(18), -36);  // write only
  EXPECT_EQ(result(19), -36);  // Fcreate over it
  EXPECT_EQ(result(20), -36);  // Fdelete
  EXPECT_EQ(result(21), -33);  // Fdelete by pattern
  EXPECT_EQ(result(22), -40);  // Fread across the top of RAM
  EXPECT_EQ(result(23), 1);    // wrote nothing there
  EXPECT_EQ(result(24), -40);  // Fread into the cartridge space
  EXPECT_EQ(result(25), -40);  // Fwrite from across the top
  EXPECT_EQ(result(26), 256);  // Fseek to the end
  EXPECT_EQ(result(27), -64);  // one beyond
  EXPECT_EQ(result(28), 255);
  EXPECT_EQ(result(29), -66);  // Pexec of a file without the program header
  EXPECT_EQ(result(30), 0);    // its basepage was given back
  EXPECT_EQ(result(31), -33);  // a name at no RAM does not end: no file
  EXPECT_EQ(result(32), -40);  // a DTA at no RAM
  EXPECT_EQ(result(33), -66);  // a relocation beyond the program
  EXPECT_EQ(result(34), -66);  // an odd relocation step
  EXPECT_EQ(result(35), -66);  // text shorter than its header says
  EXPECT_EQ(result(36), 0);    // all their memory given back

  EXPECT_EQ(TempDir::Read(top / "outside.txt"), "secret");
  EXPECT_FALSE(fs::exists(top / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(top / "NEWDIR"));
  EXPECT_EQ(TempDir::Read(c("RO.TXT")), "read only");
  EXPECT_FALSE(owner_may_write(c("RO.TXT")));
  EXPECT_TRUE(fs::exists(c("KEEP1.TXT")) && fs::exists(c("KEEP2.TXT")));
  EXPECT_EQ(fs::file_size(c("BIG.BIN")), 256u);
}

// A system-information program's sums: Dfree of the host drive, on the disk the test runs
// on, multiplied out in 32 bits neither wraps nor puts the free space above the total.
TEST_F(GemdosOnEmuTos, DfreeBytesFitA32BitSum) {
  install("gemdos_dfree");
  ASSERT_TRUE(boot_and_wait());
  EXPECT_EQ(result(0), 0);
  uint32_t free_clusters = uint32_t(result(1)), total = uint32_t(result(2));
  uint64_t cluster = uint64_t(uint32_t(result(3))) * uint32_t(result(4));
  EXPECT_EQ(result(3), 512);
  EXPECT_GE(free_clusters, 1u);
  EXPECT_LE(free_clusters, total);
  EXPECT_EQ(uint64_t(uint32_t(result(5))), total * cluster) << "the total wrapped";
  EXPECT_EQ(uint64_t(uint32_t(result(6))), free_clusters * cluster);
  EXPECT_GE(result(5), 0) << "the total must fit a signed long";
}

class GemdosChildren : public GemdosOnEmuTos, public ::testing::WithParamInterface<bool> {};

// With the specific hacks a program loaded here is started as "go, then free";
// without them as "just go", and its end gives its memory back.
TEST_P(GemdosChildren, ConsoleAttributesDatesAndChildPrograms) {
  install("gemdos_misc");
  install("gemdos_child", "CHILD.PRG");
  write("RO.TXT", "read only");
  fs::permissions(c("RO.TXT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(c("SUB"));
  DosStamp when = stamp_2001_02_03();
  set_mtime(write("DATED.TXT", "dated"), when.host);
  time_t now = time(nullptr);
  struct tm today;
  localtime_r(&now, &today);
  ASSERT_TRUE(boot_and_wait(3000, GetParam()));

  EXPECT_GE(result(0), 6);
  EXPECT_EQ(result(1), 0);     // Fforce(1, handle)
  EXPECT_EQ(result(2), 11);    // Cconws into the file
  EXPECT_EQ(result(3), 0);     // Fclose(1)
  EXPECT_LT(result(4), 0);     // the handle is closed with it
  EXPECT_EQ(TempDir::Read(c("LOG.TXT")), "forced text");
  EXPECT_EQ(result(5), 1);     // Fattrib of a read-only file
  EXPECT_EQ(result(6), 0x10);  // of a folder
  EXPECT_EQ(result(7), 1);     // made read-only on request
  EXPECT_FALSE(owner_may_write(c("LOG.TXT")));
  EXPECT_EQ(result(8), 0);     // Dfree
  EXPECT_EQ(result(9), 512);
  EXPECT_GE(result(10), 1);
  EXPECT_EQ(result(11), 0);    // Fdatime
  EXPECT_EQ(uint32_t(result(12)), when.time_then_date);
  EXPECT_EQ(uint32_t(result(13)), 0x12345678u);
  EXPECT_EQ(result(14), 42);   // Pexec load and go: the child's exit code
  EXPECT_GT(result(15), 0);    // load only: the basepage
  EXPECT_EQ(result(16), 1);
  EXPECT_EQ(result(17), 0);
  uint32_t date = uint32_t(today.tm_mday | (today.tm_mon + 1) << 5 | (today.tm_year - 80) << 9);
  EXPECT_EQ(uint32_t(result(18)), date);
  EXPECT_EQ(result(19), 2);
  EXPECT_EQ(result(20), 0);
  EXPECT_EQ(result(21), 0);  // a child's search leaves the parent's alone
  EXPECT_EQ(result(22), 0);  // Tsetdate to the host's date: still the host's clock
  EXPECT_EQ(result(23), 0x1421);  // another date: TOS's own clock from then on
  EXPECT_EQ(headless_lpeek(0x3F8), text4("KID!"));
  EXPECT_EQ(headless_lpeek(0x3FC), 1u);  // the child ran once and was relocated
}

INSTANTIATE_TEST_SUITE_P(SpecificHacks, GemdosChildren, ::testing::Bool());

// TOS goes on through the AUTO folder after a program that ran a search of its own.
TEST_F(GemdosOnEmuTos, AutoFolderRunsEveryProgram) {
  install("gemdos_child", "AUTO/CHILD1.PRG");
  install("gemdos_child", "AUTO/CHILD2.PRG");
  HeadlessOptions o;
  o.tos = tos_path();
  o.drives.push_back({2, drive_c});
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  for (int done = 0; done < 3000 && headless_lpeek(0x3FC) != 2; done += 50) headless_run_frames(50);
  EXPECT_EQ(headless_lpeek(0x3F8), text4("KID!"));
  EXPECT_EQ(headless_lpeek(0x3FC), 2u);
}

TEST(GemdosDriverOptions, DrivesAndBootDriveFromTheCommandLine) {
  auto parse = [](std::vector<const char *> args, HeadlessOptions &o, std::string &error) {
    args.insert(args.begin(), {"st-headless", "--tos", "t.img"});
    return headless_parse(int(args.size()), const_cast<char **>(args.data()), o, error);
  };
  HeadlessOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--drive", "d=/x/", "--drive", "C=/y", "--boot", "d"}, o, error)) << error;
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0], (std::pair<int, std::string>{3, "/x"}));
  EXPECT_EQ(o.drives[1], (std::pair<int, std::string>{2, "/y"}));
  EXPECT_EQ(o.boot_drive, 3);
  ASSERT_TRUE(parse({"--boot", "off"}, o, error));
  EXPECT_EQ(o.boot_drive, 1);
  for (std::vector<const char *> bad : {std::vector<const char *>{"--drive", "B=/x"}, {"--drive", "C"},
                                         {"--drive", "C:/x"}, {"--boot", "A"}, {"--boot", "CD"}}) {
    HeadlessOptions fresh;
    EXPECT_FALSE(parse(bad, fresh, error)) << bad[0] << " " << bad[1];
  }
}

}  // namespace
