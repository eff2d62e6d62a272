// qvk_button: push buttons, tool-bar icon buttons, toggles, check boxes,
// labels, link labels and arrow buttons, chosen by a flag word.
#pragma once

#include <ctime>

#include "support/easystr.h"
#include "toolkit/qvk.h"

class IconGroup;

#define BUTTON_TEXT 0x1
#define BUTTON_ICON 0x2
#define BUTTON_LABEL 0x4
#define BUTTON_PRESS_RELEASE 0x8
#define BUTTON_TOGGLE 0x10
#define BUTTON_LINK 0x20
#define BUTTON_REPEAT 0x40
#define BUTTON_NO_BACKGROUND 0x80
#define BUTTON_CHECK_ICON 0x100
#define BUTTON_ALIGN_LEFT 0x10000
#define BUTTON_ALIGN_RIGHT 0x20000
// Both horizontal bits together make a third value, 0x10000 | 0x20000 = 0x30000. A test has to
// mask with BUTTON_HALIGN_MASK and compare for equality, since the left bit alone is also set
// here.
#define BUTTON_ALIGN_LEFT_FIT 0x30000
#define BUTTON_HALIGN_MASK 0x30000
#define BUTTON_ALIGN_TOP 0x40000
#define BUTTON_ALIGN_BOTTOM 0x80000
#define BUTTON_VALIGN_MASK 0xC0000
#define BUTTON_RAISED 0x100000
#define BUTTON_SUNKEN 0x200000
// Covers four bits, 0x100000 to 0x800000; raised and sunken take the lowest two.
#define BUTTON_BORDER_MASK 0xF00000

// Notify messages.
#define BN_CLICKED 1
#define BN_DOWN 2
#define BN_UP 3
#define BN_MOTION 4

struct qvk_button;
typedef int (*LPBUTTONNOTIFYPROC)(qvk_button*, int, int*);

struct qvk_button : qvk {
  bool hover;
  int pressed;
  Atom timer_atom;
  clock_t repeat_time;
  Pixmap mask_pixmap;
  LPBUTTONNOTIFYPROC notify;
  unsigned int flags;
  int icon_index;
  EasyStr text;
  bool check_state;
  IconGroup* icon_group;
  bool notify_motion;
  unsigned long text_colour;
  unsigned long bg_colour;
  XFontStruct* font_struct;

  // Static, so buttons share one group and one pair of icon indexes, and a change here is seen by
  // buttons that already exist.
  static IconGroup* pcheck_ig;
  static int check_on_icon, check_off_icon;

  qvk_button();
  qvk_button(Display* d, Window parent, int x, int y, int w, int h, LPBUTTONNOTIFYPROC np,
             void* owner, unsigned int flags, const char* text, int id, unsigned long bg,
             XFontStruct* font = nullptr);
  ~qvk_button();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPBUTTONNOTIFYPROC np,
             void* owner, unsigned int flags, const char* text, int id, unsigned long bg,
             XFontStruct* font = nullptr);
  void set_check(bool on);
  void set_text(const char* t);
  void set_icon(IconGroup* group, int index);
  void draw();
  // Lets the object itself be handed to Xlib calls that take a Window. A copy kept by the caller
  // does not follow a later create().
  operator Window() const { return win; }

  int get_border_state() const;
  static int WinProc(void* b, Window w, XEvent* ev);
  // Static with a plain qvk pointer, the shape that destroy_proc and delete_proc take, so base
  // code can end a button without knowing its type.
  static void destroy(qvk* q);
  static void delete_qvk_button(qvk* q);

 private:
  void init();
  void make_mask();
  void send(int mess, int* data);
  bool is_bare() const;
  void shown_text(EasyStr& out) const;
};
