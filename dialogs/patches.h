// TPatchesBox (PatchesBox): the patch dialog. It lists the ".stp" patch files of the patch
// folder that are not obsolete for this version, shows the selected one's description and
// applies it to the running ST on request.
#ifndef VEMRA_DIALOGS_PATCHES_H
#define VEMRA_DIALOGS_PATCHES_H

#include "app/dialog.h"
#include "toolkit/button.h"
#include "toolkit/listview.h"
#include "toolkit/textdisplay.h"

class TPatchesBox : public TVemrDialog {
 public:
  EasyStr SelPatch;  // the selected patch: its file name without ".stp"
  EasyStr PatchDir;  // the patch folder, without a trailing "/"
  qvk_listview PatchList;
  qvk_textdisplay DescText, ApplyWhenText, VersionText, AuthorText;
  qvk_button ApplyBut, ChooseBut, DirLabel;

  TPatchesBox();
  ~TPatchesBox();

  void Show();
  void Hide();
  bool ToggleVisible();

  void RefreshPatchList();
  void ShowPatchFile();
  // Description, apply-when, version and author of a patch file; the translated section's
  // texts first where there is one.
  static void GetPatchText(const char *path, EasyStr texts[4]);
  // Applies the selected patch, telling the user what came of it; returns the bytes written.
  int ApplyPatch();

  void LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped);
  void SaveData(bool final_save, ConfigStoreFile *file);

  static int button_notify_proc(qvk_button *b, int mess, int *data);
  static int listview_notify_proc(qvk_listview *lv, int mess, long data);
};

extern TPatchesBox PatchesBox;

// The program's version as a number: the leading digits and dots of the version text.
double vemra_version_number();

#endif
