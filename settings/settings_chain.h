// The settings chain: every part's settings read from and written to the settings file in
// one fixed order; a profile is read through it with some setting groups left out.
#ifndef VEMRA_SETTINGS_SETTINGS_CHAIN_H
#define VEMRA_SETTINGS_SETTINGS_CHAIN_H

#include "support/configstorefile.h"

// Reads every setting from file, or from the file at ini_path opened and closed here when
// file is null. group_skipped: per setting group id (profile_sections.h), true to leave it
// out; null: none. first_load: the start-up load, else a profile's. Opens the ports last.
void LoadAllDialogData(bool first_load, const char *ini_path, bool *group_skipped,
                       ConfigStoreFile *file);
// Writes every setting; final_save: the save at exit (the disks are ejected after it).
void SaveAllDialogData(bool final_save, const char *ini_path, ConfigStoreFile *file);

// "Always on top": kept in the settings file, which nothing else acts on.
extern bool bAOT;

#endif
