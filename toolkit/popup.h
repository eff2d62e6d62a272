// qvk_popup: the pop-up menu, a borderless override-redirect window listing
// text items (optionally with icons, "-" items as separator lines). It grabs
// the pointer while open and reports the item on which a button is released.
#pragma once

#include <X11/Xlib.h>

#include "support/easystringlist.h"

class IconGroup;
class qvk_popup;

typedef int (*LPPOPUPNOTIFYPROC)(qvk_popup* popup, int mess, int data);

// Notify messages: an item was chosen (data its index; the menu is already
// closed), or the menu closed without a choice (data -1).
#define POPN_CHOSEN 0
#define POPN_CLOSED 1

// Opens the menu at the pointer (no parent window).
#define POP_AT_POINTER (-9999)

class qvk_popup {
 public:
  IconGroup* lpig;      // reset to null when the menu closes
  EasyStringList menu;  // text; data 0 the icon index, further columns the caller's
  void* owner;
  int border;
  int scroll_offset;
  int hover;
  int item_height;  // 0 until computed; a value set before create serves one showing
  int x, y;
  int width, height;
  Display* display;
  LPPOPUPNOTIFYPROC notify;
  bool pressed_inside;
  Window window;

  qvk_popup();
  qvk_popup(const qvk_popup&) = delete;
  qvk_popup& operator=(const qvk_popup&) = delete;

  void create(Display* d, Window parent, int x, int y, LPPOPUPNOTIFYPROC np, void* owner);
  void draw(int item);
  void close(bool chosen);

  static int WinProc(void* pop, Window w, XEvent* ev);

 private:
  int item_at(int ix, int iy) const;
  bool in_items(int ix, int iy) const;
  void set_hover(int item);
};

extern qvk_popup pop;
