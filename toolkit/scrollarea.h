// qvk_scrollarea: a surface window inside a frame window, for more widgets
// than fit in a region; scroll bars appear as the widgets on the surface need
// them, and the surface moves under the frame to scroll.
#pragma once

#include "toolkit/qvk.h"
#include "toolkit/scrollbar.h"

struct qvk_scrollarea;
typedef int (*LPSCROLLAREANOTIFYPROC)(qvk_scrollarea*, int, int);

// Notify message: a mouse button went down on the surface's background or the frame.
#define SAN_CLICK 1

struct qvk_scrollarea : qvk {
  int scroll_x, scroll_y;
  int surface_w, surface_h;
  bool h_shown, v_shown;
  qvk_scrollbar h_scroll_bar;
  qvk_scrollbar scroll_bar;
  Window frame_win;
  LPSCROLLAREANOTIFYPROC notify;

  qvk_scrollarea();
  ~qvk_scrollarea();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPSCROLLAREANOTIFYPROC np);
  int create(Display* d, Window parent, int x, int y, int w, int h, LPSCROLLAREANOTIFYPROC np,
             void* owner);
  void adjust();
  void resize(int w, int h);
  void scrollto(int x, int y);
  void rangecheck();

  static int surface_WinProc(void* sa, Window w, XEvent* ev);
  static int frame_WinProc(void* sa, Window w, XEvent* ev);
  static int scrollbar_notify_proc(qvk_scrollbar* sb, int mess, int data);
  static void destroy(qvk* q);
  static void delete_qvk_scrollarea(qvk* q);
};
