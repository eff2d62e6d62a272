// TOptionBox (OptionBox): the options dialog's object. It reads and writes the settings that
// the options edit (machine and TOS, run control, start-up, display, accuracy, on-screen
// display, sound, ports, macros, profiles and the external programs), loads profiles, and
// holds the machine changes that wait for the next cold reset.
#ifndef VEMRA_SETTINGS_OPTIONBOX_H
#define VEMRA_SETTINGS_OPTIONBOX_H

#include "app/dialog.h"
#include "machine/shell_services.h"
#include "support/configstorefile.h"
#include "support/easystr.h"

class TSettingsIO;

// The machine changes it holds (TOptionChanges) wait for the next cold reset.
class TOptionBox : public TVemrDialog, public TOptionChanges {
public:
  int Page = 9;                      // the page shown
  bool RecordWarnOverwrite = true;   // ask before recording over a WAV file
  EasyStr WAVOutputDir;              // where the WAV file chooser opens
  EasyStr ROM_Add_Dir;               // where the TOS page's chooser opens
  EasyStr LastCartFile;              // the cartridge last chosen
  int TOSSort = 0;                   // TOS list order: 0 version, 1 country, 2 date, -3 name
  bool TOSSortDescend = false;
  EasyStr MacroDir, MacroSel;        // the macro folder, the macro selected in it
  EasyStr ProfileDir, ProfileSel;    // the profile folder, the profile selected in it
  EasyStr LastIconPath, LastIconSchemePath;

  TOptionBox();

  // The settings chain's link: every option setting read (groups flagged in group_skipped
  // left out; null: none) or written. Both give 1.
  int LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped = nullptr);
  int SaveData(bool final_save, ConfigStoreFile *file);

  // Applies the profile at path: its settings but the groups it leaves out, the machine it
  // names as changes for the next cold reset, and the external programs' command lines only
  // as far as the user accepts each. A profile that cannot be read, or is no settings file,
  // changes nothing and is reported; false then.
  bool LoadProfile(const char *path);

  // The running machine's monitor: 0 colour, 1 monochrome, 2 + row of the extended monitor.
  static int GetCurrentMonitorSel();

  void MachineUpdateIfVisible() {}
  void UpdateRecordBut() {}  // the record button shows sound_record
  // The country-flag icon for the TOS header's country byte (offset 0x1D), -1 for none.
  static int TOSLangToFlagIdx(int country);

private:
  void sync(TSettingsIO &io, const bool *skip);
  void sync_paths(TSettingsIO &io, const char *profile);
  void sync_first_load(TSettingsIO &io);
};
extern TOptionBox OptionBox;

// Options that nothing but their page and the settings file use: ask before quitting from
// full screen ("FSQuitAskFirst").
extern bool FSQuitAskFirst;

#endif
