// The shortcuts dialog: the folder view of the set files above, the line editor of the chosen
// set below. The set chosen lives in CurrentCuts while the dialog is open, so an active set's
// edits act at once.
#include "app/shortcutbox.h"

#include <X11/Xlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/dialog_util.h"
#include "input/joydevice.h"
#include "input/paste.h"
#include "rc/pictures.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/buttonpicker.h"
#include "toolkit/dropdown.h"
#include "toolkit/fileselect.h"
#include "toolkit/prompt.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

// CurrentCutsInUse and the helpers below read the dialog's state through this object, also while
// its window is closed.
TShortcutBox ShortcutBox;

namespace {

const int LINE_H = 30, LINE_Y = 5;
const int ID_ADD_NEW = 9998, ID_ADD_COPY = 9999, ID_NEW_SET = 20000, ID_CHANGE_FOLDER = 20001;
const int ID_DIR_LV = 30000;
// Per line n, base id 100 n plus these.
enum {
  LINE_PICKER0 = 0, LINE_ACTION = 3, LINE_ST_KEY = 4, LINE_DEL = 5, LINE_CHAR = 8, LINE_MACRO = 9,
  LINE_LABEL0 = 90
};
// The parts that make up one line. DeleteCut removes the last line by walking this list, so a
// control added to AddPickerLine needs its part here too, or it stays behind after a delete.
const int LINE_CONTROLS[] = {0, 1, 2, 90, 91, 92, 3, 4, 8, 9, 5};
const int CHAR_FIRST = 32, CHAR_GLYPHS = 224;

int line_id(int n, int part) { return 100 * n + part; }
int line_of(int id) { return id / 100; }
int part_of(int id) { return id % 100; }

// Types 1 and 2 are set files. With a folder, the parent entry or nothing chosen there is no set
// to add a shortcut to.
bool edited() { return ShortcutBox.CurrentCutSelType > 0; }

EasyStr file_title(const char *path) {
  const char *slash = strrchr(path, '/');
  EasyStr name = slash ? slash + 1 : path;
  // Cuts at the last dot of the copy, so "/m/jump.stmac" gives "jump" and the caller's path is
  // untouched. A name without a dot stays whole.
  if (char *dot = strrchr(name.text, '.')) *dot = 0;
  return name;
}

// Gives an empty string for a path without a slash and for one whose only slash leads it, such as
// "/a". Show falls back on CutDir in that case.
EasyStr folder_of(const EasyStr &path) {
  const char *slash = strrchr(path, '/');
  return slash ? path.Lefts(int(slash - path.text)) : EasyStr();
}

void show_widget(int id, bool show) {
  // Controls are looked up by id each time, as no member keeps a pointer to them. A line whose
  // controls do not exist yet is passed over.
  qvk *w = qvk::find(ShortcutBox.Scroller.win, id);
  if (!w || !w->win) return;
  if (show) {
    XMapWindow(XD, w->win);
  } else {
    XUnmapWindow(XD, w->win);
  }
}

// These actions are kept out of the action list. A record that already has one is shown as "Other"
// and keeps its value.
bool full_screen_action(int id) { return id == 15 || id == 16 || id == 17; }

}  // namespace

// Unsorted, so the action list offers the names in the order of ShortcutNames.
TShortcutBox::TShortcutBox() : TranslatedCutNamesSL(eslNoSort, eslNoSort) { Section = "Shortcuts"; }

TShortcutBox::~TShortcutBox() {
  if (XD) Hide();
}

Window TShortcutBox::LineParent() { return Scroller.win; }

bool TShortcutBox::ToggleVisible() { return ToggleDialog(*this); }

