// THardDiskManager (HardDiskMan): the list of host folders the ST sees as GEMDOS drives
// C: to Z:, the switch that turns them all off and the drive booted from when drive A is
// empty. It is the only writer of the mount table; its dialog edits a copy of the list
// that Ok applies and Cancel drops.
#ifndef VEMRA_DIALOGS_HARDDISKMAN_H
#define VEMRA_DIALOGS_HARDDISKMAN_H

#include "app/dialog.h"
#include "support/configstorefile.h"
#include "support/easystr.h"
#include "toolkit/button.h"
#include "toolkit/dropdown.h"
#include "toolkit/edit.h"

struct Hard_Disk_Info {
  char Letter = 'C';  // 'C' to 'Z', 'B' for a row set to "Off"
  EasyStr Path;       // the host folder, without a trailing "/"
};

class THardDiskManager : public TVemrDialog {
public:
  static const int MAX_DRIVES = 10;
  qvk_dropdown LetterDD[MAX_DRIVES];
  qvk_edit FolderEd[MAX_DRIVES];
  qvk_button BrowseBut[MAX_DRIVES], RemoveBut[MAX_DRIVES], OpenBut[MAX_DRIVES];
  qvk_button DisableBut, NewBut, BootLabel, OkBut, CancelBut;
  qvk_dropdown BootDD;
  Hard_Disk_Info *OldDrive = nullptr;
  int nOldDrives = 0;
  bool OldDisableHardDrives = false;
  bool ApplyChanges = false;
  Hard_Disk_Info Drive[MAX_DRIVES];
  int nDrives = 0;
  bool DisableHardDrives = false;
  // Per row of the open dialog: the folder New Hard Drive gave it, made by Ok when the row
  // still names it; empty for the other rows.
  EasyStr NewRowFolder[MAX_DRIVES];

  THardDiskManager();
  ~THardDiskManager();

  // Rebuilds the mount table of C: to Z: from the list. A drive whose folder is empty or
  // is not an existing folder is not mounted.
  void update_mount();
  bool IsMountedDrive(char letter);
  EasyStr GetMountedDrivePath(char letter);
  // The drives whose folder is missing, one line each; empty when all are there.
  EasyStr MissingFolders();
  int NewDrive(const char *folder);  // 1 added, 0 when ten drives exist
  // A folder of its own for a new drive inside the write folder, "st_" and the drive's
  // letter ("st_c"), then "st_c_2" and on, that neither exists nor is any row's folder.
  EasyStr NewDriveFolder(char letter);

  void Show();
  void Hide();
  static int WinProc(void *dialog, Window win, XEvent *ev);
  void CreateDriveControls(int row);
  void RemoveLine(int row);
  void GetDriveInfo();
  void SetWindowHeight();
  static int button_notify_proc(qvk_button *b, int mess, int *data);

  int LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped = nullptr);
  int SaveData(bool final_save, ConfigStoreFile *file);

private:
  // The checks of Ok: every folder named exists (created when the user agrees) and no
  // drive is left without a folder. False keeps the dialog open.
  bool folders_usable();
  bool make_new_row_folders();
  void restore_old_list();
};

extern THardDiskManager HardDiskMan;

#endif
