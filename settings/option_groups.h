// The option settings by group, as TOptionBox::LoadData and SaveData walk them: each reads
// its keys on a load and writes them on a save (TSettingsIO).
#ifndef VEMRA_SETTINGS_OPTION_GROUPS_H
#define VEMRA_SETTINGS_OPTION_GROUPS_H

#include "settings/optionbox.h"
#include "settings/settings_io.h"

void options_machine(TOptionBox &box, TSettingsIO &io);  // "Machine and TOS"
void options_general(TSettingsIO &io);                   // "General": run control
void options_startup(TSettingsIO &io);                   // "Startup": the automatic snapshot
void options_display(TSettingsIO &io);                   // "Display, Fullscreen, ..."
void options_osd(TSettingsIO &io);                       // "On Screen Display"
void options_sound(TOptionBox &box, TSettingsIO &io);    // "Sound"
void options_ports(TSettingsIO &io);                     // "Ports and MIDI"

// The extended monitor a settings file names (the values in memory for the keys it lacks).
void options_extended_monitor(TSettingsIO &io, bool &on, int &width, int &height, int &planes);

// A folder setting of the program's own (macros, profiles, screenshots): the stored folder
// without a trailing "/"; when it does not exist, the translated name under the write
// folder, which is made.
EasyStr options_folder(TSettingsIO &io, const char *key, const EasyStr &current,
                       const char *name);

#endif
