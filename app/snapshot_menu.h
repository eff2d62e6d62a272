// The program's side of the snapshot menu: the actions of its entries, with the file chooser,
// and the load request that the main window carries out once the run has stopped.
#ifndef VEMRA_APP_SNAPSHOT_MENU_H
#define VEMRA_APP_SNAPSHOT_MENU_H

#include <sys/stat.h>

// Carries out a menu entry (actions 200-299).
void SnapShotProcess(int action);
// The file chooser's filter for snapshots: 50 for a folder, 121 for a ".sts" file, 0 not shown.
int snapshot_parse_filename(char *path, struct stat *st);
// The main window's answer to the "VemraLoadSnapShot" message once the run has stopped:
// loads LastSnapShot, or the reset or load backup for the undo actions, deleting that backup.
void SnapShotLoadRequested(long action);

#endif
