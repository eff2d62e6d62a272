// Names an ST program hands to GEMDOS for a host drive: of 99 to 200 characters, with
// dots, through files and through folders the drive lacks. NAMES.PRG makes the calls a
// list names; the same list runs on a host folder as C: and, served by TOS itself, on a
// floppy in A:, which shows that the answers expected here are TOS's.
#include "gemdos_emutos.h"

#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "storage/blank_disk.h"

namespace {

namespace fs = std::filesystem;

enum : uint8_t {
  DCREATE = 0x39, DDELETE = 0x3A, DSETPATH = 0x3B, FCREATE = 0x3C, FOPEN = 0x3D, FDELETE = 0x41,
  FATTRIB = 0x43, PEXEC = 0x4B, FSFIRST = 0x4E, FRENAME = 0x56,
};
const int32_t DONE = 1;  // what NAMES.PRG records for a handle it closed or a basepage it freed

// A name given without its drive letter: "?:\" stands for the drive's.
struct Call {
  uint8_t function;
  std::string name, new_name;  // new_name for Frename
  int32_t answer;              // the host drive's answer
  int32_t tos;                 // TOS's answer on its own drive
};

// "?:\" followed by ".\" (and one "DIR\..\" for an odd count) and the tail, length long.
std::string padded(size_t length, const std::string &tail) {
  std::string head = "?:\\";
  size_t room = length - head.size() - tail.size();
  if (room % 2) head += "DIR\\..\\", room -= 7;
  for (; room; room -= 2) head += ".\\";
  return head + tail;
}

// What each call answers for a name it cannot follow, as TOS answers it.
int32_t not_found(uint8_t function) {
  return function == FOPEN || function == FDELETE || function == PEXEC ? -33 : -34;
}

// For each call: the entry a name cut at 100 characters would name (a file, or a folder
// to make, delete or enter) and what follows it there; a name the call serves at 99 or
// 100 characters with its answer; and an entry a name of 200 characters names, which TOS
// serves with the answer given and the host drive does not.
struct Target {
  uint8_t function;
  std::string entry, after_cut;
  size_t served_length;
  std::string served;
  int32_t answer;
  std::string long_entry;
  int32_t long_tos;
};
const Target TARGETS[] = {
    {FCREATE, "KEEP.DAT", "\\", 99, "MADE.TXT", DONE, "LONG.TXT", DONE},
    {FOPEN, "KEEP.DAT", "\\", 100, "DIR\\IN.TXT", DONE, "KEEP.DAT", DONE},
    {FDELETE, "GAME.SAV", "\\", 99, "GONE.SAV", 0, "LONG.SAV", 0},
    {FRENAME, "NOTE.TXT", "\\", 100, "OLD.TXT", 0, "LONGOLD.TXT", 0},
    {DCREATE, "NEWDIR", "\\", 99, "MADEDIR", 0, "LONGDIR", 0},
    {FATTRIB, "KEEP.DAT", "\\", 100, "KEEP.DAT", 0, "KEEP.DAT", 0},
    {DDELETE, "EMPTY", "X", 99, "EMPTY", 0, "LONGEMP", 0},
    {DSETPATH, "DIR", "X", 100, "DIR", 0, "DIR", 0},
    {FSFIRST, "KEEP.DAT", "\\", 99, "KEEP.DAT", 0, "KEEP.DAT", 0},
    {PEXEC, "CHILD.PRG", "\\", 100, "CHILD.PRG", DONE, "CHILD.PRG", DONE},
};

std::vector<Call> the_calls() {
  std::vector<Call> calls;
  for (const Target &t : TARGETS) {
    int32_t nf = not_found(t.function);
    std::string cut = padded(100, t.entry);
    std::string to = t.function == FRENAME ? "?:\\RENAMED.TXT" : "";
    for (const std::string &name : {
             padded(99, t.entry + "\\X.TXT"),                // through it
             padded(100, "NOSUCH\\..\\" + t.entry),        // through a folder the drive lacks
             padded(100, "KEEP.DAT\\..\\" + t.entry),      // through a file and back
             "?:\\KEEP.DAT\\..\\" + t.entry,             // the same, short
             "?:\\KEEP.DAT\\.\\" + t.entry,
             cut + t.after_cut,                              // 101: cut, it names the entry
             cut + "\\" + padded(102, "X.TXT").substr(3),  // 200, through it
         })
      calls.push_back({t.function, name, to, nf, nf});
    calls.push_back({t.function, padded(t.served_length, t.served), to, t.answer, t.answer});
    std::string long_to = t.function == FRENAME ? "?:\\LONGNEW.TXT" : "";
    calls.push_back({t.function, padded(200, t.long_entry), long_to, nf, t.long_tos});
  }
  // Frename's new name: the same rules.
  std::string moved = padded(100, "MOVED.TXT");
  for (const std::string &to : {std::string("?:\\KEEP.DAT\\X.TXT"), std::string("?:\\NOSUCH\\..\\X.TXT"),
                                 moved + "\\", moved + "\\" + padded(102, "X.TXT").substr(3)})
    calls.push_back({FRENAME, "?:\\NOTE2.TXT", to, -34, -34});
  return calls;
}

int run(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GemdosNames : public GemdosOnEmuTos {
protected:
  const std::vector<Call> calls = the_calls();

  // The drive's files before the calls, in a folder below top.
  void fixture(const std::string &dir) const {
    for (const char *f : {"KEEP.DAT", "GAME.SAV", "NOTE.TXT", "NOTE2.TXT", "GONE.SAV", "OLD.TXT", "LONG.SAV",
                          "LONGOLD.TXT"})
      top.Write(dir + "/" + f, std::string(f) + " stays");
    top.Write(dir + "/DIR/IN.TXT", "in");
    fs::create_directories(top / (dir + "/EMPTY"));
    fs::create_directories(top / (dir + "/LONGEMP"));
    fs::copy_file(program_path("gemdos_child"), top / (dir + "/CHILD.PRG"));
    fs::create_directories(top / (dir + "/AUTO"));
    fs::copy_file(program_path("gemdos_names"), top / (dir + "/AUTO/NAMES.PRG"));
    std::string list;
    char letter = dir == "C" ? 'C' : 'A';
    auto on_drive = [&](std::string name) {
      for (size_t at = name.find("?:"); at != std::string::npos; at = name.find("?:")) name[at] = letter;
      return name;
    };
    for (const Call &c : calls) {
      list += char(c.function) + on_drive(c.name) + '\0';
      if (c.function == FRENAME) list += on_drive(c.new_name) + '\0';
    }
    list += std::string(1, char(DSETPATH)) + letter + ":\\" + '\0' + '\0';
    top.Write(dir + "/NAMES.DAT", list);
  }
  static std::vector<int32_t> answers() {
    std::vector<int32_t> r;
    uint32_t n = headless_lpeek(RESULTS + 4), at = headless_lpeek(RESULTS + 8);
    for (uint32_t k = 0; k < n; k++) r.push_back(int32_t(headless_lpeek(at + 4 * k)));
    return r;
  }
  static std::string shown(const Call &c) {
    std::string s = "function " + std::to_string(c.function) + ", " + std::to_string(c.name.size()) +
                    " characters: " + c.name;
    return c.function == FRENAME ? s + " to " + c.new_name : s;
  }
};

// What lies below a folder: each file with its contents, each folder as "<folder>".
std::map<std::string, std::string> tree(const std::string &folder) {
  std::map<std::string, std::string> t;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder)) {
    std::string name = e.path().string().substr(folder.size() + 1);
    t[name] = e.is_directory() ? "<folder>" : TempDir::Read(e.path().string());
  }
  return t;
}

