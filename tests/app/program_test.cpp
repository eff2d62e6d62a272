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

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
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
  ~Folder() { remove_tree(path); }
  static void remove_tree(const std::string& dir) {
    for (const std::string& n : list(dir)) {
      std::string p = dir + "/" + n;
      if (unlink(p.c_str()) != 0) remove_tree(p);
    }
    rmdir(dir.c_str());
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
  uid_t run_as = 0;  // started as this user when not 0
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
      if (run_as && (setgid(run_as) != 0 || setuid(run_as) != 0)) _exit(126);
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

std::string tos_image() { return std::string(VEMRA_EMUTOS); }

// Every power-on (start-up's, and a cold reset's) prints its line: whether one came after the
// first run had started.
bool powered_on_during_a_run(const std::string& out) {
  size_t run = out.find(">>> Start Emulation <<<");
  return run != std::string::npos && out.find("Power On", run) != std::string::npos;
}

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
  // A user who gives up on a refused TOS image: the error box is closed,
  // then the chooser that follows it.
  bool give_up_on_tos() {
    Window box = wait_for_window(xs.d, "Error Loading OS", 10000);
    if (!box) return false;
    close_request(xs.d, box);
    Window chooser = wait_for_window(xs.d, "Select TOS Image", 10000);
    if (!chooser) return false;
    close_request(xs.d, chooser);
    return true;
  }
  bool open_display() {
    if (!xs.open()) return false;
    // The program's windows come and go while the test looks at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display = DisplayString(xs.d);
    return true;
  }
  // Starts the program with EmuTOS and a blank disk in drive A; with focus, gives its window
  // the focus as a window manager does on mapping. The window, or 0.
  Window start_tos(Program& p, bool focus) {
    std::string disk = prog / "boot.st";
    if (floppy_create_blank_image(disk.c_str(), 1440, 9, 2) != 1) return 0;
    p.start(prog, prog.path, {tos_image(), disk}, display);
    Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
    if (w && focus) {
      XSetInputFocus(xs.d, w, RevertToParent, CurrentTime);
      XFlush(xs.d);
    }
    return w;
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
  // The keyboard processor's simulator takes its memory before it looks for its ROM image.
  EXPECT_EQ(p.output(), "\n-- Vemra Engine v1 --\n\nVemra will save all its settings to " + prog.path +
                            "\nram 65536 allocated OK\n\nFailed to open X display\n");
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
    // The chooser opens; choosing no other image ends the start.
    ASSERT_TRUE(give_up_on_tos()) << rom;
    EXPECT_EQ(p.wait(10000), 1);
    p.drop_output();
  }
  std::set<std::string> left = list(prog.path);
  EXPECT_EQ(left.count("ZIP1A2B.TMP") + left.count("MSAFFFF.TMP") + left.count("FMT10.TMP") +
                left.count("CRA7.TMP"),
            0u);
  EXPECT_EQ(left.count("KEEP1.TMP") + left.count("MSAGAME.TMP"), 2u);
}

// Copies the TOS image beside the program under the name given.
void copy_tos(const Folder& f, const std::string& name) {
  std::ifstream src(tos_image(), std::ios::binary);
  std::ofstream dst(f / name, std::ios::binary);
  dst << src.rdbuf();
}

// Waits for the TOS chooser and picks the image by typing its name.
bool choose_in_chooser(TestDisplay& xs, const std::string& name) {
  Window chooser = wait_for_window(xs.d, "Select TOS Image", 10000);
  if (!chooser) return false;
  usleep(300000);  // the name field takes the focus once the chooser is mapped
  xs.screenshot("tos_chooser");
  xs.type(name.c_str());
  xs.key(XK_Return);
  return true;
}

// Clicks button n (from the left) of the message box titled title.
bool press_box_button(TestDisplay& xs, const std::string& title, int n) {
  Window box = wait_for_window(xs.d, title, 10000);
  if (!box) return false;
  usleep(200000);
  Window root, parent, *kids = nullptr;
  unsigned count = 0;
  XQueryTree(xs.d, box, &root, &parent, &kids, &count);
  // The buttons are the lowest row of the box's children.
  std::vector<std::pair<int, Window>> row;
  int lowest = -1;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(xs.d, kids[i], &wa) || wa.map_state != IsViewable) continue;
    if (wa.y > lowest) {
      lowest = wa.y;
      row.clear();
    }
    if (wa.y == lowest) row.push_back({wa.x, kids[i]});
  }
  if (kids) XFree(kids);
  std::sort(row.begin(), row.end());
  if (n >= int(row.size())) return false;
  xs.click(row[size_t(n)].second, 5, 5);
  return true;
}

TEST_F(ProgramTest, TheFirstStartIntroductionLeadsToARunningMachine) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  copy_tos(prog, "etos.img");
  {
    // Closing the welcome box ends the start.
    Program p;
    p.start(prog, prog.path, {}, display);
    Window box = wait_for_window(xs.d, "Welcome to Vemra", 10000);
    ASSERT_NE(box, 0u);
    close_request(xs.d, box);
    EXPECT_EQ(p.wait(10000), 1);
    p.drop_output();
    unlink((prog / "vemra.ini").c_str());
  }
  Program p;
  p.start(prog, prog.path, {}, display);
  ASSERT_TRUE(press_box_button(xs, "Welcome to Vemra", 0));  // Continue
  ASSERT_TRUE(press_box_button(xs, "TOS Image", 0));         // Okay
  ASSERT_TRUE(choose_in_chooser(xs, "etos.img"));
  ASSERT_TRUE(press_box_button(xs, "Disk Images", 1));   // Cancel: no home folder now
  ASSERT_TRUE(press_box_button(xs, "Hard Drives", 1));   // No
  xs.screenshot("intro_last_box");
  ASSERT_TRUE(press_box_button(xs, "Get Ready For Vemra!", 0));
  Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  XSetInputFocus(xs.d, w, RevertToParent, CurrentTime);
  usleep(200000);
  xs.key(XK_Pause);
  unsigned end = timeGetTime() + 10000;
  while (!p.printed(">>> Start Emulation <<<") && int(end - timeGetTime()) > 0) usleep(20000);
  EXPECT_TRUE(p.printed(">>> Start Emulation <<<"));
  close_request(xs.d, w);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_NE(read_all(prog / "vemra.ini").find("ROM_File=" + (prog / "etos.img")), std::string::npos);
  p.drop_output();
}

