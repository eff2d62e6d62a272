/*
 * Runs a modal chooser as one blocking call: choose builds the window and its controls, fills them
 * through set_path and then handles X events until ret_val leaves FS_CHOOSING. The controls report
 * to the notify procedures, which either show another folder with set_path or hand an action to
 * attempt_to_choose. That method checks and confirms the path, and only on success leaves it in
 * result for choose to return. These steps share fol, mode and filter, so choose sets mode and
 * filter before it first calls set_path.
 */
#include "toolkit/fileselect.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/translate.h"
#include "toolkit/icongroup.h"

qvk_fileselect fileselect;

namespace {
const int WIN_W = 500, WIN_H = 400;
// These values are sort keys as well as kinds: 50 comes before 100 and before the 101 + n of a
// filter, which puts folders at the head of the list.
const int FOLDER_VALUE = 50;
const int PLAIN_FILE_VALUE = 100;
const int UP_ID = 10, CANCEL_ID = 3;
const int PATH_EDIT_ID = 0, NAME_EDIT_ID = 1;

// stat follows links, so a broken link counts as absent here, unlike in path_taken.
bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* file_part(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}
}  // namespace

// Works on the text alone, without looking at the disk or at links. With folder "/home/a", typed
// "../b/./c" first becomes "/home/a/../b/./c"; ".." removes "a", "." is dropped, and the result is
// "/home/b/c". Repeated and trailing slashes vanish with the empty parts.
EasyStr resolve_typed_path(const char* folder, const char* typed) {
  EasyStr path;
  const char* home = getenv("HOME");
  // Only a bare "~" or a leading "~/" is expanded, and only when HOME is set; something like
  // "~x/y" is an ordinary name below folder.
  if (typed[0] == '~' && (typed[1] == 0 || typed[1] == '/') && home && home[0]) {
    path = EasyStr(home) + (typed + 1);
  } else if (typed[0] == '/') {
    path = typed;
  } else {
    path = EasyStr(folder) + "/" + typed;
  }
  std::vector<EasyStr> parts;
  const char* s = path;
  while (*s) {
    while (*s == '/') s++;
    const char* e = s;
    while (*e && *e != '/') e++;
    EasyStr part = EasyStr(s).Lefts(int(e - s));
    s = e;
    if (part.Empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  EasyStr out;
  for (const EasyStr& p : parts) out += EasyStr("/") + p;
  return out;
}

// Adds to list without emptying it, so set_path clears it first. Names with a leading dot are
// skipped only when there is no filter; a filter gets them and decides for itself.
bool read_directory_list(const char* folder, EasyStringList& list, LPFILESELECTFILTER filter) {
  EasyStr f = folder;
  while (f.NotEmpty() && f.RightChar() == '/') f = f.Lefts(f.Length() - 1);
  f += "/";
  DIR* dp = opendir(f);
  if (!dp) return true;
  list.sort1 = eslSortByData0;
  list.sort2 = eslSortByNameI;
  while (dirent* de = readdir(dp)) {
    const char* name = de->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    EasyStr path = f + name;
    int value;
    struct stat st;
    if (!filter) {
      if (name[0] == '.') continue;
      // A link is looked at through stat too, so that a link to a folder
      // lists as a folder and a broken one not at all.
      if (de->d_type != DT_DIR && de->d_type != DT_UNKNOWN && de->d_type != DT_LNK) {
        value = PLAIN_FILE_VALUE;
      } else if (stat(path, &st) != 0) {
        continue;
      } else {
        value = S_ISDIR(st.st_mode) ? FOLDER_VALUE : PLAIN_FILE_VALUE;
      }
    } else {
      if (stat(path, &st) != 0) continue;
      value = filter(path, &st);
    }
    if (value) list.Add(name, value);
  }
  closedir(dp);
  return false;
}

qvk_fileselect::qvk_fileselect()
    : XD(nullptr), Win(0), ret_val(0), corner_ig(nullptr), corner_icon(0), filter(nullptr),
      chose_option(0), mode(0), lpig(nullptr), alert_large_ig(nullptr), alert_small_ig(nullptr) {}

void qvk_fileselect::set_corner_icon(IconGroup* group, int index) {
  corner_ig = group;
  corner_icon = index;
}

void qvk_fileselect::set_alert_box_icons(IconGroup* large, IconGroup* small) {
  alert_large_ig = large;
  alert_small_ig = small;
}

int qvk_fileselect::ask(const EasyStr& text, const char* title, const char* buttons, int icon,
                        int def, int failure) {
  if (icon >= 0 && alert_large_ig) {
    msgbox.set_icons(alert_large_ig, icon, alert_small_ig, icon);
  } else {
    msgbox.set_icons(nullptr, 0, nullptr, 0);
  }
  return msgbox.ask(XD, text, title, buttons, def, failure);
}

// Tells whether Enter or a double click has one clear meaning: returns the only action bit that
// mode and bits have in common, or 0 when there is none or more than one. Mode 0x41 gives 1; mode
// 0x6, with Load and Save, gives 0.
int qvk_fileselect::single_action(int bits) const {
  int found = 0;
  for (int b = FSM_OK; b <= 0x20; b <<= 1) {
    if (mode & bits & b) {
      if (found) return 0;
      found = b;
    }
  }
  return found;
}

// Makes folder the current one even if it cannot be read: fol and the path field still name it,
// while the list stays empty and changes its background colour.
void qvk_fileselect::set_path(const char* folder) {
  EasyStr f = folder;
  if (f.NotEmpty() && f.RightChar() == '/') f = f.Lefts(f.Length() - 1);
  if (f.NotEmpty() && f[0] != '/') f = EasyStr("/") + f;
  fol = f;
  // With an empty name field, Choose folder takes fol itself, so a name from the previous folder
  // must not stay behind.
  if (mode & FSM_CHOOSE_FOLDER) fil_ed.set_text("", false);
  dir_ed.set_text(fol + "/", true);
  fil_lv.item_list.DeleteAll();
  if (read_directory_list(fol, fil_lv.item_list, filter)) {
    ask(EasyStr("The directory ") + fol + " is not accessible.", "Access Error", "   Okay   ", 2, 0, 0);
    fil_lv.bk_colour = qvk::col_bk;
  } else {
    fil_lv.bk_colour = qvk::col_white;
  }
  fil_lv.changesel(-1);
  fil_lv.scroll_y = 0;
  fil_lv.contents_change();
  if (fil_lv.win) SetProp(XD, fil_lv.win, qvk::cModal, long(Win));
}

EasyStr qvk_fileselect::choose(Display* d, const char* folder, const char* name, const char* title,
                               int mode_, LPFILESELECTFILTER filter_, const char* def_ext) {
  XD = d;
  mode = mode_;
  if (filter_ != FS_KEEP_FILTER) filter = filter_;
  default_extension = "";
  if (def_ext && def_ext[0]) default_extension = def_ext[0] == '.' ? EasyStr(def_ext) : EasyStr(".") + def_ext;
  result = "";
  ret_val = FS_CHOOSING;
  qvk::load_res(d);
  int scr = DefaultScreen(d);
  Win = qvk::create_top_window(d, DisplayWidth(d, scr) / 2 - WIN_W / 2,
                               DisplayHeight(d, scr) / 2 - WIN_H / 2, WIN_W, WIN_H, qvk::col_grey,
                               qvk::colormap);
  if (!Win) {
    qvk::free_res(d);
    return result;
  }
  SetProp(d, Win, cWinProc, long(WinProc));
  SetProp(d, Win, cWinThis, long(this));
  XSetWMProtocols(d, Win, &qvk::XA_WM_DELETE_WINDOW, 1);
  XSelectInput(d, Win, StructureNotifyMask | ExposureMask | FocusChangeMask);
  XStoreName(d, Win, title ? title : "");
  IconGroup* ig = corner_ig ? corner_ig : lpig;
  int icon = corner_ig ? corner_icon : 0;
  Pixmap icon_pm = 0, icon_mask = 0;
  if (ig) {
    icon_pm = ig->CreateIconPixmap(icon, qvk::gc);
    icon_mask = ig->CreateMaskBitmap(icon);
  }
  SetWindowHints(d, Win, true, NormalState, icon_pm, icon_mask, 0, false);

  fil_lv.icon_mode = lpig ? 1 : 0;
  fil_lv.icon_group = lpig;
  fil_lv.create(d, Win, 10, 45, 480, 275, listview_notify_proc, this);
  if (lpig) {
    up_but.create(d, Win, 10, 10, 25, 25, button_notify_proc, this, BUTTON_ICON, "", UP_ID, qvk::col_grey);
    up_but.set_icon(lpig, 1);
  } else {
    up_but.create(d, Win, 10, 10, 25, 25, button_notify_proc, this, BUTTON_TEXT, Translation("Up"),
                  UP_ID, qvk::col_grey);
  }
  dir_ed.create(d, Win, 40, 10, 420, 25, edit_notify_proc, this);
  dir_ed.id = PATH_EDIT_ID;
  fil_ed.create(d, Win, 10, 330, 480, 25, edit_notify_proc, this);
  fil_ed.id = NAME_EDIT_ID;
  fil_ed.set_text(name ? name : "", name != nullptr);
  cancel_but.create(d, Win, 400, 365, 90, 25, button_notify_proc, this, BUTTON_TEXT,
                    Translation("Cancel"), CANCEL_ID, qvk::col_grey);
  SetWindowGravity(d, cancel_but.win, SouthEastGravity);
  int bx = 300;
  if (mode & FSM_CHOOSE_FOLDER) {
    choose_fol_but.create(d, Win, 270, 365, 120, 25, button_notify_proc, this, BUTTON_TEXT,
                          Translation("Choose folder"), FSM_CHOOSE_FOLDER, qvk::col_grey);
    SetWindowGravity(d, choose_fol_but.win, SouthEastGravity);
    bx = 170;
  }
  struct {
    int bit;
    qvk_button* but;
    const char* text;
  } const actions[] = {{FSM_OK, &ok_but, "Okay"}, {FSM_SAVE, &save_but, "Save"}, {FSM_LOAD, &load_but, "Load"}};
  // Buttons run from right to left in steps of 100: with Save and Load, Save is at 300 and Load at
  // 200. Choose folder is wider and takes the first place, so the others then start at 170.
  for (const auto& a : actions) {
    if (!(mode & a.bit)) continue;
    a.but->create(d, Win, bx, 365, 90, 25, button_notify_proc, this, BUTTON_TEXT,
                  Translation(a.text), a.bit, qvk::col_grey);
    SetWindowGravity(d, a.but->win, SouthEastGravity);
    bx -= 100;
  }
  qvk::modal_children(d, Win, Win);
  SetProp(d, Win, qvk::cModal, long(Win));
  XSetTransientForHint(d, Win, Win);
  if (qvk::modal_notifyproc) qvk::modal_notifyproc(1);
  XMapWindow(d, Win);

  // A folder that has gone since it was last used gives way to the nearest
  // one above it that is still there.
  EasyStr start = resolve_typed_path("", folder ? folder : "");
  // start is either empty or begins with a slash, so each pass removes one component and the loop
  // ends at the root, the empty string, at the latest.
  while (start.NotEmpty() && !is_folder(start)) {
    char* slash = strrchr(start.c_str(), '/');
    start = start.Lefts(slash ? int(slash - start.c_str()) : 0);
  }
  set_path(start);

  XEvent ev;
  // The loop goes on after a decision until no event is pending, so events already queued for the
  // child windows are handled while those windows still exist.
  do {
    qvk::wait_for_event(d, &ev, 0);
    Window w = ev.xany.window;
    LPWINDOWPROCEDURE proc = reinterpret_cast<LPWINDOWPROCEDURE>(GetProp(d, w, cWinProc));
    if (!proc) continue;
    long mark = GetProp(d, w, qvk::cModal);
    // Windows marked with this chooser get their events, and so do those marked -1, such as the
    // pop-up hints. For others suppress_mess_for_modal decides, and a withheld FocusIn brings the
    // chooser back to the front.
    if (mark == long(Win) || mark == -1 || !qvk::suppress_mess_for_modal(d, &ev)) {
      proc(reinterpret_cast<void*>(GetProp(d, w, cWinThis)), w, &ev);
    } else if (ev.type == FocusIn) {
      XRaiseWindow(d, Win);
    }
  } while (ret_val == FS_CHOOSING || XPending(d));
  // A cancel that comes while the queue is drained wins over a choice made before it, so the
  // stored path is cleared.
  if (ret_val == FS_CANCELLED) result = "";

  qvk::modal_children(d, Win, 0);
  qvk::destroy_children_of(Win);
  RemoveProp(d, Win, cWinProc);
  RemoveProp(d, Win, cWinThis);
  RemoveProp(d, Win, qvk::cModal);
  XDestroyWindow(d, Win);
  // WinProc ignores events while Win is 0. The icon pixmaps are freed only now, after the window
  // whose hints name them.
  Win = 0;
  if (icon_pm) XFreePixmap(d, icon_pm);
  if (icon_mask) XFreePixmap(d, icon_mask);
  qvk::free_res(d);
  if (qvk::modal_notifyproc) qvk::modal_notifyproc(0);
  return result;
}

void qvk_fileselect::attempt_to_choose(int action) {
  EasyStr name = fil_ed.text;
  EasyStr full;
  if (action == FSM_CHOOSE_FOLDER && name.Empty()) {
    full = fol;
  } else {
    full = resolve_typed_path(fol, name);
  }
  // The root is named "/" in an answer, so that it differs from a cancel.
  if (full.Empty()) full = "/";
  // A typed folder is shown rather than taken for a file.
  if (action != FSM_CHOOSE_FOLDER && is_folder(full)) {
    fil_ed.set_text("", false);
    set_path(full);
    return;
  }
  // Set ahead of the checks and taken back at the end if one of them fails or the user says no, so
  // that the loop in choose goes on.
  ret_val = FS_CHOSEN;
  // The extension is added only to a name without a dot that does not exist as typed: with ".txt",
  // "notes" becomes "notes.txt", while "notes.old" and an existing "notes" stay as they are.
  if (action != FSM_CHOOSE_FOLDER && default_extension.NotEmpty() && !strchr(file_part(full), '.') &&
      !exists(full)) {
    full += default_extension;
  }
  bool ok = true;
  // In folder mode a click on a file also puts its name in the field; such a name stands for the
  // folder shown.
  if (action == FSM_CHOOSE_FOLDER && exists(full) && !is_folder(full)) full = fol.NotEmpty() ? fol : EasyStr("/");
  bool load_like = action == FSM_OK || action == FSM_LOAD || action == FSM_CHOOSE_FOLDER;
  // Only one of these branches runs, and their order matters: with FSM_LOAD_MUSTEXIST a missing
  // path is refused here and does not get to the offers to create it below.
  if ((mode & FSM_LOAD_MUSTEXIST) && load_like && !exists(full)) {
    const char* why = action == FSM_CHOOSE_FOLDER
                          ? "This folder doesn't seem to exist.  Choose a different one."
                          : "This file doesn't seem to exist.  Choose a different one.";
    ask(full + "\n\n" + Translation(why), Translation("Can't find file"), Translation("Okay"), 4, 0, 0);
    ok = false;
  } else if (action == FSM_LOAD && (mode & FSM_CONFIRMLOAD)) {
    EasyStr q = Translation("Do you want to load the file") + "\n" + full + "?";
    ok = ask(q, Translation("Confirm Load"), Translation("Yes") + "|" + Translation("No"), 4, 0, 1) == 0;
  } else if (action == FSM_LOAD && (mode & FSM_CONFIRMCREATE) && !exists(full)) {
    EasyStr q = full + "\n\n" + Translation("You have tried to open a file that doesn't exist.  Do you want to create a new file with this name?");
    ok = ask(q, Translation("Confirm Create"), Translation("Yes") + "|" + Translation("No"), 4, 0, 1) == 0;
  } else if (action == FSM_SAVE) {
    // A file can only be saved into a folder that is there.
    EasyStr parent = full.Lefts(int(file_part(full) - full.c_str()));
    // parent keeps its final slash: "/home/a/x.txt" gives "/home/a/", and a file in the root gives
    // "/".
    if (parent.NotEmpty() && !is_folder(parent)) {
      ask(parent + "\n\n" + Translation("This folder doesn't seem to exist.  Choose a different one."),
          Translation("Can't find file"), Translation("Okay"), 4, 0, 0);
      ok = false;
    } else if ((mode & FSM_CONFIRMREPLACE) && exists(full)) {
      EasyStr q = full + "\n\n" + Translation("This file already exists.  Do you want to overwrite it?");
      ok = ask(q, Translation("Overwrite File?"), Translation("Yes") + "|" + Translation("No"), 2, 1, 1) == 0;
    }
  } else if (action == FSM_CHOOSE_FOLDER && (mode & FSM_CONFIRMCREATE) && !exists(full)) {
    EasyStr q = full + "\n\n" + Translation("This folder doesn't exist.  Do you want to create a new folder with this name?");
    ok = ask(q, Translation("Confirm Create"), Translation("Yes") + "|" + Translation("No"), 4, 0, 1) == 0;
    if (ok && mkdir(full, 0777) != 0) {
      ask(Translation("Couldn't create the folder.  Sorry!"), Translation("Error"), Translation("Okay"), 2, 0, 0);
      ok = false;
    }
  }
  if (!ok) {
    ret_val = FS_CHOOSING;
    return;
  }
  chose_option = action;
  chosen_name = file_part(full);
  chosen_folder = fol;
  result = full;
}

int qvk_fileselect::button_notify_proc(qvk_button* b, int mess, int*) {
  if (mess != BN_CLICKED) return 0;
  qvk_fileselect* fs = static_cast<qvk_fileselect*>(b->owner);
  switch (b->id) {
    case UP_ID: {
      // "/usr/lib" leads to "/usr", and "/usr" to the empty string for the root. At the root no
      // slash is found and the root is shown again.
      EasyStr f = fs->fol;
      char* slash = strrchr(f.c_str(), '/');
      fs->set_path(slash ? f.Lefts(int(slash - f.c_str())) : EasyStr());
      break;
    }
    case CANCEL_ID: fs->ret_val = FS_CANCELLED; break;
    case FSM_CHOOSE_FOLDER: fs->attempt_to_choose(FSM_CHOOSE_FOLDER); break;
    case FSM_OK:
    case FSM_LOAD:
    case FSM_SAVE:
      if (fs->fil_ed.text.NotEmpty()) fs->attempt_to_choose(b->id);
      break;
  }
  return 0;
}

int qvk_fileselect::edit_notify_proc(qvk_edit* ed, int mess, int) {
  if (mess != EDN_RETURN) return 0;
  qvk_fileselect* fs = static_cast<qvk_fileselect*>(ed->owner);
  if (ed->id == PATH_EDIT_ID) {
    fs->set_path(resolve_typed_path(fs->fol, ed->text));
  } else {
    int action = fs->single_action(0x3F);
    if (action && (action == FSM_CHOOSE_FOLDER || ed->text.NotEmpty())) fs->attempt_to_choose(action);
  }
  return 0;
}

int qvk_fileselect::listview_notify_proc(qvk_listview* lv, int mess, long) {
  qvk_fileselect* fs = static_cast<qvk_fileselect*>(lv->owner);
  int sel = lv->selection;
  if (sel < 0 || sel >= lv->item_list.count) return 0;
  EasyStringListItem& it = lv->item_list[sel];
  bool folder = it.NumData && it.Data[0] == FOLDER_VALUE;
  switch (mess) {
    case LVN_SELCHANGE:
    case LVN_SELCHANGE_MOUSE:
      // When files are wanted, a click on a folder leaves the name field alone, so a name typed
      // for saving survives the move to another folder.
      if ((fs->mode & FSM_CHOOSE_FOLDER) || !folder) fs->fil_ed.set_text(it.String, true);
      break;
    case LVN_RETURN:
    case LVN_DOUBLECLICK:
      if (folder) {
        // The argument is a new string, made before set_path empties the list that it.String
        // belongs to.
        fs->set_path(fs->fol + "/" + it.String);
      } else {
        int action = fs->single_action(FSM_OK | FSM_LOAD | FSM_SAVE | FSM_CHOOSE_FOLDER);
        if (action && action != FSM_CHOOSE_FOLDER) {
          fs->fil_ed.set_text(it.String, true);
          fs->attempt_to_choose(action);
        }
      }
      break;
  }
  return 0;
}

int qvk_fileselect::WinProc(void* p, Window w, XEvent* ev) {
  qvk_fileselect* fs = static_cast<qvk_fileselect*>(p);
  if (!ev || !fs->Win) return 0;
  Display* d = fs->XD;
  switch (ev->type) {
    case ClientMessage:
      if (ev->xclient.message_type == qvk::XA_WM_PROTOCOLS &&
          Atom(ev->xclient.data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
        fs->ret_val = FS_CANCELLED;
      }
      break;
    // An X window can take the focus only once it is viewable, so this waits for the map event.
    case MapNotify: XSetInputFocus(d, fs->fil_ed.win, RevertToParent, CurrentTime); break;
    // The list takes up the change in height and the name field stays 10 below it: H = 400 gives
    // lh = 275 and a field at 45 + 275 + 10 = 330, the place choose gives it. The action buttons
    // follow by their window gravity.
    case ConfigureNotify: {
      int W = ev->xconfigure.width, H = ev->xconfigure.height;
      int pw = W - 50 > 30 ? W - 50 : 30;
      XResizeWindow(d, fs->dir_ed.win, unsigned(pw), 25);
      int lw = W - 20 > 10 ? W - 20 : 10, lh = H - 125 > 10 ? H - 125 : 10;
      XResizeWindow(d, fs->fil_lv.win, unsigned(lw), unsigned(lh));
      XMoveResizeWindow(d, fs->fil_ed.win, 10, 45 + lh + 10, unsigned(lw), 25);
      break;
    }
    case Expose:
      if (ev->xexpose.count == 0) {
        XWindowAttributes wa;
        XGetWindowAttributes(d, w, &wa);
        qvk::draw_border(d, w, qvk::gc, 0, 0, wa.width, wa.height, 2, qvk::col_border_light,
                         qvk::col_border_dark);
      }
      break;
  }
  return 0;
}
