// qvk_scrollbar: a vertical or horizontal bar with two repeating arrow
// buttons, a trough and a proportional thumb; it reports wanted positions and
// arrow steps to its owner.
#pragma once

#include "toolkit/button.h"
#include "toolkit/qvk.h"

struct qvk_scrollbar;
typedef int (*LPSCROLLBARNOTIFYPROC)(qvk_scrollbar*, int, int);

// Notify messages.
#define SBN_SCROLL 0
#define SBN_SCROLLBYONE 1

struct qvk_scrollbar : qvk {
  int arrow_size;
  int range;
  int position;
  int page;
  int thumb_pos;
  int thumb_size;
  int dragging;
  int drag_offset;
  LPSCROLLBARNOTIFYPROC notify;
  bool horizontal;
  qvk_button arrow_back;
  qvk_button arrow_fwd;

  qvk_scrollbar();
  ~qvk_scrollbar();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPSCROLLBARNOTIFYPROC np);
  int create(Display* d, Window parent, int x, int y, int w, int h, LPSCROLLBARNOTIFYPROC np,
             void* owner);
  void init(int range, int page, int position);
  void rangecheck();
  void draw();

  static int WinProc(void* sb, Window w, XEvent* ev);
  static int button_notify_proc(qvk_button* b, int mess, int* data);
  static void destroy(qvk* q);
  static void delete_qvk_scrollbar(qvk* q);

 private:
  void notify_reposition(int wanted);
  void do_drag(int offset, bool centred);
  int length() const { return horizontal ? w : h; }
  int across() const { return horizontal ? h : w; }
};