TEST_F(ProgramTest, AMissingTosOpensTheChooserAndTheChosenTosRuns) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  copy_tos(prog, "etos.img");
  struct Case {
    const char* what;
    std::string ini;  // settings before the start; empty: none (the first start)
  } const cases[] = {
      {"an image that went missing since", "[Machine]\r\nROM_File=" + (prog / "gone.img") + "\r\n"},
  };
  for (const Case& c : cases) {
    unlink((prog / "vemra.ini").c_str());
    if (!c.ini.empty()) std::ofstream(prog / "vemra.ini") << c.ini;
    Program p;
    p.start(prog, prog.path, {}, display);
    Window box = wait_for_window(xs.d, "Error Loading OS", 10000);
    ASSERT_NE(box, 0u) << c.what;
    close_request(xs.d, box);
    ASSERT_TRUE(choose_in_chooser(xs, "etos.img")) << c.what;
    Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
    ASSERT_NE(w, 0u) << c.what;
    // The machine runs: a run started from the keyboard (Pause) says so.
    XSetInputFocus(xs.d, w, RevertToParent, CurrentTime);
    usleep(200000);
    xs.key(XK_Pause);
    unsigned end = timeGetTime() + 10000;
    while (!p.printed(">>> Start Emulation <<<") && int(end - timeGetTime()) > 0) usleep(20000);
    EXPECT_TRUE(p.printed(">>> Start Emulation <<<")) << c.what;
    usleep(1500000);
    xs.screenshot("first_start_main_window");
    close_request(xs.d, w);
    EXPECT_EQ(p.wait(10000), 0) << c.what;
    EXPECT_NE(read_all(prog / "vemra.ini").find("ROM_File=" + (prog / "etos.img")), std::string::npos) << c.what;
    p.drop_output();
  }
}

TEST_F(ProgramTest, ARefusedTosImageIsNeverSaved) {
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::ofstream(prog / "bad.img") << "not a TOS image";
  std::ofstream(prog / "empty.img");
  for (const std::string& rom : {prog / "bad.img", prog / "empty.img", prog / "missing.img"}) {
    std::ofstream(prog / "vemra.ini") << "[Machine]\r\nROM_File=" << (prog / "earlier.img") << "\r\n";
    Program p;
    p.start(prog, prog.path, {rom}, display);
    ASSERT_TRUE(give_up_on_tos()) << rom;
    EXPECT_EQ(p.wait(10000), 1) << rom;
    std::string ini = read_all(prog / "vemra.ini");
    EXPECT_EQ(ini.find("ROM_File=" + rom), std::string::npos) << rom;
    EXPECT_NE(ini.find("ROM_File=" + (prog / "earlier.img")), std::string::npos) << rom;
    p.drop_output();
  }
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
  // The machine was powered on before the run, with the disk in its drive, and never again.
  EXPECT_FALSE(powered_on_during_a_run(p.output())) << p.output();
  std::string ini = read_all(prog / "vemra.ini");
  EXPECT_NE(ini.find("ROM_File=" + tos_image()), std::string::npos);
  EXPECT_NE(ini.find("InsertHistoryPath00=" + disk), std::string::npos);
  p.drop_output();
  // Nothing but its settings, the state at exit that "Restore previous state" (on from the
  // start) brings back, the folders it writes to and the shortcut folder was written beside
  // the program; the new shortcut folder holds the default set, which is active.
  EXPECT_EQ(list(prog.path), (std::set<std::string>{"vemra", "vemra.ini", "auto.sts", "boot.st", "screenshots",
                                                    "memory snapshots", "macros", "profiles", "shortcuts"}));
  for (const char* folder : {"screenshots", "memory snapshots", "macros", "profiles"}) {
    EXPECT_TRUE(list(prog / folder).empty()) << folder;
  }
  EXPECT_EQ(list(prog / "shortcuts"), std::set<std::string>{"Default.stcut"});
  EXPECT_NE(ini.find("SelectedCutFile0=" + (prog / "shortcuts/Default.stcut")), std::string::npos);
  EXPECT_NE(ini.find("CurrentCutSelType=2"), std::string::npos);
}

namespace {

// The window's picture as the X server holds it.
struct Picture {
  XImage* img = nullptr;
  int w = 0, h = 0;
  Picture(Display* d, Window win) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, win, &wa)) return;
    w = wa.width;
    h = wa.height;
    img = XGetImage(d, win, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  }
  ~Picture() {
    if (img) XDestroyImage(img);
  }
  unsigned long rgb(int x, int y) const { return img ? XGetPixel(img, x, y) : 0; }
  // A pixel of text or an icon: dark on the light backgrounds TOS uses.
  bool dark(int x, int y) const {
    unsigned long p = rgb(x, y);
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
  }
  // Dark pixels in the picture rectangle (ST pixels from the picture's top left).
  int dark_in(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = 22 + y0; y < 22 + y1 && y < h; y++) {
      for (int x = 2 + x0; x < 2 + x1 && x < w; x++) n += dark(x, y);
    }
    return n;
  }
  // The console's character cells (8 x 8 in medium resolution) of a row that hold ink.
  std::string cells(int row) const {
    std::string s;
    for (int c = 0; c < 80; c++) s += dark_in(8 * c, 8 * row, 8 * c + 8, 8 * row + 8) ? '#' : '.';
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  // With VEMRA_SHOT_DIR set, the picture is kept there as name.ppm, to be looked at.
  void keep(const char* name) const {
    const char* dir = getenv("VEMRA_SHOT_DIR");
    if (!dir || !img) return;
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        unsigned long p = rgb(x, y);
        out << char(p >> 16) << char(p >> 8) << char(p);
      }
    }
  }
  // The low-resolution desktop: most of a row is green.
  bool desktop() const {
    int green = 0;
    for (int x = 0; x < 320 && 2 + x < w; x++) {
      unsigned long p = rgb(2 + x, 22 + 120);
      int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      green += g > r + 64 && g > b + 64;
    }
    return green > 120;  // the desktop pattern: every other pixel
  }
};

