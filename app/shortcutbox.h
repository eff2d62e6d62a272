// The shortcuts dialog (ShortcutBox, section "Shortcuts"): a folder view of the shortcut set
// files in which sets are chosen, activated and made, and an editor with one line per
// shortcut of the chosen set. Also the set files themselves: reading and writing one, loading
// every active set into the engine, the dialog's settings, the conversion of the older
// "shortcuts.dat" and the default set of a new shortcut folder.
#ifndef VEMRA_APP_SHORTCUTBOX_H
#define VEMRA_APP_SHORTCUTBOX_H

#include "app/dialog.h"
#include "app/shortcuts.h"
#include "support/configstorefile.h"
#include "support/dynamicarray.h"
#include "support/easystr.h"
#include "support/easystringlist.h"
#include "toolkit/button.h"
#include "toolkit/dir_lv.h"
#include "toolkit/icongroup.h"
#include "toolkit/scrollarea.h"
#include "toolkit/textdisplay.h"

class qvk_buttonpicker;
class qvk_dropdown;

class TShortcutBox : public TVemrDialog {
 public:
  EasyStringList TranslatedCutNamesSL;
  qvk_button LineGroup;
  qvk_button AddBut[2];  // "Add New", "Add Copy"
  qvk_button NewCutBut, ChangeFolderBut;
  qvk_scrollarea Scroller;
  qvk_dir_lv DirLV;
  IconGroup STCharIcons;
  qvk_textdisplay HelpText;
  EasyStr CutDir;
  EasyStr CurrentCutSel;
  int CurrentCutSelType = 0;  // -1 parent folder, 0 folder or nothing, 1 inactive set, 2 active set
  // The edited set's file was refused when it was read: it is never written back, so the
  // user's file stays as it is.
  bool CurrentCutsRefused = false;

  TShortcutBox();
  ~TShortcutBox();

  void Show();
  void Hide();
  bool ToggleVisible();

  // Appends the shortcuts of one set file's section to list, their macro names to
  // macro_names. A missing file is an empty set; a file that cannot be read, is damaged or
  // holds values that do not fit is refused with a message and nothing is appended (false).
  static bool LoadShortcutInfo(DynamicArray<TYPE_SHORTCUTINFO> &list, EasyStringList &macro_names,
                               const char *path, const char *section = "Shortcuts");
  // Writes the list into section "Shortcuts" of the file, keeping what else it holds.
  static void SaveShortcutInfo(DynamicArray<TYPE_SHORTCUTINFO> &list, const char *path);
  void LoadAllCuts(bool reload_edited);
  void LoadData(bool first_load, ConfigStoreFile *settings, bool *skipped_groups);
  void SaveData(bool final_save, ConfigStoreFile *settings);
  // The edited set back into its file, unless nothing is edited or its file was refused.
  void SaveEditedSet();

  void ChangeCutFile(EasyStr path, int kind, bool save_old);
  void LoadCutsAndCreateCutControls();
  void AddPickerLine(int n);
  void DeleteCut(int n);
  void ShowHidePressSTKeyPicker(int n);
  void SetMacroFileButtonText(qvk_button *b, int n);
  void UpdateAddButsPosition();
  EasyStr ChooseMacro(EasyStr current);

  static int button_notify(qvk_button *b, int mess, int *data);
  static int picker_notify(qvk_buttonpicker *p, int mess, int data);
  static int dropdown_notify(qvk_dropdown *d, int mess, int index);
  static int dir_lv_notify(qvk_dir_lv *lv, int mess, long data);

 private:
  // True when it converted (not when the file says it was converted before).
  bool ConvertOldCutsFile(const EasyStr &dat_path);
  void WriteDefaultSet();
  void DestroyLines();
  Window LineParent();
};

extern TShortcutBox ShortcutBox;

#endif
