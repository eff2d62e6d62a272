// TDiskManager (DiskMan): every insertion, ejection and swap of a floppy image
// goes through it, so that the name shown for each disk, the insert history
// and the drive labels follow the drives.
#ifndef VEMRA_DIALOGS_DISKMAN_H
#define VEMRA_DIALOGS_DISKMAN_H

#include "support/configstorefile.h"
#include "support/easystr.h"

class TDiskManager {
public:
  struct _DM_INSERT_STRUCT {
    EasyStr Name, Path, DiskInZip;  // a slot with an empty Path is free
  };
  static const int HISTORY_SLOTS = 10;

  EasyStr HistBack[10], HistForward[10];
  int HistBackLength = 0, HistForwardLength = 0;
  bool HideBroken = false, CloseAfterIRR = false;
  int Width = 500, Height = 400, FSWidth = 0, FSHeight = 0;
  bool Maximized = false, FSMaximized = false;
  EasyStr CurrentFolder = "///", HomeFolder = "///";
  EasyStr QuickFol[10];
  _DM_INSERT_STRUCT InsertHistory[2][HISTORY_SLOTS];
  bool AutoInsert2 = false, EjectDisksWhenQuit = false;
  int DoubleClickAction = 2;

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
  // A blank TOS disk image at path: 1 when it was written, 0 when not (never over a file).
  int CreateDiskImage(const char *path, int sectors, int sectors_per_track, int sides);
  static void InitGetContents();

  bool IsVisible() const { return false; }
  void Show() {}
  void Hide() {}
  void ToggleVisible() {}

  void LoadData(bool first_load, ConfigStoreFile *file);
  void SaveData(bool final_save, ConfigStoreFile *file);
};

extern TDiskManager DiskMan;

#endif
