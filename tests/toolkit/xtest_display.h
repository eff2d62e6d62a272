// A display for GUI tests: the one in DISPLAY when it can be opened, else a
// private Xvfb started for the test program. Input is sent with XTest.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Starts an Xvfb of the caller's own with one screen ("1024x768x24": size and depth) and
// the extra arguments, as user run_as when that is not 0, and opens its display. Returns
// null when the server did not start or its display did not open; *pid is then 0, else
// the server's process id.
Display* xvfb_open(const std::string& screen, const std::vector<std::string>& extra,
                   uid_t run_as, pid_t* pid);
// Closes the display and stops the server.
void xvfb_close(Display* d, pid_t pid);
// Starts a real X server, Xorg with the dummy video driver, which has the XF86VidMode
// extension: its config file and log go into folder. Screen 1024 x 768, depth 24, with the
// video modes 1024 x 768, 800 x 600 and 640 x 480. Returns null, with the reason in *why, when
// Xorg or the driver is not installed or the server does not start; the display's name in
// *name. Stopped with xvfb_close.
Display* xorg_dummy_open(const std::string& folder, pid_t* pid, std::string* name, std::string* why);

struct TestDisplay {
  Display* d = nullptr;
  int xvfb_pid = 0;

  // Opens (or starts) the display; returns null when no X server can be had.
  Display* open();
  void close();

  // Dispatches events to the window procedures for about ms milliseconds.
  void pump(int ms);
  // Pointer actions through XTest, at window coordinates of w.
  void move_to(Window w, int x, int y);
  void press(int button);
  void release(int button);
  void click(Window w, int x, int y, int button = 1);
  // Keys through XTest: one key with the modifier keys held around it
  // (ShiftMask, ControlMask), and a text typed key by key.
  void key(unsigned long keysym, unsigned int mods = 0);
  void type(const char* text);
  // With VEMRA_SHOT_DIR set, the whole screen goes to DIR/name.ppm, to be
  // looked at; without it nothing happens.
  void screenshot(const char* name);
};

// The window's name, "" when it has none.
std::string window_title(Display* d, Window w);

// Dispatches one event the way the program's loops do.
int test_dispatch(XEvent* ev);

// Runs the steps one by one, 60 ms apart, from a toolkit timer, so that they
// act while a modal loop runs. A modal loop still running two seconds after
// the last step ends with 999, so a lost click fails a test instead of hanging it.
void script_steps(std::initializer_list<std::function<void()>> steps);
// Adds one more step after those given.
void script_steps_add(std::function<void()> step);
void clear_steps();
