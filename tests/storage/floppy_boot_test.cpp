// EmuTOS boots from a floppy made by the blank-disk code, runs the AUTO folder's program
// from it, and the file that program writes through GEMDOS is in the image after ejection.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "disk_fixtures.h"
#include "fat12.h"
#include "headless.h"
#include "cpu/stmemory.h"
#include "storage/blank_disk.h"
#include "storage/floppy_image.h"
#include "support/configstorefile.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

// A disk made by the blank-disk code with one program in its AUTO folder.
Bytes boot_disk(const ScratchFolder &dir, const char *program = AUTORUN_PRG) {
  std::string blank = dir / "blank.st";
  remove(blank.c_str());
  EXPECT_EQ(floppy_create_blank_image(blank.c_str(), 1440, 9, 2), 1);
  Bytes img = read_file(blank);
  Fat12(img).add_file_in_folder("AUTO       ", "AUTORUN PRG", read_file(program));
  return img;
}

// The two characters after the mark a program leaves in RAM, empty while it is not there.
std::string find_mark(const std::string &mark) {
  const uint32_t n = uint32_t(mark.size());
  for (uint32_t a = 0x800; a + n + 2 < mem_len; a++) {
    uint32_t k = 0;
    while (k < n && headless_peek(a + k) == uint8_t(mark[k])) k++;
    if (k == n) return {char(headless_peek(a + n)), char(headless_peek(a + n + 1))};
  }
  return "";
}

