#include "machine/snapshot_front.h"

EasyStr LastSnapShot;
EasyStr StateHist[STATE_HIST_SIZE];
bool AutoLoadSnapShot = false;
EasyStr AutoSnapShotName = "auto";

// State files are not read or written yet: nothing loads.
bool LoadSnapShot(const char*, bool, bool, bool) { return false; }

void SaveSnapShot(const char*, int, bool) {}

EasyStr SnapShotGetLastBackupPath() { return EasyStr(); }

void SnapShotGetOptions(EasyStringList*) {}

void SnapShotProcess(int) {}
