// The option settings of the machine and TOS, of run control and of the automatic snapshot.
#include <cstring>

#include "app/mainwin.h"
#include "cpu/stmemory.h"
#include "input/keytable.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "machine/tos.h"
#include "settings/option_groups.h"
#include "storage/fdc.h"
#include "support/translate.h"
#include "video/display.h"

namespace {

const unsigned CPU_BOOST_MAX = 128000000;
const int MEM_BANK0_CODES[] = {-1, MEMCONF_128, MEMCONF_512, MEMCONF_2MB, MEMCONF_7MB};
const int TOS_SORTS[] = {0, 1, 2, -3};
const uint32_t KEYBOARD_LANGUAGES[] = {KEYLANG_US,      KEYLANG_UK,      KEYLANG_AUSTRALIA,
                                       KEYLANG_GERMAN,  KEYLANG_FRENCH,  KEYLANG_SPANISH,
                                       KEYLANG_ITALIAN, KEYLANG_SWEDISH, KEYLANG_NORWEGIAN,
                                       KEYLANG_BELGIAN};
const int MONITOR_CHOICES = 2 + 11;  // colour, monochrome and the extended monitors

// An unsigned clock in Hz within lo..hi; a number outside is clamped into it.
unsigned clock_hz(TSettingsIO &io, const char *section, const char *key, unsigned v, unsigned lo,
                  unsigned hi) {
  if (io.Saving) {
    io.File->SetStr(section, key, EasyStr(v));
    return v;
  }
  long long n;
  if (!io.Number(section, key, n)) return v;
  return unsigned(n < lo ? lo : n > hi ? hi : n);
}

// Colour or monochrome, and the extended monitor: taken only at start-up. An extended
// monitor that cannot be used (too small, more screen than RAM, other than 1 or 4 planes) is
// refused with a message and stays off; a width of part words is rounded down.
void monitor(TSettingsIO &io) {
  if (!io.Saving && !io.FirstLoad) return;
  bool colour = io.Flag("Machine", "Colour_Monitor", io.Saving ? mfp_colour_monitor() : true);
  if (!io.Saving) {
    const uint8_t bit = 1 << MFP_GPIP_MONO_BIT;
    mfp_gpip_no_interrupt = uint8_t(colour ? mfp_gpip_no_interrupt | bit : mfp_gpip_no_interrupt & ~bit);
  }
  bool on;
  int width, height, planes;
  options_extended_monitor(io, on, width, height, planes);
  if (io.Saving) return;
  bool was_on = extended_monitor != 0;
  extended_monitor = 0;
  em_width = width, em_height = height, em_planes = planes;
  if (on) {
    bool usable = false;
    EasyStr message = extended_monitor_check(width, height, planes, mem_len, usable);
    if (message.NotEmpty()) Alert(message, Translation("Extended Monitor"), MB_ICONEXCLAMATION);
    if (usable) extended_monitor_select(width, height, planes);
  }
  if (was_on || extended_monitor) Disp.ScreenChange();
}

// The machine changes waiting for the next cold reset. A memory change names both banks:
// one bank's code without the other's is none.
void pending_changes(TOptionBox &box, TSettingsIO &io) {
  auto whole_memory_change = [&box] {
    if (box.NewMemConf0 < 0 || box.NewMemConf1 < 0) box.NewMemConf0 = box.NewMemConf1 = -1;
  };
  whole_memory_change();
  box.NewMemConf0 = io.Choice("Options", "NewMemConf0", box.NewMemConf0, MEM_BANK0_CODES, 5);
  box.NewMemConf1 = io.Int("Options", "NewMemConf1", box.NewMemConf1, -1, MEMCONF_7MB);
  whole_memory_change();
  box.NewMonitorSel = io.Int("Options", "NewMonitorSel", box.NewMonitorSel, -1, MONITOR_CHOICES - 1);
  box.NewROMFile = io.Text("Options", "NewROMFile", box.NewROMFile);
}

void keyboard(TSettingsIO &io) {
  EnableShiftSwitching = io.Flag("Machine", "ShiftSwitching", io.Saving && EnableShiftSwitching);
  int langs[10];
  for (int i = 0; i < 10; i++) langs[i] = int(KEYBOARD_LANGUAGES[i]);
  KeyboardLangID = uint32_t(io.Choice("Machine", "KeyboardLanguage", int(KeyboardLangID), langs, 10));
  if (!io.Saving) InitKeyTable();
}

}  // namespace

