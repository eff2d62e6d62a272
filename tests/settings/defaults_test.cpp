// The built-in settings: a first start with a settings file that holds nothing leaves every
// setting at its built-in value. The expected values are the documented ones, written out
// here; this program holds no other test, so nothing has changed a setting before it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "app/mainwin.h"
#include "app/wingeom.h"
#include "input/host_options.h"
#include "input/input_frame.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "input/stports.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/snapshot_front.h"
#include "settings/optionbox.h"
#include "settings/options_paths.h"
#include "settings/settings_chain.h"
#include "sound/internal_speaker.h"
#include "sound/output_ring.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_record.h"
#include "storage/fdc.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

// Pairs a numeric setting with the value it must have. Both sides are widened to long long, so
// flags, bytes and ints share one table and one comparison loop.
struct Number {
  const char *what;
  // value is copied when the row is built, not read again later, so a table of these has to be
  // built after the load it checks.
  long long value, built_in;
};

// Holds both texts as std::string so that EXPECT_EQ compares characters. With plain const char
// pointers it would compare addresses, and two equal texts could fail.
struct Text {
  const char *what;
  std::string value, built_in;
};

}  // namespace

// The order of the steps matters: the folders are set, the empty file is loaded, and the settings
// are then copied into the two tables. A table built before the load would show the initial values
// of the variables and would miss whatever the load itself changes.
TEST(BuiltInSettings, AFreshSettingsFileLeavesEveryDocumentedValue) {
  TempDir dir;  // the program folder, written to
  // Must come before the load, because the default paths expected below, such as run +
  // "/midi.dmp", start with this folder.
  RunDir = WriteDir = dir.path.c_str();
  make_Mem(MEMCONF_512, MEMCONF_512);
  // The file exists but holds no section and no key, so every setting goes through its path for a
  // missing key.
  const std::string ini = dir.Write("vemra.ini", "");
  LoadAllDialogData(true, ini.c_str(), nullptr, nullptr);
  // A reference rather than a copy, so the o. rows below read the same object as OptionBox.
  const TOptionBox &o = OptionBox;

  // Some rows check more than the key they name. Colour_Monitor is compared as the whole input
  // byte: 0xF7 is 1111 0111 in binary, so bit 7 is set and bit 3 is clear. Border has no fixed
  // expectation, since 2 becomes 0 where BorderPossible() is false.
  const std::vector<Number> numbers = {
      // Machine and TOS: the clock is raised to the model's normal one.
      {"n_cpu_cycles_per_second", n_cpu_cycles_per_second, CpuNormalHz},
      {"CpuCustomHz", CpuCustomHz, 8021247},
      {"ShowToolTips", ShowTips, true},
      {"Colour_Monitor (bit 7 of the MFP inputs)", mfp_gpip_no_interrupt, 0xF7},
      {"ExMon", extended_monitor, 0},
      {"ExMonWidth", em_width, 480},
      {"ExMonHeight", em_height, 480},
      {"ExMonPlanes", em_planes, 4},
      {"NewMemConf0", o.NewMemConf0, -1},
      {"NewMemConf1", o.NewMemConf1, -1},
      {"NewMonitorSel", o.NewMonitorSel, -1},
      {"TOSSort", o.TOSSort, 0},
      {"TOSSortDescend", o.TOSSortDescend, false},
      {"ShiftSwitching", EnableShiftSwitching, false},
      // General
      {"PauseWhenInactive", PauseWhenInactive, false},
      {"DiskAccessFF", floppy_access_ff, false},
      {"SlowMotionSpeed", slow_motion_speed, 100},
      {"MaxFastForward (0 unlimited)", fast_forward_max_speed, 0},
      {"HighPriority", HighPriority, false},
      {"RunSpeed", run_speed_ticks_per_second, 1000},
      {"StartOnClick", StartEmuOnClick, false},
      // Startup
      {"AutoLoadSnapShot", AutoLoadSnapShot, true},
      // Display and full screen
      {"FrameSkip", frameskip, 8},
      {"DrawFSMode", draw_fs_blit_mode, 1},
      {"FSDoVsync", FSDoVsync, false},
      {"Prefer640x400", prefer_res_640_400, false},
      {"ResChangeResize", ResChangeResize, true},
      {"WinSizeLowRes", WinSizeForRes[0], 0},
      {"WinSizeMedRes", WinSizeForRes[1], 0},
      {"WinSizeHighRes", WinSizeForRes[2], 0},
      // Automatic, unless the display cannot show borders at all.
      {"Border", border, Disp.BorderPossible() ? 2 : 0},
      {"BorderLastChosen", border_last_chosen, 2},
      {"EightBitInFS", display_option_8_bit_fs, false},
      {"Brightness", brightness, 0},
      {"Contrast", contrast, 0},
      {"FSQuitAskFirst", FSQuitAskFirst, true},
      // On-screen display
      {"OSDDiskLight", osd_show_disk_light, true},
      {"OSDPlasma", osd_show_plasma, 4},
      {"OSDSpeed", osd_show_speed, 6},
      {"OSDIcons", osd_show_icons, 6},
      {"OSDCPU", osd_show_cpu, 6},
      {"OSDScroller", osd_show_scrollers, true},
      {"OSDDisable", osd_disable, false},
      {"OSDOldPos", osd_old_pos, false},
      // Sound
      {"Volume", MaxVolume, 65535},
      {"SoundMode", sound_mode, 2},
      {"LastSoundMode", sound_last_mode, 2},
      {"Freq", sound_chosen_freq, 50066},
      {"SOF= not given", sound_comline_freq, 0},
      {"Bits", sound_num_bits, 8},
      {"Channels", sound_num_channels, 1},
      {"bytes per sample", sound_bytes_per_sample, 1},
      {"WritePrimary", sound_write_primary, false},
      {"TimeMethod", sound_time_method, 0},
      {"WriteAhead", psg_write_n_screens_ahead, 10},
      {"RecordWarnOverwrite", o.RecordWarnOverwrite, true},
      {"Library (1: none)", x_sound_lib, 1},
      {"RtAudioUnsigned8Bit", rt_unsigned_8bit, 0},
      {"InternalSpeaker", sound_internal_speaker, false},
      // Ports and MIDI
      {"parallel ports allowed", AllowLPT, true},
      {"serial ports allowed", AllowCOM, true},
      {"OutVolume", MIDI_out_volume, 65535},
      {"InMaxSysEx", MIDI_in_sysex_max, 65536},
      {"OutMaxSysEx", MIDI_out_sysex_max, 65536},
      {"OutRunningStatus", MIDI_out_running_status_flag, 1},
      {"InRunningStatus", MIDI_in_running_status_flag, 1},
      {"InSysExBufs", MIDI_in_n_sysex, 2},
      {"OutSysExBufs", MIDI_out_n_sysex, 2},
      {"InSpeed", MIDI_in_speed, 100},
      // The options dialog, the ST mouse and pasting
      {"Page", o.Page, 9},
      {"mouse speed", mouse_speed, 10},
      {"PasteSpeed", PasteSpeed, 2},
      {"AOT", bAOT, false},
  };
  // EXPECT_EQ does not stop the test, so one run reports all the settings that differ, each
  // labelled with its what text.
  for (const Number &n : numbers) EXPECT_EQ(n.value, n.built_in) << n.what;
  // The refresh rates are two arrays of 2 by 3 entries, so they are checked by index instead of
  // taking twelve rows in the table above.
  for (int row = 0; row < 2; row++) {
    for (int j = 0; j < 3; j++) {
      // The row and entry are added to the message because a failing comparison with 0 would not
      // tell which element was wrong.
      EXPECT_EQ(prefer_pc_hz[row][j], 0) << "Hz row " << row << " entry " << j;
      EXPECT_EQ(tested_pc_hz[row][j], 0) << "TestedHz row " << row << " entry " << j;
    }
  }

  // The expected texts add their own separator to this path. That keeps the difference visible
  // between settings that end in a slash, such as LastCartFile with run + "/", and those that do
  // not, such as ROM_Add_Dir with run alone.
  const std::string run = dir.path;
  // c_str() turns each setting into a std::string copy. The three port files have different names,
  // midi.dmp, printer.dmp and serial.dmp for ports 0, 1 and 2, so a default given to the wrong
  // port shows up. An empty expected text means that the setting must stay empty after the load,
  // not that it is left unchecked.
  const std::vector<Text> texts = {
      {"LastSnapShot", LastSnapShot.c_str(), run + "/memory snapshots/"},
      {"ROM_Add_Dir", o.ROM_Add_Dir.c_str(), run},
      {"LastCartFile", o.LastCartFile.c_str(), run + "/"},
      {"NewROMFile", o.NewROMFile.c_str(), ""},
      {"AutoSnapShotName", AutoSnapShotName.c_str(), "auto"},
      {"ScreenShotFol", ScreenShotFol.c_str(), run + "/screenshots"},
      {"WAVOutputFile", WAVOutputFile.c_str(), run + "/st.wav"},
      {"WAVOutputDir", o.WAVOutputDir.c_str(), run},
      {"Port_0_File", STPort[0].File.c_str(), run + "/midi.dmp"},
      {"Port_1_File", STPort[1].File.c_str(), run + "/printer.dmp"},
      {"Port_2_File", STPort[2].File.c_str(), run + "/serial.dmp"},
      {"MacroDir", o.MacroDir.c_str(), run + "/macros"},
      {"MacroSel", o.MacroSel.c_str(), ""},
      {"LastIconPath", o.LastIconPath.c_str(), run + "/"},
      {"LastIconSchemePath", o.LastIconSchemePath.c_str(), run + "/"},
      {"Path0 (web)", Comlines[0].c_str(), "netscape \"[URL]\""},
      {"Path1 (FTP)", Comlines[1].c_str(), "netscape \"[URL]\""},
      {"Path2 (e-mail)", Comlines[2].c_str(), "netscape \"mailto:[ADDRESS]\""},
      {"Path3 (file manager)", Comlines[3].c_str(), "konqueror \"[PATH]\""},
      {"Path4 (file search)", Comlines[4].c_str(), "kfind \"[PATH]\""},
      {"ProfileDir", o.ProfileDir.c_str(), run + "/profiles"},
      {"ProfileSel", o.ProfileSel.c_str(), ""},
  };
  // The comparison is exact, so a missing or doubled slash in a default path fails here too.
  for (const Text &t : texts) EXPECT_EQ(t.value, t.built_in) << t.what;
}
