// qvk_fileselect: the modal file chooser.
#pragma once

#include <X11/Xlib.h>
#include <sys/stat.h>

#include "support/easystr.h"

class IconGroup;

// Mode bits.
#define FSM_LOAD 2
#define FSM_SAVE 4
#define FSM_CONFIRMREPLACE 0x40
#define FSM_LOAD_MUSTEXIST 0x100

typedef int (*LPFILESELECTFILTER)(char* path, struct stat* st);

class qvk_fileselect {
 public:
  int chose_option;  // the button used: 2 load, 4 save, 0 cancelled
  IconGroup* corner_ig;
  int corner_icon;

  qvk_fileselect();
  void set_corner_icon(IconGroup* group, int index);
  // The chosen path, or empty when the user cancelled.
  EasyStr choose(Display* d, const char* folder, const char* name, const char* title, int mode,
                 LPFILESELECTFILTER filter, const char* default_extension);
};

extern qvk_fileselect fileselect;
