#include "machine/snapshot.h"

int snapshot_loaded = 0;

void GUISaveResetBackup() {}
