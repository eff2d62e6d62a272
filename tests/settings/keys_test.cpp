// Every key of the settings chain and the option settings, loaded from a file holding it
// missing, in range, out of range and of the wrong type.
#include "settings_fixture.h"

#include <sys/stat.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/mainwin.h"
#include "app/wingeom.h"
#include "dialogs/diskman.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "input/stports.h"
#include "machine/mfp.h"
#include "machine/emudetect.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "settings/optionbox.h"
#include "settings/options_paths.h"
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

// A setting in memory, read and set as a number.
struct Var {
  // A plain function pointer, so the lambda behind it cannot capture anything and has to reach the
  // setting through a global. Any numeric type is returned widened to long long.
  long long (*get)();
  // Puts the setting into a known state before a load. A hand-written setter may also fill a
  // second variable that the key depends on, as the NewMemConf rows do.
  void (*set)(long long);
};
// v is pasted as an expression into both lambdas, so it is evaluated again at each call and must
// name something with static storage. For an array element such as prefer_pc_hz[0][1], decltype
// gives a reference type; remove_reference_t strips it so that the cast makes a value of the
// element's type.
#define VAR(v) Var{[]() -> long long { return (long long)(v); }, [](long long x) { v = std::remove_reference_t<decltype(v)>(x); }}

using Stored = std::vector<std::pair<std::string, long long>>;

// A number-valued key: the value in memory before each load, what a file without the key
// leaves, and stored texts with the values they load as.
struct NumberKey {
  // The section counts as part of the key: the table has a Width under Disks, and both Option and
  // Options are used as section names.
  const char *section, *key;
  Var var;
  // current is written to memory before each load. missing equals it where an absent key leaves
  // the setting alone, and differs where absence resets it: AOT starts at 1 and must become 0.
  long long current, missing;
  // The texts are kept as strings so that malformed numbers can be stored as well as good ones.
  Stored stored;
};

// In range: the ends load; beyond them, far beyond, or not a number, the value stays.
NumberKey ranged(const char *s, const char *k, Var v, long long cur, long long lo, long long hi) {
  // For PasteSpeed, with 3 in memory and a range of 1 to 11, "1" and "11" load while "0" and "12"
  // leave 3. Values outside are refused, not clamped, so a setting that clamps needs its own row.
  // "12abc" shows that a leading number is not enough, and "0x10" that hexadecimal is not read.
  // The range must lie strictly between -99999999 and 99999999, or the two far values would no
  // longer be outside it.
  return {s, k, v, cur, cur,
          {{std::to_string(lo), lo}, {std::to_string(hi), hi}, {std::to_string(lo - 1), cur},
           {std::to_string(hi + 1), cur}, {"-99999999", cur}, {"99999999", cur},
           {"abc", cur}, {"12abc", cur}, {"", cur}, {"0x10", cur}}};
}
// A missing argument of -1 stands for "same as cur"; it cannot clash with a real expectation,
// since a flag is 0 or 1.
NumberKey flag(const char *s, const char *k, Var v, long long cur, long long missing = -1) {
  // A nonzero number turns the flag on, so 7 and -1 both load as 1. A text that is no number acts
  // like an absent key: for AOT, "yes" gives 0 although 1 was in memory.
  return {s, k, v, cur, missing < 0 ? cur : missing,
          {{"1", 1}, {"0", 0}, {"7", 1}, {"-1", 1}, {"yes", missing < 0 ? cur : missing}}};
}
// A bit of the option record: only bit 0 of the number counts.
NumberKey bit(const char *s, const char *k, Var v, long long cur) {
  // The difference from flag() shows with "2": it is nonzero but its bit 0 is clear, so it loads
  // as 0, while "3" has bit 0 set and loads as 1.
  return {s, k, v, cur, cur, {{"1", 1}, {"0", 0}, {"2", 0}, {"3", 1}, {"on", cur}}};
}
// For settings that take separate values instead of a range. TOSSort accepts 0, 1, 2 and -3 but
// refuses -1, which lies between accepted values, so ranged() could not describe it.
NumberKey choice(const char *s, const char *k, Var v, long long cur, std::vector<long long> values,
                 std::vector<const char *> refused) {
  // The row starts with "x", so a text that is no number is tried for every key built here.
  NumberKey key{s, k, v, cur, cur, {{"x", cur}}};
  // An accepted value must load as itself. A key whose stored number is translated into another
  // one, such as NewMemConf0, cannot use this helper.
  for (long long n : values) key.stored.push_back({std::to_string(n), n});
  // A refused text must leave cur. For KeyboardLanguage, 65538 is 65536 + 2, so it is refused even
  // though its low 16 bits hold just 2.
  for (const char *t : refused) key.stored.push_back({t, cur});
  return key;
}

