// The snapshot front end as the shell uses it: loading and saving state files,
// the automatic snapshot, and the snapshot menu of the tool bar.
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

bool LoadSnapShot(const char* path, bool add_to_history, bool show_error, bool change_disks);
void SaveSnapShot(const char* path, int number, bool add_to_history);
EasyStr SnapShotGetLastBackupPath();
// The menu's items: text and action number (first data value).
void SnapShotGetOptions(EasyStringList* items);
void SnapShotProcess(int action);

#endif