// A program's exit status, run with an argument vector and its output dropped; its error
// output goes into the file named, when one is.
int run_program(std::vector<std::string> args, const std::string &errors = "") {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    if (!errors.empty() && !freopen(errors.c_str(), "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FloppyBootTest : public ::testing::Test {
protected:
  ScratchFolder dir;
  void SetUp() override {
    struct stat st;
    if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  }
  // Boots with the image in drive A until the program's mark shows, then ejects.
  std::string boot(const std::string &image, const std::string &mark_text = "VEMRA AUTO RAN ") {
    HeadlessOptions o;
    o.tos = tos_path();
    o.disk[0] = image;
    o.write_dir = dir.path;  // where the tests look for temporary files left behind
    std::string error;
    EXPECT_TRUE(headless_start(o, error)) << error;
    std::string mark;
    for (int frames = 0; frames < 1500 && mark.empty(); frames += 50) {
      headless_run_frames(50);
      mark = find_mark(mark_text);
    }
    EXPECT_TRUE(headless_eject_disks(error)) << error;
    return mark;
  }
  // The file the program wrote, read from the raw sectors of an image.
  static std::string file_on_sectors(Bytes img) {
    Bytes data;
    if (!Fat12(img).read_root_file("VEMRA   DAT", &data)) return "";
    return std::string(data.begin(), data.end());
  }
  std::string file_on(const std::string &image) { return file_on_sectors(read_file(image)); }
};

TEST_F(FloppyBootTest, RawImageBootsAndKeepsWhatTheProgramWrote) {
  std::string image = dir / "boot.st";
  write_file(image, boot_disk(dir));
  EXPECT_EQ(boot(image), "1W");
  EXPECT_EQ(file_on(image), "1") << "written back at ejection";
  // Inserted again, the program reads its file back through GEMDOS.
  EXPECT_EQ(boot(image), "2W");
  EXPECT_EQ(file_on(image), "2");
}

// The converter run as a user runs it.
int stwconv(const std::string &from, const std::string &to, const std::string &errors = "") {
  return run_program({STWCONV, from, to}, errors);
}

std::string text_of(const std::string &path) {
  Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

// The output's name must fit the direction, which the input's name gives: a raw image
// named ".stw", or an STW image named other than ".st", would be inserted as the other kind
// of image. Such a name is refused with the reason, and nothing is written.
TEST(StwConverter, OutputNamesOfTheOtherKindAreRefused) {
  ScratchFolder dir;
  const std::string raw = dir / "a.st", stw = dir / "a.stw", errors = dir / "errors.txt";
  write_file(raw, raw_image(1440, 9, 2));
  ASSERT_EQ(stwconv(raw, stw), 0);
  struct Case {
    std::string from, to, reason;
  } cases[] = {
      {raw, "c.st", "a raw image converts into an STW image, whose name ends in .stw"},
      {raw, "c.msa", "a raw image converts into an STW image, whose name ends in .stw"},
      {stw, "c.stw", "an STW image converts into a raw image, whose name ends in .st"},
      {stw, "c.dim", "an STW image converts into a raw image, whose name ends in .st"},
      {stw, "c", "an STW image converts into a raw image, whose name ends in .st"},
  };
  for (const Case &c : cases) {
    const std::string out = dir / c.to;
    EXPECT_EQ(stwconv(c.from, out, errors), 1) << c.from << " to " << c.to;
    EXPECT_EQ(text_of(errors), "stwconv: " + out + ": " + c.reason + "\n");
    EXPECT_FALSE(file_exists(out)) << c.to;
  }
  EXPECT_EQ(dir.count("vemra-"), 0);
  // Either case of the extension will do.
  EXPECT_EQ(stwconv(stw, dir / "B.ST"), 0);
  EXPECT_EQ(read_file(dir / "B.ST"), raw_image(1440, 9, 2));
  EXPECT_EQ(stwconv(raw, dir / "B.STW"), 0);
}

TEST_F(FloppyBootTest, StwImageMadeByTheConverterBootsLikeTheRawImage) {
  Bytes raw = boot_disk(dir);
  std::string st = dir / "boot.st", stw = dir / "boot.stw", back = dir / "back.st";
  write_file(st, raw);
  ASSERT_EQ(stwconv(st, stw), 0);
  EXPECT_EQ(stwconv(st, stw), 1) << "an existing file is never overwritten";
  EXPECT_EQ(boot(stw), "1W") << "booted through the bit-level controller";
  ASSERT_EQ(stwconv(stw, back), 0) << "every sector of the written-back image is whole";
  EXPECT_EQ(file_on(back), "1");
  // The sector-level controller reads the file the bit-level one wrote.
  EXPECT_EQ(boot(back), "2W");

  // The same disk as a raw image gives the same results, sector for sector apart from the
  // file's directory entry, whose time comes from the clock.
  EXPECT_EQ(boot(st), "1W");
  Bytes after_raw = read_file(st), after_stw = read_file(back);
  ASSERT_EQ(after_raw.size(), after_stw.size());
  size_t differing = 0;
  for (size_t i = 0; i < after_raw.size(); i++) differing += after_raw[i] != after_stw[i];
  EXPECT_LE(differing, 4u);
}

}  // namespace

TEST_F(FloppyBootTest, MsaDimAndZippedImagesBootTheSameWay) {
  Bytes raw = boot_disk(dir);

  std::string msa = dir / "boot.msa";
  write_file(msa, msa_image(raw, 9, 2, 0, 79));
  EXPECT_EQ(boot(msa), "1W");
  TFloppyImage &B = FloppyDrive[1];
  ASSERT_EQ(B.SetDisk(msa.c_str()), 0) << "the MSA file written back is whole";
  EXPECT_EQ(file_on_sectors(read_file(B.MSATempFile.c_str())), "1");
  B.RemoveDisk(true);

  std::string dim = dir / "boot.dim";
  Bytes d(32, 0);
  d[0] = d[1] = 0x42;
  d.insert(d.end(), raw.begin(), raw.end());
  write_file(dim, d);
  EXPECT_EQ(boot(dim), "1W");
  Bytes after = read_file(dim);
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 32), Bytes(d.begin(), d.begin() + 32));
  EXPECT_EQ(file_on_sectors(Bytes(after.begin() + 32, after.end())), "1");

  // A disk from an archive is read-only: the program runs, its write is refused, and the
  // archive stays as it was.
  std::string zip = dir / "boot.zip";
  write_zip(zip, {{"readme.txt", Bytes(10, 'r')}, {"BOOT.ST", raw}});
  Bytes archive = read_file(zip);
  EXPECT_EQ(boot(zip), "1-");
  EXPECT_EQ(read_file(zip), archive);
  EXPECT_EQ(dir.count("ZIP"), 0);
  EXPECT_EQ(dir.count("MSA"), 0);
}

