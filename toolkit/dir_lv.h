// qvk_dir_lv: a list view of one host folder: a link to the parent folder,
// the sub-folders and the files of the types the owner registered, with icons
// for links, broken links and read-only files. It opens folders and offers
// delete, rename, new folder, refresh and, by dragging items onto folders,
// move, copy and link, telling its owner before and after each operation.
#pragma once

#include "support/easystr.h"
#include "support/easystringlist.h"
#include "toolkit/alert.h"
#include "toolkit/listview.h"
#include "toolkit/popup.h"

class IconGroup;
class qvk_dir_lv;
// The data is an item index, or a pointer to a path, a drop record or a notice.
typedef int (*LPDIRLVNOTIFYPROC)(qvk_dir_lv*, int, long);

// Messages to the owner.
#define DLVN_TYPEMATCH 0
#define DLVN_DROP 1
#define DLVN_DOUBLECLICK 2
#define DLVN_SELCHANGE 3
#define DLVN_RETURN 4
#define DLVN_NAMECHANGED 5
#define DLVN_POP_MENU 6
#define DLVN_POP_CHOOSE 7
#define DLVN_FOLDERCHANGE 8
#define DLVN_CHANGETYPE 10
#define DLVN_FOLDER_RENAMED 11
#define DLVN_ITEM_DELETED 12
#define DLVN_CONTENTSCHANGE 13

// Item kinds (data value 1) and link states (bits 0-1 of the flags).
#define DLV_KIND_PARENT 0
#define DLV_KIND_FOLDER 1
#define DLV_KIND_FILE 2
#define DLV_LINK 1
#define DLV_BROKEN_LINK 2
#define DLV_FLAG_FILE 0x100
#define DLV_FLAG_READONLY 0x200

// The notice of message 13: action 0 delete, 1 move, 2 rename; stage 0
// before, 1 after.
struct dlv_ccn_struct {
  int action;
  int stage;
  int flags;
  EasyStr from;
  EasyStr to;
  bool success;
};

class qvk_dir_lv {
 public:
  EasyStr folder;
  EasyStr base_folder;
  qvk_listview lv;
  bool type_cycling;
  bool show_broken_links;
  bool read_only;
  EasyStringList type_list;
  qvk_popup popup;
  EasyStr drag_source, drag_target;
  IconGroup*& lpig;
  EasyStringList& sl;
  LPDIRLVNOTIFYPROC notify;
  void* owner;

  qvk_dir_lv();
  qvk_dir_lv(const qvk_dir_lv&) = delete;
  qvk_dir_lv& operator=(const qvk_dir_lv&) = delete;

  int create(Display* d, Window parent, int x, int y, int w, int h, LPDIRLVNOTIFYPROC np, void* owner);
  bool refresh_fol();
  EasyStr get_item_path(int index, bool follow = false);
  EasyStr get_item_name(int index);
  void select_item_by_name(const char* name);
  void delete_item();
  void rename_item();
  EasyStr movecopylink_item(int action, EasyStr from, EasyStr to_folder);

  static int lv_notify_proc(qvk_listview* lv, int mess, long data);
  static int popup_notify_proc(qvk_popup* p, int mess, int index);

 private:
  qvk_alert box;
  long item_data(int index, int column);
  int send(int mess, long data) { return notify ? notify(this, mess, data) : 0; }
  void add_entry(const char* name);
  void context_menu(int item);
  void drop_menu();
  void new_folder();
  void menu_choice(int id, int index);
  int ask(const EasyStr& text, const char* title, const char* buttons, int def);
  void tell(const EasyStr& text);
  // A name typed for a new folder or a rename: no "/" or "..", not ".", and
  // leading to a place inside the base folder. Tells the user when it is not.
  bool acceptable_name(const EasyStr& name);
  // A move or rename onto an existing path: asks, and only plain files are replaced.
  bool may_replace(const EasyStr& from, const EasyStr& to);
};
