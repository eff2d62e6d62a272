// qvk_prompt: asks for one line of text in a small modal dialog with an edit
// field, OK and Cancel.
#pragma once

#include <X11/Xlib.h>

#include "support/easystr.h"

struct qvk_edit;

class qvk_prompt {
 public:
  // The field's text when the dialog ends with OK (the button or Return); an
  // empty string otherwise or when the dialog cannot be made.
  EasyStr ask(Display* d, const char* text, const char* title);

  static int edit_notify_proc(qvk_edit* ed, int mess, int data);
};
