#include "settings/settings_chain.h"

#include "app/mainwin.h"
#include "app/wingeom.h"
#include "dialogs/diskman.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/tos.h"
#include "settings/options_paths.h"
#include "video/osd.h"
#include "support/portable.h"
#include "support/translate.h"
#include "video/display.h"

EasyStr Comlines[5];

namespace {
const int PASTE_SPEED_MIN = 1, PASTE_SPEED_MAX = 11;

// The on-screen display's settings ([Options]); a missing key keeps the current value.
void load_osd(ConfigStoreFile* ini) {
  osd_show_disk_light = ini->GetInt("Options", "OSDDiskLight", osd_show_disk_light) != 0;
  osd_show_plasma = ini->GetInt("Options", "OSDPlasma", osd_show_plasma);
  osd_show_speed = ini->GetInt("Options", "OSDSpeed", osd_show_speed);
  osd_show_icons = ini->GetInt("Options", "OSDIcons", osd_show_icons);
  osd_show_cpu = ini->GetInt("Options", "OSDCPU", osd_show_cpu);
  osd_show_scrollers = ini->GetInt("Options", "OSDScroller", osd_show_scrollers) != 0;
  osd_disable = ini->GetInt("Options", "OSDDisable", osd_disable) != 0;
  osd_old_pos = ini->GetInt("Options", "OSDOldPos", osd_old_pos) != 0;
  KVLOption.OsdDriveInfo = ini->GetInt("Options", "OsdDriveInfo", KVLOption.OsdDriveInfo) != 0;
  KVLOption.OsdImageName = ini->GetInt("Options", "OsdImageName", KVLOption.OsdImageName) != 0;
}

void save_osd(ConfigStoreFile* ini) {
  ini->SetInt("Options", "OSDDiskLight", osd_show_disk_light);
  ini->SetInt("Options", "OSDPlasma", osd_show_plasma);
  ini->SetInt("Options", "OSDSpeed", osd_show_speed);
  ini->SetInt("Options", "OSDIcons", osd_show_icons);
  ini->SetInt("Options", "OSDCPU", osd_show_cpu);
  ini->SetInt("Options", "OSDScroller", osd_show_scrollers);
  ini->SetInt("Options", "OSDDisable", osd_disable);
  ini->SetInt("Options", "OSDOldPos", osd_old_pos);
  ini->SetInt("Options", "OsdDriveInfo", KVLOption.OsdDriveInfo);
  ini->SetInt("Options", "OsdImageName", KVLOption.OsdImageName);
}

const char* const kWinSizeKeys[3] = {"WinSizeLowRes", "WinSizeMedRes", "WinSizeHighRes"};

bool is_folder(const char* path) {
  int attr = GetFileAttributes(path);
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// The screenshot folder: the one stored, else the one under the write folder, made when missing.
void load_screenshot_folder(ConfigStoreFile* ini) {
  EasyStr folder = ini->GetStr("Options", "ScreenShotFol", WriteDir + "/screenshots");
  if (folder.Length() > 1 && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
  if (!is_folder(folder)) {
    folder = WriteDir + "/" + Translation("screenshots");
    CreateDirectory(folder, nullptr);
  }
  ScreenShotFol = folder;
}

// The open settings file, or the file at the path opened into own.
ConfigStoreFile* settings_file(ConfigStoreFile* file, const char* path, ConfigStoreFile& own) {
  if (file) return file;
  own.Open(path);
  return &own;
}
}  // namespace

void LoadAllDialogData(bool first_load, const char* ini_path, bool* group_skipped, ConfigStoreFile* file) {
  ConfigStoreFile own;
  ConfigStoreFile* ini = settings_file(file, ini_path, own);
  DiskMan.LoadData(first_load, ini, group_skipped);
  StartEmuOnClick = ini->GetInt("Main", "StartOnClick", StartEmuOnClick) != 0;
  PauseWhenInactive = ini->GetInt("Main", "PauseWhenInactive", PauseWhenInactive) != 0;
  HighPriority = ini->GetInt("Main", "HighPriority", HighPriority) != 0;
  ShowTips = ini->GetInt("Main", "ShowToolTips", ShowTips) != 0;
  PasteSpeed = ini->GetInt("Main", "PasteSpeed", PasteSpeed);
  if (PasteSpeed < PASTE_SPEED_MIN || PasteSpeed > PASTE_SPEED_MAX) PasteSpeed = 2;
  KVLOption.CaptureMouse = ini->GetInt("Options", "CaptureMouse", KVLOption.CaptureMouse) != 0;
  load_osd(ini);
  slow_motion_speed = ini->GetInt("Options", "SlowMotionSpeed", slow_motion_speed);
  if (first_load) {
    const uint8_t colour = 1 << MFP_GPIP_MONO_BIT;
    if (ini->GetInt("Machine", "Colour_Monitor", 1)) {
      mfp_gpip_no_interrupt |= colour;
    } else {
      mfp_gpip_no_interrupt &= uint8_t(~colour);
    }
  }
  for (int r = 0; r < 3; r++) WinSizeForRes[r] = ini->GetInt("Display", kWinSizeKeys[r], WinSizeForRes[r]);
  load_screenshot_folder(ini);
  InitKeyTable();
  SwitchSTType(KVLOption.STType);
  prepare_cpu_boosted_event_plans();
}

void SaveAllDialogData(bool final_save, const char* ini_path, ConfigStoreFile* file) {
  ConfigStoreFile own;
  ConfigStoreFile* ini = settings_file(file, ini_path, own);
  DiskMan.SaveData(final_save, ini);
  ini->SetStr("Machine", "ROM_File", ROMFile);
  ini->SetStr("Machine", "Cart_File", CartFile);
  ini->SetInt("Main", "StartOnClick", StartEmuOnClick);
  ini->SetInt("Main", "PauseWhenInactive", PauseWhenInactive);
  ini->SetInt("Main", "HighPriority", HighPriority);
  ini->SetInt("Main", "ShowToolTips", ShowTips);
  ini->SetInt("Main", "PasteSpeed", PasteSpeed);
  ini->SetInt("Options", "CaptureMouse", KVLOption.CaptureMouse);
  save_osd(ini);
  ini->SetInt("Options", "SlowMotionSpeed", slow_motion_speed);
  ini->SetInt("Machine", "Colour_Monitor", mfp_colour_monitor() ? 1 : 0);
  for (int r = 0; r < 3; r++) ini->SetInt("Display", kWinSizeKeys[r], WinSizeForRes[r]);
  ini->SetStr("Options", "ScreenShotFol", ScreenShotFol);
}
