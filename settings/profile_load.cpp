// Loading a profile: a settings file applied but for the groups it leaves out, with the
// machine it names turned into changes that wait for the next cold reset.
#include <strings.h>

#include "app/xgui.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/reset.h"
#include "machine/tos.h"
#include "settings/option_groups.h"
#include "settings/optionbox.h"
#include "settings/profile_sections.h"
#include "settings/settings_chain.h"
#include "settings/settings_io.h"
#include "support/translate.h"

namespace {

const int GROUP_SKIPPED = 4096;  // [ProfileSections] value of a group the profile leaves out

// The profile's groups that loading leaves out.
void skipped_groups(TSettingsIO &io, bool skipped[PSEC_COUNT]) {
  for (const ProfileSectionData *row = ProfileSection; row->Name; row++) {
    skipped[row->ID] = io.Int("ProfileSections", row->Name, 0, GROUP_SKIPPED, GROUP_SKIPPED) != 0;
  }
}

// The monitor the profile names, as a monitor choice.
int profile_monitor(TSettingsIO &io) {
  int sel = io.Flag("Machine", "Colour_Monitor", mfp_colour_monitor()) ? 0 : 1;
  bool on;
  int w, h, p;
  options_extended_monitor(io, on, w, h, p);
  if (!on) return sel;
  sel = 2;
  for (int i = 0; i < 11; i++) {
    if (extmon_res[i].width == w && extmon_res[i].height == h && extmon_res[i].planes == p) sel = 2 + i;
  }
  return sel;
}

// Why the file cannot be a profile, "" when it can: it must be readable and hold settings.
EasyStr profile_fault(ConfigStoreFile &profile, bool opened) {
  if (!opened) return Translation(profile.unreadable ? "cannot be read" : "does not exist");
  CSF_FIND f;
  profile.FindKey("Main", "", f);
  return f.Sect < 0 ? Translation("holds no settings") : EasyStr();
}

}  // namespace

bool TOptionBox::LoadProfile(const char *path) {
  if (!path || !path[0]) return false;
  ConfigStoreFile profile;
  EasyStr fault = profile_fault(profile, profile.Open(path));
  if (fault.NotEmpty()) {
    Alert(Translation("The profile") + " " + path + " " + fault + ".",
          Translation("Cannot Load Profile"), MB_ICONEXCLAMATION);
    return false;
  }
  TSettingsIO io(&profile, false, false);
  bool skipped[PSEC_COUNT];
  skipped_groups(io, skipped);
  LoadAllDialogData(false, path, skipped, &profile);

  uint8_t banks[2];
  GetCurrentMemConf(banks);
  int monitor = GetCurrentMonitorSel();
  const int bank0_codes[] = {MEMCONF_128, MEMCONF_512, MEMCONF_2MB, MEMCONF_7MB};
  EasyStr rom = io.Text("Machine", "ROM_File", ROMFile);
  int bank0 = io.Choice("Machine", "Mem_Bank_1", banks[0], bank0_codes, 4);
  int bank1 = io.Int("Machine", "Mem_Bank_2", banks[1], MEMCONF_128, MEMCONF_7MB);
  int profile_mon = profile_monitor(io);

  // A change already chosen is kept; one the profile makes pointless is dropped.
  if (NewROMFile.Empty() && strcasecmp(rom, ROMFile) != 0) NewROMFile = rom;
  if (NewMemConf0 < 0 && (bank0 != banks[0] || bank1 != banks[1])) {
    NewMemConf0 = bank0;
    NewMemConf1 = bank1;
  }
  if (NewMonitorSel < 0 && profile_mon != monitor) NewMonitorSel = profile_mon;
  if (strcasecmp(NewROMFile, ROMFile) == 0) NewROMFile = "";
  if (NewMemConf0 == banks[0] && NewMemConf1 == banks[1]) NewMemConf0 = NewMemConf1 = -1;
  if (NewMonitorSel == monitor) NewMonitorSel = -1;

  profile.Close();
  if (IsVisible()) SetForegroundWindow(Handle);
  CheckResetIcon();
  CheckResetDisplay(false);
  return true;
}