// Rows written out in full are the ones that the helpers cannot express. Some are clamped:
// CPUBoost turns 200000000 into 128000000, and CpuCustomHz turns 0 into 1000000. Others are fixed
// whatever is stored, as ResChangeResize is at 1.
std::vector<NumberKey> number_keys() {
  // The two NewMemConf rows depend on each other. Each setter also gives the other bank a code, so
  // that the tested key is judged on its own text and not dropped for want of its partner.
  // Colour_Monitor is set as bit 7 of the input byte but read back through mfp_colour_monitor(),
  // and an absent key must turn it from 0 to 1.
  return {
      // [Main]
      ranged("Main", "PasteSpeed", VAR(PasteSpeed), 3, 1, 11),
      flag("Main", "AOT", VAR(bAOT), 1, 0),
      flag("Main", "GoToFullscreenOnRun", VAR(Disp.GoToFullscreenOnRun), 1),
      // Machine and TOS
      {"Options", "CPUBoost", VAR(n_cpu_cycles_per_second), 16000000, 16000000,
       {{"200000000", 128000000}, {"4000000", CPU_STF_HZ}, {"-5", CPU_STF_HZ}, {"12000000", 12000000},
        {"abc", 16000000}, {"", 16000000}}},
      flag("Options", "ShowToolTips", VAR(ShowTips), 0),
      {"Machine", "Colour_Monitor",
       Var{[]() -> long long { return mfp_colour_monitor(); },
           [](long long x) { mfp_gpip_no_interrupt = uint8_t(x ? 0x80 : 0); }},
       0, 1, {{"0", 0}, {"1", 1}, {"2", 1}, {"colour", 1}}},
      // Sizes the extended monitor's own check then takes or refuses.
      ranged("Machine", "ExMonWidth", VAR(em_width), 480, 0, 65535),
      ranged("Machine", "ExMonHeight", VAR(em_height), 480, 0, 65535),
      ranged("Machine", "ExMonPlanes", VAR(em_planes), 4, 0, 65535),
      {"Machine", "ExMon", VAR(extended_monitor), 0, 0, {{"0", 0}, {"off", 0}}},
      {"Options", "NewMemConf0",
       Var{[]() -> long long { return OptionBox.NewMemConf0; },
           [](long long x) { OptionBox.NewMemConf0 = int(x), OptionBox.NewMemConf1 = MEMCONF_0; }},
       MEMCONF_512, MEMCONF_512,
       {{"2", MEMCONF_2MB}, {"4", MEMCONF_7MB}, {"0", MEMCONF_128}, {"3", MEMCONF_512}, {"5", MEMCONF_512},
        {"-1", -1}, {"abc", MEMCONF_512}}},
      {"Options", "NewMemConf1",
       Var{[]() -> long long { return OptionBox.NewMemConf1; },
           [](long long x) { OptionBox.NewMemConf1 = int(x), OptionBox.NewMemConf0 = MEMCONF_2MB; }},
       MEMCONF_0, MEMCONF_0,
       // Without a second bank code there is no memory change at all.
       {{"2", MEMCONF_2MB}, {"3", MEMCONF_0}, {"5", MEMCONF_0}, {"-1", -1}, {"-7", MEMCONF_0}}},
      ranged("Options", "NewMonitorSel", VAR(OptionBox.NewMonitorSel), -1, -1, 12),
      flag("Options", "TOSSortDescend", VAR(OptionBox.TOSSortDescend), 0),
      choice("Options", "TOSSort", VAR(OptionBox.TOSSort), 0, {0, 1, 2, -3}, {"3", "-1"}),
      flag("Machine", "ShiftSwitching", VAR(EnableShiftSwitching), 1, 0),
      choice("Machine", "KeyboardLanguage", VAR(KeyboardLangID), KEYLANG_US,
             {KEYLANG_UK, KEYLANG_GERMAN, KEYLANG_BELGIAN, KEYLANG_US}, {"5", "-1", "65538"}),
      choice("Machine", "STType", VAR(KVLOption.STType), STF, {STE, MEGA_ST4, STF}, {"3", "-1"}),
      bit("Option", "FinetuneCPUclock", VAR(KVLOption.FinetuneCPUclock), 0),
      {"Machine", "CpuCustomHz", VAR(CpuCustomHz), 8021247, 8021247,
       {{"8000000", 8000000}, {"0", 1000000}, {"999999999", 128000000}, {"fast", 8021247}}},
      // General
      flag("Options", "PauseWhenInactive", VAR(PauseWhenInactive), 0),
      flag("Options", "DiskAccessFF", VAR(floppy_access_ff), 0),
      ranged("Options", "SlowMotionSpeed", VAR(slow_motion_speed), 100, 10, 800),
      ranged("Options", "MaxFastForward", VAR(fast_forward_max_speed), 250, 0, 1000),
      flag("Options", "HighPriority", VAR(HighPriority), 0),
      ranged("Options", "RunSpeed", VAR(run_speed_ticks_per_second), 1000, 100, 2000),
      flag("Options", "StartOnClick", VAR(StartEmuOnClick), 0),
      // Startup
      flag("Options", "AutoLoadSnapShot", VAR(AutoLoadSnapShot), 1),
      // Display, full screen and the option record's switches
      bit("Options", "SpecificHacks", VAR(KVLOption.SpecificHacks), 1),
      bit("Options", "CaptureMouse", VAR(KVLOption.CaptureMouse), 1),
      bit("Options", "StealthMode", VAR(KVLOption.StealthMode), 0),
      // Without the keyboard processor's ROM image, and without the volume table, never on.
      {"Options", "HD6301Emu", VAR(KVLOption.HD6301Emu), 0, 0, {{"1", 0}, {"3", 0}, {"0", 0}}},
      {"Sound", "PsgMod", VAR(KVLOption.PsgMod), 0, 0, {{"1", 0}, {"0", 0}}},
      bit("Sound", "PsgFilter", VAR(KVLOption.PsgFilter), 1),
      bit("Sound", "Microwire", VAR(KVLOption.Microwire), 0),
      bit("Options", "OsdDriveInfo", VAR(KVLOption.OsdDriveInfo), 1),
      bit("Options", "OsdImageName", VAR(KVLOption.OsdImageName), 0),
      bit("Option", "MC68901", VAR(KVLOption.MC68901), 1),
      choice("Options", "FrameSkip", VAR(frameskip), 8, {1, 2, 3, 4, 8}, {"0", "5", "9"}),
      ranged("Options", "DrawFSMode", VAR(draw_fs_blit_mode), 1, 0, 3),
      flag("Display", "FSDoVsync", VAR(FSDoVsync), 0),
      flag("Display", "Prefer640x400", VAR(prefer_res_640_400), 0),
      {"Options", "InterlaceMode", VAR(draw_fs_fx), 1, 1, {{"0", 0}, {"1", 1}, {"2", 0}, {"3", 1}, {"on", 1}}},
      // Always on after a load, whatever the file says.
      {"Display", "ResChangeResize", VAR(ResChangeResize), 0, 1, {{"0", 1}, {"1", 1}}},
      ranged("Display", "WinSizeLowRes", VAR(WinSizeForRes[0]), 1, 0, 4),
      ranged("Display", "WinSizeMedRes", VAR(WinSizeForRes[1]), 0, 0, 4),
      ranged("Display", "WinSizeHighRes", VAR(WinSizeForRes[2]), 0, 0, 4),
      // Without "BorderLastChosen" the border is the stored one, at most 2.
      {"Display", "Border", VAR(border), 1, 1, {{"5", 2}, {"0", 0}, {"2", 2}, {"-3", 1}, {"auto", 1}}},
      {"Display", "BorderLastChosen",
       Var{[]() -> long long { return border_last_chosen; },
           [](long long x) { border = border_last_chosen = uint8_t(x); }},
       1, 1, {{"0", 0}, {"2", 2}, {"7", 2}, {"-1", 1}, {"x", 1}}},
      flag("Display", "EightBitInFS", VAR(display_option_8_bit_fs), 0),
      ranged("Options", "Brightness", VAR(brightness), 0, -128, 128),
      ranged("Options", "Contrast", VAR(contrast), 0, -128, 128),
      ranged("Options", "Hz_1_256", VAR(prefer_pc_hz[0][1]), 0, 0, 255),
      ranged("Options", "TestedHz_2", VAR(tested_pc_hz[1][2]), 0, 0, 255),
      flag("Options", "DoAsyncBlit", VAR(Disp.DoAsyncBlit), 0),
      ranged("Options", "ScreenShotMinSize", VAR(Disp.ScreenShotMinSize), 0, 0, 65535),
      ranged("Options", "ScreenShotFormat", VAR(Disp.ScreenShotFormat), 0, 0, 65535),
      flag("Options", "FSQuitAskFirst", VAR(FSQuitAskFirst), 1),
      // On-screen display
      flag("Options", "OSDDiskLight", VAR(osd_show_disk_light), 1),
      ranged("Options", "OSDPlasma", VAR(osd_show_plasma), 4, 0, 255),
      ranged("Options", "OSDSpeed", VAR(osd_show_speed), 6, 0, 255),
      ranged("Options", "OSDIcons", VAR(osd_show_icons), 6, 0, 255),
      ranged("Options", "OSDCPU", VAR(osd_show_cpu), 6, 0, 255),
      flag("Options", "OSDScroller", VAR(osd_show_scrollers), 1),
      flag("Options", "OSDDisable", VAR(osd_disable), 0),
      flag("Options", "OSDOldPos", VAR(osd_old_pos), 0),
      // Sound
      ranged("Options", "Volume", VAR(MaxVolume), 65535, 0, 65535),
      ranged("Options", "SoundMode", VAR(sound_mode), 2, 0, 6),
      ranged("Options", "LastSoundMode", VAR(sound_last_mode), 2, 0, 6),
      ranged("Sound", "Freq", VAR(sound_chosen_freq), 50066, 4000, 200000),
      choice("Sound", "Bits", VAR(sound_num_bits), 8, {16, 8}, {"12", "0", "-8"}),
      choice("Sound", "Channels", VAR(sound_num_channels), 1, {2, 1}, {"3", "0"}),
      flag("Sound", "WritePrimary", VAR(sound_write_primary), 0),
      ranged("Sound", "TimeMethod", VAR(sound_time_method), 0, 0, 2),
      ranged("Sound", "WriteAhead", VAR(psg_write_n_screens_ahead), 10, 1, 100),
      flag("Sound", "RecordWarnOverwrite", VAR(OptionBox.RecordWarnOverwrite), 1),
      ranged("Sound", "Library", VAR(x_sound_lib), 0, 0, 2),
      flag("Sound", "RtAudioUnsigned8Bit", VAR(rt_unsigned_8bit), 0),
      flag("Sound", "InternalSpeaker", VAR(sound_internal_speaker), 0),
      // Ports and MIDI
      choice("MIDI", "Port_0_Type", VAR(STPort[0].Type), 0, {1, 2, 3, 4, 5, 6, 101, 0}, {"7", "100", "-1"}),
      flag("MIDI", "Port_1_Allow_1_Out", VAR(STPort[1].AllowIO[1][0]), 1),
      ranged("MIDI", "OutVolume", VAR(MIDI_out_volume), 65535, 0, 65535),
      ranged("MIDI", "InMaxSysEx", VAR(MIDI_in_sysex_max), 65536, 1, 1 << 20),
      ranged("MIDI", "OutMaxSysEx", VAR(MIDI_out_sysex_max), 65536, 1, 1 << 20),
      ranged("MIDI", "OutRunningStatus", VAR(MIDI_out_running_status_flag), 1, 0, 1),
      ranged("MIDI", "InSysExBufs", VAR(MIDI_in_n_sysex), 2, 1, 64),
      ranged("MIDI", "OutSysExBufs", VAR(MIDI_out_n_sysex), 2, 1, 64),
      ranged("MIDI", "InSpeed", VAR(MIDI_in_speed), 100, 1, 100),
      // The options dialog itself
      ranged("Options", "Page", VAR(OptionBox.Page), 9, 0, 16),
      // The disk manager's window
      ranged("Disks", "Width", VAR(DiskMan.Width), 500, 100, 8192),
      ranged("Disks", "Height", VAR(DiskMan.Height), 400, 100, 8192),
      ranged("Disks", "FSWidth", VAR(DiskMan.FSWidth), 0, 0, 8192),
  };
}