TEST_F(GemdosNames, NoNameIsServedCutShortOrThroughWhatIsNoFolder) {
  fixture("C");
  std::map<std::string, std::string> before = tree(drive_c);
  ASSERT_TRUE(boot_and_wait());
  std::vector<int32_t> got = answers();
  ASSERT_EQ(got.size(), calls.size() + 1);
  for (size_t k = 0; k < calls.size(); k++) EXPECT_EQ(got[k], calls[k].answer) << shown(calls[k]);
  EXPECT_EQ(got.back(), 0);

  // Only the names served whole made their changes.
  std::map<std::string, std::string> expected = before;
  expected["MADE.TXT"] = "";
  expected.erase("GONE.SAV");
  expected["RENAMED.TXT"] = expected["OLD.TXT"];
  expected.erase("OLD.TXT");
  expected["MADEDIR"] = "<folder>";
  expected.erase("EMPTY");
  EXPECT_EQ(tree(drive_c), expected);
}

TEST_F(GemdosNames, TosAnswersTheSameOnItsOwnDrive) {
  if (run({"mcopy", "--version"}) != 0) GTEST_SKIP() << "mtools is not installed";
  fixture("A");
  std::string image = top / "a.st";
  ASSERT_EQ(floppy_create_blank_image(image.c_str(), 1440, 9, 2), 1);
  for (const fs::directory_entry &e : fs::directory_iterator(top / "A"))
    ASSERT_EQ(run({"mcopy", "-s", "-i", image, e.path().string(), "::"}), 0) << e.path();
  ASSERT_EQ(run({"mattrib", "-i", image, "-a", "::KEEP.DAT"}), 0);  // as a host file has no archive bit
  HeadlessOptions o;
  o.tos = tos_path();
  o.disk[0] = image;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  for (int f = 0; f < 3000 && headless_lpeek(RESULTS) != RESULTS_MAGIC; f += 50) headless_run_frames(50);
  std::vector<int32_t> got = answers();
  ASSERT_EQ(got.size(), calls.size() + 1);
  for (size_t k = 0; k < calls.size(); k++) EXPECT_EQ(got[k], calls[k].tos) << shown(calls[k]);
}

}  // namespace
