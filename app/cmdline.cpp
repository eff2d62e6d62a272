/*
 * Turns each command-line argument into a code and an optional value, then applies the codes to
 * the program's global settings. GetComLineArgType tries the option table first and falls back on
 * the file extension, so a bare word that names an option is not looked at as a file.
 * ParseCommandLine calls it for each argument in turn and writes straight into globals. Order on
 * the line matters: a repeated SOF= takes the last value, disk images fill free slots, and the
 * first TOS image that loads is kept.
 */
#include "app/cmdline.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mainwin.h"
#include "app/shell.h"
#include "input/host_options.h"
#include "input/host/joydevice.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "settings/optionbox.h"
#include "sound/sound_output.h"
#include "storage/fdc.h"
#include "storage/gemdos.h"
#include "storage/zip.h"
#include "video/display.h"

namespace {

struct ArgName {
  const char* name;
  int code;
  // Set for options that can carry a value. A name ending in "=" matches only with it; RTBUFSIZE
  // and RTBUFNUM lack it, so text that merely starts with them matches too.
  bool prefix;
};

// Whole names are tested before prefixes, in this order: the first match wins
// ("SCREENSHOTUSEFULLNAME" is not taken for "SCREENSHOT").
const ArgName kArgs[] = {
    {"NODD", ARG_GDIFS, false},
    {"GDI", ARG_GDIFS, false},
    {"NODS", ARG_NOSOUND, false},
    {"NOSOUND", ARG_NOSOUND, false},
    {"WINDOW", ARG_WINDOW, false},
    {"FULLSCREEN", ARG_FULLSCREEN, false},
    {"NONEW", ARG_NONEW, false},
    {"OPENNEW", ARG_ALWAYSOPENNEW, false},
    {"NOLPT", ARG_NOLPT, false},
    {"NOCOM", ARG_NOCOM, false},
    {"NOSHM", ARG_NOSHM, false},
    {"SCLICK", ARG_SOUNDCLICK, false},
    {"HELP", ARG_HELP, false},
    {"H", ARG_HELP, false},
    {"QUITQUICKLY", ARG_QUITQUICKLY, false},
    {"DOUBLECHECKSHORTCUTS", ARG_DOUBLECHECKSHORTCUTS, false},
    {"DONTLIMITSPEED", ARG_DONTLIMITSPEED, false},
    {"ACCURATEFDC", ARG_ACCURATEFDC, false},
    {"NOPCJOYSTICKS", ARG_NOPCJOYSTICKS, false},
    {"OLDPORTIO", ARG_OLDPORTIO, false},
    {"ALLOWREADOPEN", ARG_ALLOWREADOPEN, false},
    {"NOINTS", ARG_NOINTS, false},
    {"STFMBORDER", ARG_STFMBORDER, false},
    {"SCREENSHOTUSEFULLNAME", ARG_SCREENSHOTUSEFULLNAME, false},
    {"SCREENSHOTALWAYSADDNUM", ARG_SCREENSHOTALWAYSADDNUM, false},
    {"ALLOWLPTINPUT", ARG_ALLOWLPTINPUT, false},
    {"NONOTIFYINIT", ARG_NONOTIFYINIT, false},
    {"PSGCAPTURE", ARG_PSGCAPTURE, false},
    {"CROSSMOUSE", ARG_CROSSMOUSE, false},
    {"RUN", ARG_RUN, false},
    {"GDIFSBORDER", ARG_GDIFSBORDER, false},
    {"PASTI", ARG_PASTI, false},
    {"NOPASTI", ARG_NOPASTI, false},
    {"NOAUTOSNAPSHOT", ARG_NOAUTOSNAPSHOT, false},
    {"SOF=", ARG_SOF, true},
    {"FONT=", ARG_SETFONT, true},
    {"SCREENSHOT=", ARG_TAKESHOT, true},
    {"SCREENSHOT", ARG_TAKESHOT, true},
    {"PABUFSIZE=", ARG_SETPABUFSIZE, true},
    {"RTBUFSIZE", ARG_RTBUFSIZE, true},
    {"RTBUFNUM", ARG_RTBUFNUM, true},
    {"INI=", ARG_SETINIFILE, true},
    {"TRANS=", ARG_SETTRANSFILE, true},
    {"CUTS=", ARG_SETCUTSFILE, true},
};

const int MAX_VALUE = 1999;

// Longer strings are cut without a message: 2500 characters come back as the first 1999.
EasyStr capped(const char* s) {
  EasyStr v = s;
  if (v.Length() > MAX_VALUE) v = v.Lefts(MAX_VALUE);
  return v;
}

// The text after the first "=", or empty.
EasyStr after_equals(const char* argument) {
  // Later "=" signs stay in the value: INI=a=b gives a=b. A bare SCREENSHOT has none and gives the
  // empty string.
  const char* eq = strchr(argument, '=');
  return eq ? EasyStr(eq + 1) : EasyStr();
}

// Looks for the last dot after the last slash, so a dot in a folder name is no extension:
// /games.v2/disk gives ARG_UNKNOWN, while game.v2.stc is judged by stc.
int file_code(const char* path) {
  const char* name = strrchr(path, '/');
  name = name ? name + 1 : path;
  const char* dot = strrchr(name, '.');
  if (!dot) return ARG_UNKNOWN;
  const char* ext = dot + 1;
  if (ExtensionIsDisk(ext)) return ARG_DISKIMAGEFILE;
  struct Ext {
    const char* ext;
    int code;
  };
  static const Ext kExts[] = {{"STS", ARG_SNAPSHOTFILE},   {"STC", ARG_CARTFILE},
                              {"PRG", ARG_STPROGRAMFILE},  {"APP", ARG_STPROGRAMFILE},
                              {"TOS", ARG_STPROGRAMFILE},  {"GTP", ARG_STPROGRAMTPFILE},
                              {"TTP", ARG_STPROGRAMTPFILE}, {"LNK", ARG_LINKFILE},
                              {"IMG", ARG_TOSIMAGEFILE},   {"ROM", ARG_TOSIMAGEFILE}};
  for (const Ext& e : kExts) {
    if (strcasecmp(ext, e.ext) == 0) return e.code;
  }
  return ARG_UNKNOWN;
}

}  // namespace