void key_tap(Display* d, std::initializer_list<KeySym> chord) {
  for (KeySym s : chord) XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, 0);
  for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, 0);
  }
  XFlush(d);
}

void type_text(Display* d, const std::string& text) {
  for (char c : text) {
    KeySym s = c == '\n' ? XK_Return : c == ' ' ? XK_space : KeySym(c);
    key_tap(d, {s});
    usleep(60000);
  }
}

// Moves the pointer to (x, y) of the window and presses or releases a button there.
void pointer_at(Display* d, Window w, int x, int y) {
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  XFlush(d);
}
void click_at(Display* d, Window w, int x, int y, int button = 1) {
  pointer_at(d, w, x, y);
  XTestFakeButtonEvent(d, unsigned(button), True, 0);
  XTestFakeButtonEvent(d, unsigned(button), False, 0);
  XFlush(d);
}

// Owns the primary selection and answers every request the way some owners do: with the
// text as UTF8_STRING, whatever type was asked for.
struct SelectionOwner {
  Display* d;
  Window w;
  std::string text;
  bool answered = false;
  SelectionOwner(Display* dd, const std::string& t) : d(dd), text(t) {
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XA_PRIMARY, w, CurrentTime);
    XFlush(d);
  }
  ~SelectionOwner() { XDestroyWindow(d, w); }
  void serve() {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != SelectionRequest) continue;
      XSelectionRequestEvent& rq = ev.xselectionrequest;
      XChangeProperty(d, rq.requestor, rq.property, XInternAtom(d, "UTF8_STRING", False), 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                      int(text.size()));
      XEvent reply = {};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = rq.requestor;
      reply.xselection.selection = rq.selection;
      reply.xselection.target = rq.target;
      reply.xselection.property = rq.property;
      reply.xselection.time = rq.time;
      XSendEvent(d, rq.requestor, False, 0, &reply);
      XFlush(d);
      answered = true;
    }
  }
};

// Waits up to ms for the condition, looking every 50 ms.
template <class F>
bool wait_until(int ms, F cond) {
  unsigned end = timeGetTime() + unsigned(ms);
  while (!cond()) {
    if (int(end - timeGetTime()) <= 0) return false;
    usleep(50000);
  }
  return true;
}

int window_width(Display* d, Window w) {
  XWindowAttributes wa;
  return XGetWindowAttributes(d, w, &wa) ? wa.width : 0;
}

// Host processor time a process used, in milliseconds.
long cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; i++) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

const int RUN_X = 10, RESET_X = 56, SCREENSHOT_X = 102, PASTE_X = 125, BUTTON_Y = 10;

}  // namespace

