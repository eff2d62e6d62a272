/*
 * Shows one folder in a list view and does the file work asked for there: delete, rename, new
 * folder, move, copy and link. refresh_fol reads the folder and add_entry turns names into rows,
 * each holding a shown name, a full path and four numbers. List events come in through
 * lv_notify_proc and menu choices through popup_notify_proc; both lead to the same item methods,
 * which report to the owner through send. A refresh rebuilds the rows, so a row number taken
 * before it may name another item afterwards, and paths are kept instead.
 */
#include "toolkit/dir_lv.h"

#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <strings.h>

#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/file_tree.h"
#include "toolkit/prompt.h"

namespace {
// Parts the shown name from the full path in a row's string, as in "notes", this byte,
// "/home/a/notes.txt".
const char SEP = 1;
enum {
  // ID_MOVE, ID_COPY and ID_LINK less 60000 give the actions 1, 2 and 3 of movecopylink_item. Ids
  // from 1 up to 59999 are left to the owner's own menu items.
  ID_CANCEL = 0,
  ID_MOVE = 60001, ID_COPY = 60002, ID_LINK = 60003,
  ID_MOVE_TARGET = 60101, ID_COPY_TARGET = 60102,
  ID_DELETE = 60200, ID_RENAME = 60201, ID_NEW_FOLDER = 60202, ID_REFRESH = 60203,
  ID_OWNER_LIMIT = 60000
};

const char* file_part(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

EasyStr parent_of(const char* path) {
  EasyStr p = path;
  RemoveFileNameFromPath(p.c_str(), true);
  return EasyStr(p.c_str());
}

// stat follows links, so a link to a folder counts as a folder; a path that cannot be read does
// not.
bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_only_for_us(const struct stat& st) {
  // For our own files the owner bit decides alone: mode 0464 is read-only for us although the
  // group may write.
  if (st.st_uid == geteuid()) return !(st.st_mode & S_IWUSR);
  if (st.st_gid == getegid()) return !(st.st_mode & S_IWGRP);
  return !(st.st_mode & S_IWOTH);
}

// The target of a link, a relative one taken from the link's folder; empty
// when the path is no link.
EasyStr link_target(const char* path) {
  char buf[PATH_MAX + 1];
  // readlink adds no ending zero, so the buffer has one byte more than the most it can return. It
  // fails on a path that is no link, which gives the empty result.
  ssize_t n = readlink(path, buf, PATH_MAX);
  if (n < 0) return EasyStr();
  buf[n] = 0;
  if (buf[0] == '/') return EasyStr(buf);
  return parent_of(path) + "/" + buf;
}

// The id becomes the second number of the entry, where popup_notify_proc looks for it.
void add_menu_item(qvk_popup& p, const EasyStr& text, int id) { p.menu.Add(text, -1, id); }
}  // namespace

// type_list stays unsorted because its positions have a meaning: 0 is the parent row, 1 is
// folders, and file extensions start at 2.
qvk_dir_lv::qvk_dir_lv()
    : type_cycling(false), show_broken_links(false), read_only(false), type_list(eslNoSort, eslNoSort),
      lpig(lv.icon_group), sl(lv.item_list), notify(nullptr), owner(nullptr) {}

// Reads folder, type_list, read_only and type_cycling, so the caller sets them first. The rows are
// filled before the window exists, and refresh_fol then skips the drawing.
int qvk_dir_lv::create(Display* d, Window parent, int x, int y, int w, int h, LPDIRLVNOTIFYPROC np,
                       void* owner_) {
  notify = np;
  owner = owner_;
  lv.display = d;
  refresh_fol();
  lv.drag_enabled = !read_only;
  lv.check_boxes = type_cycling;
  lv.icon_mode = 1;
  lv.column_x.DeleteAll(false);
  lv.column_x.Add(-1);
  return lv.create(d, parent, x, y, w, h, lv_notify_proc, this);
}

// A row's numbers are 0 the icon plus 101, 1 the kind, 2 the index in type_list, 3 the flags with
// the link state in the low two bits. A bad row or column gives -1, which callers see as no kind
// at all.
long qvk_dir_lv::item_data(int i, int column) {
  if (i < 0 || i >= sl.count || column >= sl[i].NumData) return -1;
  return sl[i].Data[column];
}

EasyStr qvk_dir_lv::get_item_path(int i, bool follow) {
  if (i < 0 || i >= sl.count) return EasyStr();
  const char* sep = strrchr(sl[i].String, SEP);
  EasyStr path = sep ? sep + 1 : "";
  if (follow && (item_data(i, 3) & 3)) {
    EasyStr t = link_target(path);
    if (t.NotEmpty()) return t;
  }
  return path;
}

EasyStr qvk_dir_lv::get_item_name(int i) {
  if (i < 0 || i >= sl.count) return EasyStr();
  EasyStr name = sl[i].String;
  char* sep = strchr(name.c_str(), SEP);
  if (sep) *sep = 0;
  return EasyStr(name.c_str());
}

// Compares with the last part of the path, so the name needs its extension even though file rows
// do not show it. Without a match, row 0 is chosen if nothing is selected.
void qvk_dir_lv::select_item_by_name(const char* name) {
  for (int i = 0; i < sl.count; i++) {
    if (strcasecmp(file_part(get_item_path(i)), name) == 0) {
      lv.changesel(i);
      return;
    }
  }
  if (lv.selection < 0 && sl.count) lv.changesel(0);
}

void qvk_dir_lv::add_entry(const char* name) {
  if (strcmp(name, "..") == 0) {
    // The base folder gets no parent row, so the user cannot step above it from the list.
    if (strcasecmp(folder, base_folder) == 0) return;
    long icon = type_list.count ? type_list[0].Data[0] : 0;
    const char* text = type_list.count ? type_list[0].String : "..";
    sl.Add(4, EasyStr(text) + EasyStr(SEP) + parent_of(folder), icon + 101, DLV_KIND_PARENT, 0, 0);
    return;
  }
  EasyStr path = folder + "/" + name;
  EasyStr target = link_target(path);
  struct stat st;
  int state = 0;
  if (target.NotEmpty()) state = stat(target, &st) == 0 ? DLV_LINK : DLV_BROKEN_LINK;
  if (state == DLV_BROKEN_LINK && !show_broken_links) return;
  // This follows a link too, so a link to a folder is listed as a folder, and the read-only test
  // further down looks at the target.
  bool st_ok = stat(path, &st) == 0;
  if (st_ok && S_ISDIR(st.st_mode)) {
    long icon = type_list.count > 1 && state < type_list[1].NumData ? type_list[1].Data[state] : 0;
    sl.Add(4, EasyStr(name) + EasyStr(SEP) + path, icon + 101, DLV_KIND_FOLDER, 1, state);
    return;
  }
  // Files; a broken link, when shown, is listed as a file of the type its name gives.
  if (!(st_ok && S_ISREG(st.st_mode)) && state != DLV_BROKEN_LINK) return;
  const char* dot = strrchr(name, '.');
  const char* ext = dot ? dot + 1 : nullptr;
  const char* ext2 = nullptr;
  // A link may also match by its target's extension: a link "game" to "/x/game.st" matches the
  // type "st".
  if (state) {
    const char* tdot = strrchr(file_part(target), '.');
    ext2 = tdot ? tdot + 1 : nullptr;
  }
  int type = -1;
  for (int t = 2; t < type_list.count && type < 0; t++) {
    if ((ext && strcasecmp(ext, type_list[t].String) == 0) ||
        (ext2 && strcasecmp(ext2, type_list[t].String) == 0)) {
      type = t;
    }
  }
  // A file whose extension is not in type_list gets no row.
  if (type < 0) return;
  // The owner may pick another type by returning its index; 0, 1 or an index past the end keeps
  // the match. For a link it is given the target's path.
  if (notify) {
    EasyStr which = state ? target : path;
    int r = notify(this, DLVN_TYPEMATCH, reinterpret_cast<long>(&which));
    if (r >= 2 && r < type_list.count) type = r;
  }
  bool ro = st_ok && read_only_for_us(st);
  EasyStringListItem& tp = type_list[type];
  // A type's icons are indexed by link state, with 0 for a plain file. A fourth one, if there is
  // one, is for plain read-only files.
  long icon = state < tp.NumData ? tp.Data[state] : 0;
  if (tp.NumData >= 4 && state == 0 && ro) icon = tp.Data[3];
  // The extension is cut from the shown name alone: "notes.txt" has its dot at 5 and shows
  // "notes", while the path keeps it.
  EasyStr shown = dot ? EasyStr(name).Lefts(int(dot - name)) : EasyStr(name);
  int flags = state | DLV_FLAG_FILE | (ro ? DLV_FLAG_READONLY : 0);
  sl.Add(4, shown + EasyStr(SEP) + path, icon + 101, DLV_KIND_FILE, type, flags);
}

bool qvk_dir_lv::refresh_fol() {
  EasyStr keep;
  // The name is saved because the selected row number means nothing once the list is rebuilt.
  if (lv.selection >= 0 && lv.selection < sl.count) keep = file_part(get_item_path(lv.selection));
  DIR* dp = opendir(folder + "/");
  // Leaves before the old rows are cleared, so a folder that cannot be opened keeps the list as it
  // was.
  if (!dp) return false;
  sl.DeleteAll();
  sl.sort1 = eslSortByData1;
  sl.sort2 = eslSortByNameI;
  while (dirent* de = readdir(dp)) {
    if (strcmp(de->d_name, ".") == 0) continue;
    add_entry(de->d_name);
  }
  closedir(dp);
  // Cleared first so that select_item_by_name can fall back to row 0 when the kept item is gone.
  lv.selection = -1;
  if (keep.NotEmpty()) select_item_by_name(keep);
  if (lv.win) lv.draw(false, true, true);
  return true;
}

int qvk_dir_lv::ask(const EasyStr& text, const char* title, const char* buttons, int def) {
  box.set_icons(nullptr, 0, nullptr, 0);
  return box.ask(lv.display, text, title, buttons, def, 1);
}

void qvk_dir_lv::tell(const EasyStr& text) {
  box.set_icons(nullptr, 0, nullptr, 0);
  box.ask(lv.display, text, Translation("Error"), Translation("Okay"), 0, 0);
}

bool qvk_dir_lv::acceptable_name(const EasyStr& name) {
  // ".." is refused anywhere in the name, so "a..b" fails as well.
  if (strchr(name, '/') || strstr(name, "..") || name == ".") {
    tell(EasyStr("\"") + name + "\"\n\n" + Translation("A name may not hold \"/\" or \"..\"."));
    return false;
  }
  if (base_folder.NotEmpty() && !path_inside(folder + "/" + name, base_folder)) {
    tell(folder + "/" + name + "\n\n" + Translation("This leads out of the folder") + " " + base_folder + ".");
    return false;
  }
  return true;
}

// True means the caller may go ahead. A free path needs no question, a folder on either side is
// refused, and a file over a file is left to the user, where answer 0 is Yes.
bool qvk_dir_lv::may_replace(const EasyStr& from, const EasyStr& to) {
  if (!path_taken(to)) return true;
  if (is_folder(to) || is_folder(from)) {
    tell(to + "\n\n" + Translation("A folder of that name is already there."));
    return false;
  }
  EasyStr q = to + "\n\n" + Translation("This file already exists.  Do you want to overwrite it?");
  return ask(q, Translation("Overwrite File?"), Translation("Yes") + "|" + Translation("No"), 1) == 0;
}

void qvk_dir_lv::delete_item() {
  int sel = lv.selection;
  if (sel < 0 || sel >= sl.count || item_data(sel, 1) == DLV_KIND_PARENT) return;
  EasyStr path = get_item_path(sel);
  bool fol = item_data(sel, 1) == DLV_KIND_FOLDER;
  EasyStr q = Translation(fol ? "Are you sure you want to delete this folder and all its contents?"
                              : "Are you sure you want to delete this file?") + "\n\n" + path;
  if (ask(q, Translation(fol ? "Delete Folder" : "Delete File"), Translation("Yes") + "|" + Translation("No"), 1) != 0) {
    return;
  }
  // Picks the next row, or the one before when the last is deleted: of 5 rows, row 2 gives 3 and
  // row 4 gives 3. Moving the selection before the deletion lets refresh_fol keep the neighbour
  // selected.
  int next = sel + 1 < sl.count ? sel + 1 : sel - 1;
  lv.changesel(next);
  send(DLVN_SELCHANGE, next);
  // The first number is the operation: 0 here, 1 for a move, 2 for a rename. The owner gets the
  // struct before the disk is touched and again afterwards, with stage 1 and success filled in.
  dlv_ccn_struct c = {0, 0, 0, path, EasyStr(), false};
  send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
  if (fol) {
    // A folder that is a link loses only the link.
    c.success = (item_data(sel, 3) & 3) ? unlink(path) == 0 : remove_tree(path);
    c.success = c.success && !path_taken(path);
  } else {
    c.success = unlink(path) == 0;
  }
  c.stage = 1;
  send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
  if (c.success) {
    refresh_fol();
    send(DLVN_ITEM_DELETED, reinterpret_cast<long>(&path));
  } else {
    // No refresh has run on this path, so sel can be selected again.
    lv.changesel(sel);
    send(DLVN_SELCHANGE, sel);
  }
}

void qvk_dir_lv::rename_item() {
  int sel = lv.selection;
  if (sel < 0 || sel >= sl.count || item_data(sel, 1) == DLV_KIND_PARENT) return;
  EasyStr path = get_item_path(sel);
  bool fol = item_data(sel, 1) == DLV_KIND_FOLDER;
  EasyStr name = file_part(path), ext;
  // The prompt offers a file's name without its extension, which is put back afterwards:
  // "notes.txt" is split into "notes" and ".txt". Folder names keep their dots.
  if (!fol) {
    char* dot = strrchr(name.c_str(), '.');
    if (dot) {
      ext = dot;
      *dot = 0;
      name = EasyStr(name.c_str());
    }
  }
  qvk_prompt prompt;
  EasyStr answer = prompt.ask(lv.display, name, Translation("Enter Name"));
  if (answer.Empty() || !acceptable_name(answer)) return;
  EasyStr to = folder + "/" + answer + ext;
  dlv_ccn_struct c = {2, 0, int(item_data(sel, 3)), path, to, false};
  send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
  // An unchanged name counts as success without touching the disk, and the overwrite question is
  // not asked.
  if (to == path) {
    c.success = true;
  } else if (may_replace(path, to)) {
    // A rename has worked when the item is at its new name.
    c.success = rename(path, to) == 0 && path_taken(to);
  }
  c.stage = 1;
  send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
  if (!c.success) return;
  refresh_fol();
  // The new name may sort to another place, so the row is looked up again before its number is
  // sent. The folder message carries the old path.
  select_item_by_name(answer + ext);
  if (fol) send(DLVN_FOLDER_RENAMED, reinterpret_cast<long>(&path));
  send(DLVN_NAMECHANGED, lv.selection);
}

void qvk_dir_lv::new_folder() {
  qvk_prompt prompt;
  EasyStr answer = prompt.ask(lv.display, Translation("New Folder"), Translation("Enter Name"));
  if (answer.Empty() || !acceptable_name(answer)) return;
  EasyStr path = GetUniquePath(folder, answer);
  if (mkdir(path, 0777) != 0) return;
  refresh_fol();
  // GetUniquePath may have changed the typed name, so the row is looked up by the name really
  // used.
  select_item_by_name(file_part(path));
  send(DLVN_SELCHANGE, lv.selection);
}

// Action 1 moves, 2 copies and 3 links. Returns the new path, or an empty string when the work was
// refused, failed or had nothing to do. Trailing slashes are cut from to_folder, so "/a/b/"
// becomes "/a/b", while "/" alone stays.
EasyStr qvk_dir_lv::movecopylink_item(int action, EasyStr from, EasyStr to_folder) {
  if (action < 1 || action > 3) return EasyStr();
  while (to_folder.Length() > 1 && to_folder.RightChar() == '/') to_folder = to_folder.Lefts(to_folder.Length() - 1);
  const char* name = file_part(from);
  struct stat st;
  // lstat does not follow links, so a link to a folder is not held back by the check below.
  bool real_folder = lstat(from, &st) == 0 && S_ISDIR(st.st_mode);
  // A folder cannot go into itself or a folder below it.
  if (action != 3 && real_folder && path_inside(to_folder, from)) {
    tell(from + "\n\n" + Translation("A folder cannot be moved or copied into itself."));
    return EasyStr();
  }
  EasyStr to;
  bool ok = false;
  if (action == 1) {
    to = to_folder + "/" + name;
    // The item is already in that folder, so there is nothing to do and the owner hears nothing.
    if (to == from) return EasyStr();
    dlv_ccn_struct c = {1, 0, 0, from, to, false};
    send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
    // Noted before the question, so move_tree is told to replace just when something was there and
    // the user agreed.
    bool replace = path_taken(to);
    if (!replace || may_replace(from, to)) ok = move_tree(from, to, replace);
    // A move has worked when the item is at its new place.
    c.success = ok && path_taken(to);
    c.stage = 1;
    send(DLVN_CONTENTSCHANGE, reinterpret_cast<long>(&c));
    ok = c.success;
  } else if (action == 2) {
    // A copy takes a free name instead of asking to overwrite, which also lets an item be copied
    // within its own folder.
    to = GetUniquePath(to_folder, name);
    ok = copy_tree(from, to);
  } else {
    to = GetUniquePath(to_folder, name);
    ok = symlink(from, to) == 0;
  }
  // Runs after a failure too, so the rows show what is on the disk now.
  refresh_fol();
  return ok ? to : EasyStr();
}

void qvk_dir_lv::context_menu(int item) {
  popup.menu.DeleteAll();
  popup.lpig = nullptr;
  if (item >= 0) {
    // delete_item and rename_item work on the selection, so the clicked row has to be selected
    // before the menu can act on it.
    if (lv.selection != item) {
      lv.changesel(item);
      send(DLVN_SELCHANGE, item);
    }
    if (item_data(item, 1) != DLV_KIND_PARENT) {
      add_menu_item(popup, Translation("Delete") + "  (DEL)", ID_DELETE);
      add_menu_item(popup, StripAndT("&Rename") + "  (F2)", ID_RENAME);
      add_menu_item(popup, "-", ID_CANCEL);
    }
  }
  add_menu_item(popup, Translation("Refresh") + "  (ESC)", ID_REFRESH);
  add_menu_item(popup, "-", ID_CANCEL);
  add_menu_item(popup, Translation("New Folder"), ID_NEW_FOLDER);
  // The owner can add its own entries here, before the menu is shown.
  send(DLVN_POP_MENU, item);
  popup.create(lv.display, 0, POP_AT_POINTER, 0, popup_notify_proc, this);
}

void qvk_dir_lv::drop_menu() {
  popup.menu.DeleteAll();
  popup.lpig = nullptr;
  int dragged = -1;
  // The drag is remembered as a path, so its row is looked up again to read the link state.
  for (int i = 0; i < sl.count; i++) {
    if (get_item_path(i) == drag_source) dragged = i;
  }
  int state = int(item_data(dragged, 3) & 3);
  bool here = drag_target == folder;
  // The target entries need a target that exists, so a broken link does not get them.
  if (state == DLV_LINK) {
    add_menu_item(popup, Translation("Move Target Here"), ID_MOVE_TARGET);
    add_menu_item(popup, Translation("Copy Target Here"), ID_COPY_TARGET);
    add_menu_item(popup, "-", ID_CANCEL);
  }
  if (state) {
    if (!here) add_menu_item(popup, Translation("Move Link Here"), ID_MOVE);
    add_menu_item(popup, Translation("Copy Link Here"), ID_COPY);
  } else {
    if (!here) add_menu_item(popup, Translation("Move Here"), ID_MOVE);
    add_menu_item(popup, Translation("Copy Here"), ID_COPY);
    add_menu_item(popup, Translation("Link Here"), ID_LINK);
  }
  add_menu_item(popup, "-", ID_CANCEL);
  add_menu_item(popup, Translation("Cancel"), ID_CANCEL);
  popup.create(lv.display, 0, POP_AT_POINTER, 0, popup_notify_proc, this);
}

void qvk_dir_lv::menu_choice(int id, int index) {
  switch (id) {
    case ID_CANCEL: return;
    case ID_DELETE: delete_item(); return;
    case ID_RENAME: rename_item(); return;
    case ID_NEW_FOLDER: new_folder(); return;
    case ID_REFRESH: refresh_fol(); return;
    case ID_MOVE:
    case ID_COPY:
    case ID_LINK: movecopylink_item(id - 60000, drag_source, drag_target); return;
    case ID_MOVE_TARGET:
    case ID_COPY_TARGET: {
      EasyStr target = link_target(drag_source);
      EasyStr moved = movecopylink_item(id == ID_MOVE_TARGET ? 1 : 2, target, drag_target);
      // After the target has moved, the link is made again to point to its new place. The old link
      // goes first because symlink fails on a name in use. The refresh inside movecopylink_item
      // saw the old link, hence a second one.
      if (id == ID_MOVE_TARGET && moved.NotEmpty() && unlink(drag_source) == 0) {
        if (symlink(moved, drag_source) == 0) refresh_fol();
      }
      return;
    }
  }
  // The owner is given the entry's position in the menu, not its id.
  if (id < ID_OWNER_LIMIT) send(DLVN_POP_CHOOSE, index);
}

int qvk_dir_lv::popup_notify_proc(qvk_popup* p, int mess, int index) {
  qvk_dir_lv* dl = static_cast<qvk_dir_lv*>(p->owner);
  if (mess != POPN_CHOSEN || index < 0 || index >= p->menu.count) return 0;
  // An entry without a second number counts as id 0, which does nothing, like Cancel.
  int id = p->menu[index].NumData > 1 ? int(p->menu[index].Data[1]) : 0;
  dl->menu_choice(id, index);
  return 0;
}

int qvk_dir_lv::lv_notify_proc(qvk_listview* list, int mess, long data) {
  qvk_dir_lv* dl = static_cast<qvk_dir_lv*>(list->owner);
  // Holds a row number for most messages, but data is a pointer for LVN_DROP and a key for
  // LVN_KEY, where item is not used.
  int item = int(data);
  switch (mess) {
    case LVN_SELCHANGE:
    case LVN_SELCHANGE_MOUSE: dl->send(DLVN_SELCHANGE, data); return 0;
    case LVN_RETURN:
    case LVN_DOUBLECLICK: {
      long kind = dl->item_data(item, 1);
      if (kind < 0) return 0;
      if (kind == DLV_KIND_FILE) return dl->send(mess == LVN_RETURN ? DLVN_RETURN : DLVN_DOUBLECLICK, item);
      EasyStr path = dl->get_item_path(item);
      // A nonzero answer from the owner keeps the list in the present folder.
      if (dl->send(DLVN_FOLDERCHANGE, reinterpret_cast<long>(&path))) return 0;
      dl->folder = path;
      // Without this, refresh_fol would look in the new folder for the name selected in the old
      // one.
      dl->lv.selection = -1;
      dl->refresh_fol();
      dl->lv.scroll_y = 0;
      dl->lv.changesel(0);
      dl->send(DLVN_SELCHANGE, 0);
      return 0;
    }
    case LVN_CANIDROPONTHIS: {
      long kind = dl->item_data(item, 1);
      // 0 allows the drop, and LVN_CANDRAG likewise answers 0 for a row that may be dragged.
      return kind == DLV_KIND_PARENT || kind == DLV_KIND_FOLDER ? 0 : 1;
    }
    case LVN_DROP: {
      qvk_listview_drop_struct* rec = reinterpret_cast<qvk_listview_drop_struct*>(data);
      if (rec->on_item >= 0) dl->send(DLVN_SELCHANGE, rec->on_item);
      if (!rec->in_list) {
        dl->send(DLVN_DROP, data);
        return 0;
      }
      EasyStr target = dl->folder;
      long kind = dl->item_data(rec->on_item, 1);
      // A drop on a file, on empty space or on the dragged row itself means the folder being
      // shown.
      if (rec->on_item >= 0 && rec->on_item != rec->dragged_item &&
          (kind == DLV_KIND_PARENT || kind == DLV_KIND_FOLDER)) {
        target = dl->get_item_path(rec->on_item);
      }
      dl->drag_source = dl->get_item_path(rec->dragged_item);
      dl->drag_target = target;
      // Button 1 moves at once and does nothing within the same folder; other buttons open the
      // menu, which reads the two stored paths later.
      if (rec->button == 1) {
        if (target != dl->folder) dl->movecopylink_item(1, dl->drag_source, target);
      } else {
        dl->drop_menu();
      }
      return 0;
    }
    case LVN_ICONCLICK: {
      if (dl->item_data(item, 1) != DLV_KIND_FILE) return 0;
      EasyStringListItem& it = dl->sl[item];
      int type = int(it.Data[2]);
      int n = dl->type_list.count;
      const char* now = dl->type_list[type].String;
      int next = type;
      // Looks for the next type with the same extension, wrapping from the end back to 2 by taking
      // off the number of file types. With n = 6 and type = 4 it tries 5, then 6 - 4 = 2, then 3.
      // If none matches, the type stays.
      for (int step = 1; step < n; step++) {
        int t = type + step;
        while (t >= n) t -= n - 2;
        if (t < 2) continue;
        if (strcasecmp(dl->type_list[t].String, now) == 0) {
          next = t;
          break;
        }
      }
      // The choice is kept in this row alone; a refresh builds the row anew with the type
      // add_entry finds.
      it.Data[2] = next;
      int state = int(it.Data[3] & 3);
      EasyStringListItem& tp = dl->type_list[next];
      it.Data[0] = (state < tp.NumData ? tp.Data[state] : 0) + 101;
      dl->lv.draw(false, true, true);
      dl->send(DLVN_CHANGETYPE, item);
      return 1;
    }
    case LVN_CONTEXTMENU:
      if (!dl->read_only) dl->context_menu(item);
      return 0;
    case LVN_KEY: {
      KeySym ks = KeySym(data);
      // Escape refreshes even in a read-only list, while Delete and F2 need a writable one and a
      // selected row other than the parent.
      if (ks == XK_Escape) {
        dl->refresh_fol();
      } else if (!dl->read_only && dl->lv.selection >= 0 &&
                 dl->item_data(dl->lv.selection, 1) != DLV_KIND_PARENT) {
        if (ks == XK_Delete) dl->delete_item();
        if (ks == XK_F2) dl->rename_item();
      }
      return 0;
    }
    case LVN_CANDRAG: {
      long kind = dl->item_data(item, 1);
      return kind < 0 || kind == DLV_KIND_PARENT ? 1 : 0;
    }
  }
  return 0;
}