// Drops one leading "/" or "-", then one more "-", so /HELP, -HELP and --HELP compare alike. With
// the prefix name SOF=, --sof=44100 becomes sof=44100 and its first four characters match.
bool ComLineArgCompare(const char* argument, const char* name, bool prefix) {
  if (*argument == '/' || *argument == '-') argument++;
  if (*argument == '-') argument++;
  if (prefix) return strncasecmp(argument, name, strlen(name)) == 0;
  return strcasecmp(argument, name) == 0;
}

// value is cleared first and stays empty for whole-name options, so nothing from an earlier call
// is left in it. SOF=44100 returns ARG_SOF with the value 44100.
int GetComLineArgType(const char* argument, EasyStr& value) {
  value = "";
  for (const ArgName& a : kArgs) {
    if (!ComLineArgCompare(argument, a.name, a.prefix)) continue;
    if (a.prefix) {
      value = after_equals(argument);
      // Only these three file names are capped here; the other option values keep their full
      // length.
      if (a.code == ARG_SETINIFILE || a.code == ARG_SETTRANSFILE || a.code == ARG_SETCUTSFILE) {
        value = capped(value);
      }
    }
    return a.code;
  }
  value = capped(argument);
  return file_code(argument);
}

void ParseCommandLine(int count, char** arguments) {
  // Starts at index 0, so a program name in the list would be classified like the other arguments.
  for (int i = 0; i < count; i++) {
    EasyStr value;
    switch (GetComLineArgType(arguments[i], value)) {
      case ARG_NOSOUND: TrySound = false; break;
      case ARG_NOLPT: AllowLPT = false; break;
      case ARG_NOCOM: AllowCOM = false; break;
      case ARG_NOSHM: TrySHM = false; break;
      case ARG_DONTLIMITSPEED: disable_speed_limiting = true; break;
      case ARG_ACCURATEFDC: floppy_instant_sector_access = false; break;
      case ARG_NOPCJOYSTICKS: DisablePCJoysticks = true; break;
      case ARG_ALLOWREADOPEN: vemrdos_comline_read_is_rb = true; break;
      case ARG_SCREENSHOTUSEFULLNAME: Disp.ScreenShotUseFullName = true; break;
      case ARG_SCREENSHOTALWAYSADDNUM: Disp.ScreenShotAlwaysAddNum = true; break;
      case ARG_PSGCAPTURE: psg_always_capture_on_start = true; break;
      case ARG_CROSSMOUSE: no_set_cursor_pos = 1; break;
      case ARG_RUN: BootInMode |= BOOT_RUN; break;
      case ARG_NOAUTOSNAPSHOT:
        // The dots make both slots non-empty, so disk images later on the line are not put in
        // them; images named earlier are replaced.
        BootDisk[0] = ".";
        BootDisk[1] = ".";
        break;
      case ARG_SOF:
        // atoi gives 0 for text that is no number. Both frequencies get the same value.
        sound_comline_freq = atoi(value);
        sound_chosen_freq = sound_comline_freq;
        break;
      case ARG_RTBUFSIZE: rt_buffer_size = atoi(value); break;
      case ARG_TAKESHOT:
        // The command line is read before the display has an image: the first frame drawn
        // takes the screenshot (under this name, or a numbered one when it is empty).
        Disp.ScreenShotNextFile = value;
        DoSaveScreenShot |= 1;
        break;
      case ARG_DISKIMAGEFILE:
        // The first image goes to slot 0, the second to slot 1, and a third is ignored.
        if (BootDisk[0].Empty()) {
          BootDisk[0] = value;
        } else if (BootDisk[1].Empty()) {
          BootDisk[1] = value;
        }
        break;
      case ARG_SNAPSHOTFILE:
        // A state file takes over both disk slots as well; with several on the line, the last is
        // kept.
        BootDisk[0] = ".";
        BootDisk[1] = ".";
        BootStateFile = value;
        break;
      case ARG_CARTFILE:
        // 0 means the cartridge loaded. On failure CartFile keeps its old name and the option box
        // is not refreshed.
        if (load_cart(value) == 0) {
          CartFile = value;
          OptionBox.MachineUpdateIfVisible();
        }
        break;
      case ARG_TOSIMAGEFILE:
        // The flag is tested before loading, so once one image has loaded, later ones are not even
        // tried. A failed load leaves the flag clear and the next image gets its chance.
        if (!BootTOSImage && load_TOS(value) == 0) {
          ROMFile = value;
          BootTOSImage = true;
        }
        break;
      // Codes with no case above, such as ARG_HELP or ARG_SETINIFILE, change nothing in this pass.
      default: break;
    }
  }
}