// The program as a user drives it under a bare X server: EmuTOS's console in medium resolution
// (opened with a quick Control-Z tap), typed and pasted text, the screenshot button and slow
// motion on the run button's right click.
TEST_F(ProgramTest, ConsoleTypingPasteScreenshotsAndSlowMotion) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  Program p;
  Display* d = xs.d;
  Window w = start_tos(p, true);
  ASSERT_NE(w, 0u);
  bool desktop = wait_until(60000, [&] { return Picture(d, w).desktop(); });
  Picture(d, w).keep("desktop");
  ASSERT_TRUE(desktop) << "no desktop";
  EXPECT_EQ(window_width(d, w), 324);
  usleep(2000000);  // the desktop's icons and menu come up, then it reads keys

  // Control and Z pressed and released at once, as a quick tap does within one frame.
  key_tap(d, {XK_Control_L, XK_z});
  ASSERT_TRUE(wait_until(10000, [&] { return window_width(d, w) == 644; }))
      << "window " << window_width(d, w) << " wide";
  // The banner ("Welcome to EmuCON2 version 1.3", "Type HELP for builtin commands") and the
  // prompt ("A:\>") from their first column.
  ASSERT_TRUE(wait_until(10000, [&] { return Picture(d, w).cells(3).size() == 4; }));
  {
    Picture pic(d, w);
    pic.keep("console");
    EXPECT_EQ(pic.h, 224);
    EXPECT_EQ(pic.cells(0).size(), 30u) << pic.cells(0);
    EXPECT_EQ(pic.cells(1).size(), 30u) << pic.cells(1);
    EXPECT_EQ(pic.cells(0).substr(0, 8), "#######.");  // "Welcome "
  }

  type_text(d, "echo hi\n");
  ASSERT_TRUE(wait_until(5000, [&] { return Picture(d, w).cells(5).size() == 4; }));
  {
    Picture pic(d, w);
    EXPECT_EQ(pic.cells(3), "####" "####.##");  // "A:\>echo hi"
    EXPECT_EQ(pic.cells(4), "##");              // "hi"
  }

  // Paste: the pointer is freed from the ST (Pause) and the paste button clicked.
  {
    SelectionOwner owner(d, "echo HELLO\n");
    key_tap(d, {XK_Pause});
    usleep(200000);
    click_at(d, w, PASTE_X, BUTTON_Y);
    EXPECT_TRUE(wait_until(5000, [&] {
      owner.serve();
      return Picture(d, w).cells(7).size() == 4;
    }));
  }
  {
    Picture pic(d, w);
    pic.keep("pasted");
    EXPECT_EQ(pic.cells(5), "####" "####.#####");  // "A:\>echo HELLO"
    EXPECT_EQ(pic.cells(6), "#####");              // "HELLO"
  }

  // The screenshot button: numbered BMPs named after the disk in the screenshot folder.
  click_at(d, w, SCREENSHOT_X, BUTTON_Y);
  usleep(300000);
  click_at(d, w, SCREENSHOT_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(3000, [&] { return list(prog / "screenshots").size() == 2; }));
  EXPECT_EQ(list(prog / "screenshots"), (std::set<std::string>{"boot_00001.bmp", "boot_00002.bmp"}));
  std::string bmp = read_all(prog / "screenshots/boot_00001.bmp");
  ASSERT_EQ(bmp.size(), 54u + 640 * 3 * 200);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(bmp[18]) | uint8_t(bmp[19]) << 8, 640);
  EXPECT_EQ(uint8_t(bmp[22]) | uint8_t(bmp[23]) << 8, 200);
  // Row 6 of the console ("HELLO") holds black pixels in the picture; rows are stored bottom first.
  auto bmp_dark = [&](int x, int y) {
    size_t at = 54 + size_t(199 - y) * 640 * 3 + size_t(x) * 3;
    return uint8_t(bmp[at]) + uint8_t(bmp[at + 1]) + uint8_t(bmp[at + 2]) < 200;
  };
  int ink = 0;
  for (int y = 48; y < 56; y++) {
    for (int x = 0; x < 40; x++) ink += bmp_dark(x, y);
  }
  EXPECT_GT(ink, 20);

  // Slow motion: a paste of 30 characters types one every two frames; held on the run button's
  // right click the ST runs at a tenth of its speed, so few of them appear, and the processor
  // is not kept busy meanwhile.
  {
    SelectionOwner owner(d, "echo " + std::string(25, 'x'));
    click_at(d, w, PASTE_X, BUTTON_Y);
    ASSERT_TRUE(wait_until(2000, [&] {
      owner.serve();
      return owner.answered;
    }));
    pointer_at(d, w, RUN_X, BUTTON_Y);
    XTestFakeButtonEvent(d, 3, True, 0);
    XFlush(d);
    long cpu0 = cpu_ms(p.pid);
    unsigned t0 = timeGetTime();
    usleep(3000000);
    long cpu = cpu_ms(p.pid) - cpu0;
    unsigned wall = timeGetTime() - t0;
    Picture slow(d, w);
    slow.keep("slow-motion");
    size_t slow_cells = slow.cells(7).size();
    XTestFakeButtonEvent(d, 3, False, 0);
    XFlush(d);
    EXPECT_LT(cpu, long(wall) / 2) << "processor time " << cpu << " ms in " << wall << " ms";
    // At full speed all 30 would be there within 1.2 s; at a tenth about 8 in 3 s.
    EXPECT_LT(slow_cells, 4u + 18) << Picture(d, w).cells(7);
    EXPECT_TRUE(wait_until(10000, [&] { return Picture(d, w).cells(7).size() == 4 + 30; }))
        << Picture(d, w).cells(7);
  }

  // The reset button while the console shows medium resolution: the warm reset, made during a
  // frame's event handling, brings back low resolution, and the window follows it.
  click_at(d, w, RESET_X, BUTTON_Y);
  EXPECT_TRUE(wait_until(5000, [&] { return window_width(d, w) == 324; })) << window_width(d, w);

  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  // One run from start-up to the close: nothing above stopped it.
  std::string out = p.output();
  EXPECT_EQ(out.find(">>> Stop Emulation <<<"), out.rfind(">>> Stop Emulation <<<")) << out;
  p.drop_output();
}

// With a monochrome monitor the window opens for the 640 x 400 picture and shows all of it.
TEST_F(ProgramTest, HighResolutionStartShowsTheWholePicture) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  // The on-screen display off: its logo and speed bar would pass for the picture.
  std::ofstream(prog / "vemra.ini") << "[Machine]\r\nColour_Monitor=0\r\n[Options]\r\nOSDDisable=1\r\n";
  Program p;
  Display* d = xs.d;
  Window w = start_tos(p, true);
  ASSERT_NE(w, 0u);
  // The picture's bottom quarter holds the boot screen's last lines, later the desktop's icons.
  bool shown = wait_until(60000, [&] { return Picture(d, w).dark_in(0, 300, 640, 400) > 200; });
  Picture pic(d, w);
  pic.keep("high-resolution");
  EXPECT_TRUE(shown);
  EXPECT_EQ(pic.w, 644);
  EXPECT_EQ(pic.h, 424);
  EXPECT_GT(pic.dark_in(320, 0, 640, 100), 100);  // the right half of the menu bar
  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  p.drop_output();
}

// No window manager gives the window the focus: the run starts from the run button, and the
// first click into the ST screen (which captures the pointer and takes the focus) keeps it going.
TEST_F(ProgramTest, FirstClickAfterRunKeepsTheRunGoing) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  Program p;
  Display* d = xs.d;
  Window w = start_tos(p, false);
  ASSERT_NE(w, 0u);
  usleep(500000);
  EXPECT_FALSE(p.printed(">>> Start Emulation <<<"));
  click_at(d, w, RUN_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(5000, [&] { return p.printed(">>> Start Emulation <<<"); }));
  click_at(d, w, 160, 120);
  usleep(1500000);
  EXPECT_FALSE(p.printed(">>> Stop Emulation <<<"));
  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_TRUE(p.printed(">>> Stop Emulation <<<"));
  p.drop_output();
}

namespace {

// A shortcut set beside the program, active in its settings: each key runs its action.
void write_shortcuts(const Folder& f, Display* d, std::initializer_list<std::pair<KeySym, int>> cuts) {
  mkdir((f / "shortcuts").c_str(), 0777);
  std::ofstream set(f / "shortcuts/test.stcut", std::ios::binary);
  set << "[Shortcuts]\r\n";
  int i = 0;
  for (const auto& c : cuts) {
    set << "Shortcut" << i << "_ID1=" << int(XKeysymToKeycode(d, c.first)) << "\r\n";
    set << "Shortcut" << i << "_Action=" << c.second << "\r\n";
    i++;
  }
  set << "Shortcut" << i << "_Action=255\r\n";
  std::ofstream(f / "vemra.ini") << "[Shortcuts]\r\nCutDir=" << (f / "shortcuts")
                                 << "\r\nSelectedCutFile0=" << (f / "shortcuts/test.stcut") << "\r\n";
}

// A key held long enough for a shortcut check to see it (one every fourth frame).
void hold_key(Display* d, KeySym sym) {
  KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, 0);
  XFlush(d);
  usleep(300000);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
}

}  // namespace

