// The Macros page: the macro folder's files, new macro files, recording and playing the
// selected macro and its two playback options (kept in the macro file); and the folder view
// it shares with the Profiles page.
#include <strings.h>

#include <initializer_list>

#include "app/xgui.h"
#include "input/macro.h"
#include "settings/option_page_util.h"
#include "support/paths.h"
#include "support/translate.h"
#include "video/host/xshell.h"

namespace {

// The macro and profile folders share one view object, and its id, 2000 or 2100, tells
// dir_lv_notify_proc which page's selection to change.
enum {
  ID_MACRO_FOLDER = 2000, ID_NEW_MACRO = 2001, ID_MACRO_STORE = 2002, ID_MACRO_CONTROLS = 2009,
  ID_MACRO_RECORD = 2010, ID_MACRO_PLAY = 2011, ID_MOUSE_SPEED = 2012, ID_EVENT_DELAY = 2013,
  ID_PROFILE_FOLDER = 2100, ID_PROFILE_STORE = 2102,
};

qvk_button *icon_button(TOptionBox *box, Window parent, int x, int y, int icon, int id) {
  qvk_button *b = new qvk_button(XD, parent, x, y, 25, 25, TOptionBox::button_notify_proc, box, BUTTON_ICON, "", id, BkCol);
  b->set_icon(&Ico32, icon);
  return b;
}

}  // namespace

// Sets up the one static view again for the page being built. What the previous page left in it,
// such as file types, folders and selection, has to be replaced before create.
void opt_folder_view(TOptionBox *box, const char *ext, int icon, int link_icon, const EasyStr &dir,
                     const EasyStr &sel, int id, int height) {
  qvk_dir_lv &dl = TOptionBox::dir_lv;
  dl.type_list.DeleteAll();
  dl.type_list.Add(3, Translation("Parent Directory"), 1, 1, 1);
  dl.type_list.Add(3, "", 0, 51, 0);
  dl.type_list.Add(3, ext, icon, link_icon, 0);
  dl.lpig = &Ico16;
  dl.base_folder = dir;
  dl.folder = dir;
  // A selected file may lie in a subfolder, so the view opens there while base_folder stays at the
  // store: with dir /m and sel /m/a/x, folder becomes /m/a. The file name is cut off in place in
  // the string's own buffer.
  if (sel.NotEmpty()) {
    dl.folder = sel;
    RemoveFileNameFromPath(dl.folder.c_str(), true);
  }
  dl.type_cycling = false;
  dl.show_broken_links = false;
  dl.lv.selection = -1;
  dl.create(XD, box->page_window, box->page_left, 10, box->page_width, height, TOptionBox::dir_lv_notify_proc, box);
  dl.lv.id = id;
  // Comes after create and after the id is set. A notification for this item carries the path
  // already stored, so dir_lv_notify_proc sees no change.
  if (sel.NotEmpty()) dl.select_item_by_name(GetFileNameFromPath(sel));
}

void TOptionBox::CreateMacrosPage() {
  const Window pw = page_window;
  const int x = page_left;
  opt_folder_view(this, "stmac", 47, 60, MacroDir, MacroSel, ID_MACRO_FOLDER, 265);
  const int half = page_width / 2 - 5;
  opt_push(this, pw, x, 280, half, Translation("New Macro"), ID_NEW_MACRO, BkCol);
  opt_push(this, pw, x + page_width / 2 + 5, 280, half, Translation("Change Store Folder"), ID_MACRO_STORE, BkCol);
  qvk_button *group = opt_group(this, pw, x, 310, page_width, 80, Translation("Controls"), ID_MACRO_CONTROLS);
  icon_button(this, group->win, 10, 20, 1, ID_MACRO_RECORD);
  icon_button(this, group->win, 40, 20, 5, ID_MACRO_PLAY);
  qvk_dropdown *speed = opt_dropdown(this, group->win, 70, 20, page_width - 10, Translation("Mouse speed"), ID_MOUSE_SPEED, 300);
  const char *speeds[5] = {"Safe", "Slow", "Medium", "Fast", "V.Fast"};
  const int speed_values[5] = {15, 32, 64, 96, 127};
  for (int i = 0; i < 5; i++) speed->additem(Translation(speeds[i]), speed_values[i]);
  speed->select_item_by_data(127, 0);
  qvk_dropdown *delay =
      opt_dropdown(this, group->win, 10, 50, page_width - 10, Translation("Playback event delay"), ID_EVENT_DELAY, 300);
  delay->additem(Translation("As Recorded"), 0);
  // The data counts steps of 20 milliseconds: the item for 100 stores 5, and the last one, 500,
  // stores 25. The starting choice below is one step.
  for (int n = 1; n <= 25; n++) delay->additem(EasyStr(n * 20) + " " + Translation("Milliseconds"), n);
  delay->select_item_by_data(1, 0);
  UpdateMacroRecordAndPlay("", 0);
}

