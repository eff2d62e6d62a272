// A display for GUI tests: the one in DISPLAY when it can be opened, else a
// private Xvfb started for the test program. Input is sent with XTest.
#pragma once

#include <X11/Xlib.h>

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
};

// Dispatches one event the way the program's loops do.
int test_dispatch(XEvent* ev);
