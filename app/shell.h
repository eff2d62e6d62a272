// Start-up and shut-down: the program's globals, the fixed order in which
// every part is built and released, and the settings file's life during both.
#ifndef VEMRA_APP_SHELL_H
#define VEMRA_APP_SHELL_H

#include "machine/shell_services.h"
#include "support/configstorefile.h"
#include "support/easystr.h"

extern int _argc;
extern char** _argv;
extern EasyStr INIFile;
extern char vemr_window_title[48];
extern int MainRetVal;
extern bool NoINI;
// The settings file exists but could not be read at the start: nothing is written to it.
extern bool SettingsUnreadable;
extern EasyStr BootDisk[2];  // "." in slot 0: no boot disk and no automatic snapshot
extern EasyStr BootStateFile;
extern bool BootTOSImage;
extern int BootInMode;
const int BOOT_RUN = 0x100;
extern bool TrySHM;
extern bool TrySound;


bool Initialise();
void LoadState(ConfigStoreFile* file);
void SaveState(ConfigStoreFile* file);
void QuitVemra();
void CloseAllDialogs();
void PerformCleanShutdown();
void CleanUpVemra();
void CleanupTempFiles();
// The text of the message shown when the TOS image at path does not load.
EasyStr TOSLoadErrorText(const char* path);
// The entry point's body: the command line, the display, Initialise, the
// event loop and the shut-down. Returns the exit code.
int VemraMain(int argc, char** argv);

#endif