TEST_F(ProgramTest, ShortcutsTakeAScreenshotResetAndQuitWithTheSettingsWritten) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  write_shortcuts(prog, xs.d, {{XK_F5, 29}, {XK_F6, 4}, {XK_F7, 23}});
  Program p;
  Window w = start_tos(p, true);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(wait_until(10000, [&] { return p.printed(">>> Start Emulation <<<"); }));
  usleep(500000);
  hold_key(xs.d, XK_F5);
  EXPECT_TRUE(wait_until(5000, [&] { return list(prog / "screenshots").size() == 1; }));
  // A cold reset stops the run.
  hold_key(xs.d, XK_F6);
  EXPECT_TRUE(wait_until(5000, [&] { return p.printed(">>> Stop Emulation <<<"); }));
  // Exit: the program ends by itself and writes its settings.
  hold_key(xs.d, XK_F7);
  EXPECT_EQ(p.wait(10000), 0);
  std::string ini = read_all(prog / "vemra.ini");
  EXPECT_NE(ini.find("ROM_File=" + tos_image()), std::string::npos);
  EXPECT_NE(ini.find("SelectedCutFile0=" + (prog / "shortcuts/test.stcut")), std::string::npos);
  p.drop_output();
}

TEST_F(ProgramTest, FullScreenOnARealServerIsLeftAtExit) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  Folder server;
  pid_t xorg = 0;
  std::string name, why;
  Display* d = xorg_dummy_open(server.path, &xorg, &name, &why);
  if (!d) GTEST_SKIP() << why;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  auto mode = [&] {
    int dot = 0;
    XF86VidModeModeLine line = {};
    XF86VidModeGetModeLine(d, DefaultScreen(d), &dot, &line);
    if (line.privsize && line.c_private) XFree(line.c_private);
    return std::make_pair(int(line.hdisplay), int(line.vdisplay));
  };
  write_shortcuts(prog, d, {{XK_F8, 15}, {XK_F7, 23}});
  std::string disk = prog / "boot.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  Program p;
  p.start(prog, prog.path, {tos_image(), disk}, name);
  Window w = wait_for_window(d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(wait_until(10000, [&] { return p.printed(">>> Start Emulation <<<"); }));
  usleep(300000);
  hold_key(d, XK_F8);
  EXPECT_TRUE(wait_until(5000, [&] { return mode() == std::make_pair(640, 480); }));
  hold_key(d, XK_F7);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_EQ(mode(), std::make_pair(1024, 768));
  p.drop_output();
  xvfb_close(d, xorg);
}

// A snapshot named on the command line is loaded in place of the cold start; a load asked for
// during a run (a shortcut here) goes through the "VemraLoadSnapShot" message, which stops the
// run and loads once it has stopped.
TEST_F(ProgramTest, SnapshotFromTheCommandLineAndTheLoadMessage) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::string state = prog / "desk.sts";
  std::string make = std::string("'") + ST_HEADLESS + "' --tos '" + tos_image() + "' --frames 1500 --save-snapshot '" +
                     state + "' > /dev/null";
  ASSERT_EQ(system(make.c_str()), 0);
  Display* d = xs.d;
  // F9 loads the newest snapshot of the history, which the command line's snapshot joins.
  write_shortcuts(prog, d, {{XK_F9, 54}});
  std::ofstream(prog / "vemra.ini", std::ios::app) << "[Options]\r\nOSDDisable=1\r\n";
  Program p;
  p.start(prog, prog.path, {tos_image(), state}, display);
  Window w = wait_for_window(d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XFlush(d);
  // The desktop at once: a cold start takes seconds of booting to reach it.
  ASSERT_TRUE(wait_until(10000, [&] { return p.printed(">>> Start Emulation <<<"); }));
  EXPECT_TRUE(wait_until(1500, [&] { return Picture(d, w).desktop(); }));
  Picture(d, w).keep("snapshot-loaded");
  EXPECT_FALSE(p.printed("Load Memory Snapshot Failed"));

  auto count = [&](const std::string& text) {
    std::string out = p.output();
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
    return n;
  };
  int power_ons = count("Power On");
  hold_key(d, XK_F9);
  EXPECT_TRUE(wait_until(5000, [&] { return count("Power On") > power_ons; }));
  EXPECT_TRUE(p.printed(">>> Stop Emulation <<<")) << "the run stopped before the load";
  EXPECT_TRUE(wait_until(2000, [&] { return access((prog / "auto_loadsnapshot_backup.sts").c_str(), R_OK) == 0; }));
  EXPECT_TRUE(Picture(d, w).desktop());
  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  p.drop_output();
}

namespace {

// The menu the program has open: its override-redirect window, taller than a hint.
Window find_menu(Display* d) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
  for (unsigned i = 0; i < n; i++) {
    XWindowAttributes wa;
    if (XGetWindowAttributes(d, kids[i], &wa) && wa.override_redirect && wa.map_state == IsViewable &&
        wa.height > 100) {
      found = kids[i];
    }
  }
  if (kids) XFree(kids);
  return found;
}

// The paste button's menu of eleven delays: opened, and the icon beside each item (the tick
// marks the delay in use) as a string of pixels.
struct DelayMenu {
  Window w = 0;
  int item_h = 0;
  std::vector<std::string> icons;
  DelayMenu(Display* d, Window main) {
    click_at(d, main, PASTE_X, BUTTON_Y, 3);
    if (!wait_until(3000, [&] { return (w = find_menu(d)) != 0; })) return;
    usleep(200000);
    Picture pic(d, w);
    item_h = (pic.h - 2) / 11;
    for (int i = 0; i < 11; i++) {
      std::string icon;
      for (int y = 1 + i * item_h; y < 1 + (i + 1) * item_h; y++) {
        for (int x = 1; x < 20; x++) icon += std::to_string(pic.rgb(x, y)) + ",";
      }
      icons.push_back(icon);
    }
  }
  // The item of this delay whose icon differs from all others: the ticked one, -1 for none.
  int ticked() const {
    for (int i = 0; i < int(icons.size()); i++) {
      int same = 0;
      for (const std::string& other : icons) same += other == icons[size_t(i)];
      if (same == 1) return i;
    }
    return -1;
  }
  void choose(Display* d, int item) { click_at(d, w, 20, 1 + item * item_h + item_h / 2); }
  void dismiss(Display* d) {
    XTestFakeMotionEvent(d, -1, 1000, 700, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
  }
};

bool has_line(const std::string& text, const std::string& line) {
  return text.find(line + "\r\n") != std::string::npos;
}

}  // namespace

