// The command line: one routine classifies an argument; start-up passes over
// the arguments three times (help, early options, everything).
#ifndef VEMRA_APP_CMDLINE_H
#define VEMRA_APP_CMDLINE_H

#include "support/easystr.h"

enum {
  ARG_UNKNOWN = 0,
  ARG_GDIFS = 1,
  ARG_NOSOUND = 2,
  ARG_WINDOW = 3,
  ARG_NOLPT = 4,
  ARG_NOCOM = 5,
  ARG_NOSHM = 6,
  ARG_QUITQUICKLY = 7,
  ARG_SOUNDCLICK = 8,
  ARG_HELP = 9,
  ARG_FULLSCREEN = 10,
  ARG_DOUBLECHECKSHORTCUTS = 11,
  ARG_DONTLIMITSPEED = 12,
  ARG_ACCURATEFDC = 18,
  ARG_NOPCJOYSTICKS = 19,
  ARG_OLDPORTIO = 20,
  ARG_ALLOWREADOPEN = 21,
  ARG_NOINTS = 22,
  ARG_STFMBORDER = 23,
  ARG_SCREENSHOTUSEFULLNAME = 24,
  ARG_ALLOWLPTINPUT = 25,
  ARG_NONOTIFYINIT = 26,
  ARG_SCREENSHOTALWAYSADDNUM = 27,
  ARG_PSGCAPTURE = 28,
  ARG_CROSSMOUSE = 29,
  ARG_RUN = 30,
  ARG_GDIFSBORDER = 31,
  ARG_PASTI = 32,
  ARG_NOAUTOSNAPSHOT = 33,
  ARG_NOPASTI = 34,
  ARG_SOF = 100,
  ARG_SETINIFILE = 101,
  ARG_SETTRANSFILE = 102,
  ARG_SETFONT = 103,
  ARG_SETCUTSFILE = 104,
  ARG_TAKESHOT = 107,
  ARG_SETPABUFSIZE = 108,
  ARG_RTBUFSIZE = 109,
  ARG_RTBUFNUM = 110,
  ARG_NONEW = 250,
  ARG_ALWAYSOPENNEW = 251,
  ARG_DISKIMAGEFILE = 201,
  ARG_SNAPSHOTFILE = 202,
  ARG_CARTFILE = 203,
  ARG_STPROGRAMFILE = 204,
  ARG_STPROGRAMTPFILE = 205,
  ARG_LINKFILE = 206,
  ARG_TOSIMAGEFILE = 207,
};

// The argument names the option (bare, after "-", "--" or "/", any case); with
// prefix only the name's length is compared.
bool ComLineArgCompare(const char* argument, const char* name, bool prefix = false);
// The code of the argument; value gets the option's value, or the argument
// itself for a file.
int GetComLineArgType(const char* argument, EasyStr& value);
// Applies every argument in order (once the main window exists).
void ParseCommandLine(int count, char** arguments);
void PrintHelpToStdout();

#endif
