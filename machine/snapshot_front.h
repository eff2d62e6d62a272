// The snapshot front end: saving and loading ".sts" files with the RAM after the body, the
// ten most recent snapshots, the backups that make undo possible ("auto_reset_backup.sts",
// "auto_loadsnapshot_backup.sts" in the write folder, and the ".stsbackup" copy of a
// snapshot saved over) and the entries of the snapshot menu. The file chooser, the menu and
// the load request through the main window are the program's (app/snapshot_menu.cpp).
#ifndef VEMRA_MACHINE_SNAPSHOT_FRONT_H
#define VEMRA_MACHINE_SNAPSHOT_FRONT_H

#include "support/easystr.h"
#include "support/easystringlist.h"

extern EasyStr LastSnapShot;
// The recent snapshots, most recent first; an empty entry is unused.
const int STATE_HIST_SIZE = 10;
extern EasyStr StateHist[STATE_HIST_SIZE];
extern bool AutoLoadSnapShot;
extern EasyStr AutoSnapShotName;

// Menu actions.
enum {
  SNAPSHOT_ACTION_LOAD = 200,
  SNAPSHOT_ACTION_SAVE = 201,
  SNAPSHOT_ACTION_SAVE_OVER = 205,
  SNAPSHOT_ACTION_UNDO_SAVE_OVER = 206,
  SNAPSHOT_ACTION_UNDO_RESET = 207,
  SNAPSHOT_ACTION_UNDO_LOAD = 208,
  SNAPSHOT_ACTION_DEFAULT = 209,  // a default snapshot: nothing
  SNAPSHOT_ACTION_HISTORY = 210,  // to 219
};

// Writes a snapshot through a temporary file beside path, which replaces the old file only
// when every write worked; false (the old file kept) otherwise, and while the ST is in the
// middle of a multi-step operating-system call. version -1: the current one.
bool SaveSnapShot(const char *path, int version, bool add_to_history);
// Loads a snapshot; true on success. A file that is missing, unreadable or corrupt is
// refused before the machine is touched; a load abandoned in a media step resets the ST.
bool LoadSnapShot(const char *path, bool add_to_history, bool show_errors, bool change_media);
void AddSnapShotToHistory(const char *path);
// The menu's entries: text, action (first value) and 1 as second value for explanatory lines.
void SnapShotGetOptions(EasyStringList *items);
// The save-over backup of LastSnapShot, empty when LastSnapShot does not end in ".sts".
EasyStr SnapShotGetLastBackupPath();
EasyStr SnapShotResetBackupPath();
EasyStr SnapShotLoadBackupPath();
// Save over and its undo: a backup is replaced or deleted only once the copy is verified.
bool SnapShotSaveOver();
bool SnapShotUndoSaveOver();
// The reset's backup: the load backup deleted, the state saved as the reset backup.
void GUISaveResetBackup();

// Copies a file through a temporary file and compares the result with the source.
bool snapshot_copy_file_verified(const char *from, const char *to);

#endif
