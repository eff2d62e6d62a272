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
#include "support/portable.h"
#include "support/translate.h"
#include "video/display.h"

EasyStr Comlines[5];

namespace {
const int PASTE_SPEED_MIN = 1, PASTE_SPEED_MAX = 11;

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

void LoadAllDialogData(bool first_load, const char* ini_path, bool*, ConfigStoreFile* file) {
  ConfigStoreFile own;
  ConfigStoreFile* ini = settings_file(file, ini_path, own);
  DiskMan.LoadData(first_load, ini);
  StartEmuOnClick = ini->GetInt("Main", "StartOnClick", StartEmuOnClick) != 0;
  PauseWhenInactive = ini->GetInt("Main", "PauseWhenInactive", PauseWhenInactive) != 0;
  HighPriority = ini->GetInt("Main", "HighPriority", HighPriority) != 0;
  ShowTips = ini->GetInt("Main", "ShowToolTips", ShowTips) != 0;
  PasteSpeed = ini->GetInt("Main", "PasteSpeed", PasteSpeed);
  if (PasteSpeed < PASTE_SPEED_MIN || PasteSpeed > PASTE_SPEED_MAX) PasteSpeed = 2;
  KVLOption.CaptureMouse = ini->GetInt("Options", "CaptureMouse", KVLOption.CaptureMouse) != 0;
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
  ini->SetInt("Options", "SlowMotionSpeed", slow_motion_speed);
  ini->SetInt("Machine", "Colour_Monitor", mfp_colour_monitor() ? 1 : 0);
  for (int r = 0; r < 3; r++) ini->SetInt("Display", kWinSizeKeys[r], WinSizeForRes[r]);
  ini->SetStr("Options", "ScreenShotFol", ScreenShotFol);
}
