// What the emulated machine needs of the program around it, and all it needs: the shell's
// state it reads and sets, the shell's services it calls, and the host back-ends it draws,
// plays and polls through. Nothing below this line of the build includes a header of the
// shell, the dialogs, the settings or the toolkit, nor reaches X11, the audio library or a
// host device.
//
// The state is defined with the machine (machine/shell_services.cpp), with the values that
// hold while no shell has changed them. The functions are implemented twice: once by the
// program (the shell in app/, dialogs/ and settings/, the host back-ends in the host/
// folders) and once by the headless driver (tests/headless/), which has no display, no
// dialogs and no host devices.
#ifndef VEMRA_MACHINE_SHELL_SERVICES_H
#define VEMRA_MACHINE_SHELL_SERVICES_H

#include <cstdint>

#include "support/easystr.h"
#include "video/display.h"

// ---------------------------------------------------------------------------------------
// The shell's state.

// Folders: the program folder and the folder written to (settings, temporary files).
extern EasyStr RunDir, WriteDir;

// The program's version, its text with a dot between the digits ("3.7.0", made by
// build_version_text) and when it was built, for the on-screen display and the
// emulator-detection registers.
const int VEMRA_VERSION = 370;
extern char vemr_version_text[32];
extern const char *vemr_version_date_text;
void build_version_text();

// Run control.
extern uint8_t RunWhenStop;      // post a run request once the run has stopped
extern bool Quitting;            // the program is ending
extern uint8_t bAppMinimized;    // the main window is iconified
extern bool bAppActive;          // the program has the input focus
extern int fast_forward, slow_motion;  // the speed switches (0 off)
extern bool FSDoVsync;           // full screen waits for the vertical blank
extern uint8_t flashlight_flag;  // the fast-forward palette is shown instead of the ST's

// The host pointer captured for the ST mouse.
extern int vemr_mousemode;     // 1 while the pointer is captured for the ST mouse
extern int no_set_cursor_pos;  // the captured pointer is never moved back
extern int window_mouse_centre_x, window_mouse_centre_y;  // the capture centre

// What the shortcuts withhold from the ST and hold down on it, as the keyboard and joystick
// code reads it. Rebuilt at every shortcut check; with no shortcut active nothing is
// withheld or held.
extern uint8_t CutDisableKey[256];     // host key codes withheld
extern int CutModDown;                 // ST modifiers held: 1 left Shift, 2 right Shift, 12 Control, 48 Alternate
extern uint8_t CutButtonDown[2];       // the ST mouse buttons (fire of sticks 0 and 1) held
extern uint32_t CutButtonMask[8];      // per host joystick, the buttons not withheld
extern uint8_t CutDisableAxis[8][20];  // per host joystick, by signed axis + 10
extern uint8_t CutDisablePOV[8][9];    // per host joystick, by hat direction
extern int MouseWheelMove;             // wheel movement since the last check, positive up
extern uint32_t CutPauseUntilSysEx_Time;  // a MIDI SysEx pause holds the run until this time

// The machine changes that the options hold for the next cold reset (-1 or empty: none).
// The options dialog's object carries them; the machine applies and clears them.
struct TOptionChanges {
  int NewMemConf0 = -1, NewMemConf1 = -1;
  int NewMonitorSel = -1;  // 0 colour, 1 monochrome, 2 and up extended-monitor rows
  EasyStr NewROMFile;
  bool NeedReset() const {
    return NewMemConf0 >= 0 || NewMonitorSel >= 0 || NewROMFile.NotEmpty();
  }
};

// ---------------------------------------------------------------------------------------
// The shell's services.

// Message box flags and results.
enum {
  MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
  MB_RETRYCANCEL = 5,
  MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
  MB_TASKMODAL = 0x2000,
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
};

// A modal message box: buttons by flags & 0xF, icon by flags & 0xF0; the result code of the
// button pressed (closing counts as the second button). Without a window to show it in, the
// message goes to standard output and the answer is that of closing the box.
int MessageBox(unsigned long owner, const char *text, const char *title, unsigned flags);
// Prints the title, ": " and the text on standard output, then shows the box.
int Alert(const char *text, const char *title, unsigned flags);

// Runs due timers and handles at most one pending host event; 2 when none was pending.
int PeekEvent();
// The same, but waits up to ms milliseconds for an event (sleeping; due timers run), so that
// a caller with time to spare does not keep the processor busy.
int PeekEventWait(int ms);

