/*
 * Starts the program, runs its event loop and shuts it down. VemraMain opens the X display and
 * calls Initialise, which reads the settings, allocates memory, loads a TOS, builds the main
 * window and inserts start-up disks or snapshots. The loop then hands each event to ProcessEvent
 * and calls run() when the answer is WINPROC_RUN. After a quit, PerformCleanShutdown saves the
 * settings and ends in CleanUpVemra; a failed Initialise goes straight to CleanUpVemra.
 */
#include "app/shell.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/cmdline.h"
#include "app/dialog.h"
#include "app/mainwin.h"
#include "app/dialog.h"
#include "app/shortcutbox.h"
#include "machine/shell_services.h"
#include "app/xgui.h"
#include "cpu/dispatch.h"
#include "dialogs/diskman.h"
#include "dialogs/infobox.h"
#include "dialogs/joyconfig.h"
#include "dialogs/patches.h"
#include "dialogs/harddiskman.h"
#include "app/intro.h"
#include "input/dirid.h"
#include "input/host/joydevice.h"
#include "input/macro.h"
#include "input/ikbd.h"
#include "input/host/port_devices.h"
#include "input/stports.h"
#include "input/keytable.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "machine/tos.h"
#include "settings/optionbox.h"
#include "settings/settings_chain.h"
#include "sound/host/rtaudio_output.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"
#include "toolkit/hints.h"
#include "toolkit/qvk.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/osd.h"

int _argc = 0;
char** _argv = nullptr;
EasyStr INIFile;
char vemr_window_title[48] = "";
// The exit code for a start that Initialise ends early: 0 when quitting was asked for, 1 after a
// failure.
int MainRetVal = 0;
// No TOS image is named on the command line or in the settings, which makes Initialise show the
// introduction.
bool NoINI = false;
bool SettingsUnreadable = false;
EasyStr BootDisk[2];
EasyStr BootStateFile;
bool BootTOSImage = false;
int BootInMode = 0;
bool TrySHM = true;
bool TrySound = true;

