// State snapshots as the reset code uses them.
#ifndef VEMRA_MACHINE_SNAPSHOT_H
#define VEMRA_MACHINE_SNAPSHOT_H

extern int snapshot_loaded;

// Saves the machine as the reset backup snapshot. Snapshot files come later:
// this form saves nothing.
void GUISaveResetBackup();

#endif
