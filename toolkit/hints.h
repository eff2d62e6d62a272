// qvk_popuphints: the tool-tips shown when the pointer rests on a window.
#pragma once

#include <X11/Xlib.h>

#include "support/easystringlist.h"

class qvk_popuphints {
 public:
  Display* XD;
  EasyStringList hints;  // text; data: window, parent window

  qvk_popuphints();
  void add(Window w, const char* text, Window parent);
  void remove_all_children(Window parent);
  void start();
  void stop();
};

extern qvk_popuphints hints;
