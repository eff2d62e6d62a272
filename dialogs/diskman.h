// TDiskManager (DiskMan): every insertion, ejection and swap of a floppy image
// goes through it, so that the name shown for each disk, the insert history
// and the drive labels follow the drives. Its window browses the host's disk
// images (diskman_window.cpp, diskman_browser.cpp), takes archives apart
// (diskman_archive.cpp) and looks disks up in the contents database
// (diskman_contents.cpp).
#ifndef VEMRA_DIALOGS_DISKMAN_H
#define VEMRA_DIALOGS_DISKMAN_H

#include <cstdint>

#include "app/dialog.h"
#include "support/configstorefile.h"
#include "support/easystr.h"
#include "support/easystringlist.h"
#include "toolkit/button.h"
#include "toolkit/dir_lv.h"

class qvk_popup;
struct qvk_listview;
struct qvk_edit;

class TDiskManager : public TVemrDialog {
public:
  struct _DM_INSERT_STRUCT {
    EasyStr Name, Path, DiskInZip;  // a slot with an empty Path is free
  };
  static const int HISTORY_SLOTS = 10;
  static const int HIST_FOLDERS = 10;

  EasyStr HistBack[HIST_FOLDERS], HistForward[HIST_FOLDERS];
  int HistBackLength = 0, HistForwardLength = 0;
  int ArchiveTypeIndex = 7;
  bool FileOpEjected[2] = {false, false};
  EasyStr FileOpDiskName;
  EasyStr FileOpDiskInZip[2];
  qvk_dir_lv dir_lv;
  // Path label, drive pictures and labels, eject buttons, back, forward, home, set home,
  // options and hard-drive manager.
  qvk_button PathLabel, DrivePic[2], DriveLabel[2], EjectBut[2], BackBut, ForwardBut, HomeBut,
      SetHomeBut, OptionsBut, HardDiskBut;
  bool HideBroken = false, CloseAfterIRR = false;
  EasyStr LinksFolder;
  int LinkConflictAction = 2;  // 0 skip, 1 overwrite, 2 rename the new link
  int Width = 500, Height = 400, FSWidth = 0, FSHeight = 0;
  bool Maximized = false, FSMaximized = false;
  EasyStr CurrentFolder = "///", HomeFolder = "///";
  EasyStr ContentListsFol;
  EasyStr QuickFol[10];
  _DM_INSERT_STRUCT InsertHistory[2][HISTORY_SLOTS];
  bool AutoInsert2 = false, EjectDisksWhenQuit = false;
  uint16_t BytesPerSectorIdx = 2, SecsPerTrackIdx = 1, TracksIdx = 5, SidesIdx = 1;
  EasyStringList ContentsList{eslSortByNameI};
  int DoubleClickAction = 2;  // 0 nothing, 1 insert into A, 2 insert, reset and run

  TDiskManager();
  ~TDiskManager();

  // Drives, insertion and history (diskman.cpp).
  //
  // Inserts path (an image, or member of an archive; empty member: its first disk image)
  // into drive 0 (A) or 1 (B) under the shown name. True when the disk is in the drive;
  // otherwise the reason is reported unless quiet. refresh_only: the caller changed the
  // drive itself and only the label follows.
  bool InsertDisk(int drive, EasyStr name, EasyStr path, bool refresh_only = false,
                  EasyStr member = "", bool quiet = false, bool allow_second = false);
  // Ejects, writing changed images back; false when that write-back failed.
  bool EjectDisk(int drive);
  void SwapDisks();
  void SetNumFloppies(int n);
  void UpdateDiskNames(int drive);
  void InsertHistoryAdd(int drive, EasyStr name, EasyStr path, EasyStr member);
  void InsertHistoryDelete(int drive, EasyStr name, EasyStr path, EasyStr member);
  static EasyStr CreateDiskName(const char *name, const char *member);
  // The name a disk is shown under by default: its file name up to the last ".".
  static EasyStr DiskTitleOf(const char *path);
  // 0 insert into A, 1 into B, 2 into A, then reset and run.
  void PerformInsertAction(int action, EasyStr name, EasyStr path, EasyStr member);
  // item >= 0: an item of the folder view (a link's target); item < 0: drive ~item.
  void ToggleReadOnly(int item);
  // A blank TOS disk image at path: 1 when it was written, 0 when not (never over a file).
  int CreateDiskImage(const char *path, int sectors, int sectors_per_track, int sides);

