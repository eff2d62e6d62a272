// The program as a user starts it: its own X server, a copy of the program in
// a folder of its own, and its standard output read back.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../toolkit/xtest_display.h"
#include "storage/blank_disk.h"
#include "support/clock.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> list(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

struct Folder {
  std::string path;
  Folder() {
    char t[] = "/tmp/vemra-program-XXXXXX";
    path = mkdtemp(t);
  }
  ~Folder() {
    for (const std::string& n : list(path)) unlink((path + "/" + n).c_str());
    rmdir(path.c_str());
  }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

// A copy of the program in its own folder, so that its program folder (and
// with it every file it writes) is that folder.
void install(const Folder& f) {
  std::ifstream src(VEMRA_PROGRAM, std::ios::binary);
  std::ofstream dst(f / "vemra", std::ios::binary);
  dst << src.rdbuf();
  dst.close();
  chmod((f / "vemra").c_str(), 0755);
}

struct Program {
  pid_t pid = 0;
  std::string out;
  // Starts the program in cwd with the arguments; display empty: none.
  void start(const Folder& f, const std::string& cwd, std::vector<std::string> args,
             const std::string& display) {
    out = cwd + "/stdout.txt." + std::to_string(getpid());
    pid = fork();
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      if (display.empty()) {
        unsetenv("DISPLAY");
      } else {
        setenv("DISPLAY", display.c_str(), 1);
      }
      std::string prog = f / "vemra";
      std::vector<char*> argv = {&prog[0]};
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
  }
  // The exit code, or -1 when it had to be stopped after the time-out.
  int wait(int ms) {
    unsigned end = timeGetTime() + unsigned(ms);
    int status = 0;
    while (int(end - timeGetTime()) > 0) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  std::string output() const { return read_all(out); }
  bool printed(const std::string& text) const { return output().find(text) != std::string::npos; }
  void drop_output() const { unlink(out.c_str()); }
};

std::string tos_image() { return std::string(VEMRA_DATA_DIR) + "/tos/etos256us.img"; }

// The first top-level window whose name is the text.
Window find_window(Display* d, const std::string& name) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
  for (unsigned i = 0; i < n && !found; i++) {
    char* wname = nullptr;
    if (XFetchName(d, kids[i], &wname) && wname) {
      XWindowAttributes wa;
      if (name == wname && XGetWindowAttributes(d, kids[i], &wa) && wa.map_state == IsViewable) {
        found = kids[i];
      }
      XFree(wname);
    }
  }
  if (kids) XFree(kids);
  return found;
}

Window wait_for_window(Display* d, const std::string& name, int ms) {
  unsigned end = timeGetTime() + unsigned(ms);
  while (int(end - timeGetTime()) > 0) {
    if (Window w = find_window(d, name)) return w;
    usleep(20000);
  }
  return 0;
}

void close_request(Display* d, Window w) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, 0, &ev);
  XFlush(d);
}

class ProgramTest : public ::testing::Test {
 protected:
  Folder prog;
  TestDisplay xs;
  std::string display;
  void SetUp() override { install(prog); }
  void TearDown() override { xs.close(); }
  bool open_display() {
    if (!xs.open()) return false;
    display = DisplayString(xs.d);
    return true;
  }
};

}  // namespace

TEST_F(ProgramTest, HelpPrintsOnlyTheUsage) {
  Folder cwd;
  Program p;
  p.start(prog, cwd.path, {"one.st", "-HELP"}, "");
  EXPECT_EQ(p.wait(5000), 0);
  std::string out = p.output();
  EXPECT_EQ(out.rfind(" \nvemra: run XVemra, the Atari STE emulator for X \n", 0), 0u);
  EXPECT_EQ(out.find("Vemra Engine"), std::string::npos);
  p.drop_output();
  EXPECT_TRUE(list(cwd.path).empty());
  EXPECT_EQ(list(prog.path), std::set<std::string>{"vemra"});
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndFails) {
  Program p;
  p.start(prog, prog.path, {}, "");
  EXPECT_EQ(p.wait(5000), 1);
  EXPECT_EQ(p.output(), "\n-- Vemra Engine v1 --\n\nVemra will save all its settings to " + prog.path +
                            "\n\nFailed to open X display\n");
  p.drop_output();
}