void TShortcutBox::Show() {
  // A second call while the dialog is open changes nothing, and without a display there is nothing
  // to open.
  if (Handle || !XD) return;
  if (StandardShow(600, 400, Translation("Shortcuts"), 19, StructureNotifyMask,
                   HideOnCloseWinProc<TShortcutBox>)) {
    return;
  }
  // Loaded before any line is made, because each character list is handed a pointer to this group.
  // Hide frees the icons again.
  STCharIcons.LoadIconsFromMemory(XD, Get_st_charset_bmp(), 16, WhiteCol);

  // The order of these entries matters: dir_lv_notify answers a type match with 2 for an inactive
  // set and 3 for an active one, the positions of the two "stcut" entries counted from 0.
  DirLV.type_list.DeleteAll();
  DirLV.type_list.Add(Translation("Parent Directory"), 1);
  DirLV.type_list.Add("", 0, 51);
  DirLV.type_list.Add("stcut", 41, 55);
  DirLV.type_list.Add("stcut", 42, 56);
  DirLV.type_cycling = true;
  DirLV.lpig = &Ico16;
  DirLV.base_folder = CutDir;
  // Reopens the folder of the last selection. For the parent entry, stored as the folder plus
  // "/..", this gives the folder that was on view, and the name selected further down is "..".
  DirLV.folder = CurrentCutSel.NotEmpty() ? folder_of(CurrentCutSel) : CutDir;
  if (DirLV.folder.Empty()) DirLV.folder = CutDir;
  DirLV.create(XD, Handle, 10, 10, 325, 120, dir_lv_notify, this);
  DirLV.lv.id = ID_DIR_LV;

  NewCutBut.create(XD, Handle, 10, 135, 160, 25, button_notify, this, BUTTON_TEXT,
                   Translation("New Shortcuts"), ID_NEW_SET, BkCol);
  ChangeFolderBut.create(XD, Handle, 175, 135, 160, 25, button_notify, this, BUTTON_TEXT,
                         Translation("Change Store Folder"), ID_CHANGE_FOLDER, BkCol);
  HelpText.create(XD, Handle, 345, 10, 245, 150, BkCol);
  HelpText.set_text(Translation("Note: Shortcuts only work when Vemra's main window is activated."));
  LineGroup.create(XD, Handle, 9, 170, 582, 220, nullptr, this, BUTTON_LABEL | BUTTON_SUNKEN, "", 0,
                   BkCol);
  Scroller.create(XD, LineGroup.win, 1, 1, 580, 218, nullptr, this);

  if (CurrentCutSel.NotEmpty()) {
    const char *slash = strrchr(CurrentCutSel, '/');
    DirLV.select_item_by_name(slash ? slash + 1 : CurrentCutSel.c_str());
  }
  // The lines are built before the window is mapped, so the dialog appears complete.
  LoadCutsAndCreateCutControls();
  XMapWindow(XD, Handle);
  if (CutBut) CutBut->set_check(true);
}

void TShortcutBox::Hide() {
  if (!Handle) return;
  StandardHide();
  // AddPickerLine fills this list only when it is empty, so emptying it makes the next opening
  // translate the names anew.
  TranslatedCutNamesSL.DeleteAll();
  STCharIcons.FreeIcons();
  // The edits exist only in CurrentCuts until they are written, so the save has to come before the
  // reload from the files.
  SaveEditedSet();
  LoadAllCuts(true);
  if (CutBut) CutBut->set_check(false);
}

void TShortcutBox::LoadCutsAndCreateCutControls() {
  // The add buttons are made first at a provisional place. UpdateAddButsPosition can move them
  // below the last line only once the load has settled how many records there are.
  AddPickerLine(-1);
  LoadAllCuts(true);
  for (int n = 0; n < CurrentCuts.NumItems; n++) AddPickerLine(n);
  UpdateAddButsPosition();
  Scroller.adjust();
  Scroller.scrollto(0, 0);
}