  // The window (diskman_window.cpp).
  void Show();
  void Hide();
  bool ToggleVisible();  // visible afterwards
  static int WinProc(void *manager, Window win, XEvent *ev);
  // Makes folder current; push records the old one for Back; refresh re-reads the view.
  void set_path(EasyStr folder, bool push, bool refresh);
  // Re-reads the current folder and selects the file name of name when it is not empty.
  void RefreshDiskView(EasyStr name = "");
  void set_home(EasyStr folder);
  void GoBack();
  void GoForward();
  static int button_notify_handler(qvk_button *b, int mess, int *data);
  static int menu_popup_notifyproc(qvk_popup *p, int mess, int index);
  // Carries out a command id of the window's menus and of the folder view's context menu;
  // drive is the drive the menu was opened for.
  void menu_command(int id, int drive);
  // The Ico16 icon of a check item of the menus.
  static int check_icon(bool on) { return on ? 48 : 61; }
  // Starts the file manager (3) or the file search (4) of the "Paths" settings on path.
  static void LaunchComline(int comline, const char *path);

  // The folder view's notify procedure and the new disks (diskman_browser.cpp).
  static int dir_lv_notify_handler(qvk_dir_lv *view, int mess, long data);
  void file_operation(const dlv_ccn_struct *notice);
  void NewDisk(int kind);  // 1001 standard, 1002 custom geometry, 1003 STW
  // Where a new disk named name goes in the folder shown: a free name, "/" made "-";
  // "" for a name that is no file name.
  EasyStr BlankDiskPath(EasyStr name, bool stw);
  // The custom-disk dialog: the name typed (empty when cancelled) and, on OK, the geometry.
  EasyStr GetCustomDiskImage(int *sectors, int *sectors_per_track, int *sides);

  // Archives (diskman_archive.cpp).
  void ExtractDisks(EasyStr archive);
  void ExtractArchiveToSTHardDrive(EasyStr archive);
  // Every member of the archive into a new folder of drive_folder named after it; the new
  // folder, or "" when nothing was extracted (a refused member, a broken archive).
  EasyStr UnpackArchive(EasyStr archive, EasyStr drive_folder);

  // The contents database (diskman_contents.cpp).
  static void InitGetContents();
  bool GetContentsCheckExist();
  void GetContentsSL(EasyStr path);
  static EasyStr GetContentsGetAppendName(EasyStr title);
  static int GCGetCRC(char *archive, uint32_t *values, int max);
  static uint8_t *GCConvertToST(char *path, int n, int *length);
  void ShowContentDiag();
  // The links of the contents dialog for the ticked items; the last link made, "" when none.
  EasyStr MakeContentLinks(EasyStr folder, const EasyStringList &ticked, EasyStr suffix,
                           int conflict);
  void ShowDatabaseDiag();
  static int diag_lv_np(qvk_listview *lv, int mess, long index);
  static int diag_but_np(qvk_button *b, int mess, int *data);
  static int diag_ed_np(qvk_edit *ed, int mess, int data);
  // The search dialog's text for the groups GetContents_SearchDatabase wrote into buf.
  static EasyStr SearchResultText(const char *buf, int len);

  int LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped = nullptr);
  int SaveData(bool final_save, ConfigStoreFile *file);

private:
  void drive_menu(int drive);
  void folder_menu(qvk_button *b, bool set_home_menu);
  void options_menu(qvk_button *b);
  void drive_history_items(int drive, bool separator_first);
  void uncheck_menu_buttons();
  void update_archive_icons();
  void add_context_items(int item);
  int menu_drive = 0;
};

extern TDiskManager DiskMan;

#endif