// A disk with AUTOFMT.PRG whose track 79, side 1 holds a pattern before the format.
constexpr size_t TRACK79_SIDE1 = (79 * 2 + 1) * 9 * 512;
Bytes format_disk(const ScratchFolder &dir) {
  Bytes raw = boot_disk(dir, AUTOFMT_PRG);
  for (size_t i = 0; i < 9 * 512; i++) raw[TRACK79_SIDE1 + i] = uint8_t(i);
  return raw;
}
// The formatted track holds 0xE5 and nothing before it changed.
void expect_formatted(const Bytes &before, const Bytes &after) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < 9 * 512; i++) ASSERT_EQ(after[TRACK79_SIDE1 + i], 0xE5) << i;
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(TRACK79_SIDE1), after.begin()));
}

TEST_F(FloppyBootTest, TosFormatsATrackThroughTheFormatFile) {
  Bytes raw = format_disk(dir);
  std::string image = dir / "format.st";
  write_file(image, raw);
  EXPECT_EQ(boot(image, "VEMRA FORMAT "), "YR") << "formatted and read back";
  expect_formatted(raw, read_file(image));
  EXPECT_EQ(GetCSFInt("BPB", "Sectors", 0, (image + ".vemrabpb").c_str()), 1440);
  EXPECT_EQ(dir.count("FMT"), 0);
}

TEST_F(FloppyBootTest, TosFormatsATrackOfAnStwDisk) {
  Bytes raw = format_disk(dir);
  std::string st = dir / "format.st", stw = dir / "format.stw", back = dir / "back.st";
  write_file(st, raw);
  ASSERT_EQ(stwconv(st, stw), 0);
  EXPECT_EQ(boot(stw, "VEMRA FORMAT "), "YR") << "written track by track and read back";
  ASSERT_EQ(stwconv(stw, back), 0);
  expect_formatted(raw, read_file(back));
}

// How the driver is started: its $TMPDIR and working folder (empty: this process's), the user
// it runs as (0: this process's) and the file its standard output goes to (empty: dropped).
struct DriverRun {
  std::string tmpdir, cwd, out, errors;
  uid_t user = 0;
};

const int kCannotRunAsUser = 125;

