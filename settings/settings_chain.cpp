#include "settings/settings_chain.h"

#include "app/mainwin.h"
#include "dialogs/diskman.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "settings/options_paths.h"
#include "support/translate.h"

EasyStr Comlines[5];

namespace {
const int PASTE_SPEED_MIN = 1, PASTE_SPEED_MAX = 11;

// The open settings file, or the file at the path opened into own.
ConfigStoreFile* settings_file(ConfigStoreFile* file, const char* path, ConfigStoreFile& own) {
  if (file) return file;
  own.Open(path);
  return &own;
}
// The extended monitor: a geometry that cannot be used is refused with a message and the
// monitor stays off; a width that is not whole words is rounded down.
void load_extended_monitor(ConfigStoreFile* ini) {
  bool on = ini->GetInt("Machine", "ExMon", extended_monitor != 0) != 0;
  int width = ini->GetInt("Machine", "ExMonWidth", em_width);
  int height = ini->GetInt("Machine", "ExMonHeight", em_height);
  int planes = ini->GetInt("Machine", "ExMonPlanes", em_planes);
  bool was_on = extended_monitor != 0;
  extended_monitor = 0;
  em_width = width, em_height = height, em_planes = planes;
  if (on) {
    bool usable = false;
    EasyStr message = extended_monitor_check(width, height, planes, mem_len, usable);
    if (message.NotEmpty()) Alert(message.c_str(), Translation("Extended Monitor").c_str(), MB_ICONEXCLAMATION);
    if (usable) extended_monitor_select(width, height, planes);
  }
  if (was_on || extended_monitor) Disp.ScreenChange();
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
  KVLOption.StealthMode = ini->GetInt("Options", "StealthMode", KVLOption.StealthMode) != 0;
  load_extended_monitor(ini);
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
  ini->SetInt("Options", "StealthMode", KVLOption.StealthMode);
  ini->SetInt("Machine", "ExMon", extended_monitor != 0);
  ini->SetInt("Machine", "ExMonWidth", em_width);
  ini->SetInt("Machine", "ExMonHeight", em_height);
  ini->SetInt("Machine", "ExMonPlanes", em_planes);
}