void options_extended_monitor(TSettingsIO &io, bool &on, int &width, int &height, int &planes) {
  const int EM_SIZE_MAX = 65535;  // a size the monitor check can take; it refuses what will not do
  on = io.Flag("Machine", "ExMon", extended_monitor != 0);
  width = io.Int("Machine", "ExMonWidth", em_width, 0, EM_SIZE_MAX);
  height = io.Int("Machine", "ExMonHeight", em_height, 0, EM_SIZE_MAX);
  planes = io.Int("Machine", "ExMonPlanes", em_planes, 0, EM_SIZE_MAX);
}

void options_machine(TOptionBox &box, TSettingsIO &io) {
  n_cpu_cycles_per_second = clock_hz(io, "Options", "CPUBoost", n_cpu_cycles_per_second,
                                     CpuNormalHz, CPU_BOOST_MAX);
  ShowTips = io.Flag("Options", "ShowToolTips", ShowTips);
  box.ROM_Add_Dir = io.Text("Machine", "ROM_Add_Dir", io.Saving ? box.ROM_Add_Dir : RunDir);
  EasyStr cart_dir;
  if (!io.Saving && io.String("Machine", "Cart_Dir", cart_dir) && cart_dir.NotEmpty()) {
    // The older form kept the folder only.
    box.LastCartFile = cart_dir + "/";
    io.File->SetStr("Machine", "Cart_Dir", "");
  }
  box.LastCartFile = io.Text("Machine", "LastCartFile", box.LastCartFile);
  if (box.LastCartFile.Empty()) box.LastCartFile = RunDir + "/";
  monitor(io);
  pending_changes(box, io);
  box.TOSSortDescend = io.Flag("Options", "TOSSortDescend", box.TOSSortDescend);
  box.TOSSort = io.Choice("Options", "TOSSort", box.TOSSort, TOS_SORTS, 4);
  keyboard(io);
  if (io.FirstLoad) CheckResetIcon();
  if (!io.Saving) box.StandardHide();
  // The model is switched once the clock fine-tuning it follows is read.
  const int models[] = {STE, STF, MEGA_ST4};
  int model = io.Choice("Machine", "STType", KVLOption.STType, models, 3);
  KVLOption.FinetuneCPUclock = io.Bit("Option", "FinetuneCPUclock", KVLOption.FinetuneCPUclock) & 1;
  CpuCustomHz = clock_hz(io, "Machine", "CpuCustomHz", CpuCustomHz, 1000000, CPU_BOOST_MAX);
  if (io.Saving) {
    // Read at start-up and by the profile loader, not here.
    uint8_t banks[2];
    GetCurrentMemConf(banks);
    io.File->SetStr("Machine", "ROM_File", ROMFile);
    io.File->SetStr("Machine", "Cart_File", CartFile);
    io.File->SetInt("Machine", "Mem_Bank_1", banks[0]);
    io.File->SetInt("Machine", "Mem_Bank_2", banks[1]);
    return;
  }
  SwitchSTType(model);
  prepare_cpu_boosted_event_plans();
}

void options_general(TSettingsIO &io) {
  PauseWhenInactive = io.Flag("Options", "PauseWhenInactive", PauseWhenInactive);
  floppy_access_ff = io.Flag("Options", "DiskAccessFF", floppy_access_ff);
  // Slow motion 1 % to 80 %, fast forward up to 20 times (0 unlimited), 50 % to 1000 %.
  slow_motion_speed = io.Int("Options", "SlowMotionSpeed", slow_motion_speed, 10, 800);
  fast_forward_max_speed = io.Int("Options", "MaxFastForward", fast_forward_max_speed, 0, 1000);
  HighPriority = io.Flag("Options", "HighPriority", HighPriority);
  run_speed_ticks_per_second = io.Int("Options", "RunSpeed", run_speed_ticks_per_second, 100, 2000);
  StartEmuOnClick = io.Flag("Options", "StartOnClick", StartEmuOnClick);
}

void options_startup(TSettingsIO &io) {
  AutoLoadSnapShot = io.Flag("Options", "AutoLoadSnapShot", AutoLoadSnapShot);
  // A file name in the write folder, never a path leading out of it.
  EasyStr name = io.Text("Options", "AutoSnapShotName", AutoSnapShotName);
  if (name.NotEmpty() && !strchr(name, '/') && name != "." && name != "..") AutoSnapShotName = name;
}
