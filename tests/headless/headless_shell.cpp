// The headless driver's answers to the shell services the machine calls: no window, no
// dialogs, no event loop. Message boxes print and take the answer of closing the box; disks
// go into the drives without the disk manager; the options hold no machine changes of their
// own.
#include <cstdio>

#include "headless.h"
#include "input/input_frame.h"
#include "machine/shell_services.h"
#include "sound/sound.h"
#include "storage/blank_disk.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"

namespace {

// The result of closing a box with the buttons of flags & 0xF.
int closing_answer(unsigned flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
  }
  return IDOK;
}

TOptionChanges option_changes;

}  // namespace

int MessageBox(unsigned long, const char *text, const char *title, unsigned flags) {
  printf("%s: %s\n", title, text);
  return closing_answer(flags);
}

int Alert(const char *text, const char *title, unsigned flags) {
  int answer = MessageBox(0, text, title, flags);
  fflush(stdout);
  return answer;
}

int PeekEvent() { return 2; }
int PeekEventWait(int) { return 2; }

void GUIRunStart() {}

// As the program's end of a run: the speed switches off, the pointer released.
void GUIRunEnd() {
  slow_motion = 0;
  fast_forward = 0;
  vemr_mousemode = 0;
  mouse_move_since_last_interrupt_x = 0;
  mouse_move_since_last_interrupt_y = 0;
  mouse_change_since_last_interrupt = false;
}

void PostRunMessage() {}
void PostLoadSnapShotMessage(int) {}
void ShortcutsCheck() {}
bool GUIPauseWhenInactive() { return false; }

// The fast forward that floppy access asks for, within the run it was asked in.
void fast_forward_change(bool on, bool) {
  if (on) {
    if (fast_forward <= 0) fast_forward = 1;
    Sound_Stop(false);
  } else if (fast_forward) {
    fast_forward = 0;
    Sound_Start();
  }
  floppy_access_started_ff = false;
}

// A reset starts the machine's clock again: the headless driver's counts of a run follow it
// from here.
void (*headless_after_reset)() = nullptr;
void CheckResetDisplay(bool) {
  if (headless_after_reset) headless_after_reset();
}
void CheckResetIcon() {}
void VemrWinResize(int, int) {}
void change_window_size_for_border_change(int, int) {}
int change_fullscreen_display_mode(bool) { return 0; }

void GUIUpdateInternalSpeakerBut() {}
void GUIUpdateRecordBut() {}
void GUIUpdateMacroRecordAndPlay() {}
void GUIUpdatePortDisplay() {}
TOptionChanges &GUIOptionChanges() { return option_changes; }
void GUIUpdateMachineControls() {}
void UpdatePasteButton() {}
void osd_draw_reset_info(int, int, int, int) {}

bool GUICanGetKeys() { return bAppActive; }
void GetCursorPos(POINT *pt) {
  pt->x = window_mouse_centre_x;
  pt->y = window_mouse_centre_y;
}
void SetCursorPos(int, int) {}

// The driver's own callers say why a disk did not go in.
bool GUIDiskInsert(int drive, const char *name, const char *path, const char *member, bool) {
  if (drive < 0 || drive > 1 || !path || !*path) return false;
  if (FloppyDrive[drive].SetDisk(path, member ? member : "") != FIMAGE_OK) {
    if (FloppyDrive[drive].Empty()) FloppyDrive[drive].RemoveDisk(false);
    return false;
  }
  FloppyDrive[drive].DiskName = name;
  return true;
}

bool GUIDiskEject(int drive) {
  if (drive < 0 || drive > 1) return true;
  return FloppyDrive[drive].RemoveDisk(false);
}

void GUIDiskSwap() {
  EasyStr path[2], name[2], member[2];
  bool in[2];
  for (int d = 0; d < 2; d++) {
    path[d] = FloppyDrive[d].GetDisk();
    name[d] = FloppyDrive[d].DiskName;
    member[d] = FloppyDrive[d].DiskInZip;
    in[d] = FloppyDrive[d].NotEmpty();
    FloppyDrive[d].RemoveDisk(false);
  }
  for (int d = 0; d < 2; d++) {
    if (in[1 - d]) GUIDiskInsert(d, name[1 - d], path[1 - d], member[1 - d], false);
  }
}

void GUIDiskErrorEject(int drive) { GUIDiskEject(drive); }

// The blank disk goes into the folder written to (the working folder when none is set).
void GUIEmudetectCreateDisk(const char *name, int sides, int tracks, int sectors) {
  EasyStr path = (WriteDir.NotEmpty() ? WriteDir : EasyStr(".")) + "/" + name + ".st";
  if (floppy_create_blank_image(path, sides * tracks * sectors, sectors, sides) != 1) return;
  GUIDiskInsert(0, name, path, "", false);
}

// No file chooser: a file a snapshot names that is not where it was stays missing.
EasyStr GUILocateFile(int, const char *, const char *, const char *) { return EasyStr(); }
EasyStr GUIDiskHomeFolder() { return WriteDir; }
void GUIDiskSetNumFloppies(int n) { num_connected_floppies = uint8_t(n); }
