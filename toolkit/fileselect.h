// qvk_fileselect: the modal file and folder chooser of the whole program. A
// call of choose opens a window with a path field, an Up button, a list of the
// current folder, a name field and the action buttons the mode asks for, and
// returns the chosen path, or an empty string when the user cancels.
#pragma once

#include <X11/Xlib.h>
#include <sys/stat.h>

#include "support/easystr.h"
#include "support/easystringlist.h"
#include "toolkit/alert.h"
#include "toolkit/button.h"
#include "toolkit/edit.h"
#include "toolkit/listview.h"

class IconGroup;

// Mode bits: the action buttons, then the checks and confirmations.
#define FSM_OK 0x1
#define FSM_LOAD 0x2
#define FSM_SAVE 0x4
#define FSM_CHOOSE_FOLDER 0x8
#define FSM_CONFIRMREPLACE 0x40
#define FSM_CONFIRMLOAD 0x80
#define FSM_LOAD_MUSTEXIST 0x100
#define FSM_CONFIRMCREATE 0x200

// Results of the chooser's loop.
#define FS_CHOOSING 0
#define FS_CHOSEN 1
#define FS_CANCELLED 3

// A filter gets every entry's full path and stat record and returns 0 to
// leave it out, 50 for a folder, or 101 + n for a file shown with icon n.
typedef int (*LPFILESELECTFILTER)(char* path, struct stat* st);
// Passed as the filter: keep the one of the previous call.
#define FS_KEEP_FILTER ((LPFILESELECTFILTER)1)

// Fills list with the folder's entries (sorted folders first, then by name
// ignoring case); true when the folder cannot be opened.
bool read_directory_list(const char* folder, EasyStringList& list, LPFILESELECTFILTER filter);

// A path typed by the user, as a full path: "~" and "~/..." start at the home
// folder, other paths not starting with "/" are taken from folder, and "."
// and ".." components are worked out. The root is the empty string.
EasyStr resolve_typed_path(const char* folder, const char* typed);

class qvk_fileselect {
 public:
  Display* XD;
  Window Win;
  EasyStr fol;  // the folder shown, without a trailing "/"; the root is ""
  int ret_val;
  IconGroup* corner_ig;
  int corner_icon;
  qvk_listview fil_lv;
  qvk_button up_but, ok_but, cancel_but, load_but, save_but, choose_fol_but;
  qvk_edit dir_ed, fil_ed;
  LPFILESELECTFILTER filter;
  qvk_alert msgbox;
  EasyStr chosen_name;    // the file name part of the chosen path
  EasyStr chosen_folder;  // the folder shown when the choice was made
  int chose_option;       // the action: 1, 2, 4 or 8
  EasyStr default_extension;
  int mode;
  IconGroup* lpig;  // the file icons
  IconGroup* alert_large_ig;
  IconGroup* alert_small_ig;

  qvk_fileselect();
  qvk_fileselect(const qvk_fileselect&) = delete;
  qvk_fileselect& operator=(const qvk_fileselect&) = delete;

  void set_corner_icon(IconGroup* group, int index);
  void set_alert_box_icons(IconGroup* large, IconGroup* small);
  EasyStr choose(Display* d, const char* folder, const char* name, const char* title, int mode,
                 LPFILESELECTFILTER filter, const char* default_extension);
  void set_path(const char* folder);

  static int WinProc(void* fs, Window w, XEvent* ev);
  static int button_notify_proc(qvk_button* b, int mess, int* data);
  static int edit_notify_proc(qvk_edit* ed, int mess, int data);
  static int listview_notify_proc(qvk_listview* lv, int mess, long data);

 private:
  EasyStr result;
  void attempt_to_choose(int action);
  int ask(const EasyStr& text, const char* title, const char* buttons, int icon, int def,
          int failure);
  int single_action(int bits) const;
};

extern qvk_fileselect fileselect;
