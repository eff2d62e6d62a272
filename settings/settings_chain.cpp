#include "settings/settings_chain.h"

#include <climits>
#include <cstring>

#include "app/mainwin.h"
#include "app/shortcutbox.h"
#include "app/wingeom.h"
#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "dialogs/infobox.h"
#include "dialogs/joyconfig.h"
#include "dialogs/patches.h"
#include "input/paste.h"
#include "input/stports.h"
#include "machine/snapshot_front.h"
#include "settings/optionbox.h"
#include "settings/profile_sections.h"
#include "settings/settings_io.h"
#include "support/portable.h"
#include "support/translate.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/shifter.h"

bool bAOT = false;

namespace {

const int PASTE_SPEED_MIN = 1, PASTE_SPEED_MAX = 11;  // frames between two characters
const int SCREENSHOT_FLAG_UNSET = 99;  // the screenshot flags as the program writes them

EasyStr snapshot_history_key(int i) { return EasyStr("SnapShotHistory") + i; }

// The snapshot folder: the one of the last snapshot, else the translated one under the
// write folder, made when missing.
void load_snapshots(TSettingsIO &io) {
  EasyStr folder = WriteDir + "/" + Translation("memory snapshots");
  LastSnapShot = io.Text("Main", "LastSnapShot", folder + "/");
  EasyStr last_folder = LastSnapShot;
  char *slash = strrchr(last_folder.c_str(), '/');
  if (slash) *slash = 0;
  if (GetFileAttributes(last_folder) == -1) {
    CreateDirectory(folder, nullptr);
    LastSnapShot = folder + "/";
  }
  for (int i = 0; i < STATE_HIST_SIZE; i++) StateHist[i] = io.Text("Main", snapshot_history_key(i), "");
}

// "ScreenShotUseFullName" and "ScreenShotAlwaysAddNum": only a 0 or 1 the user wrote there
// sets the flag; the program itself writes 99, and only where the key is missing.
const char *const kScreenShotFlags[2] = {"ScreenShotUseFullName", "ScreenShotAlwaysAddNum"};
uint8_t &screenshot_flag(int i) { return i ? Disp.ScreenShotAlwaysAddNum : Disp.ScreenShotUseFullName; }

// The window's size as it would be without the automatic border now shown.
void window_without_border(WINPOSITIONDATA &wpd) {
  if (border != 3 || !ResChangeResize) return;
  int res = screen_res >= 0 && screen_res < 3 ? screen_res : 0;
  WinSizeEntry chosen = WinSizeFor(res, WinSizeForRes[res], false, GetScreenWidth());
  int mx = chosen.x / WinSize[res][0].x, my = chosen.y / WinSize[res][0].y;
  wpd.Left += 32 * mx;
  wpd.Width -= 64 * mx;
  wpd.Top += 30 * my;
  wpd.Height -= 70 * my;
}

// The open settings file, or the file at the path opened into own.
ConfigStoreFile *settings_file(ConfigStoreFile *file, const char *path, ConfigStoreFile &own) {
  if (file) return file;
  own.Open(path);
  return &own;
}

}  // namespace

void LoadAllDialogData(bool first_load, const char *ini_path, bool *group_skipped,
                       ConfigStoreFile *file) {
  bool skip[PSEC_COUNT] = {};
  if (group_skipped) memcpy(skip, group_skipped, sizeof skip);
  ConfigStoreFile own;
  ConfigStoreFile *ini = settings_file(file, ini_path, own);
  TSettingsIO io(ini, false, first_load);
  if (!skip[PSEC_SNAP]) load_snapshots(io);
  if (!skip[PSEC_PASTE]) PasteSpeed = io.Int("Main", "PasteSpeed", PasteSpeed, PASTE_SPEED_MIN, PASTE_SPEED_MAX);

  DiskMan.LoadData(first_load, ini, skip);  // and the hard-drive manager's
  JoyConfig.LoadData(first_load, ini, skip);
  OptionBox.LoadData(first_load, ini, skip);
  InfoBox.LoadData(first_load, ini, skip);
  ShortcutBox.LoadData(first_load, ini, skip);
  PatchesBox.LoadData(first_load, ini, skip);

  if (!skip[PSEC_POSSIZE]) {
    bAOT = io.Flag("Main", "AOT", false);
    Disp.GoToFullscreenOnRun = io.Flag("Main", "GoToFullscreenOnRun", Disp.GoToFullscreenOnRun);
    if (FullScreenBut) FullScreenBut->set_check(Disp.GoToFullscreenOnRun);
  }
  for (int i = 0; i < 2; i++) {
    int flag = io.Int("Display", kScreenShotFlags[i], SCREENSHOT_FLAG_UNSET, INT_MIN, INT_MAX);
    if (flag == 0 || flag == 1) screenshot_flag(i) = uint8_t(flag);
  }
  if (!file) own.Close();  // written back only when a loader converted an older key
  PortsOpenAll();
}

void SaveAllDialogData(bool final_save, const char *ini_path, ConfigStoreFile *file) {
  ConfigStoreFile own;
  ConfigStoreFile *ini = settings_file(file, ini_path, own);
  TSettingsIO io(ini, true, false);
  if (AutoSnapShotName.Empty()) AutoSnapShotName = "auto";
  WINPOSITIONDATA wpd = {};
  GetWindowPositionData(VemrWin, &wpd);
  window_without_border(wpd);
  ini->SetInt("Main", "Left", wpd.Left);
  ini->SetInt("Main", "Top", wpd.Top);
  ini->SetInt("Main", "Width", wpd.Width);
  ini->SetInt("Main", "Height", wpd.Height);
  io.Flag("Main", "Maximized", wpd.Maximized);
  io.Flag("Main", "AOT", bAOT);
  ini->SetInt("Main", "GoToFullscreenOnRun", Disp.GoToFullscreenOnRun);
  io.Text("Main", "LastSnapShot", LastSnapShot);
  for (int i = 0; i < STATE_HIST_SIZE; i++) io.Text("Main", snapshot_history_key(i), StateHist[i]);
  io.Int("Main", "PasteSpeed", PasteSpeed, PASTE_SPEED_MIN, PASTE_SPEED_MAX);
  for (const char *key : kScreenShotFlags) {
    CSF_FIND f;
    if (!ini->FindKey("Display", key, f)) ini->SetInt("Display", key, SCREENSHOT_FLAG_UNSET);
  }

  DiskMan.SaveData(final_save, ini);  // and the hard-drive manager's
  JoyConfig.SaveData(final_save, ini);
  OptionBox.SaveData(final_save, ini);
  InfoBox.SaveData(final_save, ini);
  ShortcutBox.SaveData(final_save, ini);
  PatchesBox.SaveData(final_save, ini);
  if (!file) own.Close();
}
