// The settings chain: every part's settings read from and written to the
// settings file in one fixed order.
#ifndef VEMRA_SETTINGS_SETTINGS_CHAIN_H
#define VEMRA_SETTINGS_SETTINGS_CHAIN_H

#include "support/configstorefile.h"

// group_skipped: per setting group, true to leave it out (null: none).
void LoadAllDialogData(bool first_load, const char* ini_path, bool* group_skipped,
                       ConfigStoreFile* file);
void SaveAllDialogData(bool final_save, const char* ini_path, ConfigStoreFile* file);

#endif
