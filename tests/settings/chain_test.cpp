// The chain as a whole: a file read and written again, older keys converted, the keys only
// the user writes, how the file is replaced, and the group table.
#include "settings_fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "dialogs/diskman.h"
#include "input/host_options.h"
#include "input/paste.h"
#include "input/stports.h"
#include "machine/option.h"
#include "machine/run.h"
#include "settings/optionbox.h"
#include "settings/profile_sections.h"
#include "sound/internal_speaker.h"
#include "sound/sound_output.h"
#include "video/display.h"

namespace {

class ChainTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    internal_speaker_device = "/dev/null";
  }
  bool has(const std::string &text, const std::string &line) {
    return text.find(line + "\r\n") != std::string::npos;
  }
  int files_in_dir() {
    int n = 0;
    if (DIR *d = opendir(dir.path.c_str())) {
      while (dirent *e = readdir(d)) n += e->d_type == DT_REG;
      closedir(d);
    }
    return n;
  }
};

// Values a hand-edited or damaged file may hold, and sections of other programs.
const char *const kOddFile =
    "[Main]\r\nPasteSpeed=99999999\r\nWidth=99999999\r\nHeight=-99999999\r\nAOT=banana\r\n"
    "SnapShotHistory0=/s/one.sts\r\n"
    "[Machine]\r\nMem_Bank_1=-99999\r\nMem_Bank_2=77\r\nSTType=9\r\nKeyboardLanguage=131074\r\n"
    "CpuCustomHz=-1\r\nCart_Dir=/carts\r\n"
    "[Options]\r\nCPUBoost=200000000\r\nFrameSkip=-4\r\nBrightness=1000\r\nOSDPlasma=4000000000\r\n"
    "SoundLowQuality=1\r\nNewMemConf0=3\r\nNewMonitorSel=99\r\nAutoSnapShotName=../../etc/x\r\n"
    "Page=-1\r\nRunSpeed=0\r\n"
    "[Display]\r\nBorder=5\r\nWinSizeLowRes=99\r\nScreenShotUseFullName=1\r\n"
    "[Sound]\r\nBits=12\r\nChannels=0\r\nWriteAhead=1000000000\r\n"
    "[MIDI]\r\nPort_0_Type=77\r\nPort_0_MIDIMessMax=128\r\nPort_0_MIDIVol=40000\r\nInSysExBufs=999999\r\n"
    "[Disks]\r\nWidth=99999999\r\nHeight=-99999999\r\n"
    "[Other Program]\r\nKey=Value\r\n";

}  // namespace

TEST_F(ChainTest, AFileWrittenReadAndWrittenAgainIsUnchanged) {
  PasteSpeed = 2;
  DiskMan.Width = 500, DiskMan.Height = 400;
  KVLOption.STType = STF;
  load(kOddFile);
  std::string first = saved("first.ini");
  // Nothing out of range went back into the file.
  for (const char *line :
       {"PasteSpeed=2", "Mem_Bank_1=1", "Mem_Bank_2=1", "STType=1", "KeyboardLanguage=131074",
        "CPUBoost=128000000", "FrameSkip=8", "Brightness=0", "OSDPlasma=4", "Freq=25033",
        "NewMemConf0=-1", "NewMonitorSel=-1", "AutoSnapShotName=auto", "Page=9", "RunSpeed=1000",
        "BorderLastChosen=2", "WinSizeLowRes=0", "Bits=8", "Channels=1", "WriteAhead=10",
        "Port_0_Type=0", "OutVolume=40000", "InMaxSysEx=128", "InSysExBufs=2", "LastCartFile=/carts/",
        "AOT=0", "Width=0", "Height=0", "Width=500", "Height=400", "SnapShotHistory0=/s/one.sts",
        "SoundLowQuality=999",
        "ScreenShotUseFullName=99", "ScreenShotAlwaysAddNum=99"}) {
    EXPECT_TRUE(has(first, line)) << line;
  }
  // The keys only read and the older forms are not written.
  for (const char *key : {"Border=", "Cart_Dir=", "Port_0_MIDIVol=", "Port_0_MIDIMessMax="}) {
    EXPECT_EQ(first.find(key), std::string::npos) << key;
  }
  EXPECT_TRUE(Disp.ScreenShotUseFullName);

  // Read back and written again, into a new file and over itself.
  std::string path = dir / "first.ini";
  LoadAllDialogData(true, path.c_str(), nullptr, nullptr);
  EXPECT_EQ(saved("second.ini"), first);
  struct stat before, after;
  stat(path.c_str(), &before);
  {
    ConfigStoreFile same(path.c_str());
    LoadAllDialogData(true, path.c_str(), nullptr, &same);
    SaveAllDialogData(true, path.c_str(), &same);
    EXPECT_FALSE(same.changed);
  }
  stat(path.c_str(), &after);
  EXPECT_EQ(TempDir::Read(path), first);
  EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged file is not written";
}

