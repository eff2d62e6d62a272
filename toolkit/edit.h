// qvk_edit: a single-line text entry with a caret, a selection, horizontal
// scrolling by half a field, word-wise caret moves, double-click word selection
// and copy, cut and paste through the X PRIMARY selection.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/easystr.h"
#include "toolkit/qvk.h"

struct qvk_edit;
typedef int (*LPEDITNOTIFYPROC)(qvk_edit*, int, int);

// Notify messages.
#define EDN_RETURN 1
#define EDN_CHANGE 2
#define EDN_LOSTFOCUS 3

struct qvk_edit : qvk {
  int scroll_x;
  int margin;
  int border_width;
  int caret;
  EasyStr text;
  bool sel_active;
  int sel_anchor, sel_end;
  bool drag_scroll;
  EasyStr clip_text;
  Time last_click_time;
  int last_click_x, last_click_y;
  LPEDITNOTIFYPROC notify;
  XComposeStatus compose_status;

  qvk_edit();
  qvk_edit(Display* d, Window parent, int x, int y, int w, int h, LPEDITNOTIFYPROC np, void* owner);
  ~qvk_edit();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPEDITNOTIFYPROC np);
  int create(Display* d, Window parent, int x, int y, int w, int h, LPEDITNOTIFYPROC np,
             void* owner);
  void set_text(const char* t, bool select_all_text);
  void select_all();
  void draw(bool full = true);
  void scrollto(int x);
  void copy();
  void cut();
  void paste();
  void replace_selection(const char* t);
  void select_word(int index);
  int character_index_from_x_coordinate(int x);
  // Keys; true when the text changed.
  bool handle_keypress(Display* d, XKeyEvent* ev);

  static int WinProc(void* ed, Window w, XEvent* ev);
  static void destroy(qvk* q);
  static void delete_qvk_edit(qvk* q);

 private:
  void init();
  void delete_selection();
  int sel_start() const { return sel_anchor < sel_end ? sel_anchor : sel_end; }
  int sel_stop() const { return sel_anchor < sel_end ? sel_end : sel_anchor; }
  int width_of(int n) const;
  void selection_request(XSelectionRequestEvent* req);
  void selection_notify(XSelectionEvent* ev);
};