// Settings of the file and choices made in the program come back at the next start: the
// disks in both drives (given on the command line only the first time), the hard drive, the
// window's size, the options, the joysticks' mouse speed, the paste delay ticked in its menu,
// the information dialog left open and the disk history; the second start writes the file
// the first one wrote, byte for byte.
TEST_F(ProgramTest, QuittingAndStartingAgainKeepsTheSettings) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::ofstream(prog / "vemra.ini") << "[Display]\r\nWinSizeLowRes=1\r\n"
                                    << "[Options]\r\nOSDDisable=1\r\nFrameSkip=2\r\nBrightness=-40\r\n"
                                    << "CaptureMouse=0\r\nShowToolTips=0\r\nRunSpeed=800\r\n"
                                    << "[Joysticks]\r\nMouseSpeed=15\r\n"
                                    << "[HardDrives]\r\nDrive_0_Path=" << (prog / "hd") << "\r\nDrive_0_Letter=D\r\n";
  mkdir((prog / "hd").c_str(), 0755);
  const int INFO_FROM_RIGHT = 135;  // the information button's place on the tool bar
  std::string first;
  Display* d = xs.d;
  std::string disk = prog / "boot.st", second = prog / "second.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  ASSERT_EQ(floppy_create_blank_image(second.c_str(), 1440, 9, 2), 1);
  for (int start = 1; start <= 2; start++) {
    Program p;
    if (start == 1) {
      p.start(prog, prog.path, {tos_image(), disk, second}, display);
    } else {
      p.start(prog, prog.path, {tos_image()}, display);
    }
    Window w = wait_for_window(d, "Vemra KVL 3.7.0", 10000);
    ASSERT_NE(w, 0u) << "start " << start;
    // Double size for low resolution: 640 x 400 and the frame.
    EXPECT_TRUE(wait_until(10000, [&] { return window_width(d, w) == 644; }))
        << "start " << start << ": " << window_width(d, w) << " wide";
    if (start == 2) {
      // Opened again at the start, over the main window: put behind it for the tool bar.
      Window info = wait_for_window(d, "General Info", 5000);
      ASSERT_NE(info, 0u) << "the information dialog left open";
      XLowerWindow(d, info);
      XFlush(d);
      usleep(200000);
    }
    {
      DelayMenu menu(d, w);
      ASSERT_NE(menu.w, 0u) << "start " << start;
      if (start == 1) {
        EXPECT_EQ(menu.ticked(), 1) << "the built-in delay";
        menu.choose(d, 5);
        ASSERT_TRUE(wait_until(3000, [&] { return find_menu(d) == 0; }));
        click_at(d, w, window_width(d, w) - INFO_FROM_RIGHT + 5, BUTTON_Y);
      } else {
        Picture(d, menu.w).keep("paste_menu_after_restart");
        EXPECT_EQ(menu.ticked(), 5) << "the delay chosen before the restart";
        menu.dismiss(d);
      }
      EXPECT_TRUE(wait_until(3000, [&] { return find_menu(d) == 0; }));
    }
    EXPECT_NE(wait_for_window(d, "General Info", 5000), 0u) << "start " << start;
    close_request(d, w);
    EXPECT_EQ(p.wait(10000), 0);
    p.drop_output();
    std::string ini = read_all(prog / "vemra.ini");
    for (const std::string& line :
         {std::string("WinSizeLowRes=1"), std::string("OSDDisable=1"), std::string("FrameSkip=2"),
          std::string("Brightness=-40"), std::string("CaptureMouse=0"), std::string("ShowToolTips=0"),
          std::string("RunSpeed=800"), std::string("MouseSpeed=15"), std::string("PasteSpeed=6"),
          "Disk_A_Path=" + disk, "Disk_B_Path=" + second, "Drive_0_Path=" + (prog / "hd"),
          std::string("Drive_0_Letter=D"), "InsertHistoryPath00=" + disk, "ROM_File=" + tos_image()}) {
      EXPECT_TRUE(has_line(ini, line)) << "start " << start << ": " << line;
    }
    EXPECT_NE(ini.find("[GeneralInfo]\r\nVisible=1\r\n"), std::string::npos);
    if (start == 1) first = ini;
  }
  EXPECT_EQ(read_all(prog / "vemra.ini"), first);
}

// A settings file the program's user cannot read (mode 000) is not replaced with defaults at
// exit: the program says so and leaves the file, disk history and all, as it was.
TEST_F(ProgramTest, ASettingsFileThatCannotBeReadIsLeftAsItIs) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  const std::string ini = "[Disks]\r\nInsertHistoryName00=Mine\r\nInsertHistoryPath00=/disks/mine.st\r\n"
                          "[Machine]\r\nROM_File=" + tos_image() + "\r\n";
  std::ofstream(prog / "vemra.ini") << ini;
  chmod((prog / "vemra.ini").c_str(), 0);
  chmod(prog.path.c_str(), 0777);
  Program p;
  // As root every file is readable: the program runs as another user then.
  if (getuid() == 0) p.run_as = 65534;
  std::string disk = prog / "boot.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  p.start(prog, prog.path, {tos_image(), disk}, display);
  Window box = wait_for_window(xs.d, "Settings File Not Read", 10000);
  ASSERT_NE(box, 0u) << p.output();
  xs.screenshot("settings_not_read");
  close_request(xs.d, box);
  Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u) << p.output();
  close_request(xs.d, w);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_TRUE(p.printed("Settings File Not Read: " + (prog / "vemra.ini") + " exists but cannot be read."))
      << p.output();
  p.drop_output();
  chmod((prog / "vemra.ini").c_str(), 0644);
  EXPECT_EQ(read_all(prog / "vemra.ini"), ini);
  // Nothing was left beside it either.
  EXPECT_EQ(list(prog.path).count("vemra.ini"), 1u);
  for (const std::string& name : list(prog.path)) EXPECT_EQ(name.find("vemra.ini."), std::string::npos) << name;
}