// Run control: the start and end of a run, a run request, the shortcut check, the pause
// while the program is inactive (true when it paused), the speed switches.
void GUIRunStart();
void GUIRunEnd();
void PostRunMessage();
// A snapshot load carried out once the run has stopped (request as the snapshot menu's: the
// last snapshot, 207 the reset backup, 208 the load backup).
void PostLoadSnapShotMessage(int request);
void ShortcutsCheck();
bool GUIPauseWhenInactive();
void fast_forward_change(bool on, bool flash);

// The main window follows the machine: the reset button's icon and the black screen shown
// while TOS starts, the window's size for a new picture size or border setting, and the
// full-screen video mode for the borders and monitor in use (0 on success).
void CheckResetDisplay(bool = false);
void CheckResetIcon();
void VemrWinResize(int dx, int dy);
void change_window_size_for_border_change(int oldborder, int newborder);
int change_fullscreen_display_mode(bool flag);

// The options dialog's controls: the internal-speaker check box cleared, the record button
// showing sound_record, the macro controls following the macro recorder and player, the port
// controls following the ports; and the machine changes it holds.
void GUIUpdateInternalSpeakerBut();
void GUIUpdateRecordBut();
void GUIUpdateMacroRecordAndPlay();
void GUIUpdatePortDisplay();
TOptionChanges &GUIOptionChanges();
// The options dialog's machine controls brought up to date after the machine changed
// outside the dialog (a snapshot loaded).
void GUIUpdateMachineControls();
// The paste button shows whether text waits to be typed.
void UpdatePasteButton();
// The machine information box drawn into the window over the picture at (x, y, w, h) while
// the machine stands at the TOS start after a reset.
void osd_draw_reset_info(int x, int y, int w, int h);

// Keyboard focus and the host pointer: the main window has the input focus; the pointer
// relative to the main window (the capture centre when it cannot be read); moving it.
struct POINT {
  int x, y;
};
bool GUICanGetKeys();
void GetCursorPos(POINT *pt);
void SetCursorPos(int x, int y);

// The disk manager: every insertion, ejection and swap of a floppy image goes through it, so
// that the names shown and the insert history follow the drives. Insert: path is an image
// or an archive (member: the disk inside it, empty for the first); true when the disk is in
// the drive, otherwise the reason is shown unless quiet. Eject: writes a changed image back;
// false when that failed.
bool GUIDiskInsert(int drive, const char *name, const char *path, const char *member, bool quiet);
bool GUIDiskEject(int drive);
void GUIDiskSwap();
// Ejects a drive's disk after a host file error that reopening the image did not mend.
void GUIDiskErrorEject(int drive);
// A blank disk of sides x tracks x sectors sectors named after name in the disk manager's
// home folder, put into drive A (asked for by the emulator-detection interface, which passes
// only a plain file name); nothing happens when an image of that name exists.
void GUIEmudetectCreateDisk(const char *name, int sides, int tracks, int sectors);

// The snapshot loader's media steps. A file chooser for a file that a snapshot names but that
// is not where it was (kind: SNAPSHOT_LOCATE_TOS, _DISK or _CART), starting in folder with the
// name filled in; the path chosen, empty when nothing was. The disk manager's home folder,
// and the number of drives connected, which the disk manager shows.
enum { SNAPSHOT_LOCATE_TOS = 0, SNAPSHOT_LOCATE_DISK = 1, SNAPSHOT_LOCATE_CART = 2 };
EasyStr GUILocateFile(int kind, const char *folder, const char *title, const char *name);
EasyStr GUIDiskHomeFolder();
void GUIDiskSetNumFloppies(int n);

// ---------------------------------------------------------------------------------------
// The host back-ends.

// The display back-end: the methods of VemraDisplay (video/display.h) other than those
// video/display.cpp and video/screenshot.cpp define: making the host image, locking it for
// the line drawers, putting it on the screen, the window and full-screen presentation.
//
// The colour map of 8-bit displays: entries first to first + count - 1 of new_pal stored.
void palette_store_colours(int first, int count);

// Host input: the X keyboard map read into HostKeyMap (false without a display: the map
// given stays), the pointer's buttons (bit 0 left, 1 middle, 2 right), the primary
// selection requested for pasting (false when there is none), the host joysticks polled.
bool HostKeyMapFromDisplay();
unsigned host_pointer_buttons();
bool paste_request_selection();
void JoyGetPoses();

// The console speaker: opened at the first sound start that needs it (on failure the
// setting is cleared), then set to a tone period (0 silent).
void internal_speaker_start();
void internal_speaker_sound_by_period(int period);

#endif
