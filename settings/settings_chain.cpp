#include "settings/settings_chain.h"

#include "app/mainwin.h"
#include "app/wingeom.h"
#include "cpu/stmemory.h"
#include "dialogs/diskman.h"
#include "dialogs/infobox.h"
#include "dialogs/joyconfig.h"
#include "dialogs/patches.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "input/stports.h"
#include "machine/emudetect.h"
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

const char *const port_file_names[3] = {"/midi.dmp", "/printer.dmp", "/serial.dmp"};

// A port's key in section "MIDI": "Port_", the port number, "_" and the suffix.
EasyStr port_key(int p, const char *suffix) { return EasyStr("Port_") + p + "_" + suffix; }
EasyStr slot_key(int p, int slot, const char *suffix) { return port_key(p, (EasyStr("Allow_") + slot + suffix).c_str()); }

void load_ports(ConfigStoreFile *ini) {
  for (int p = 0; p < 3; p++) {
    TSTPort &port = STPort[p];
    port.Type = ini->GetInt("MIDI", port_key(p, "Type"), port.Type);
    for (int s = 0; s < PORTIO_NUM_TYPES; s++) {
      port.PortDev[s] = ini->GetStr("MIDI", port_key(p, (EasyStr("Dev_") + s).c_str()), port.PortDev[s]);
      port.AllowIO[s][0] = ini->GetInt("MIDI", slot_key(p, s, "_Out"), port.AllowIO[s][0]) != 0;
      port.AllowIO[s][1] = ini->GetInt("MIDI", slot_key(p, s, "_In"), port.AllowIO[s][1]) != 0;
    }
    port.InputDev = ini->GetStr("MIDI", port_key(p, "PipeInput"), port.InputDev);
    EasyStr file = port.File.Empty() ? WriteDir + port_file_names[p] : port.File;
    port.File = ini->GetStr("MIDI", port_key(p, "File"), file);
  }
}

void save_ports(ConfigStoreFile *ini) {
  for (int p = 0; p < 3; p++) {
    TSTPort &port = STPort[p];
    ini->SetInt("MIDI", port_key(p, "Type"), port.Type);
    for (int s = 0; s < PORTIO_NUM_TYPES; s++) {
      ini->SetStr("MIDI", port_key(p, (EasyStr("Dev_") + s).c_str()), port.PortDev[s]);
      ini->SetInt("MIDI", slot_key(p, s, "_Out"), port.AllowIO[s][0]);
      ini->SetInt("MIDI", slot_key(p, s, "_In"), port.AllowIO[s][1]);
    }
    ini->SetStr("MIDI", port_key(p, "PipeInput"), port.InputDev);
    ini->SetStr("MIDI", port_key(p, "File"), port.File);
  }
}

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

void LoadAllDialogData(bool first_load, const char* ini_path, bool* group_skipped, ConfigStoreFile* file) {
  ConfigStoreFile own;
  ConfigStoreFile* ini = settings_file(file, ini_path, own);
  DiskMan.LoadData(first_load, ini);
  JoyConfig.LoadData(first_load, ini, group_skipped);
  StartEmuOnClick = ini->GetInt("Main", "StartOnClick", StartEmuOnClick) != 0;
  PauseWhenInactive = ini->GetInt("Main", "PauseWhenInactive", PauseWhenInactive) != 0;
  HighPriority = ini->GetInt("Main", "HighPriority", HighPriority) != 0;
  ShowTips = ini->GetInt("Main", "ShowToolTips", ShowTips) != 0;
  PasteSpeed = ini->GetInt("Main", "PasteSpeed", PasteSpeed);
  if (PasteSpeed < PASTE_SPEED_MIN || PasteSpeed > PASTE_SPEED_MAX) PasteSpeed = 2;
  KVLOption.CaptureMouse = ini->GetInt("Options", "CaptureMouse", KVLOption.CaptureMouse) != 0;
  // The simulated keyboard processor needs its ROM image.
  KVLOption.HD6301Emu = ini->GetInt("Options", "HD6301Emu", KVLOption.HD6301Emu) != 0 && KVLConfig.Hd6301RomLoaded;
  load_ports(ini);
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
  KVLOption.StealthMode = ini->GetInt("Options", "StealthMode", KVLOption.StealthMode) != 0;
  load_extended_monitor(ini);
  InfoBox.LoadData(first_load, ini, group_skipped);
  PatchesBox.LoadData(first_load, ini, group_skipped);
  InitKeyTable();
  SwitchSTType(KVLOption.STType);
  prepare_cpu_boosted_event_plans();
}

void SaveAllDialogData(bool final_save, const char* ini_path, ConfigStoreFile* file) {
  ConfigStoreFile own;
  ConfigStoreFile* ini = settings_file(file, ini_path, own);
  DiskMan.SaveData(final_save, ini);
  JoyConfig.SaveData(final_save, ini);
  ini->SetStr("Machine", "ROM_File", ROMFile);
  ini->SetStr("Machine", "Cart_File", CartFile);
  ini->SetInt("Main", "StartOnClick", StartEmuOnClick);
  ini->SetInt("Main", "PauseWhenInactive", PauseWhenInactive);
  ini->SetInt("Main", "HighPriority", HighPriority);
  ini->SetInt("Main", "ShowToolTips", ShowTips);
  ini->SetInt("Main", "PasteSpeed", PasteSpeed);
  ini->SetInt("Options", "CaptureMouse", KVLOption.CaptureMouse);
  ini->SetInt("Options", "HD6301Emu", KVLOption.HD6301Emu);
  save_ports(ini);
  save_osd(ini);
  ini->SetInt("Options", "SlowMotionSpeed", slow_motion_speed);
  ini->SetInt("Machine", "Colour_Monitor", mfp_colour_monitor() ? 1 : 0);
  for (int r = 0; r < 3; r++) ini->SetInt("Display", kWinSizeKeys[r], WinSizeForRes[r]);
  ini->SetStr("Options", "ScreenShotFol", ScreenShotFol);
  ini->SetInt("Options", "StealthMode", KVLOption.StealthMode);
  ini->SetInt("Machine", "ExMon", extended_monitor != 0);
  ini->SetInt("Machine", "ExMonWidth", em_width);
  ini->SetInt("Machine", "ExMonHeight", em_height);
  ini->SetInt("Machine", "ExMonPlanes", em_planes);
  InfoBox.SaveData(final_save, ini);
  PatchesBox.SaveData(final_save, ini);
}
