// qvk_popup: the pop-up menu.
#pragma once

#include <X11/Xlib.h>

#include "support/easystringlist.h"

class IconGroup;

typedef int (*LPPOPUPNOTIFYPROC)(void* popup, int mess, int data);

class qvk_popup {
 public:
  EasyStringList menu;  // text; data: icon index, item data
  IconGroup* lpig;

  qvk_popup();
  // Shows the menu below (x, y) of the window; the notify procedure gets
  // message 0 with the chosen item's data, or 1 when the menu closes unused.
  void show(Display* d, Window w, int x, int y, LPPOPUPNOTIFYPROC notify, void* owner);
};

extern qvk_popup pop;
