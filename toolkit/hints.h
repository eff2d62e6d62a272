// qvk_popuphints: the tool-tips. Texts registered per X window appear in a
// small framed window below the pointer once it has rested over that window
// for half a second, and go after ten seconds, when the pointer moves to
// another window, while a mouse button is held or while a pop-up menu is open.
// A 100 ms toolkit timer polls the pointer; nothing waits on events.
#pragma once

#include <X11/Xlib.h>

#include "support/easystr.h"
#include "support/easystringlist.h"

class qvk_popuphints {
 public:
  EasyStringList hints;  // text; data 0 the window, data 1 its parent
  EasyStr text;
  int border;
  int x, y, width, height;
  int line_width;  // widest line before a break; half the screen width once shown
  int show_delay;  // ms
  int show_time;   // ms
  Display* XD;
  Window window;
  Window last_window;
  int ticks;

  qvk_popuphints();
  qvk_popuphints(const qvk_popuphints&) = delete;
  qvk_popuphints& operator=(const qvk_popuphints&) = delete;

  void add(Window w, const char* text, Window parent);
  void remove(Window w);
  void remove_all_children(Window parent);
  void change(Window w, const char* text);
  void start();
  void stop();
  void create();
  void draw();
  void close();

  static int timerproc(void* hints, Window w, int id);
  static int WinProc(void* hints, Window w, XEvent* ev);

 private:
  // The lines of the text as shown: cut at line feeds and, past the line
  // width, at blanks.
  void break_lines(EasyStringList& lines);
  Window window_under_pointer();
};

extern qvk_popuphints hints;