// A negative n makes the two add buttons. Otherwise the controls of line n are built from
// CurrentCuts[n], which must already exist. The controls belong to the scroller's window and go
// with DestroyLines or DeleteCut.
void TShortcutBox::AddPickerLine(int n) {
  Window p = LineParent();
  if (n < 0) {
    for (int i = 0; i < 2; i++) {
      AddBut[i].create(XD, p, 5, LINE_Y, 100, 25, button_notify, this, BUTTON_TEXT,
                       Translation(i ? "Add Copy" : "Add New"), i ? ID_ADD_COPY : ID_ADD_NEW, BkCol);
    }
    return;
  }
  // Filled on first use and shared by all lines. A null text ends the table; the id cannot, since
  // 0 is a valid action.
  if (TranslatedCutNamesSL.count == 0) {
    for (int i = 0; ShortcutNames[i].text; i++) {
      const SHORTCUTNAME &s = ShortcutNames[i];
      TranslatedCutNamesSL.Add(s.id >= CUT_UNTRANSLATED_ID ? EasyStr(s.text) : Translation(s.text), s.id);
    }
  }
  TYPE_SHORTCUTINFO &inf = CurrentCuts[n];
  int y = LINE_H * n + LINE_Y;
  // Slot k starts at 5 + 90k and its sign follows 80 pixels later: slot 1 stands at 95 with its
  // "+" at 175. The last sign is "=", leading on to the action.
  for (int k = 0; k < CUT_INPUTS; k++) {
    qvk_buttonpicker *bp = new qvk_buttonpicker(XD, p, 5 + 90 * k, y, 80, 25, picker_notify, this,
                                                line_id(n, LINE_PICKER0 + k));
    bp->allow_joystick = true;
    bp->code = inf.ids[k];
    bp->draw();
    new qvk_button(XD, p, 85 + 90 * k, y, 10, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL,
                   k < 2 ? "+" : "=",
                   line_id(n, LINE_LABEL0 + k), BkCol);
  }
  qvk_dropdown *action = new qvk_dropdown(XD, p, 275, y, 165, 300, dropdown_notify, this);
  action->id = line_id(n, LINE_ACTION);
  action->list_width = 285;
  bool listed = false;
  for (int i = 0; i < TranslatedCutNamesSL.count; i++) {
    // The names list keeps the action id in Data[0]. In the dropdown, the 0 passed first takes
    // that place and the id moves to Data[1], where the selection calls and dropdown_notify look
    // for it.
    int id = int(TranslatedCutNamesSL[i].Data[0]);
    if (full_screen_action(id)) continue;
    action->drop_list.item_list.Add(TranslatedCutNamesSL[i].String, 0, id);
    listed = listed || id == inf.action;
  }
  // Keeps an action that is not offered, such as 17, selectable under its own number. Without this
  // entry the line would show no selection for it.
  if (!listed) action->drop_list.item_list.Add(Translation("Other"), 0, inf.action);
  action->select_item_by_data(inf.action, 1);

  qvk_buttonpicker *key = new qvk_buttonpicker(XD, p, 445, y, 70, 25, picker_notify, this,
                                               line_id(n, LINE_ST_KEY));
  key->st_key_mode = true;
  key->code = inf.st_key;
  key->draw();

  // The key picker, this list and the macro button share the place at x 445.
  // ShowHidePressSTKeyPicker leaves at most one of them mapped.
  qvk_dropdown *chars = new qvk_dropdown(XD, p, 445, y, 70, 400, dropdown_notify, this);
  chars->id = line_id(n, LINE_CHAR);
  chars->icon_group = &STCharIcons;
  chars->drop_list.icon_group = &STCharIcons;
  DynamicArray<unsigned long> avail;
  GetAvailablePressChars(avail);
  for (int i = 0; i < avail.NumItems; i++) {
    // The character code sits in bits 16 to 23 of the value, while the whole value is kept as the
    // item's data and goes into st_char.
    int c = int((avail[i] >> 16) & 0xFF);
    if (c < CHAR_FIRST || c - CHAR_FIRST >= CHAR_GLYPHS) continue;
    // Glyph icons start at 101 for code 32, so "A", code 65, uses icon 134.
    chars->drop_list.item_list.Add("", 101 + c - CHAR_FIRST, long(avail[i]));
  }
  chars->select_item_by_data(long(inf.st_char), 1);

  qvk_button *macro = new qvk_button(XD, p, 445, y, 70, 25, button_notify, this, BUTTON_TEXT, "",
                                     line_id(n, LINE_MACRO), BkCol);
  SetMacroFileButtonText(macro, n);
  new qvk_button(XD, p, 520, y, 40, 25, button_notify, this, BUTTON_TEXT, Translation("Del"),
                 line_id(n, LINE_DEL), BkCol);
  // Runs last, because it finds the controls by id and they must all exist by then.
  ShowHidePressSTKeyPicker(n);
}