TEST_F(ChainTest, OlderKeysAreConvertedAndRewrittenAtLoad) {
  struct Case {
    const char *file;
    const char *after;  // a line the file holds once loaded
    bool (*took)();     // the setting took the older key's value
  } const cases[] = {
      {"[Machine]\r\nCart_Dir=/carts\r\n", "Cart_Dir=", [] { return OptionBox.LastCartFile == "/carts/"; }},
      {"[Options]\r\nSoundLowQuality=0\r\n", "SoundLowQuality=999", [] { return sound_chosen_freq == 50066; }},
      {"[Options]\r\nSoundLowQuality=1\r\n", "SoundLowQuality=999", [] { return sound_chosen_freq == 25033; }},
      {"[MIDI]\r\nPort_0_MIDIMessMax=300\r\nPort_0_MIDIVol=100\r\n", "Port_0_MIDIMessMax=0",
       [] { return MIDI_in_sysex_max == 300 && MIDI_out_sysex_max == 300 && MIDI_out_volume == 100; }},
  };
  for (const Case &c : cases) {
    sound_chosen_freq = 44100;
    std::string path = dir.Write("old.ini", c.file);
    LoadAllDialogData(true, path.c_str(), nullptr, nullptr);
    EXPECT_TRUE(has(TempDir::Read(path), c.after)) << c.file;
    EXPECT_TRUE(c.took()) << c.file;
  }
}

TEST_F(ChainTest, AFrequencyFromTheCommandLineIsNeitherReadNorStored) {
  sound_comline_freq = sound_chosen_freq = 22050;
  load("[Sound]\r\nFreq=44100\r\n");
  EXPECT_EQ(sound_chosen_freq, 22050);
  EXPECT_FALSE(has(saved(), "Freq=22050"));
  sound_comline_freq = 0;
}

TEST_F(ChainTest, APortForbiddenOnTheCommandLineIsOff) {
  AllowCOM = AllowLPT = false;
  load("[MIDI]\r\nPort_1_Type=2\r\nPort_2_Type=3\r\nPort_0_Type=4\r\n");
  AllowCOM = AllowLPT = true;
  EXPECT_EQ(STPort[PARALLEL_PORT].Type, PORTTYPE_NONE);
  EXPECT_EQ(STPort[SERIAL_PORT].Type, PORTTYPE_NONE);
  EXPECT_EQ(STPort[MIDI_PORT].Type, PORTTYPE_FILE);
  // The ports open as the load ends: the MIDI output file is there.
  EXPECT_TRUE(STPort[MIDI_PORT].IsOpen());
  STPort[MIDI_PORT].Close();
}

TEST_F(ChainTest, ScreenshotFlagsComeOnlyFromTheUser) {
  struct Case {
    const char *stored;
    int before, after;
  } const cases[] = {{"99", 1, 1}, {"5", 0, 0}, {"0", 1, 0}, {"1", 0, 1}, {"x", 1, 1}};
  for (const Case &c : cases) {
    Disp.ScreenShotUseFullName = uint8_t(c.before);
    load(std::string("[Display]\r\nScreenShotUseFullName=") + c.stored + "\r\n");
    EXPECT_EQ(Disp.ScreenShotUseFullName, c.after) << c.stored;
  }
  // A fresh file gets 99 for both; the 0 or 1 a user wrote stays as it is.
  std::string fresh = saved();
  EXPECT_TRUE(has(fresh, "ScreenShotUseFullName=99") && has(fresh, "ScreenShotAlwaysAddNum=99"));
  std::string path = dir.Write("user.ini", "[Display]\r\nScreenShotAlwaysAddNum=0\r\n");
  SaveAllDialogData(false, path.c_str(), nullptr);
  std::string text = TempDir::Read(path);
  EXPECT_TRUE(has(text, "ScreenShotAlwaysAddNum=0") && has(text, "ScreenShotUseFullName=99"));
}

// The whole chain writes the new file beside the old one and renames it over: a write that
// fails (here: the file size limit) leaves the old file whole and no temporary file behind.
TEST_F(ChainTest, SavingReplacesTheFileOnlyOnceWrittenCompletely) {
  std::string path = dir / "vemra.ini";
  SaveAllDialogData(true, path.c_str(), nullptr);
  std::string old = TempDir::Read(path);
  ASSERT_GT(old.size(), 4000u);
  struct stat st;
  stat(path.c_str(), &st);
  ino_t first_inode = st.st_ino;
  int files = files_in_dir();

  PasteSpeed = 7;
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit small = {2000, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  SaveAllDialogData(true, path.c_str(), nullptr);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(TempDir::Read(path), old);
  EXPECT_EQ(files_in_dir(), files);

  SaveAllDialogData(true, path.c_str(), nullptr);
  EXPECT_TRUE(has(TempDir::Read(path), "PasteSpeed=7"));
  stat(path.c_str(), &st);
  EXPECT_NE(st.st_ino, first_inode) << "the new file took the old one's place";
  EXPECT_EQ(files_in_dir(), files);
}

TEST(ProfileSections, NamesByGroupId) {
  EXPECT_STREQ(ProfileSectionGetStrFromID(11), "Auto Update and File Associations");
  EXPECT_STREQ(ProfileSectionGetStrFromID(4), "Machine and TOS");
  EXPECT_STREQ(ProfileSectionGetStrFromID(19), "");
  EXPECT_STREQ(ProfileSectionGetStrFromID(-1), "");
}