namespace {

const int MAX_PATH_LEN = 2000;

void strip_trailing_slash(EasyStr& s) {
  // The length test keeps the root folder "/" as it is.
  if (s.Length() > 1 && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

// The folder the program lives in: its own path when that is absolute, else
// the current working directory.
EasyStr find_run_dir(const char* argv0) {
  if (argv0 && argv0[0] == '/') {
    EasyStr dir = argv0;
    const char* slash = strrchr(argv0, '/');
    // "/opt/vemra/vemra" gives "/opt/vemra". For "/vemra" the last slash is at position 0, and one
    // character is kept so the result is "/".
    return dir.Lefts(int(slash - argv0) > 0 ? int(slash - argv0) : 1);
  }
  char buf[MAX_PATH_LEN + 1] = {};
  if (!getcwd(buf, MAX_PATH_LEN)) return EasyStr(".");
  EasyStr dir = buf;
  strip_trailing_slash(dir);
  return dir;
}

void build_version_texts() {
  build_version_text();
  snprintf(vemr_window_title, sizeof vemr_window_title, "Vemra KVL %s", vemr_version_text);
}

bool file_exists(const char* path) { return access(path, F_OK) == 0; }


// Turns each way of failing, a zero from make_Mem, a false from make_Rom or a thrown bad_alloc,
// into false, so the caller can show a message and end the start.
bool alloc_memory(int bank1, int bank2) {
  try {
    if (make_Mem(bank1, bank2) == 0) return false;
    return make_Rom();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The TOS image: the one named on the command line or in the settings, else
// chosen by the user until one loads. Only an image that loaded goes into the
// settings, so a refused one is not tried again at the next start.
bool load_tos_until_chosen(ConfigStoreFile& ini) {
  // An image named on the command line is already in ROMFile and takes the place of the settings'
  // one.
  if (!BootTOSImage) ROMFile = ini.GetStr("Machine", "ROM_File", RunDir + "/tos.img");
  for (;;) {
    if (load_TOS(ROMFile) == 0) {
      ini.SetStr("Machine", "ROM_File", ROMFile);
      return true;
    }
    // With no name there was nothing to load, so the user goes to the file selector without an
    // error message.
    if (ROMFile.NotEmpty()) {
      MessageBox(0, TOSLoadErrorText(ROMFile), Translation("Error Loading OS"),
                 MB_ICONEXCLAMATION | MB_TASKMODAL);
    }
    fileselect.set_corner_icon(&Ico16, 24);
    ROMFile = fileselect.choose(XD, RunDir, "", Translation("Select TOS Image"),
                                FSM_LOAD | FSM_LOAD_MUSTEXIST, romfile_parse_routine, ".img");
    // An empty path means that nothing was chosen, and the start is given up.
    if (ROMFile.Empty()) return false;
  }
}

// Picks one of three starts: a snapshot, which needs both BootDisk[0] and BootStateFile set; the
// disks named; or the automatically saved snapshot. The last does not set BOOT_RUN, so the machine
// stays stopped.
void boot_media() {
  if (BootDisk[0].NotEmpty() && BootStateFile.NotEmpty()) {
    if (LoadSnapShot(BootStateFile, true, true, true)) BootInMode |= BOOT_RUN;
    LastSnapShot = BootStateFile;
  } else if (BootDisk[0].NotEmpty()) {
    for (int drive = 0; drive < 2; drive++) {
      EasyStr& path = BootDisk[drive];
      // A path of "." leaves the drive as it is.
      if (path.Empty() || strcasecmp(path, ".") == 0) continue;
      // Only a disk that went into the first drive asks for a run; one in the second drive does
      // not.
      if (DiskMan.InsertDisk(drive, TDiskManager::DiskTitleOf(path), path, false, "", false, false) && drive == 0) {
        BootInMode |= BOOT_RUN;
      }
    }
  } else if (AutoLoadSnapShot && !BootTOSImage) {
    EasyStr path = WriteDir + "/" + AutoSnapShotName + ".sts";
    if (file_exists(path)) LoadSnapShot(path, false, true, false);
  }
}

// "vemra.new": the on-screen display's scroller texts.
void read_scrollers() {
  FILE* f = fopen(RunDir + "/vemra.new", "r");
  if (!f) return;
  char line[200];
  bool in_section = false;
  int blanks = 0;
  // Lines outside a section are skipped unless they are one of the three headings. A blank line
  // ends a section, and the second blank line outside sections ends the reading.
  while (fgets(line, 198, f)) {
    size_t n = strlen(line);
    // The newline goes first, so that the carriage return of a CR LF ending is then last and can
    // be removed too.
    if (n && line[n - 1] == '\n') line[--n] = 0;
    if (n && line[n - 1] == '\r') line[--n] = 0;
    if (in_section) {
      if (n == 0) {
        in_section = false;
      } else {
        osd_scroller_array.Add(line);
      }
      continue;
    }
    if (n == 0) {
      if (++blanks >= 2) break;
      continue;
    }
    if (strcasecmp(line, "[SCROLLERS]") == 0 || strcasecmp(line, "[XSCROLLERS]") == 0 ||
        strcasecmp(line, "[UNIXSCROLLERS]") == 0) {
      in_section = true;
    }
  }
  fclose(f);
}

}  // namespace

EasyStr TOSLoadErrorText(const char* path) {
  if (!file_exists(path)) return Translation("Can't find file") + " " + path;
  return EasyStr(path) + " " + Translation("is not a valid TOS");
}

// Only the names the program makes itself go: a user's "MSAGAME.TMP" stays.
void CleanupTempFiles() { floppy_remove_leftover_temp_files(WriteDir.c_str()); }

bool Initialise() {
  WriteDir = RunDir;
  build_version_texts();
  runstate = RUNSTATE_STOPPED;
  TranslateFileName = RunDir + "/Translate.txt";
  INIFile = WriteDir + "/vemra.ini";

  bool quit_quickly = false;
  // This first pass picks out the arguments needed before the settings are opened;
  // ParseCommandLine goes over the command line again once the window exists.
  for (int i = 1; i < _argc; i++) {
    EasyStr value;
    switch (GetComLineArgType(_argv[i], value)) {
      case ARG_SETINIFILE: INIFile = value; break;
      case ARG_SETTRANSFILE:
        // A translation file that does not exist is ignored and the default name stays.
        if (file_exists(value)) TranslateFileName = value;
        break;
      case ARG_TOSIMAGEFILE:
        ROMFile = value;
        BootTOSImage = true;
        break;
      case ARG_QUITQUICKLY: quit_quickly = true; break;
    }
  }

  ConfigStoreFile ini(INIFile);
  // Worked out before anything can store a ROM_File, since load_tos_until_chosen writes that
  // entry.
  NoINI = !BootTOSImage && ini.GetStr("Machine", "ROM_File", "").Empty();
  ini.SetInt("Main", "DebugBuild", 0);
  ini.SetStr("Update", "CurrentVersion", vemr_version_text);
  if (quit_quickly) {
    MainRetVal = 0;
    return false;
  }
  // A settings file that cannot be read is never written over (the store refuses), so the
  // settings and disk histories in it survive this start with the built-in settings.
  SettingsUnreadable = ini.unreadable;
  if (SettingsUnreadable) {
    Alert(INIFile + " " + Translation("exists but cannot be read.") + " " +
              Translation("Vemra starts with its built-in settings and saves none of them, so nothing in that file is lost."),
          Translation("Settings File Not Read"), MB_ICONEXCLAMATION);
  }

  srand(timeGetTime());
  InitTranslations();
  TDiskManager::InitGetContents();
  CleanupTempFiles();

  int bank1 = ini.GetInt("Machine", "Mem_Bank_1", 1), bank2 = ini.GetInt("Machine", "Mem_Bank_2", 1);
  // A bank code out of range (a second one included) would end the start: 1 MB then.
  if ((bank1 != 0 && bank1 != 1 && bank1 != 2 && bank1 != 4) || bank2 < 0 || bank2 > 4) bank1 = bank2 = 1;
  if (!alloc_memory(bank1, bank2)) {
    MessageBox(0, Translation("Could not allocate enough memory!"), Translation("Out Of Memory"),
               MB_ICONEXCLAMATION | MB_TASKMODAL);
    MainRetVal = 1;
    return false;
  }
  vemrdos_init();
  if (!draw_routines_init()) {
    MainRetVal = 1;
    return false;
  }

  // 2 stands for the normal TOS step. After an introduction that returns 0 the TOS is already
  // loaded, and load_tos_until_chosen is skipped.
  int intro = NoINI ? VemraIntro() : 2;
  if (intro == 1) {
    MainRetVal = 1;
    return false;
  }
  if (intro == 2 && !load_tos_until_chosen(ini)) {
    MainRetVal = 1;
    return false;
  }

  CartFile = ini.GetStr("Machine", "Cart_File", CartFile);
  // A cartridge that fails to load is forgotten, and the start goes on without one.
  if (CartFile.NotEmpty() && load_cart(CartFile) != 0) CartFile = "";
  cpu_routines_init();
  HD6301.Init();
  if (!MakeGUI()) {
    MainRetVal = 1;
    return false;
  }
  ParseCommandLine(_argc - 1, _argv + 1);

  if (ini.GetInt("Options", "NoSHM", 0)) TrySHM = false;
  if (TrySHM) {
    // Shared memory is listed ahead of plain X drawing; the 0 ends the list.
    Disp.SetMethods(DISP_METHOD_XSHM, DISP_METHOD_X, 0);
  } else {
    Disp.SetMethods(DISP_METHOD_X, 0);
  }
  Disp.Init();

  x_sound_lib = ini.GetInt("Sound", "Library", x_sound_lib);
  // NoPortAudio switches the sound library off for one start only: IgnoreNoPortAudio is set to 1
  // here, so the next start passes this test by.
  if (ini.GetInt("Sound", "NoPortAudio", 0) && ini.GetInt("Sound", "IgnoreNoPortAudio", 0) == 0) {
    x_sound_lib = 0;
    ini.SetInt("Sound", "IgnoreNoPortAudio", 1);
  }
  if (TrySound) TrySound = x_sound_lib != 0;
  if (TrySound) InitSound();

  init_DirID_to_text();
  if (!SettingsUnreadable) ini.SaveTo(INIFile);
  LoadState(&ini);

  power_on();
  draw_init_resdependent();
  draw(true);
  if (ShowTips) hints.start();
  qvk::set_timer(VemrWin, MAIN_TIMER_ID, MAIN_TIMER_MS, timerproc, nullptr);

  boot_media();
  // Comes after the settings and boot media are loaded, as both can leave the machine differing
  // from the chosen options.
  if (OptionBox.NeedReset()) reset_st(RESET_NOBACKUP);
  CheckResetDisplay();
  res_change();
  ini.Close();

  XMapWindow(XD, VemrWin);
  XFlush(XD);
  if (BootInMode & BOOT_RUN) {
    // The window has only just been mapped and may not have the focus yet. In that case FocusIn in
    // VemrWinProc posts the run later.
    if (GetForegroundWindow() == VemrWin) {
      PostRunMessage();
    } else {
      BootRunWhenFocused = true;
    }
  }
  return true;
}

void LoadState(ConfigStoreFile* file) {
  LoadAllDialogData(true, INIFile, nullptr, file);
  read_scrollers();
}

void SaveState(ConfigStoreFile* file) {
  SaveAllDialogData(true, INIFile, file);
  // The automatic snapshot goes to the same path that boot_media looks for at the next start.
  if (AutoLoadSnapShot) SaveSnapShot(WriteDir + "/" + AutoSnapShotName + ".sts", -1, false);
}

// Only marks the program as quitting and asks a run to stop; the clean-up happens after the loop
// in VemraMain has ended.
void QuitVemra() {
  Quitting = true;
  if (runstate == RUNSTATE_RUNNING) {
    runstate = RUNSTATE_STOPPING;
  } else if (FullScreen) {
    Disp.ChangeToWindowedMode(false);
  }
  // Auto-repeat belongs to the whole X server and would otherwise stay off after the program ends.
  if (XD) XAutoRepeatOn(XD);
}

void CloseAllDialogs() {
  HardDiskMan.Hide();
  DiskMan.Hide();
  JoyConfig.Hide();
  InfoBox.Hide();
  ShortcutBox.Hide();
  PatchesBox.Hide();
}

void PerformCleanShutdown() {
  // A settings file that could not be read at the start stays as it is: the settings are
  // saved into a store open on no file, which writes nothing.
  ConfigStoreFile ini(SettingsUnreadable ? nullptr : INIFile.c_str());
  // The hard-drive manager closes without applying its edits; which dialogs were open goes
  // into the settings before they are closed.
  HardDiskMan.Hide();
  for (int i = 0; i < nVemrDialogs; i++) DialogList[i]->SaveVisible(&ini);
  CloseAllDialogs();
  SaveState(&ini);
  if (!ini.Close()) {
    Alert(Translation("Vemra could not save its settings to") + " " + INIFile + ".",
          Translation("Settings Not Saved"), MB_ICONEXCLAMATION);
  }
  CleanUpVemra();
}

// Also called when Initialise fails part of the way through, so the display and the window may be
// missing and are tested for.
void CleanUpVemra() {
  if (XD && VemrWin) qvk::kill_timer(VemrWin, QVK_ANY_ID);
  macro_end(3);
  CloseAllDialogs();
  for (TSTPort& port : STPort) port.Close();
  vemrdos_close_all_files();
  Disp.Release();
  osd_free_logo();
  SoundRelease();
  FreeJoysticks();
  CleanupGUI();
  DestroyKeyTable();
  // The display is closed after the parts that hold X resources are released, since they need the
  // connection to free them.
  if (XD) XCloseDisplay(XD);
  XD = nullptr;
  remove_cart();
  free_Mem();
  free_Rom();
  free(TranslateBuf);
  free(TranslateUpperBuf);
  TranslateBuf = TranslateUpperBuf = nullptr;
}

int VemraMain(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines show as they happen
  _argc = argc;
  _argv = argv;
  for (int i = 1; i < argc; i++) {
    EasyStr value;
    // Help is answered before the display is opened, so it works without an X server.
    if (GetComLineArgType(argv[i], value) == ARG_HELP) {
      PrintHelpToStdout();
      return 0;
    }
  }
  RunDir = find_run_dir(argv[0]);
  printf("\n-- Vemra Engine v");
  printf("1");
  printf(" --\n\n");
  printf("Vemra will save all its settings to %s\n", (char*)RunDir);
  fflush(stdout);
  HD6301.Init();
  port_devices_use_host();

  XD = XOpenDisplay(nullptr);
  if (!XD) {
    printf("\nFailed to open X display\n");
    return 1;
  }
  // Replaces Xlib's default handler, which ends the program on an X error.
  XSetErrorHandler(HandleXError);
  qvk::modal_notifyproc = vemra_qvk_modal_notify;
  InitColoursAndIcons();
  strip_trailing_slash(RunDir);

  if (!Initialise()) {
    CleanUpVemra();
    return MainRetVal;
  }

  XEvent ev;
  // After Quitting is set the loop still works through the events already queued.
  while (!Quitting || XPending(XD)) {
    qvk::wait_for_event(XD, &ev, 0);
    if (ProcessEvent(&ev) != WINPROC_RUN) continue;
    // The mouse is not captured when holding fast forward or slow motion started the run, which
    // state 3 stands for.
    if (GetForegroundWindow() == VemrWin && fast_forward != 3 && slow_motion != 3 &&
        (KVLOption.CaptureMouse)) {
      SetVemrMouseMode(1);
    }
    if (RunBut) RunBut->set_check(true);
    run();
    if (RunBut) RunBut->set_check(false);
  }

  // VemrWin is 0 if the window was already destroyed.
  if (VemrWin) {
    XUnmapWindow(XD, VemrWin);
    XFlush(XD);
  }
  EasyStr backup = SnapShotGetLastBackupPath();
  // The last backup snapshot does not outlive the session.
  if (backup.NotEmpty()) DeleteFile(backup);
  PerformCleanShutdown();
  return 0;
}