// Fits line n to its action: the three extra controls are hidden first, then the one the action
// needs is shown. Needed after each change of a record's action.
void TShortcutBox::ShowHidePressSTKeyPicker(int n) {
  int action = CurrentCuts[n].action;
  for (int part : {LINE_ST_KEY, LINE_CHAR, LINE_MACRO}) show_widget(line_id(n, part), false);
  bool extra = action == CUT_PRESS_ST_KEY || action == CUT_TYPE_ST_CHAR || action == CUT_PLAY_MACRO;
  if (qvk *dd = qvk::find(LineParent(), line_id(n, LINE_ACTION))) {
    // The action list starts at 275. A width of 160 ends it at 435, clear of the extra control at
    // 445; without one, 235 takes it to 510, just short of the Del button at 520.
    int w = extra ? 160 : 235;
    dd->w = w;
    if (dd->win) XResizeWindow(XD, dd->win, unsigned(w), unsigned(dd->h));
  }
  if (action == CUT_PRESS_ST_KEY) show_widget(line_id(n, LINE_ST_KEY), true);
  if (action == CUT_TYPE_ST_CHAR) show_widget(line_id(n, LINE_CHAR), true);
  if (action == CUT_PLAY_MACRO) show_widget(line_id(n, LINE_MACRO), true);
}

void TShortcutBox::SetMacroFileButtonText(qvk_button *b, int n) {
  const TYPE_SHORTCUTINFO &inf = CurrentCuts[n];
  // An index of -1 means no macro has been chosen. The upper bound also keeps an index that does
  // not fit the string list from being read.
  if (inf.macro_index >= 0 && inf.macro_index < CurrentCutsStrings.count) {
    b->set_text(file_title(CurrentCutsStrings[inf.macro_index].String));
  } else {
    b->set_text(Translation("Choose"));
  }
}

void TShortcutBox::UpdateAddButsPosition() {
  int c = CurrentCuts.NumItems;
  int w = Scroller.w;
  // With a scroller width of 580 each button is 274 wide, the first from 5 to 279 and the second
  // from 289 to 563.
  int bw = (w - 22) / 2 - 5;
  int xs[2] = {5, (w - 22) / 2 + 10};
  for (int i = 0; i < 2; i++) {
    if (!AddBut[i].win) continue;
    // The control's own fields are set along with the window, since XMoveResizeWindow knows
    // nothing of them.
    AddBut[i].x = xs[i];
    AddBut[i].y = LINE_H * c + LINE_Y;
    AddBut[i].w = bw;
    XMoveResizeWindow(XD, AddBut[i].win, xs[i], LINE_H * c + LINE_Y, unsigned(bw), 25);
  }
}

// Takes everything inside the scroller, the add buttons included, which is why
// LoadCutsAndCreateCutControls makes those again.
void TShortcutBox::DestroyLines() { qvk::destroy_children_of(LineParent()); }

