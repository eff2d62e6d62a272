// How the options dialog's pages lay out their controls: labels, a label with its drop-down
// reaching the right edge, check boxes, group boxes, push buttons, file-name fields and the
// pop-up hints that a page change removes. Controls made here belong to the toolkit, which
// deletes them when their page goes.
#ifndef VEMRA_SETTINGS_OPTION_PAGE_UTIL_H
#define VEMRA_SETTINGS_OPTION_PAGE_UTIL_H

#include "settings/optionbox.h"
#include "toolkit/button.h"
#include "toolkit/dropdown.h"
#include "toolkit/fileselect.h"

// A slider's value label carries this plus the slider's id, so that every slider change can
// rewrite the labels of the page shown.
const int OPT_VALUE_LABEL = 30000;

const unsigned OPT_LABEL = BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT;
const unsigned OPT_CHECK = BUTTON_TEXT | BUTTON_LABEL | BUTTON_TOGGLE | BUTTON_CHECK_ICON | BUTTON_ALIGN_LEFT;

// A widget of a kind that has no constructor taking its window: made so the toolkit deletes it.
template <class W> W *opt_owned() {
  W *w = new W;
  w->can_delete = true;
  return w;
}

// A label as wide as its text (translated by the caller).
qvk_button *opt_label(TOptionBox *box, Window parent, int x, int y, const char *text);
// A label as wide as w with its text centred.
qvk_button *opt_centred_label(TOptionBox *box, Window parent, int x, int y, int w, const char *text);
// A label and its drop-down, 5 pixels after it, reaching to right; list_h the list's height.
qvk_dropdown *opt_dropdown(TOptionBox *box, Window parent, int x, int y, int right, const char *label,
                           int id, int list_h);
qvk_button *opt_check(TOptionBox *box, Window parent, int x, int y, const char *text, int id, bool on);
qvk_button *opt_group(TOptionBox *box, Window parent, int x, int y, int w, int h, const char *title,
                      int id = 0);
qvk_button *opt_push(TOptionBox *box, Window parent, int x, int y, int w, const char *text, int id,
                     unsigned long bg);
// A sunken field showing the end of a long path.
qvk_button *opt_file_field(TOptionBox *box, Window parent, int x, int y, int w, const char *path);
void opt_hint(TOptionBox *box, Window w, const char *text);

// The data of a drop-down's item (column 0 unless given), 0 for none.
long opt_dd_data(qvk_dropdown *dd, int index, int column = 0);
// Selects the item whose data is value, else the first; true when one had it.
bool opt_dd_select(qvk_dropdown *dd, long value);
// The control of one kind (told by its delete procedure) with the id, anywhere inside root
// (in group boxes and panels too); null when there is none.
qvk *opt_find(Window root, int id, LPQVKPROC kind_delete);
qvk_button *opt_find_button(Window root, int id);
qvk_dropdown *opt_find_dd(Window root, int id);
qvk_edit *opt_find_edit(Window root, int id);
void opt_set_check(Window root, int id, bool on);

// The shared folder view set up for a page: files with the extension ext (icon, icon of a
// link), the folder dir (that of sel when sel is given, which is selected), id and height.
void opt_folder_view(TOptionBox *box, const char *ext, int icon, int link_icon, const EasyStr &dir,
                     const EasyStr &sel, int id, int height);

// The folder view's selected item: its path ("" for none) and its kind (DLV_KIND_*, -1 none).
void opt_folder_view_selection(EasyStr &path, int &type);

// A file chooser that starts in the folder of path with its file name filled in; corner icon
// of the 16-pixel strip. The path chosen, "" when none.
EasyStr opt_choose_file(const EasyStr &path, int icon, const char *title, int mode, LPFILESELECTFILTER filter,
                        const char *extension);

// The folder chooser the pages share ("Pick a Folder"): the path chosen without a trailing
// "/", "" when none.
EasyStr opt_choose_folder(const char *start);

#endif
