/*
 * Builds the controls of the options pages in their shared styles and finds them again afterwards.
 * The makers pass the dialog as owner and, for controls that act, one of its notify procedures, so
 * a click or a choice reaches TOptionBox. Lookups walk the toolkit's global widget list by id and
 * kind, so pages need not keep pointers to their controls. The remaining helpers read drop-down
 * data and the folder view's selection, and open the shared file chooser.
 */
#include "settings/option_page_util.h"

#include "app/xgui.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/edit.h"
#include "toolkit/fileselect.h"
#include "toolkit/hints.h"
#include "video/host/xshell.h"

qvk_button *opt_label(TOptionBox *box, Window parent, int x, int y, const char *text) {
  return new qvk_button(XD, parent, x, y, 0, 25, nullptr, box, OPT_LABEL, text, 0, BkCol);
}

qvk_button *opt_centred_label(TOptionBox *box, Window parent, int x, int y, int w, const char *text) {
  return new qvk_button(XD, parent, x, y, w, 25, nullptr, box, BUTTON_TEXT | BUTTON_LABEL, text, 0, BkCol);
}

qvk_dropdown *opt_dropdown(TOptionBox *box, Window parent, int x, int y, int right, const char *label,
                           int id, int list_h) {
  // The label comes first because its finished width fixes where the drop-down starts. With x 10,
  // a label 80 wide and right 390, dx is 95 and w is 295.
  qvk_button *l = opt_label(box, parent, x, y, label);
  int dx = l->x + l->w + 5;
  int w = right - dx;
  // A long translated label can leave little or no room before right; the width then stays at 20
  // and the list runs past the edge instead of getting a zero or negative size.
  qvk_dropdown *dd = new qvk_dropdown(XD, parent, dx, y, w > 20 ? w : 20, list_h,
                                      TOptionBox::dd_notify_proc, box);
  dd->id = id;
  return dd;
}

qvk_button *opt_check(TOptionBox *box, Window parent, int x, int y, const char *text, int id, bool on) {
  qvk_button *b = new qvk_button(XD, parent, x, y, 0, 25, TOptionBox::button_notify_proc, box, OPT_CHECK,
                                 text, id, BkCol);
  b->set_check(on);
  return b;
}

qvk_button *opt_group(TOptionBox *box, Window parent, int x, int y, int w, int h, const char *title, int id) {
  return new qvk_button(XD, parent, x, y, w, h, nullptr, box,
                                 BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_TOP | BUTTON_RAISED, title, id, BkCol);
}

qvk_button *opt_push(TOptionBox *box, Window parent, int x, int y, int w, const char *text, int id,
                     unsigned long bg) {
  return new qvk_button(XD, parent, x, y, w, 25, TOptionBox::button_notify_proc, box, BUTTON_TEXT, text, id, bg);
}

qvk_button *opt_file_field(TOptionBox *box, Window parent, int x, int y, int w, const char *path) {
  return new qvk_button(XD, parent, x, y, w, 25, nullptr, box,
                        BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT_FIT | BUTTON_SUNKEN, path, 0, WhiteCol);
}

void opt_hint(TOptionBox *box, Window w, const char *text) { hints.add(w, text, box->page_window); }

long opt_dd_data(qvk_dropdown *dd, int index, int column) {
  // An index of -1, meaning no selection, gives 0 here, so a caller cannot tell it from an item
  // whose data is 0.
  if (index < 0 || index >= dd->list_items->count) return 0;
  EasyStringListItem &it = (*dd->list_items)[index];
  return column < it.NumData ? it.Data[column] : 0;
}

bool opt_dd_select(qvk_dropdown *dd, long value) {
  // A negative result means that no item carries the value in column 0.
  if (dd->select_item_by_data(value, 0) >= 0) return true;
  dd->changesel(0);
  return false;
}

namespace {

// w is root or a window inside it, through the widgets' windows (group boxes and panels).
bool lies_under(Window w, Window root) {
  // Each turn climbs one parent window. The limit of 8 levels ends the walk even if the parent
  // links were to form a loop.
  for (int depth = 0; w && depth < 8; depth++) {
    if (w == root) return true;
    Window up = 0;
    // The parent is known only through the widget that owns w. When no widget has that window, up
    // stays 0 and the walk ends with false.
    for (qvk *q = qvk::first_qvk; q && !up; q = q->next) {
      if (q->win == w) up = q->parent_win;
    }
    w = up;
  }
  return false;
}

}  // namespace

qvk *opt_find(Window root, int id, LPQVKPROC kind_delete) {
  if (!root) return nullptr;
  for (qvk *q = qvk::first_qvk; q; q = q->next) {
    // The delete procedure serves as the type tag: ids may repeat between kinds, and the casts in
    // the finders below are valid only because this test has passed.
    if (q->win && q->id == id && q->delete_proc == kind_delete && lies_under(q->parent_win, root)) return q;
  }
  return nullptr;
}

qvk_button *opt_find_button(Window parent, int id) {
  return static_cast<qvk_button *>(opt_find(parent, id, qvk_button::delete_qvk_button));
}

qvk_dropdown *opt_find_dd(Window parent, int id) {
  return static_cast<qvk_dropdown *>(opt_find(parent, id, qvk_dropdown::delete_qvk_dropdown));
}

qvk_edit *opt_find_edit(Window parent, int id) {
  return static_cast<qvk_edit *>(opt_find(parent, id, qvk_edit::delete_qvk_edit));
}

void opt_set_check(Window parent, int id, bool on) {
  if (qvk_button *b = opt_find_button(parent, id)) b->set_check(on);
}

void opt_folder_view_selection(EasyStr &path, int &type) {
  qvk_dir_lv &dl = TOptionBox::dir_lv;
  const int sel = dl.lv.selection;
  path = dl.get_item_path(sel);
  // The kind sits in the second data column, so an item with fewer than two columns gives -1, just
  // like no selection.
  type = sel >= 0 && sel < dl.sl.count && dl.sl[sel].NumData > 1 ? int(dl.sl[sel].Data[1]) : -1;
}

EasyStr opt_choose_file(const EasyStr &path, int icon, const char *title, int mode, LPFILESELECTFILTER filter,
                        const char *extension) {
  EasyStr folder = path;
  // The name is cut from the copy in place; path must stay whole, as its file name is still needed
  // below.
  RemoveFileNameFromPath(folder.c_str(), true);
  fileselect.set_corner_icon(&Ico16, icon);
  return fileselect.choose(XD, folder, GetFileNameFromPath(path), title, mode, filter, extension);
}

EasyStr opt_choose_folder(const char *start) {
  fileselect.set_corner_icon(&Ico16, 0);
  EasyStr path = fileselect.choose(XD, start, "", Translation("Pick a Folder"), FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE,
                                   folder_parse_routine, "");
  // "/home/st/" becomes "/home/st", while the root "/" is kept, since cutting it would leave the
  // empty string that means no choice.
  if (path.Length() > 1 && path.RightChar() == '/') path = path.Lefts(path.Length() - 1);
  return path;
}
