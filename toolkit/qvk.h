// The toolkit's core: the base record of every widget, the registry of live
// widgets, the X contexts that tie windows to procedures and objects, polled
// timers, the event wait, the shared font, graphics context and colours, and a
// few drawing helpers.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xresource.h>

#include "support/easystringlist.h"

// A window procedure: called with the object stored under cWinThis, the window
// and the event (null event: redraw).
typedef int (*LPWINDOWPROCEDURE)(void*, Window, XEvent*);

// The two contexts every window is registered under (made by the application
// at GUI start-up).
extern XContext cWinProc, cWinThis;

struct qvk;
typedef void (*LPQVKPROC)(qvk*);

struct qvk_timer_type;
typedef int (*LPQVKTIMERPROC)(void* data, Window win, int id);

struct qvk_timer_type {
  unsigned int due;
  Window win;
  int interval;
  int id;
  LPQVKTIMERPROC proc;
  void* data;
  qvk_timer_type* next;
  qvk_timer_type* prev;
};

// Wildcards for qvk::kill_timer.
#define QVK_ANY_WINDOW ((Window)0x3615E93)
#define QVK_ANY_ID (-31971)

typedef void (*LPQVKCOLOURPROC)(Display*);

struct qvk {
  void* owner;
  Window parent_win;
  Window win;
  Display* display;
  int id;
  bool can_delete;
  int x, y, w, h;
  bool has_children;
  LPQVKPROC destroy_proc;
  LPQVKPROC delete_proc;
  qvk* prev;
  qvk* next;

  qvk();
  ~qvk();
  qvk(const qvk&) = delete;
  qvk& operator=(const qvk&) = delete;

  void common_winproc(XEvent* ev);
  // Makes the widget's child window (border 0, no backing store; background
  // bg unless with_bg is false), stores the geometry and registers proc and
  // the widget under cWinProc and cWinThis.
  void make_window(Display* d, Window parent, int x, int y, int w, int h, unsigned long bg,
                   bool with_bg, LPWINDOWPROCEDURE proc);
  // Undoes make_window and gives back the widget's share of the toolkit resources.
  void destroy_window();
  // The frame of a control, border_width thick: all black while its window
  // holds the input focus, else sunken.
  void draw_focus_frame(int border_width);
  // Makes a top-level window on the default screen (border 0, background bg, no backing
  // store), with the colormap cm unless that is 0; returns 0 when it failed.
  static Window create_top_window(Display* d, int x, int y, int w, int h, unsigned long bg,
                                  Colormap cm);

  // Registry of live widgets.
  static qvk* first_qvk;
  static qvk* last_qvk;
  static qvk* find(Window parent, int id);
  static void destroy_children_of(Window parent);
  static void destroy(qvk* widget);
  static void default_destroy_proc(qvk*);
  static void default_delete_proc(qvk*);

  // Per-window values.
  static bool SetProp(Display* d, Window w, XContext c, long value);
  static long GetProp(Display* d, Window w, XContext c);
  static void RemoveProp(Display* d, Window w, XContext c);

  // Polled timers.
  static qvk_timer_type* first_timer;
  static qvk_timer_type* last_timer;
  static qvk_timer_type* set_timer(Window win, int id, int interval, LPQVKTIMERPROC proc, void* data);
  static void kill_timer(Window win, int id);
  static void kill_all_timers();
  static void kill_qvk_timer(qvk_timer_type* t);
  static void check_timers();
  static bool wait_for_event(Display* d, XEvent* ev, int timeout_ms);

  // Shared resources.
  static int res_users;
  static XFontStruct* font;
  static EasyStringList font_sl;
  static GC gc;
  static Cursor arrow_cursor;
  static Atom XA_WM_PROTOCOLS, XA_WM_DELETE_WINDOW;
  static XContext cModal;
  static Colormap colormap;
  static Window popup_active;
  static unsigned long col_black, col_white, col_grey, col_border_dark, col_border_light,
      col_sel_back, col_sel_fore, col_bk;
  static LPQVKCOLOURPROC alloc_colours_vector;
  static LPQVKCOLOURPROC free_colours_vector;
  static int load_res(Display* d);
  static void free_res(Display* d);
  static void alloc_colours(Display* d);
  static void free_colours(Display* d);
  static unsigned long GetColourValue(Display* d, unsigned short r, unsigned short g,
                                      unsigned short b, unsigned long def);
  static int get_text_width(Display* d, const char* text);

  // Drawing and messages.
  static void draw_border(Display* d, Drawable dr, GC gc, int x, int y, int w, int h,
                          int thickness, unsigned long light, unsigned long dark);
  static void draw_triangle(Display* d, Drawable dr, GC gc, int x, int y, int size, int dir);
  static void clip_to_expose_rect(Display* d, XExposeEvent* ev, GC gc = 0);
  static void send_event(Display* d, Window w, Atom type, long l0 = 0, long l1 = 0, long l2 = 0,
                         long l3 = 0, long l4 = 0);

  // Modal dialogs.
  static int modal_result;
  static Window modal_focus_win;
  static void (*modal_notifyproc)(int);
  static Window create_modal_dialog(Display* d, int w, int h, const char* title, bool ok_cancel);
  static int show_modal_dialog(Display* d, Window dialog, bool map, Window focus);
  static void destroy_modal_dialog(Display* d, Window dialog);
  static int modal_dialog_winproc(void* d, Window w, XEvent* ev);
  static int modal_but_np(struct qvk_button* b, int mess, int* data);
  static void modal_children(Display* d, Window parent, Window dialog);
  static bool suppress_mess_for_modal(Display* d, XEvent* ev);
};

// The same store without the null-display test.
bool SetProp(Display* d, Window w, XContext c, long value);
long GetProp(Display* d, Window w, XContext c);
void RemoveProp(Display* d, Window w, XContext c);

unsigned long GetColourValue(Display* d, unsigned short r, unsigned short g, unsigned short b,
                             unsigned long def);

// Window-manager hints and per-window helpers.
void unix_non_resizable_window(Display* d, Window w);
bool IsFocussed(Display* d, Window w);
void SetWindowHints(Display* d, Window w, bool input, int initial_state, Pixmap icon_pixmap,
                    Pixmap icon_mask, XID window_group, bool urgent);
void SetWindowNormalSize(Display* d, Window w, int min_w, int min_h, int max_w, int max_h,
                         int step_w, int step_h, int gravity);
void SetWindowGravity(Display* d, Window w, int gravity);
void ShowHideWindow(Display* d, Window w, bool show);
