/*
 * Pairs the name of each setting group with its id in one table, and finds a name from an id by
 * searching that table up to its nameless last row.
 */
#include "settings/profile_sections.h"

// The Profiles page uses a list index as an index here, so both must keep the same order.
const ProfileSectionData ProfileSection[PSEC_COUNT + 1] = {
    {"Machine and TOS", PSEC_MACHINETOS},
    {"Ports and MIDI", PSEC_PORTS},
    {"General", PSEC_GENERAL},
    {"Display, Fullscreen, Brightness and Contrast", PSEC_DISPFULL},
    {"On Screen Display", PSEC_OSD},
    {"Vemra Window Position and Size", PSEC_POSSIZE},
    {"Disk Emulation", PSEC_DISKEMU},
    {"Disk Manager", PSEC_DISKGUI},
    {"Hard Drives", PSEC_HARDDRIVES},
    {"Joysticks", PSEC_JOY},
    {"PC Joysticks", PSEC_PCJOY},
    {"Sound", PSEC_SOUND},
    {"Shortcuts", PSEC_CUT},
    {"Macros", PSEC_MACRO},
    {"Patches", PSEC_PATCH},
    {"Startup", PSEC_STARTUP},
    {"Auto Update and File Associations", PSEC_AUTOUPDATE},
    {"Memory Snapshots", PSEC_SNAP},
    {"Paste Delay", PSEC_PASTE},
    {nullptr, -1},
};

EasyStr ProfileSectionGetStrFromID(int id) {
  for (const ProfileSectionData *row = ProfileSection; row->Name; row++) {
    if (row->ID == id) return EasyStr(row->Name);
  }
  // Id -1 ends up here too, as the loop stops before the last row.
  return EasyStr();
}
