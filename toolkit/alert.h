// qvk_alert: the modal message box: a wrapped text, an optional icon and one
// to four buttons; ask() returns the index of the pressed button.
#pragma once

#include "toolkit/button.h"
#include "toolkit/icongroup.h"
#include "toolkit/textdisplay.h"

class qvk_alert {
 public:
  Display* display;
  Window window;
  int default_button;
  int failure_answer;
  int width, height;
  bool has_icon;
  int icon_area;
  int lines;
  int button_count;
  int answer;
  qvk_textdisplay text;
  qvk_button buttons[4];
  qvk_button icon_button;
  IconGroup* icon_group;
  IconGroup* window_icon_group;
  int icon_index, window_icon_index;

  qvk_alert();
  qvk_alert(const qvk_alert&) = delete;
  qvk_alert& operator=(const qvk_alert&) = delete;

  void set_icons(IconGroup* group, int index, IconGroup* window_group = nullptr,
                 int window_index = 0);
  int ask(Display* d, const char* text, const char* title, const char* buttons,
          int default_button, int failure_answer);

  static int button_notify_proc(qvk_button* b, int mess, int* data);
};

extern qvk_alert alert;