// puts ends the line and printf does not, so a printf piece runs on into the next call. The printf
// texts are format strings: a percent sign added to one must be doubled.
void PrintHelpToStdout() {
  puts(" \nvemra: run XVemra, the Atari STE emulator for X ");
  puts("Usage:  vemra [options] [disk_image_a [disk_image_b]] [cartridge]");
  puts("        vemra [options] [state_file]\n ");
  printf("  disk image: name of disk image (extension ST/MSA/DIM/STT/ZIP/RAR) ");
  printf("for Vemra to load.  If 2 disks are specified, the first ");
  puts("will be ST drive A: and the second drive B:.\n ");
  puts("  cartridge:  name of a cartridge image (.STC) to be loaded.\n ");
  printf("  state file: previously saved state file (.STS) to load.  If none ");
  printf("is specified, Vemra will load \"auto.sts\" provided ");
  puts("the relevant option is checked in the Options dialog.\n ");
  puts("  tos image:  name of TOS image to use (.IMG or .ROM).\n ");
  printf("  options:    list of options separated by spaces.  Options are case-");
  puts("independent and can be prefixed by -, --, / or nothing.");
  puts("              NOSHM: disable use of Shared Memory.");
  puts("              NOSOUND: no sound output.");
  puts("              SOF=<n>: set sound output frequency to <n> Hz.");
  puts("              PABUFSIZE=<n>: set PortAudio buffer size to <n> samples.");
  puts("              FONT=<string>: use a different font.");
  puts("              HELP: print this message and quit.");
  printf("              INI=<file>: use <file> instead of vemra.ini to ");
  puts("initialise options.");
  printf("              TRANS=<file>: use <file> instead of searching for ");
  printf("Translate.txt or Translate_*.txt to ");
  puts("translate the GUI text.\n ");
  printf("All of these options (except INI= and TRANS=) can be changed ");
  printf("from the GUI once Vemra is running.  It is easiest just to run ");
  puts("Vemra and play with the GUI.\n");
}