// A text key: the text in memory before each load, what a file without the key leaves, and
// stored texts with what they load as.
struct TextKey {
  // As with the number keys, section and key are joined into a one-line file by load_key().
  const char *section, *key;
  // Points at the live setting and does not own it. The test writes current through it and reads
  // the result back after the load.
  EasyStr *var;
  // These differ where an absent key selects a default: MacroDir starts as "/x" and must become
  // the macros folder. LastCartFile keeps its "/c.stc".
  std::string current, missing;
  // The loaded text may differ from the stored one, for example when a trailing slash is dropped
  // or a refused name falls back to "auto".
  std::vector<std::pair<std::string, std::string>> stored;
};

// Adds to the shared fixture what both tests here need: a harmless speaker device and a way to
// load a single key.
class KeysTest : public SettingsTest {
protected:
  // The base class is set up first, so the device name below is the one in force when the test
  // body runs.
  void SetUp() override {
    SettingsTest::SetUp();
    // The InternalSpeaker row loads texts that switch the speaker on, so its device is pointed at
    // /dev/null beforehand.
    internal_speaker_device = "/dev/null";
  }
  // The key alone in its section.
  void load_key(const char *section, const char *key, const std::string &text) {
    // For "Main", "PasteSpeed" and "12" the file is [Main] and PasteSpeed=12, each line ended by
    // CR LF. An empty text still writes the key with nothing after the equals sign, which is not
    // the same as leaving the key out: LastCartFile keeps its value when absent but becomes run +
    // "/" when empty.
    load(std::string("[") + section + "]\r\n" + key + "=" + text + "\r\n");
  }
};

}  // namespace

