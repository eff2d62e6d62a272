#include "settings/settings_chain.h"

#include "app/mainwin.h"
#include "dialogs/diskman.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "settings/options_paths.h"

EasyStr Comlines[5];

namespace {
const int PASTE_SPEED_MIN = 1, PASTE_SPEED_MAX = 11;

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
  // The simulated keyboard processor needs its ROM image.
  KVLOption.HD6301Emu = ini->GetInt("Options", "HD6301Emu", KVLOption.HD6301Emu) != 0 && KVLConfig.Hd6301RomLoaded;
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
  ini->SetInt("Options", "HD6301Emu", KVLOption.HD6301Emu);
}
