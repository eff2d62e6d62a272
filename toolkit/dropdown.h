// qvk_dropdown: a one-line field showing the selected item of a list, with a
// down arrow at its right end; a click opens the list below the field (above
// it when there is no room) as a list view in dropped mode.
#pragma once

#include "support/easystringlist.h"
#include "toolkit/listview.h"
#include "toolkit/qvk.h"

class IconGroup;
struct qvk_dropdown;
typedef int (*LPDROPDOWNNOTIFYPROC)(qvk_dropdown*, int, int);

// Notify message: an item was picked, or a key moved the closed field's selection.
#define DDN_SELCHANGE 1

struct qvk_dropdown : qvk {
  qvk_listview drop_list;
  bool dropped;
  int selection;
  int border_width;
  int field_height;
  int list_height;
  int list_width;
  EasyStringList* list_items;
  IconGroup* icon_group;
  LPDROPDOWNNOTIFYPROC notify;

  qvk_dropdown();
  qvk_dropdown(Display* d, Window parent, int x, int y, int w, int list_h, LPDROPDOWNNOTIFYPROC np,
               void* owner);
  ~qvk_dropdown();

  int create(Display* d, Window parent, int x, int y, int w, int list_h, LPDROPDOWNNOTIFYPROC np);
  int create(Display* d, Window parent, int x, int y, int w, int list_h, LPDROPDOWNNOTIFYPROC np,
             void* owner);
  int additem(const char* text);
  int additem(const char* text, long value);
  void make_empty();
  void changesel(int index);
  int select_item_by_data(long value, int column);
  int get_min_width();
  void draw(bool full = true);
  void drop();
  void retract();

  static int WinProc(void* dd, Window w, XEvent* ev);
  static int listview_notify_proc(qvk_listview* lv, int mess, long data);
  static void destroy(qvk* q);
  static void delete_qvk_dropdown(qvk* q);

 private:
  void init();
};