void TShortcutBox::DeleteCut(int n) {
  int count = CurrentCuts.NumItems;
  if (n < 0 || n >= count) return;
  Window p = LineParent();
  for (int i = n; i + 1 < count; i++) {
    TYPE_SHORTCUTINFO &to = CurrentCuts[i];
    const TYPE_SHORTCUTINFO &from = CurrentCuts[i + 1];
    for (int k = 0; k < CUT_INPUTS; k++) to.ids[k] = from.ids[k];
    to.action = from.action;
    to.st_key = from.st_key;
    to.st_char = from.st_char;
    to.macro_index = from.macro_index;
    to.state = from.state;
    for (int k = 0; k < CUT_INPUTS; k++) {
      if (auto *bp = static_cast<qvk_buttonpicker *>(qvk::find(p, line_id(i, k)))) {
        bp->code = to.ids[k];
        bp->draw();
      }
    }
    if (auto *dd = static_cast<qvk_dropdown *>(qvk::find(p, line_id(i, LINE_ACTION)))) {
      // The line's list was built for another record, so it may lack an "Other" entry for this
      // action. It is added when the selection fails.
      if (dd->select_item_by_data(to.action, 1) < 0) {
        dd->drop_list.item_list.Add(Translation("Other"), 0, to.action);
        dd->select_item_by_data(to.action, 1);
      }
      dd->draw();
    }
    if (auto *bp = static_cast<qvk_buttonpicker *>(qvk::find(p, line_id(i, LINE_ST_KEY)))) {
      bp->code = to.st_key;
      bp->draw();
    }
    if (auto *dd = static_cast<qvk_dropdown *>(qvk::find(p, line_id(i, LINE_CHAR)))) {
      dd->select_item_by_data(long(to.st_char), 1);
      dd->draw();
    }
    if (auto *b = static_cast<qvk_button *>(qvk::find(p, line_id(i, LINE_MACRO)))) {
      SetMacroFileButtonText(b, i);
    }
    ShowHidePressSTKeyPicker(i);
  }
  // Lowered before the loop, so that NumItems is now the index of the line to remove.
  CurrentCuts.NumItems--;
  for (int part : LINE_CONTROLS) {
    if (qvk *w = qvk::find(p, line_id(CurrentCuts.NumItems, part))) qvk::destroy(w);
  }
  UpdateAddButsPosition();
  // Remembered across adjust, so that the view stays where the user had it.
  int sy = Scroller.scroll_y;
  Scroller.adjust();
  Scroller.scrollto(0, sy);
  // Suppressors are stored as list positions, and the moves above have changed those.
  UpdateDisableIfDownLists();
}

// The order is fixed: the old set must be saved while CurrentCutSel still names its file, and the
// new path and type must be in place before the load, which fills CurrentCuts for the new lines.
void TShortcutBox::ChangeCutFile(EasyStr path, int kind, bool save_old) {
  if (save_old) SaveEditedSet();
  DestroyLines();
  CurrentCutSel = path;
  CurrentCutSelType = kind;
  LoadCutsAndCreateCutControls();
}

// Returns the chosen macro's path, or an empty string when the dialog cannot be made or is left
// without a choice. A current path opens its folder with that file selected.
EasyStr TShortcutBox::ChooseMacro(EasyStr current) {
  Window dlg = qvk::create_modal_dialog(XD, 300, 220, Translation("Choose a Macro"), false);
  if (!dlg) return "";
  qvk_dir_lv lv;
  lv.type_list.Add(Translation("Parent Directory"), 1);
  lv.type_list.Add("", 0, 51);
  lv.type_list.Add("stmac", 47, 60);
  lv.read_only = true;
  lv.lpig = &Ico16;
  EasyStr macros = WriteDir + "/" + Translation("macros");
  lv.base_folder = macros;
  lv.folder = current.NotEmpty() ? folder_of(current) : macros;
  lv.create(XD, dlg, 10, 10, 280, 200, nullptr, nullptr);
  if (current.NotEmpty()) {
    const char *slash = strrchr(current, '/');
    lv.select_item_by_name(slash ? slash + 1 : current.c_str());
  } else if (lv.sl.count) {
    lv.lv.changesel(0);
  }
  EasyStr chosen;
  for (;;) {
    int r = qvk::show_modal_dialog(XD, dlg, true, lv.lv.win);
    if (r != 1) break;
    chosen = lv.lv.selection >= 0 ? lv.get_item_path(lv.lv.selection) : EasyStr();
    // Accepting without a usable path shows the dialog again. Any result other than 1 leaves the
    // loop, and chosen is still empty then.
    if (chosen.NotEmpty()) break;
  }
  qvk::destroy_modal_dialog(XD, dlg);
  return chosen;
}