// A program folder the user may not create files in, with a settings file the user may
// write: the settings cannot be saved through a new file beside it, and are not written in
// place either. The program says so at exit and the file stays as it was, whole.
TEST_F(ProgramTest, SettingsThatCannotBeSavedBesideTheFileAreReportedAndTheFileKept) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  const std::string ini = "[Disks]\r\nInsertHistoryName00=Mine\r\nInsertHistoryPath00=/disks/mine.st\r\n"
                          "[Machine]\r\nROM_File=" + tos_image() + "\r\n";
  std::ofstream(prog / "vemra.ini") << ini;
  chmod((prog / "vemra.ini").c_str(), 0666);
  Program p;
  // Root may create files in any folder: the program runs as another user then.
  if (getuid() == 0) p.run_as = 65534;
  chmod(prog.path.c_str(), p.run_as ? 0755 : 0555);
  Folder cwd;
  chmod(cwd.path.c_str(), 0777);
  p.start(prog, cwd.path, {tos_image()}, display);
  Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u) << p.output();
  close_request(xs.d, w);
  Window box = wait_for_window(xs.d, "Settings Not Saved", 10000);
  ASSERT_NE(box, 0u) << p.output();
  xs.screenshot("settings_not_saved");
  close_request(xs.d, box);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_TRUE(p.printed("Settings Not Saved: Vemra could not save its settings to " + (prog / "vemra.ini") + "."))
      << p.output();
  p.drop_output();
  chmod(prog.path.c_str(), 0700);
  EXPECT_EQ(read_all(prog / "vemra.ini"), ini);
  EXPECT_EQ(list(prog.path), (std::set<std::string>{"vemra", "vemra.ini"}));
}

// The machine changes the settings hold wait for the start's cold reset: the memory is made,
// a TOS image that cannot be loaded is reported and the running one kept; a memory bank out
// of range gives the standard memory instead of ending the start.
TEST_F(ProgramTest, PendingMachineChangesApplyAtTheStartsColdReset) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  Display* d = xs.d;
  std::ofstream(prog / "vemra.ini") << "[Machine]\r\nMem_Bank_1=-99999\r\nMem_Bank_2=99999999\r\n"
                                    << "[Options]\r\nNewMemConf0=2\r\nNewMemConf1=3\r\nOSDDisable=1\r\n"
                                    << "NewROMFile=" << (prog / "missing.img") << "\r\n";
  Program p;
  std::string disk = prog / "boot.st";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  p.start(prog, prog.path, {tos_image(), disk}, display);
  Window box = wait_for_window(d, "Cannot Load TOS", 10000);
  ASSERT_NE(box, 0u) << p.output();
  close_request(d, box);
  Window w = wait_for_window(d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XFlush(d);
  // The machine kept its TOS: it boots to the desktop.
  bool desktop = wait_until(60000, [&] { return Picture(d, w).desktop(); });
  Picture(d, w).keep("pending_changes_desktop");
  EXPECT_TRUE(desktop);
  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  EXPECT_TRUE(p.printed("Cannot Load TOS: The selected TOS file " + (prog / "missing.img") +
                        " is not in the correct format or may be corrupt."))
      << p.output();
  // The start's cold reset came before the run the disk asked for.
  EXPECT_FALSE(powered_on_during_a_run(p.output())) << p.output();
  p.drop_output();
  std::string ini = read_all(prog / "vemra.ini");
  for (const std::string& line : {std::string("Mem_Bank_1=2"), std::string("Mem_Bank_2=3"),
                                  std::string("NewMemConf0=-1"), std::string("NewMemConf1=-1"),
                                  std::string("NewROMFile="), "ROM_File=" + tos_image()}) {
    EXPECT_TRUE(has_line(ini, line)) << line;
  }
}

namespace {

// A 24-bit BMP file's size and pixels (0xRRGGBB, top row first); empty when it is none.
struct Bmp {
  int w = 0, h = 0;
  std::vector<unsigned long> px;
  explicit Bmp(const std::string& path) {
    std::string b = read_all(path);
    if (b.size() < 54 || b.substr(0, 2) != "BM") return;
    auto le = [&](size_t at) { return int(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16); };
    int ww = le(18), hh = le(22);
    size_t row = (size_t(ww) * 3 + 3) & ~size_t(3);
    if (b.size() != 54 + row * size_t(hh)) return;
    w = ww;
    h = hh;
    for (int y = 0; y < h; y++) {
      const char* r = b.data() + 54 + size_t(h - 1 - y) * row;
      for (int x = 0; x < w; x++) {
        px.push_back(uint8_t(r[3 * x + 2]) << 16 | uint8_t(r[3 * x + 1]) << 8 | uint8_t(r[3 * x]));
      }
    }
  }
  // Pixels that differ from the window's picture (drawn from (2, 22) of the window).
  int differences(const Picture& pic) const {
    int n = 0;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) n += (pic.rgb(2 + x, 22 + y) & 0xFFFFFF) != px[size_t(y * w + x)];
    }
    return n;
  }
};

}  // namespace