// Starts the driver with an argument vector.
pid_t start_driver(std::vector<std::string> args, const DriverRun &how = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (!freopen(how.out.empty() ? "/dev/null" : how.out.c_str(), "w", stdout)) _exit(126);
    if (!how.errors.empty() && !freopen(how.errors.c_str(), "w", stderr)) _exit(126);
    if (!how.tmpdir.empty()) setenv("TMPDIR", how.tmpdir.c_str(), 1);
    if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(126);
    if (how.user && (setgid(how.user) != 0 || setuid(how.user) != 0 || access(argv[0], X_OK) != 0))
      _exit(kCannotRunAsUser);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int wait_driver(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The driver's exit status.
int run_driver(std::vector<std::string> args, const DriverRun &how = {}) {
  return wait_driver(start_driver(std::move(args), how));
}

// The names in a folder, and in the folders in it as "folder/name".
std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      names.push_back(n);
      for (const std::string &inner : names_in(folder + "/" + n)) names.push_back(n + "/" + inner);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FloppyBootTest, HeadlessDriverWritesTheDisksBackWhenItEnds) {
  std::string image = dir / "cli.st";
  write_file(image, boot_disk(dir));
  std::string empty = dir / "b.st";
  write_file(empty, read_file(dir / "blank.st"));
  EXPECT_EQ(run_program({ST_HEADLESS, "--tos", tos_path(), "--frames", "700", "--disk-a", image,
                        "--disk-b", empty}),
            0);
  EXPECT_EQ(file_on(image), "1");
  // A disk that cannot be inserted stops the driver with the reason alone: the command line
  // was right, so no usage follows it.
  DriverRun how;
  how.errors = dir / "errors.txt";
  EXPECT_EQ(run_driver({ST_HEADLESS, "--tos", tos_path(), "--frames", "1", "--disk-a", dir / "none.st"}, how), 2);
  EXPECT_EQ(text_of(how.errors), "st-headless: cannot insert " + (dir / "none.st") + " into drive A\n");
}

TEST_F(FloppyBootTest, HeadlessDriverHelpPrintsTheUsage) {
  DriverRun how;
  how.out = dir / "help.txt";
  EXPECT_EQ(run_driver({ST_HEADLESS, "--help"}, how), 0);
  Bytes out = read_file(how.out);
  std::string text(out.begin(), out.end());
  EXPECT_EQ(text.rfind("usage: st-headless --tos FILE", 0), 0u) << text;
  EXPECT_NE(text.find("--write-dir FOLDER"), std::string::npos);
  how.errors = dir / "errors.txt";
  EXPECT_EQ(run_driver({ST_HEADLESS, "--frames"}, how), 2) << "an incomplete option";
  std::string errors = text_of(how.errors);
  EXPECT_EQ(errors.rfind("st-headless: unknown or incomplete option --frames\nusage: st-headless --tos FILE", 0), 0u)
      << "a usage error gives the usage: " << errors;
}

// An MSA disk is unpacked in a folder of the driver's own, as a user who may write nowhere
// else; a killed run's folder goes at the next start, and in a folder given to it the driver
// removes only the temporary files it makes itself.
TEST_F(FloppyBootTest, HeadlessDriverUnpacksDisksInAFolderOfItsOwn) {
  DriverRun how;
  how.tmpdir = dir / "tmp";
  how.cwd = dir / "cwd";
  how.user = geteuid() == 0 ? 65534 : 0;  // as root, as nobody: the folders above are not theirs
  std::string disks = dir / "disks", given = dir / "given";  // the user's own folders
  for (const std::string &folder : {how.tmpdir, disks, given}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    chmod(folder.c_str(), 0777);
  }
  ASSERT_EQ(mkdir(how.cwd.c_str(), 0755), 0);
  chmod(dir.path.c_str(), 0755);
  std::string tos = disks + "/tos.img", msa = disks + "/boot.msa";
  write_file(tos, read_file(tos_path()));
  write_file(msa, msa_image(boot_disk(dir), 9, 2, 0, 79));
  chmod(msa.c_str(), 0666);
  const std::vector<std::string> before = names_in(dir.path);

  int status = run_driver({ST_HEADLESS, "--tos", tos, "--frames", "700", "--disk-a", msa}, how);
  if (status == kCannotRunAsUser) GTEST_SKIP() << "the driver cannot run as user " << how.user;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names_in(dir.path), before) << "nothing left anywhere";
  TFloppyImage &B = FloppyDrive[1];
  ASSERT_EQ(B.SetDisk(msa.c_str()), 0);
  EXPECT_EQ(file_on_sectors(read_file(B.MSATempFile.c_str())), "1") << "the program ran from it";
  B.RemoveDisk(true);

  pid_t pid = start_driver({ST_HEADLESS, "--tos", tos, "--frames", "100000", "--disk-a", msa}, how);
  std::vector<std::string> left;
  for (int ms = 0; ms < 20000; ms += 10) {
    left = names_in(how.tmpdir);
    if (left.size() == 2 && left[1].find("/MSA") != std::string::npos) break;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  wait_driver(pid);
  ASSERT_EQ(left.size(), 2u) << "a folder with the unpacked disk";
  EXPECT_EQ(left[0].rfind("st-headless-" + std::to_string(pid) + "-", 0), 0u) << left[0];
  EXPECT_EQ(names_in(how.tmpdir), left) << "left by the killed run";
  EXPECT_EQ(run_driver({ST_HEADLESS, "--tos", tos, "--frames", "1"}, how), 0);
  EXPECT_TRUE(names_in(how.tmpdir).empty());

  for (const char *name : {"MSA1F.TMP", "ZIPABCD.TMP", "MSAGAME.TMP", "notes.txt"})
    write_file(given + "/" + name, {1});
  EXPECT_EQ(run_driver({ST_HEADLESS, "--tos", tos, "--frames", "1", "--write-dir", given}, how), 0);
  EXPECT_EQ(names_in(given), (std::vector<std::string>{"MSAGAME.TMP", "notes.txt"}));
  EXPECT_TRUE(names_in(how.tmpdir).empty());
}
