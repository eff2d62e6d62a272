/*
 * Starts X servers for GUI tests, sends them input through XTest and hands the resulting events to
 * the toolkit's window procedures. TestDisplay keeps the connection and the server's process id:
 * open() must come before the other methods, and close() gives both up. The input methods only
 * wait until the server has taken the input; widgets react later, when pump() or a modal loop
 * fetches the events. Scripted steps wait in one queue shared by the whole program, and a toolkit
 * timer takes them from it one at a time.
 */
#include "xtest_display.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "support/clock.h"
#include "toolkit/qvk.h"

namespace {

// Starts an X server: program, "-displayfd N", then the arguments; its output goes to the file
// out ("" discards it), as user run_as when that is not 0. Opens its display; *name is its
// name. Null when it did not start; *pid is then 0.
Display* start_server(const char* program, const std::vector<std::string>& args,
                      const std::string& out, uid_t run_as, pid_t* pid, std::string* name) {
  *pid = 0;
  // The pipe brings back the display number: with -displayfd the server picks a free number itself
  // and writes it there once it accepts connections.
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  // Only the read end closes on exec. The write end has to stay open across execvp, because the
  // server writes to it.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  pid_t child = fork();
  if (child == 0) {
    ::close(fds[0]);
    int sink = out.empty() ? ::open("/dev/null", O_WRONLY)
                           : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (sink >= 0) {
      dup2(sink, 1);
      dup2(sink, 2);
    }
    // The group changes first, since a process that has given up root may no longer change it. The
    // one number serves as both user and group id.
    if (run_as && (setgid(run_as) != 0 || setuid(run_as) != 0)) _exit(126);
    std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {program, "-displayfd", fd.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execvp(program, const_cast<char* const*>(argv.data()));
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers that fork
    // copied from the test program.
    _exit(127);
  }
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return nullptr;
  }
  char buf[32] = {};
  // Blocks until the server writes or the last write end closes. The parent's own copy is closed
  // by now, so a server that dies early gives 0 bytes here instead of a hang.
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  Display* d = nullptr;
  // A server that answers "5\n" becomes the name ":5".
  if (n > 0) {
    *name = ":" + std::string(buf, size_t(n));
    while (!name->empty() && name->back() == '\n') name->pop_back();
    d = XOpenDisplay(name->c_str());
  }
  if (d) {
    *pid = child;
  } else {
    // The child may still be running without a usable display, so it is stopped and reaped here
    // while *pid stays 0.
    xvfb_close(nullptr, child);
  }
  return d;
}

}  // namespace