int TShortcutBox::button_notify(qvk_button *b, int mess, int *) {
  if (mess != BN_CLICKED) return 0;
  TShortcutBox *box = static_cast<TShortcutBox *>(b->owner);
  switch (b->id) {
    case ID_ADD_NEW:
    case ID_ADD_COPY: {
      if (!edited()) return 0;
      int c = CurrentCuts.NumItems;
      TYPE_SHORTCUTINFO inf;
      if (b->id == ID_ADD_COPY && c > 0) {
        // A copy takes over the last line, whichever line was used last.
        inf = CurrentCuts[c - 1];
        if (inf.macro_index >= 0 && inf.macro_index < CurrentCutsStrings.count) {
          // The copy gets a string of its own. Choosing a macro replaces the string at the
          // record's index, so with a shared index a change to one line would also change the
          // other.
          inf.macro_index = CurrentCutsStrings.Add(CurrentCutsStrings[inf.macro_index].String);
        }
        for (int32_t &ref : inf.suppressors) ref = CUT_REF_NONE;
      } else {
        // ClearSHORTCUTINFO reads this pointer to carry it over the clearing, so it must have a
        // value first.
        inf.macro_names = nullptr;
        ClearSHORTCUTINFO(&inf);
      }
      inf.macro_names = &CurrentCutsStrings;
      CurrentCuts.Add(inf);
      box->AddPickerLine(c);
      box->UpdateAddButsPosition();
      box->Scroller.adjust();
      // c is the count before the add, so c + 1 is the row the add buttons have moved to, and the
      // view follows them down.
      box->Scroller.scrollto(0, LINE_H * (c + 1) + 25 - box->Scroller.h);
      UpdateDisableIfDownLists();
      return 0;
    }
    case ID_NEW_SET: {
      qvk_prompt prompt;
      b->set_check(true);
      EasyStr name = prompt.ask(XD, Translation("New Shortcuts"), Translation("Enter Name"));
      b->set_check(false);
      if (name.Empty()) return 0;
      // The file is created empty before the view is refreshed, so that the view can list and
      // select it. If it cannot be created, the current set stays chosen.
      EasyStr path = GetUniquePath(box->DirLV.folder, name + ".stcut");
      FILE *f = fopen(path, "wb");
      if (!f) return 0;
      fclose(f);
      box->DirLV.refresh_fol();
      const char *slash = strrchr(path, '/');
      box->DirLV.select_item_by_name(slash ? slash + 1 : path.c_str());
      // Type 1: a new set starts inactive. The set edited so far is saved on the way.
      box->ChangeCutFile(path, 1, true);
      return 0;
    }
    case ID_CHANGE_FOLDER: {
      b->set_check(true);
      fileselect.set_corner_icon(&Ico16, 0);
      EasyStr folder = fileselect.choose(XD, box->CutDir, "", Translation("Pick a Folder"),
                                         FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, folder_parse_routine, "");
      b->set_check(false);
      if (folder.Empty()) return 0;
      // The paths are joined with "/" elsewhere, so a trailing one is dropped, except when the
      // folder is "/" itself.
      if (folder.Length() > 1 && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
      box->CutDir = folder;
      CutFiles.DeleteAll();
      box->LoadAllCuts(true);
      box->DirLV.base_folder = box->DirLV.folder = folder;
      box->DirLV.refresh_fol();
      return 0;
    }
  }
  int n = line_of(b->id);
  if (n < 0 || n >= CurrentCuts.NumItems) return 0;
  if (part_of(b->id) == LINE_DEL) {
    box->DeleteCut(n);
  } else if (part_of(b->id) == LINE_MACRO) {
    b->set_check(true);
    TYPE_SHORTCUTINFO &inf = CurrentCuts[n];
    EasyStr current;
    if (inf.macro_index >= 0 && inf.macro_index < CurrentCutsStrings.count) {
      current = CurrentCutsStrings[inf.macro_index].String;
    }
    EasyStr path = box->ChooseMacro(current);
    SetForegroundWindow(box->Handle);
    if (path.NotEmpty()) {
      // Fetched again after the modal dialog, not taken from the reference made before it. A
      // record with a valid index keeps it and has its string replaced; otherwise the path is
      // added and the index set.
      TYPE_SHORTCUTINFO &now = CurrentCuts[n];
      if (now.macro_index >= 0 && now.macro_index < CurrentCutsStrings.count) {
        CurrentCutsStrings.SetString(now.macro_index, path);
      } else {
        now.macro_index = CurrentCutsStrings.Add(path);
      }
      box->SetMacroFileButtonText(b, n);
    }
    b->set_check(false);
  }
  return 0;
}

int TShortcutBox::picker_notify(qvk_buttonpicker *bp, int mess, int data) {
  TShortcutBox *box = static_cast<TShortcutBox *>(bp->owner);
  int n = line_of(bp->id), part = part_of(bp->id);
  if (mess == BPN_CHANGE) {
    if (n < 0 || n >= CurrentCuts.NumItems) return 0;
    TYPE_SHORTCUTINFO &inf = CurrentCuts[n];
    if (part == LINE_ST_KEY) {
      inf.st_key = bp->code;
    } else if (part < CUT_INPUTS) {
      inf.ids[part] = bp->code;
    }
    // Forgets the press state of the old inputs. At the next check the record counts as up without
    // running an up action if the new inputs are not held, or as a fresh press if they are.
    inf.state = CUT_BLOCKED;
    // Which shortcuts silence which depends on the input slots, so the references are worked out
    // anew.
    UpdateDisableIfDownLists();
  } else if (mess == BPN_FOCUSCHANGE) {
    if (data == FocusIn) {
      EasyStr help;
      if (part == LINE_ST_KEY) {
        help = Translation("Press a key that was on the ST keyboard or F11, F12, Page Up or Page Down.");
      } else if (NumJoysticks > 0) {
        help = Translation("Press any key, the middle mouse button or a joystick button/direction.");
      } else {
        help = Translation("Press any key or the middle mouse button.");
      }
      help += "\n\n";
      help += Translation("Press the pause/break key to clear your selection.");
      box->HelpText.set_text(help);
    } else {
      box->HelpText.set_text("");
    }
    box->HelpText.draw();
  }
  return 0;
}

// Stores the selected item's data in the record. No suppressors need updating here, as they depend
// on the input slots alone.
int TShortcutBox::dropdown_notify(qvk_dropdown *dd, int mess, int) {
  if (mess != DDN_SELCHANGE) return 0;
  TShortcutBox *box = static_cast<TShortcutBox *>(dd->owner);
  int n = line_of(dd->id);
  if (n < 0 || n >= CurrentCuts.NumItems || dd->selection < 0) return 0;
  const EasyStringListItem &item = dd->drop_list.item_list[dd->selection];
  long value = item.NumData > 1 ? item.Data[1] : 0;
  if (part_of(dd->id) == LINE_ACTION) {
    CurrentCuts[n].action = uint8_t(value);
    box->ShowHidePressSTKeyPicker(n);
  } else if (part_of(dd->id) == LINE_CHAR) {
    CurrentCuts[n].st_char = uint32_t(value);
  }
  return 0;
}

// The meaning of data varies: an item index for a selection, a new name or a changed type, but a
// pointer to an EasyStr for a type match, a renamed folder or a deleted item.
int TShortcutBox::dir_lv_notify(qvk_dir_lv *lv, int mess, long data) {
  TShortcutBox *box = static_cast<TShortcutBox *>(lv->owner);
  auto active = [](const char *path) {
    for (int i = 0; i < CutFiles.count; i++) {
      if (strcasecmp(CutFiles[i].String, path) == 0) return true;
    }
    return false;
  };
  auto drop_active = [](const char *path) {
    // Runs backwards, since a deletion moves the later entries down and a forward walk would skip
    // one.
    for (int i = CutFiles.count - 1; i >= 0; i--) {
      if (strcasecmp(CutFiles[i].String, path) == 0) CutFiles.Delete(i);
    }
  };
  switch (mess) {
    case DLVN_TYPEMATCH:
      return active(*reinterpret_cast<EasyStr *>(data)) ? 3 : 2;
    case DLVN_SELCHANGE: {
      int i = int(data);
      EasyStr path;
      int kind = 0;
      if (i >= 0 && i < lv->sl.count) {
        int item_kind = int(lv->sl[i].Data[1]);
        if (item_kind == DLV_KIND_PARENT) {
          path = lv->folder + "/..";
          kind = -1;
        } else {
          path = lv->get_item_path(i);
          // Position 3 in type_list marks an active set, which becomes type 2; another file
          // becomes 1 and a folder 0. An index out of range leaves an empty path with type 0.
          kind = item_kind == DLV_KIND_FILE ? (int(lv->sl[i].Data[2]) == 3 ? 2 : 1) : 0;
        }
      }
      // Selecting the same path again does not rebuild the lines.
      if (path != box->CurrentCutSel) box->ChangeCutFile(path, kind, true);
      return 0;
    }
    case DLVN_NAMECHANGED: {
      int i = int(data);
      if (i < 0 || i >= lv->sl.count) return 0;
      EasyStr path = lv->get_item_path(i);
      if (box->CurrentCutSelType == 2) {
        // An active set must be listed under its new name, or the next load would look for the old
        // one.
        drop_active(box->CurrentCutSel);
        CutFiles.Add(path);
      }
      box->CurrentCutSel = path;
      return 0;
    }
    case DLVN_CHANGETYPE: {
      int i = int(data);
      if (i < 0 || i >= lv->sl.count) return 0;
      EasyStr path = lv->get_item_path(i, true);
      bool now_active = int(lv->sl[i].Data[2]) == 3;
      // Removed in either case before it may be added, so a path is never listed twice by this
      // change.
      drop_active(path);
      if (now_active) CutFiles.Add(path);
      if (strcasecmp(path, box->CurrentCutSel) == 0) box->CurrentCutSelType = now_active ? 2 : 1;
      box->LoadAllCuts(false);
      return 0;
    }
    case DLVN_FOLDER_RENAMED: {
      EasyStr old = *reinterpret_cast<EasyStr *>(data);
      int sel = lv->lv.selection;
      if (sel < 0 || sel >= lv->sl.count) return 0;
      EasyStr now = lv->get_item_path(sel);
      int len = old.Length();
      for (int i = 0; i < CutFiles.count; i++) {
        EasyStr p = CutFiles[i].String;
        // The character after the prefix must end the path or be a slash. Renaming "/c/a" to
        // "/c/b" turns "/c/a/x.stcut" into "/c/b/x.stcut" but leaves "/c/ab/x.stcut" alone.
        if (strncasecmp(p, old, size_t(len)) == 0 && (p[len] == '/' || p[len] == 0)) {
          CutFiles.SetString(i, now + (p.c_str() + len));
        }
      }
      return 0;
    }
    case DLVN_ITEM_DELETED: {
      const EasyStr &gone = *reinterpret_cast<EasyStr *>(data);
      for (int i = CutFiles.count - 1; i >= 0; i--) {
        if (strstr(CutFiles[i].String, gone)) CutFiles.Delete(i);
      }
      return 0;
    }
  }
  return 0;
}
