// The setting groups a profile can apply or leave out: their names (as the Profiles page
// lists them and as the profile files name them under "ProfileSections") and ids.
#ifndef VEMRA_SETTINGS_PROFILE_SECTIONS_H
#define VEMRA_SETTINGS_PROFILE_SECTIONS_H

#include "support/easystr.h"

enum {
  PSEC_SNAP = 0,         // [Main] "LastSnapShot", "SnapShotHistory0" to 9
  PSEC_PASTE = 1,        // [Main] "PasteSpeed"
  PSEC_CUT = 2,          // section "Shortcuts"
  PSEC_PATCH = 3,        // section "Patches"
  PSEC_MACHINETOS = 4,   // the machine and TOS options
  PSEC_MACRO = 5,        // the macro folder and selection
  PSEC_PORTS = 6,        // section "MIDI"
  PSEC_GENERAL = 7,      // run control
  PSEC_SOUND = 8,
  PSEC_DISPFULL = 9,     // display, full screen, brightness and contrast
  PSEC_STARTUP = 10,     // the automatic snapshot
  PSEC_AUTOUPDATE = 11,  // read by nothing
  PSEC_JOY = 12,         // the ST joystick setups
  PSEC_HARDDRIVES = 13,  // section "HardDrives"
  PSEC_DISKEMU = 14,     // drive count, disk access and the disks in the drives
  PSEC_POSSIZE = 15,     // [Main] "AOT", "GoToFullscreenOnRun"
  PSEC_DISKGUI = 16,     // the disk manager's window, folders and histories
  PSEC_PCJOY = 17,       // the host joystick sections
  PSEC_OSD = 18,         // the on-screen display
  PSEC_COUNT = 19
};

struct ProfileSectionData {
  const char *Name;  // null ends the table
  int ID;
};
// In the order the Profiles page lists them, ended by a row without a name and the id -1.
extern const ProfileSectionData ProfileSection[PSEC_COUNT + 1];

// The name of the group with that id, "" for none.
EasyStr ProfileSectionGetStrFromID(int id);

#endif