Display* xvfb_open(const std::string& screen, const std::vector<std::string>& extra,
                   uid_t run_as, pid_t* pid) {
  std::vector<std::string> args = {"-screen", "0", screen, "-nolisten", "tcp"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string name;
  return start_server("Xvfb", args, "", run_as, pid, &name);
}

namespace {

// The wide sync ranges let all three modelines pass: 65 MHz / 1344 is about 48.4 kHz per line, and
// that / 806 is about 60 Hz. With the automatic devices off, the server leaves the machine's own
// keyboards and mice alone.
const char kDummyConfig[] =
    "Section \"ServerFlags\"\n"
    "  Option \"AutoAddDevices\" \"false\"\n"
    "  Option \"AutoEnableDevices\" \"false\"\n"
    "  Option \"DontVTSwitch\" \"true\"\n"
    "EndSection\n"
    "Section \"Device\"\n"
    "  Identifier \"dummy\"\n"
    "  Driver \"dummy\"\n"
    "  VideoRam 16384\n"
    "EndSection\n"
    "Section \"Monitor\"\n"
    "  Identifier \"monitor\"\n"
    "  HorizSync 5.0-1000.0\n"
    "  VertRefresh 5.0-200.0\n"
    "  Modeline \"1024x768\" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync\n"
    "  Modeline \"800x600\" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync\n"
    "  Modeline \"640x480\" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync\n"
    "EndSection\n"
    "Section \"Screen\"\n"
    "  Identifier \"screen\"\n"
    "  Device \"dummy\"\n"
    "  Monitor \"monitor\"\n"
    "  DefaultDepth 24\n"
    "  SubSection \"Display\"\n"
    "    Depth 24\n"
    "    Modes \"1024x768\" \"800x600\" \"640x480\"\n"
    "    Virtual 1024 768\n"
    "  EndSubSection\n"
    "EndSection\n"
    "Section \"ServerLayout\"\n"
    "  Identifier \"layout\"\n"
    "  Screen \"screen\"\n"
    "EndSection\n";

}  // namespace

// Every null return leaves a reason in *why; missing files and missing root rights are found
// before a server is started.
Display* xorg_dummy_open(const std::string& folder, pid_t* pid, std::string* name, std::string* why) {
  *pid = 0;
  const char* xorg = "/usr/bin/Xorg";
  const char* driver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
  if (access(xorg, X_OK) != 0 || access(driver, R_OK) != 0) {
    *why = "Xorg or its dummy video driver is not installed (scripts/install-deps.sh installs them)";
    return nullptr;
  }
  if (geteuid() != 0) {
    *why = "Xorg with a config file of its own is started only as root";
    return nullptr;
  }
  std::string conf = folder + "/xorg.conf", log = folder + "/Xorg.log";
  if (FILE* f = fopen(conf.c_str(), "w")) {
    fputs(kDummyConfig, f);
    fclose(f);
  }
  // Servers started side by side can race for one display number: a lost start is tried again.
  Display* d = nullptr;
  for (int attempt = 0; attempt < 10 && !d; attempt++) {
    // The first try runs at once, later ones after a random 50 to 350 ms, so that servers that
    // collided do not collide again in step.
    if (attempt) usleep(useconds_t(50000 + rand() % 300000));
    d = start_server(xorg,
                     {"-config", conf, "-logfile", log, "-noreset", "-nolisten", "tcp",
                      "-novtswitch", "-sharevts"},
                     folder + "/Xorg.out", 0, pid, name);
  }
  if (d) {
    // These are the keys under which a window's procedure and object are stored. They are made
    // once per program and kept for later displays.
    if (!cWinProc) cWinProc = XUniqueContext();
    if (!cWinThis) cWinThis = XUniqueContext();
  } else {
    *why = "Xorg did not start: see " + folder + "/Xorg.out";
  }
  return d;
}

// Either part may be absent: a null display or a pid of 0 is skipped. The connection closes first,
// because Xlib ends the whole program when it finds its server gone. waitpid then keeps the
// stopped server from staying behind as a zombie.
void xvfb_close(Display* d, pid_t pid) {
  if (d) XCloseDisplay(d);
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

// Each test program gets an X server of its own, so that tests running side by
// side do not share one pointer; DISPLAY serves only when Xvfb cannot start.
// Servers started side by side can race for one display number and lose, so
// a failed start is tried again a few times.
Display* TestDisplay::open() {
  // Mixing in the process id gives programs started in the same millisecond different waiting
  // times below.
  srand(unsigned(getpid()) ^ timeGetTime());
  for (int attempt = 0; attempt < 20 && !d; attempt++) {
    if (attempt) usleep(useconds_t(20000 + rand() % 200000));
    pid_t pid;
    d = xvfb_open("1024x768x24", {}, 0, &pid);
    // This is 0 after a failed start, so when DISPLAY is used instead, close() has no process to
    // stop.
    xvfb_pid = pid;
  }
  if (!d && getenv("DISPLAY")) d = XOpenDisplay(nullptr);
  if (d) {
    if (!cWinProc) cWinProc = XUniqueContext();
    if (!cWinThis) cWinThis = XUniqueContext();
  }
  return d;
}

// Resetting both fields makes a second call do nothing.
void TestDisplay::close() {
  xvfb_close(d, xvfb_pid);
  d = nullptr;
  xvfb_pid = 0;
}

namespace {
std::deque<std::function<void()>> g_steps;
int g_idle_ticks = 0;
const int STEP_TIMER_ID = 77;

// Runs at most one step per tick. Once the queue is empty it counts idle ticks, and the 34th,
// after about 34 * 60 = 2040 ms, ends a modal loop that still has no result. A result already set
// is left alone.
int step_proc(void*, Window, int) {
  if (g_steps.empty()) {
    if (++g_idle_ticks > 33 && qvk::modal_result == 0) {
      qvk::modal_result = 999;
      // The loop looks at the result after an event: wake it with one.
      for (qvk* q = qvk::first_qvk; q; q = q->next) {
        if (q->display && q->win) {
          qvk::send_event(q->display, q->win, XInternAtom(q->display, "VEMRA_TEST_WAKE", False));
          XFlush(q->display);
          break;
        }
      }
    }
    return 0;
  }
  g_idle_ticks = 0;
  auto f = g_steps.front();
  // The step is copied and removed before it runs, because it may open a modal loop in which this
  // timer fires again, or change the queue itself.
  g_steps.pop_front();
  f();
  return 0;
}
}  // namespace

void script_steps(std::initializer_list<std::function<void()>> steps) {
  g_steps.assign(steps.begin(), steps.end());
  // Needed when the list is empty: ticks left from an earlier script could otherwise end a new
  // modal loop at once.
  g_idle_ticks = 0;
  qvk::set_timer(1, STEP_TIMER_ID, 60, step_proc, nullptr);
}

// Does not start the timer, so the step runs only while the one set by script_steps is active.
void script_steps_add(std::function<void()> step) { g_steps.push_back(step); }

void clear_steps() {
  g_steps.clear();
  qvk::kill_timer(1, STEP_TIMER_ID);
}

// Finds the procedure and its object through the event's window; an event for a window without a
// procedure is dropped with 0.
int test_dispatch(XEvent* ev) {
  Display* d = ev->xany.display;
  LPWINDOWPROCEDURE proc =
      reinterpret_cast<LPWINDOWPROCEDURE>(GetProp(d, ev->xany.window, cWinProc));
  if (!proc) return 0;
  return proc(reinterpret_cast<void*>(GetProp(d, ev->xany.window, cWinThis)), ev->xany.window, ev);
}

void TestDisplay::pump(int ms) {
  // Waits until the server has handled all earlier requests, so that the events they caused are
  // already on their way to the loop.
  XSync(d, False);
  unsigned int end = timeGetTime() + unsigned(ms);
  XEvent ev;
  while (timeGetTime() < end) {
    int left = int(end - timeGetTime());
    // The clock may pass the end between the two readings: with end 1000 and now 1001 the unsigned
    // difference turns into -1.
    if (left <= 0) break;
    if (qvk::wait_for_event(d, &ev, left)) test_dispatch(&ev);
  }
}

// XTest takes root window coordinates: for a window at (100, 50), the point (10, 5) is sent as
// (110, 55). The -1 means the screen the pointer is on.
void TestDisplay::move_to(Window w, int x, int y) {
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  XSync(d, False);
}

// Acts wherever the pointer is, so move_to has to come first, as in click().
void TestDisplay::press(int button) {
  XTestFakeButtonEvent(d, unsigned(button), True, 0);
  XSync(d, False);
}

void TestDisplay::release(int button) {
  XTestFakeButtonEvent(d, unsigned(button), False, 0);
  XSync(d, False);
}

void TestDisplay::click(Window w, int x, int y, int button) {
  move_to(w, x, y);
  press(button);
  release(button);
}

// The modifiers are pressed as real keys around the key, and the server derives the event state
// from them. Only the key is looked up from the keysym, not its shift level: XK_A without
// ShiftMask types a small a.
void TestDisplay::key(unsigned long keysym, unsigned int mods) {
  KeyCode shift = XKeysymToKeycode(d, XK_Shift_L), control = XKeysymToKeycode(d, XK_Control_L);
  if (mods & ShiftMask) XTestFakeKeyEvent(d, shift, True, 0);
  if (mods & ControlMask) XTestFakeKeyEvent(d, control, True, 0);
  KeyCode code = XKeysymToKeycode(d, KeySym(keysym));
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  if (mods & ControlMask) XTestFakeKeyEvent(d, control, False, 0);
  if (mods & ShiftMask) XTestFakeKeyEvent(d, shift, False, 0);
  XSync(d, False);
}

void TestDisplay::type(const char* text) {
  for (const char* c = text; *c; c++) {
    // Letters and digits are their own keysym names, but punctuation has names such as "slash",
    // hence the cases below.
    KeySym sym = XStringToKeysym(std::string(1, *c).c_str());
    switch (*c) {
      case '/': sym = XK_slash; break;
      case '.': sym = XK_period; break;
      case ' ': sym = XK_space; break;
      case '-': sym = XK_minus; break;
      case '~': sym = XK_asciitilde; break;
      case '_': sym = XK_underscore; break;
    }
    KeyCode code = XKeysymToKeycode(d, sym);
    // Characters on the shifted level of their key are typed with Shift.
    bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    // Sends the key's unshifted keysym: on a US layout '_' goes out as minus with Shift.
    key(XkbKeycodeToKeysym(d, code, 0, 0), shifted ? ShiftMask : 0);
  }
}

void TestDisplay::screenshot(const char* name) {
  const char* dir = getenv("VEMRA_SHOT_DIR");
  if (!dir) return;
  XSync(d, False);
  int scr = DefaultScreen(d);
  int w = DisplayWidth(d, scr), h = DisplayHeight(d, scr);
  XImage* img = XGetImage(d, RootWindow(d, scr), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!img) return;
  std::string path = std::string(dir) + "/" + name + ".ppm";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        unsigned long p = XGetPixel(img, x, y);
        // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: pixel 0x123456 is
        // written as 12 34 56.
        unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
        fwrite(rgb, 1, 3, f);
      }
    }
    fclose(f);
  }
  XDestroyImage(img);
}

std::string window_title(Display* d, Window w) {
  char* name = nullptr;
  std::string t;
  if (w && XFetchName(d, w, &name) && name) {
    // The name is copied before XFree, as Xlib allocated it for the caller.
    t = name;
    XFree(name);
  }
  return t;
}