// The command line's screenshot, named or numbered, is the first frame the program draws: the
// blank screen of the machine at power-on, which the window shows around the machine's
// information while no run has started.
TEST_F(ProgramTest, TheCommandLinesScreenshotIsTheFirstFrame) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  struct Case {
    std::string option, file;
  } const cases[] = {{"SCREENSHOT=" + (prog / "x.bmp"), prog / "x.bmp"},
                     {"-screenshot", prog / "screenshots/Vemra_00001.bmp"}};
  for (const Case& c : cases) {
    Program p;
    p.start(prog, prog.path, {tos_image(), c.option}, display);
    Window w = wait_for_window(xs.d, "Vemra KVL 3.7.0", 10000);
    ASSERT_NE(w, 0u) << c.option;
    ASSERT_TRUE(wait_until(3000, [&] { return access(c.file.c_str(), R_OK) == 0; })) << c.option;
    usleep(300000);
    Bmp shot(c.file);
    EXPECT_EQ(shot.w, 320) << c.option;
    EXPECT_EQ(shot.h, 200) << c.option;
    Picture pic(xs.d, w);
    pic.keep("first_frame");
    const unsigned long blank = pic.rgb(2, 22) & 0xFFFFFF;
    EXPECT_EQ(std::count(shot.px.begin(), shot.px.end(), blank), 320 * 200) << c.option;
    close_request(xs.d, w);
    EXPECT_EQ(p.wait(10000), 0);
    EXPECT_FALSE(p.printed(">>> Start Emulation <<<"));
    p.drop_output();
  }
  EXPECT_EQ(list(prog / "screenshots"), std::set<std::string>{"Vemra_00001.bmp"});
}

// A screenshot taken while the emulation stands, with the stop mark and the rest of the
// on-screen display over the picture, holds the picture alone: the same as one taken during
// the run of the desktop standing still.
TEST_F(ProgramTest, AScreenshotWhileStoppedLeavesTheDisplayOut) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  std::ofstream(prog / "vemra.ini") << "[Options]\r\nCaptureMouse=0\r\nOSDSpeed=255\r\nOSDIcons=255\r\n";
  Program p;
  Display* d = xs.d;
  Window w = start_tos(p, true);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(wait_until(60000, [&] { return Picture(d, w).desktop(); })) << "no desktop";
  usleep(2000000);  // the desktop's icons and menu come up
  click_at(d, w, SCREENSHOT_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(3000, [&] { return list(prog / "screenshots").size() == 1; }));
  click_at(d, w, RUN_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(5000, [&] { return p.printed(">>> Stop Emulation <<<"); }));
  usleep(300000);
  Picture stopped(d, w);
  stopped.keep("stopped_with_display");
  click_at(d, w, SCREENSHOT_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(3000, [&] { return list(prog / "screenshots").size() == 2; }));
  usleep(200000);
  Bmp running(prog / "screenshots/boot_00001.bmp"), still(prog / "screenshots/boot_00002.bmp");
  ASSERT_EQ(running.w, 320);
  EXPECT_EQ(running.px, still.px);
  // The window shows the display over that same picture.
  EXPECT_GT(still.differences(stopped), 100);
  close_request(d, w);
  EXPECT_EQ(p.wait(10000), 0);
  p.drop_output();
}

namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

// The resident memory of a process in kB, 0 when it cannot be read.
long resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

// EmuTOS with its first instruction made ILLEGAL: the stack pointer is 0 until TOS sets one, so
// the exception's frame cannot be pushed and the ST is reset, to fault again at once, thousands
// of times a second. The Run button and the close box still act at once and the program's
// memory stays flat; VEMRA_RESET_LOOP_SECONDS (default 60) is how long the memory is watched,
// and the figures are printed.
TEST_F(ProgramTest, ADamagedTosResettingForEverLeavesTheWindowInControl) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  if (!open_display()) GTEST_SKIP() << "no X server";
  Display* d = xs.d;
  std::string tos = read_all(tos_image());
  tos[0] = char(0x4A);
  tos[1] = char(0xFC);
  std::ofstream(prog / "damaged.img", std::ios::binary) << tos;
  // The pointer stays free, for the tool bar.
  std::ofstream(prog / "vemra.ini") << "[Options]\r\nCaptureMouse=0\r\n";
  // Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB, which would count
  // as growth: the program is started without one.
  const char* asan = getenv("ASAN_OPTIONS");
  const bool had_asan_options = asan != nullptr;
  const std::string asan_options = asan ? asan : "";
  setenv("ASAN_OPTIONS", (asan_options + (asan_options.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
  Program p;
  p.start(prog, prog.path, {prog / "damaged.img", "RUN"}, display);
  if (had_asan_options) {
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  Window w = wait_for_window(d, "Vemra KVL 3.7.0", 10000);
  ASSERT_NE(w, 0u);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(wait_until(10000, [&] { return count_of(p.output(), "Power On") > 1000; })) << "no resets";

  const char* env = getenv("VEMRA_RESET_LOOP_SECONDS");
  const int seconds = env && *env ? atoi(env) : 60;
  const long first = resident_kb(p.pid);
  long highest = first;
  for (int s = 0; s < seconds; s++) {
    usleep(1000000);
    highest = std::max(highest, resident_kb(p.pid));
  }
  const size_t resets = count_of(p.output(), "Power On");
  printf("%zu resets, resident memory %ld kB, at most %ld kB over %d s after\n", resets, first, highest,
         seconds);
  EXPECT_LT(highest - first, 4096) << "kB more";

  unsigned t0 = timeGetTime();
  click_at(d, w, RUN_X, BUTTON_Y);
  EXPECT_TRUE(wait_until(5000, [&] { return p.printed(">>> Stop Emulation <<<"); }));
  printf("the Run button stopped the run in %u ms\n", timeGetTime() - t0);
  const size_t stopped_at = count_of(p.output(), "Power On");
  usleep(300000);
  EXPECT_EQ(count_of(p.output(), "Power On"), stopped_at) << "resets while stopped";

  click_at(d, w, RUN_X, BUTTON_Y);
  ASSERT_TRUE(wait_until(5000, [&] { return count_of(p.output(), "Power On") > stopped_at + 100; }));
  t0 = timeGetTime();
  close_request(d, w);
  EXPECT_EQ(p.wait(5000), 0);
  printf("the close request ended the program in %u ms\n", timeGetTime() - t0);
  p.drop_output();
}