// Each key is loaded once from an empty file and then once for each stored text. Memory is reset
// before every load, so no result depends on the row or text before it.
TEST_F(KeysTest, NumberKeysTakeTheirRangeAndKeepTheValueOtherwise) {
  for (const NumberKey &k : number_keys()) {
    // The STType row loads other models, and the CPUBoost row expects CPU_STF_HZ as its lower
    // limit, so the model has to be put back before each load.
    KVLOption.STType = STF;
    // Gives the setting a known value, without which "left alone" could not be told from "reset to
    // a default".
    k.var.set(k.current);
    // An empty file has no section at all, so this covers the absent key.
    load("");
    EXPECT_EQ(k.var.get(), k.missing) << "[" << k.section << "] " << k.key << " missing";
    for (const auto &[text, want] : k.stored) {
      // Needed again inside the loop, because the load just before may have stored another model.
      KVLOption.STType = STF;
      // Without this reset a refused text would be compared with the leftovers of the previous
      // one: after PasteSpeed=11 has loaded, "0" must leave 3, not 11.
      k.var.set(k.current);
      load_key(k.section, k.key, text);
      // The message repeats the stored line as it stood in the file, so a failure can be
      // reproduced by hand.
      EXPECT_EQ(k.var.get(), want) << "[" << k.section << "] " << k.key << "=" << text;
    }
  }
}