TEST_F(ProgramTest, QuitQuicklyWritesTheVersionAndNothingElse) {
  if (!open_display()) GTEST_SKIP() << "no X server";
  Folder cwd, other;
  install(other);
  Program a, b;
  a.start(prog, cwd.path, {"QUITQUICKLY"}, display);
  b.start(other, cwd.path, {"/quitquickly", "INI=" + (other / "mine.ini")}, display);
  EXPECT_EQ(a.wait(5000), 0);
  EXPECT_EQ(b.wait(5000), 0);
  a.drop_output();
  b.drop_output();
  // Each program wrote into its own folder only; the working folder stays empty.
  EXPECT_EQ(list(prog.path), (std::set<std::string>{"vemra", "vemra.ini"}));
  EXPECT_EQ(list(other.path), (std::set<std::string>{"vemra", "mine.ini"}));
  EXPECT_TRUE(list(cwd.path).empty());
  EXPECT_EQ(read_all(prog / "vemra.ini"), "[Main]\r\nDebugBuild=0\r\n\r\n[Update]\r\nCurrentVersion=3.7.0\r\n\r\n");
  EXPECT_EQ(find_window(xs.d, "Vemra KVL 3.7.0"), 0u);
}

TEST_F(ProgramTest, MissingTosImageIsReported) {
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::ofstream(prog / "vemra.ini") << "[Machine]\r\nROM_File=" << (prog / "missing.img") << "\r\n";
  std::ofstream(prog / "bad.img") << "not a TOS image";
  // Leftover temporary files of the program go at the start; others stay, a user's
  // "MSAGAME.TMP" among them.
  for (const char* name : {"ZIP1A2B.TMP", "MSAFFFF.TMP", "FMT10.TMP", "CRA7.TMP", "KEEP1.TMP", "MSAGAME.TMP"}) {
    std::ofstream(prog / name) << "x";
  }
  for (const std::string& rom : {prog / "missing.img", prog / "bad.img"}) {
    std::ofstream(prog / "vemra.ini") << "[Machine]\r\nROM_File=" << rom << "\r\n";
    Program p;
    p.start(prog, prog.path, {}, display);
    Window box = wait_for_window(xs.d, "Error Loading OS", 10000);
    ASSERT_NE(box, 0u) << rom;
    close_request(xs.d, box);
    // Choosing no other image ends the start.
    EXPECT_EQ(p.wait(10000), 1);
    p.drop_output();
  }
  std::set<std::string> left = list(prog.path);
  EXPECT_EQ(left.count("ZIP1A2B.TMP") + left.count("MSAFFFF.TMP") + left.count("FMT10.TMP") +
                left.count("CRA7.TMP"),
            0u);
  EXPECT_EQ(left.count("KEEP1.TMP") + left.count("MSAGAME.TMP"), 2u);
}

TEST_F(ProgramTest, RunsTosFromTheCommandLineAndQuitsOnClose) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::string disk = prog / "boot.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  Program p;
  p.start(prog, prog.path, {tos_image(), disk}, display);
  Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  EXPECT_FALSE(p.printed(">>> Start Emulation <<<"));
  // What a window manager does on mapping: give it the focus.
  XSetInputFocus(xs.d, w, RevertToParent, CurrentTime);
  XFlush(xs.d);
  unsigned end = timeGetTime() + 10000;
  while (!p.printed(">>> Start Emulation <<<") && int(end - timeGetTime()) > 0) usleep(20000);
  EXPECT_TRUE(p.printed(">>> Start Emulation <<<"));
  // A key typed while it runs, then the close box.
  KeyCode a = XKeysymToKeycode(xs.d, XK_a);
  XTestFakeKeyEvent(xs.d, a, True, 0);
  XTestFakeKeyEvent(xs.d, a, False, 0);
  XFlush(xs.d);
  usleep(200000);
  close_request(xs.d, w);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_TRUE(p.printed(">>> Stop Emulation <<<"));
  std::string ini = read_all(prog / "vemra.ini");
  EXPECT_NE(ini.find("ROM_File=" + tos_image()), std::string::npos);
  EXPECT_NE(ini.find("InsertHistoryPath00=" + disk), std::string::npos);
  p.drop_output();
  // Nothing but its settings was written beside the program.
  EXPECT_EQ(list(prog.path), (std::set<std::string>{"vemra", "vemra.ini", "boot.st"}));
}
