/*
 * Checks how command-line arguments are classified, which values are taken from them and which
 * global settings they change. The classification tests call GetComLineArgType directly; the tests
 * of boot disks and settings go through ParseCommandLine by way of parse. Those settings outlive a
 * test, so tests that depend on a starting value set it first. The last two tests cover the usage
 * text and the messages for a TOS file that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/shell.h"
#include "sound/sound_output.h"

TEST(CommandLine, ArgumentsAreClassified) {
  struct Case {
    const char* arg;
    int code;
    const char* value;
  };
  // An option may have one or two dashes or a slash in front. Its value starts after the first
  // "=", so "CUTS=a=b" yields "a=b". A path such as "/d/game.st" also starts with a slash but is
  // kept whole, because its extension makes it a disk image.
  const Case cases[] = {
      {"RUN", ARG_RUN, ""},
      {"run", ARG_RUN, ""},
      {"-Run", ARG_RUN, ""},
      {"--RUN", ARG_RUN, ""},
      {"/run", ARG_RUN, ""},
      {"---RUN", ARG_UNKNOWN, "---RUN"},  // three dashes: a file without extension
      {"h", ARG_HELP, ""},
      {"--help", ARG_HELP, ""},
      {"NOSOUND", ARG_NOSOUND, ""},
      {"nods", ARG_NOSOUND, ""},
      {"GDI", ARG_GDIFS, ""},
      {"QuitQuickly", ARG_QUITQUICKLY, ""},
      {"NOAUTOSNAPSHOT", ARG_NOAUTOSNAPSHOT, ""},
      {"SOF=44100", ARG_SOF, "44100"},
      {"SOF=", ARG_SOF, ""},
      {"RTBUFSIZE", ARG_RTBUFSIZE, ""},
      {"RTBUFSIZE=512", ARG_RTBUFSIZE, "512"},
      {"SCREENSHOTUSEFULLNAME", ARG_SCREENSHOTUSEFULLNAME, ""},
      {"SCREENSHOTALWAYSADDNUM", ARG_SCREENSHOTALWAYSADDNUM, ""},
      {"SCREENSHOT", ARG_TAKESHOT, ""},
      {"SCREENSHOT=/tmp/a.bmp", ARG_TAKESHOT, "/tmp/a.bmp"},
      {"INI=/x/my.ini", ARG_SETINIFILE, "/x/my.ini"},
      {"-trans=t.txt", ARG_SETTRANSFILE, "t.txt"},
      {"CUTS=a=b", ARG_SETCUTSFILE, "a=b"},
      {"/d/game.st", ARG_DISKIMAGEFILE, "/d/game.st"},
      {"GAME.MSA", ARG_DISKIMAGEFILE, "GAME.MSA"},
      {"a.dim", ARG_DISKIMAGEFILE, "a.dim"},
      {"a.stt", ARG_DISKIMAGEFILE, "a.stt"},
      {"a.stw", ARG_DISKIMAGEFILE, "a.stw"},
      {"a.zip", ARG_DISKIMAGEFILE, "a.zip"},
      {"a.stz", ARG_DISKIMAGEFILE, "a.stz"},
      {"state.STS", ARG_SNAPSHOTFILE, "state.STS"},
      {"cart.stc", ARG_CARTFILE, "cart.stc"},
      {"tos.img", ARG_TOSIMAGEFILE, "tos.img"},
      {"TOS206.ROM", ARG_TOSIMAGEFILE, "TOS206.ROM"},
      {"prog.prg", ARG_STPROGRAMFILE, "prog.prg"},
      {"prog.app", ARG_STPROGRAMFILE, "prog.app"},
      {"prog.tos", ARG_STPROGRAMFILE, "prog.tos"},
      {"prog.ttp", ARG_STPROGRAMTPFILE, "prog.ttp"},
      {"x.lnk", ARG_LINKFILE, "x.lnk"},
      {"/games.st/readme", ARG_UNKNOWN, "/games.st/readme"},  // only the file name's extension counts
      {"notes.txt", ARG_UNKNOWN, "notes.txt"},
  };
  for (const Case& c : cases) {
    EasyStr value;
    EXPECT_EQ(GetComLineArgType(c.arg, value), c.code) << c.arg;
    EXPECT_STREQ((char*)value, c.value) << c.arg;
  }
}

TEST(CommandLine, LongValuesAreCut) {
  // The limit applies to the value without its "INI=": 3004 characters go in and 1999 come out.
  // The second half shows the same limit for an argument that is no option.
  std::string arg = "INI=" + std::string(3000, 'x');
  EasyStr value;
  EXPECT_EQ(GetComLineArgType(arg.c_str(), value), ARG_SETINIFILE);
  EXPECT_EQ(value.Length(), 1999);
  std::string file(3000, 'y');
  GetComLineArgType(file.c_str(), value);
  EXPECT_EQ(value.Length(), 1999);
}

namespace {
// The strings are taken by value because argv needs writable characters that last for the whole
// call. There is no program name in front: the first element is already an argument.
void parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  ParseCommandLine(int(argv.size()), argv.data());
}
// Without this, a disk left by an earlier test would still occupy its drive.
void reset_boot() {
  BootDisk[0] = BootDisk[1] = "";
  BootStateFile = "";
  BootInMode = 0;
}
}  // namespace

TEST(CommandLine, DisksFillDriveAThenBAndTheThirdIsIgnored) {
  reset_boot();
  parse({"one.st", "two.msa", "three.st"});
  EXPECT_STREQ((char*)BootDisk[0], "one.st");
  EXPECT_STREQ((char*)BootDisk[1], "two.msa");
}

TEST(CommandLine, LaterArgumentsOverrideEarlierOnes) {
  reset_boot();
  // The later argument puts "." in both drives, and "one.st" is gone.
  parse({"one.st", "NOAUTOSNAPSHOT"});
  EXPECT_STREQ((char*)BootDisk[0], ".");
  EXPECT_STREQ((char*)BootDisk[1], ".");

  reset_boot();
  parse({"one.st", "saved.sts"});
  EXPECT_STREQ((char*)BootDisk[0], ".");
  EXPECT_STREQ((char*)BootStateFile, "saved.sts");
}

TEST(CommandLine, RunRequestSurvivesWindowOptions) {
  reset_boot();
  parse({"RUN", "WINDOW", "FULLSCREEN"});
  // Only the one bit is tested, so other bits in BootInMode do not matter.
  EXPECT_TRUE(BootInMode & BOOT_RUN);
}

TEST(CommandLine, NumbersTakeTheirValue) {
  parse({"SOF=44100"});
  EXPECT_EQ(sound_comline_freq, 44100);
  EXPECT_EQ(sound_chosen_freq, 44100);
  // An empty or absent value reads as 0. Each of these calls follows one that set a nonzero
  // number, so the zero has to come from the parsing.
  parse({"SOF="});
  EXPECT_EQ(sound_comline_freq, 0);
  parse({"RTBUFSIZE=256"});
  EXPECT_EQ(rt_buffer_size, 256);
  parse({"RTBUFSIZE"});
  EXPECT_EQ(rt_buffer_size, 0);
}

TEST(CommandLine, SwitchesReachTheirSettings) {
  // Both start as true, so that false can only come from the switches.
  TrySound = true;
  TrySHM = true;
  parse({"NOSOUND", "-noshm"});
  EXPECT_FALSE(TrySound);
  EXPECT_FALSE(TrySHM);
}

TEST(CommandLine, HelpTextIsTheUsage) {
  testing::internal::CaptureStdout();
  PrintHelpToStdout();
  std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(out.rfind(" \nvemra: run XVemra, the Atari STE emulator for X \n", 0), 0u);
  EXPECT_NE(out.find("Usage:  vemra [options] [disk_image_a [disk_image_b]] [cartridge]\n"),
            std::string::npos);
  EXPECT_NE(out.find("Options are case-independent and can be prefixed by -, --, / or nothing.\n"),
            std::string::npos);
  EXPECT_NE(out.find("play with the GUI.\n\n"), std::string::npos);
}

TEST(StartUp, TosErrorNamesTheFile) {
  // An array, not a pointer to a literal, as mkdtemp writes the final name over the X characters.
  char dir[] = "/tmp/vemra-tos-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string missing = std::string(dir) + "/none.img", bad = std::string(dir) + "/bad.img";
  FILE* f = fopen(bad.c_str(), "w");
  fputs("junk", f);
  fclose(f);
  EXPECT_EQ(std::string((char*)TOSLoadErrorText(missing.c_str())), "Can't find file " + missing);
  EXPECT_EQ(std::string((char*)TOSLoadErrorText(bad.c_str())), bad + " is not a valid TOS");
  // The file goes first, because rmdir removes only an empty folder.
  remove(bad.c_str());
  rmdir(dir);
}