// Text settings need more than a table of values, since some are accepted or replaced depending on
// which folders exist. The test therefore makes its folders first, loads the keys, and finally
// looks for the default folders on disk.
TEST_F(KeysTest, TextKeysAndTheFoldersTheyName) {
  const std::string run = dir.path, snaps = dir / "snaps", own = dir / "own";
  // LastSnapShot is accepted for a file in this folder even though a.sts itself is not created;
  // what has to exist is the folder. The path under run + "/gone" is left without one, so it falls
  // back to the default.
  mkdir(snaps.c_str(), 0755);
  // Serves as the existing folder for the MacroDir, ProfileDir and ScreenShotFol rows.
  mkdir(own.c_str(), 0755);
  // Has to be a reference, because the table stores addresses of its fields; with a copy the loads
  // would change OptionBox and the checks would read the copy.
  TOptionBox &o = OptionBox;
  // Stored folders are normalised as well as checked: for MacroDir, own + "/" loads as own without
  // its slash, and run + "/gone", which does not exist, gives the default run + "/macros".
  const std::vector<TextKey> keys = {
      // The last snapshot's folder must exist, else the default folder is made.
      {"Main", "LastSnapShot", &LastSnapShot, snaps + "/x.sts", run + "/memory snapshots/",
       {{snaps + "/a.sts", snaps + "/a.sts"}, {run + "/gone/a.sts", run + "/memory snapshots/"}}},
      {"Main", "SnapShotHistory3", &StateHist[3], "/old.sts", "", {{"/a/b.sts", "/a/b.sts"}}},
      // A file name in the write folder, never a path out of it.
      {"Options", "AutoSnapShotName", &AutoSnapShotName, "auto", "auto",
       {{"mine", "mine"}, {"../x", "auto"}, {"a/b", "auto"}, {"..", "auto"}, {"", "auto"}}},
      {"Machine", "ROM_Add_Dir", &o.ROM_Add_Dir, "/cur", run, {{"/roms", "/roms"}}},
      {"Machine", "LastCartFile", &o.LastCartFile, "/c.stc", "/c.stc", {{"", run + "/"}, {"/d.stc", "/d.stc"}}},
      {"Options", "NewROMFile", &o.NewROMFile, "", "", {{"/t.img", "/t.img"}}},
      {"Sound", "WAVOutputFile", &WAVOutputFile, "/w.wav", "/w.wav", {{"", run + "/st.wav"}}},
      {"Sound", "WAVOutputDir", &o.WAVOutputDir, "/wd", "/wd", {{"", run}}},
      {"Sound", "PADevice", &sound_device_name, "", "", {{"hw:1", "hw:1"}}},
      {"MIDI", "Port_0_Dev_2", &STPort[0].PortDev[2], "/dev/midi", "/dev/midi", {{"/dev/midi2", "/dev/midi2"}}},
      {"MIDI", "Port_0_PipeInput", &STPort[0].InputDev, "", "", {{"/tmp/in", "/tmp/in"}}},
      // The output file's default is its own name in the write folder, not the one in memory.
      {"MIDI", "Port_2_File", &STPort[2].File, "/cur.dmp", run + "/serial.dmp", {{"/s.dmp", "/s.dmp"}}},
      {"Options", "MacroDir", &o.MacroDir, "/x", run + "/macros",
       {{own + "/", own}, {own, own}, {run + "/gone", run + "/macros"}}},
      {"Options", "MacroSel", &o.MacroSel, "", "", {{own + "/m.stmac", own + "/m.stmac"}}},
      {"Options", "ProfileDir", &o.ProfileDir, "/x", run + "/profiles", {{own, own}, {"", run + "/profiles"}}},
      {"Options", "ProfileSel", &o.ProfileSel, "", "", {{own + "/p.ini", own + "/p.ini"}}},
      {"Options", "ScreenShotFol", &ScreenShotFol, "/x", run + "/screenshots", {{own + "/", own}}},
      {"Options", "LastIconPath", &o.LastIconPath, "", run + "/", {{"/icons/", "/icons/"}}},
      // The user's own command lines, at start-up, are taken without a question.
      {"Paths", "Path0", &Comlines[0], "netscape \"[URL]\"", "netscape \"[URL]\"",
       {{"firefox \"[URL]\"", "firefox \"[URL]\""}}},
  };
  // A text of 5000 characters, longer than any of these settings accepts. It is shared by all
  // rows.
  const std::string too_long(5000, 'x');
  for (const TextKey &k : keys) {
    *k.var = k.current.c_str();
    // Loads with no key at all, after current has been put in memory, so a default that replaces
    // it can be seen.
    load("");
    // EXPECT_STREQ compares the characters; the two pointers come from different string objects
    // and would not be equal.
    EXPECT_STREQ(k.var->c_str(), k.missing.c_str()) << "[" << k.section << "] " << k.key << " missing";
    // Copied because the row is const and the extra case below applies to all the keys alike.
    std::vector<std::pair<std::string, std::string>> stored = k.stored;
    // An overlong text must act like an absent key and must not be cut to fit. For
    // AutoSnapShotName the result is "auto", not a run of x characters.
    stored.push_back({too_long, k.missing});
    for (const auto &[text, want] : stored) {
      *k.var = k.current.c_str();
      // current was written again just before this, so a default seen now comes from this text and
      // not from an earlier load.
      load_key(k.section, k.key, text);
      // Only the first 40 characters of the text are printed, which keeps the 5000-character case
      // readable in a failure message.
      EXPECT_STREQ(k.var->c_str(), want.c_str()) << "[" << k.section << "] " << k.key << "=" << text.substr(0, 40);
    }
  }
  // The default folders were made.
  for (const char *folder : {"memory snapshots", "macros", "profiles", "screenshots"}) {
    struct stat st;
    // stat() returns 0 on success and is tested first, so st_mode is read only once st has been
    // filled. S_ISDIR then rules out a plain file of the same name.
    EXPECT_TRUE(stat((dir / folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << folder;
  }
}