int TOptionBox::dir_lv_notify_proc(qvk_dir_lv *dl, int mess, long data) {
  if (mess != DLVN_SELCHANGE) return 0;
  TOptionBox *box = static_cast<TOptionBox *>(dl->owner);
  const int i = int(data);
  EasyStr path;
  // An index outside the list leaves path empty, which clears the page's selection. NumData is
  // tested before Data[1] is read, and the parent entry gets the open folder plus /.. as its path.
  if (i >= 0 && i < dl->sl.count) {
    bool parent = dl->sl[i].NumData > 1 && dl->sl[i].Data[1] == DLV_KIND_PARENT;
    path = parent ? dl->folder + "/.." : dl->get_item_path(i);
  }
  if (dl->lv.id == ID_MACRO_FOLDER && path != box->MacroSel) {
    box->MacroSel = path;
    box->UpdateMacroRecordAndPlay("", 0);
  } else if (dl->lv.id == ID_PROFILE_FOLDER && path != box->ProfileSel) {
    box->ProfileSel = path;
    box->UpdateProfileDisplay("", -1);
  }
  return 0;
}

void TOptionBox::change_store_folder(qvk_button *b, bool macros) {
  b->set_check(true);
  EasyStr path = opt_choose_folder(macros ? MacroDir : ProfileDir);
  b->set_check(false);
  // A cancelled dialog leaves the store, the selection and the view untouched. Otherwise the old
  // selection is dropped, since it belongs to the previous folder, and the view is pointed at the
  // new one before it is refreshed.
  if (path.Empty()) return;
  (macros ? MacroDir : ProfileDir) = path;
  (macros ? MacroSel : ProfileSel) = "";
  dir_lv.base_folder = path;
  dir_lv.folder = path;
  dir_lv.lv.selection = -1;
  dir_lv.refresh_fol();
  UpdateMacroRecordAndPlay("", 0);
  UpdateProfileDisplay("", -1);
}

bool TOptionBox::macros_button(qvk_button *b) {
  switch (b->id) {
    case ID_NEW_MACRO: {
      b->set_check(true);
      EasyStr path = CreateMacroFile(true);
      if (path.NotEmpty()) dir_lv.select_item_by_name(GetFileNameFromPath(path));
      // Also runs when no file was made, in which case the selection becomes empty.
      MacroSel = path;
      UpdateMacroRecordAndPlay("", 0);
      b->set_check(false);
      return true;
    }
    case ID_MACRO_STORE:
    case ID_PROFILE_STORE: change_store_folder(b, b->id == ID_MACRO_STORE); return true;
    case ID_MACRO_RECORD:
      // The button works as a toggle. In macro_end and macro_advance 1 stands for recording and 2
      // for playing, and the file name is set before macro_advance starts the work.
      if (macro_record) {
        macro_end(1);
      } else {
        macro_record_file = MacroSel;
        macro_advance(1);
      }
      return true;
    case ID_MACRO_PLAY:
      if (macro_play) {
        macro_end(2);
      } else {
        macro_play_file = MacroSel;
        macro_advance(2);
      }
      return true;
  }
  return false;
}

bool TOptionBox::macros_dd(qvk_dropdown *dd, int index) {
  if (dd->id != ID_MOUSE_SPEED && dd->id != ID_EVENT_DELAY) return false;
  MACROFILEOPTIONS options;
  // Mode 0 reads the macro file's options and mode 1 writes them back. Reading first keeps the
  // option that was not changed, as both are written together.
  macro_file_options(0, MacroSel, &options, nullptr);
  (dd->id == ID_MOUSE_SPEED ? options.max_mouse_speed : options.event_delay) = int32_t(opt_dd_data(dd, index));
  macro_file_options(1, MacroSel, &options, nullptr);
  return true;
}
