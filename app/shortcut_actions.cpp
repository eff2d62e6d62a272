// What each shortcut action does when its inputs go down and when they come up again.
#include <cstdio>

#include "app/gui.h"
#include "app/mainwin.h"
#include "app/shell.h"
#include "app/shortcuts.h"
#include "app/snapshot_menu.h"
#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "dialogs/joyconfig.h"
#include "input/ikbd.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "input/macro.h"
#include "input/paste.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "settings/optionbox.h"
#include "sound/sound.h"
#include "sound/sound_record.h"
#include "support/clock.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "video/display.h"
#include "video/osd.h"
#include "video/shifter.h"

namespace {

// The upper limit is tested before a step is added, so it bounds the starting speed, not the
// result. From 127999999 one more step is allowed and gives 128999999; from 128000000 a further
// step is refused.
const unsigned CPU_HZ_STEP = 1000000, CPU_HZ_MAX_BEFORE_STEP = 127999999;
const int SYSEX_PAUSE_MS = 5000;
const int SHOW_BORDERS_FRAMES = 50;

bool running() { return runstate == RUNSTATE_RUNNING; }
void raise_main_window() {
  if (XD && VemrWin) SetForegroundWindow(VemrWin);
}

// The actions that act on every check while held; all others act on the press only.
bool repeats_while_held(int action) {
  switch (action) {
    case 20: case 21: case 34: case 35: case 36: case 37: case 43: return true;
  }
  return false;
}

// ST modifiers a "Press ST Key" shortcut holds while it is held.
int modifiers_held_by(int key) {
  // Bits 1 and 2 are the two shift keys, so the plain VK_SHIFT sets both and gives 3. For Control
  // and Alt either side sets the whole pair of bits, 0xC or 0x30.
  int m = 0;
  if (key == VK_SHIFT || key == VK_LSHIFT) m |= 1;
  if (key == VK_SHIFT || key == VK_RSHIFT) m |= 2;
  if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL) m |= 0xC;
  if (key == VK_MENU || key == VK_LMENU || key == VK_RMENU) m |= 0x30;
  return m;
}

// A press and its release pass the same gate: a key value of 0xFF00 or above means no key, and
// nothing is sent unless the emulation runs and the GUI may take keys. VK_SHIFT goes out as the
// left and the right key, both down or both up.
void press_st_key(const TYPE_SHORTCUTINFO &inf, bool up) {
  if (inf.st_key >= 0xFF00 || !running() || !GUICanGetKeys()) return;
  if (inf.st_key == VK_SHIFT) {
    HandleKeyPress(unsigned(VK_LSHIFT), up, 2);
    HandleKeyPress(unsigned(VK_RSHIFT), up, 2);
  } else {
    HandleKeyPress(inf.st_key, up, 8);
  }
}

// The low byte of st_char is the scan code and bits 0x100 and 0x200 ask for the two modifiers. For
// 0x11E the first modifier is asked for, then 0x1E (down) and 0x9E (up, the same code with bit 7
// set) are written. The modifiers change before the codes and are put back after them, or the
// character would be typed with whatever was held.
void type_st_char(const TYPE_SHORTCUTINFO &inf) {
  if (inf.st_char == 0 || !running()) return;
  int saved[3] = {0, 0, 0};
  ShiftSwitchChangeModifiers((inf.st_char & 0x100) != 0, (inf.st_char & 0x200) != 0, saved);
  uint8_t scan = uint8_t(inf.st_char & 0xFF);
  keyboard_buffer_write_n_record(scan);
  keyboard_buffer_write_n_record(uint8_t(scan | 0x80));
  ShiftSwitchRestoreModifiers(saved);
}

// Snapshot menu requests, with the tool bar's button shown pressed while one runs.
bool snapshot_menu_has(int request) {
  // The menu's own list is built and searched, so the answer matches what the menu would offer.
  // The first data value of an item is its request number; items without data are passed over.
  EasyStringList items(eslNoSort, eslNoSort);
  SnapShotGetOptions(&items);
  for (int i = 0; i < items.count; i++) {
    if (items[i].NumData && items[i].Data[0] == request) return true;
  }
  return false;
}
void snapshot_request(int request) {
  // The newest history entry: nothing, not even the button, when there is none.
  if (request == SNAPSHOT_ACTION_HISTORY && !snapshot_menu_has(SNAPSHOT_ACTION_HISTORY)) return;
  if (SnapShotBut) SnapShotBut->set_check(true);
  SnapShotProcess(request);
  if (SnapShotBut) SnapShotBut->set_check(false);
}

// Sound output type and recording, as the options dialog changes them.
void sound_mode_change(int mode) {
  // The mode changes only between stop and start, so the old output is closed under the mode that
  // opened it. While the emulation is stopped just the mode is stored.
  Sound_Stop(true);
  sound_mode = mode;
  if (running()) Sound_Start();
}
void toggle_mute() {
  // The mode is remembered only when leaving an audible one, so muting never overwrites it with
  // mute itself. With mode 2, the first call stores 2 and mutes, the second brings 2 back.
  if (sound_mode != SOUND_MODE_MUTE) sound_last_mode = sound_mode;
  sound_mode_change(sound_mode != SOUND_MODE_MUTE ? SOUND_MODE_MUTE : sound_last_mode);
}
void set_record(bool on) {
  // Asking for the state already in force opens or closes no file, so a second "on" cannot start a
  // new file over a running recording. The button is refreshed either way.
  if (!on && sound_record) {
    sound_record_close_file();
    sound_record = false;
  } else if (on && !sound_record) {
    timer = timeGetTime();
    // The start time lies 100 ms after the moment of the request.
    sound_record_start_time = timer + 100;
    sound_record = true;
    sound_record_open_file();
  }
  OptionBox.UpdateRecordBut();
}

// A new empty macro file for a recording, in the macro folder under the write folder; ""
// when it cannot be made.
EasyStr create_macro_file() {
  EasyStr folder = WriteDir + "/" + Translation("macros");
  // The result is not looked at, because the folder may already be there. If it could not be made,
  // the fopen below fails and the empty path tells the caller.
  CreateDirectory(folder, nullptr);
  EasyStr path = GetUniquePath(folder, Translation("New Macro") + ".stmac");
  FILE *f = fopen(path, "wb");
  if (!f) return "";
  fclose(f);
  return path;
}
void record_macro_start_stop() {
  // The argument 1 stands for recording and 2 for playback in the macro calls here. The file name
  // has to be set before macro_advance(1), and without a file no recording begins.
  if (macro_record) {
    macro_end(1);
    return;
  }
  EasyStr path = create_macro_file();
  if (path.Empty()) return;
  macro_record_file = path;
  macro_advance(1);
}

// An ST stick switched on or off, with the Active box of the joystick dialog's column that
// shows it.
void toggle_stick(int s) {
  Joy[s].ToggleKey = Joy[s].ToggleKey == 0 ? 1 : 0;
  // The dialog shows two sticks, starting at BasePort. With BasePort 0, stick 1 maps to column 1;
  // a stick outside the two columns still toggles, but no box is touched.
  int c = s - TJoystickConfig::BasePort;
  if (JoyConfig.IsVisible() && JoyConfig.ConfigST && c >= 0 && c < 2 && JoyConfig.ActiveBox[c].win) {
    JoyConfig.ActiveBox[c].set_check(Joy[s].ToggleKey != 0);
  }
}

// Every hard drive off, or on again; an open hard-drive manager shows the switch as it is.
void toggle_hard_drives() {
  // The switch is flipped before update_mount, which is called for both directions.
  HardDiskMan.DisableHardDrives = !HardDiskMan.DisableHardDrives;
  if (HardDiskMan.DisableBut.win) HardDiskMan.DisableBut.set_check(HardDiskMan.DisableHardDrives);
  HardDiskMan.update_mount();
}

void change_cpu_speed(int delta) {
  // Only the sign of delta counts; the size of a step is fixed. Going down stops at CpuNormalHz,
  // so steps taken up from the normal speed lead back to exactly that speed. The event plans are
  // rebuilt after each change.
  if (delta > 0 && n_cpu_cycles_per_second > CPU_HZ_MAX_BEFORE_STEP) return;
  if (delta < 0 && n_cpu_cycles_per_second <= CpuNormalHz) return;
  n_cpu_cycles_per_second = delta > 0 ? n_cpu_cycles_per_second + CPU_HZ_STEP
                                      : n_cpu_cycles_per_second - CPU_HZ_STEP;
  if (running()) osd_init_run(false);
  prepare_cpu_boosted_event_plans();
}

// Full screen comes with the next run: a running one stops and starts again at once.
void want_full_screen(bool on) {
  // The flag is set before the run is stopped, so that it is in place when RunWhenStop brings the
  // next run. With the emulation stopped, only the flag and the button change.
  Disp.GoToFullscreenOnRun = on;
  if (FullScreenBut) FullScreenBut->set_check(on);
  if (running()) {
    runstate = RUNSTATE_STOPPING;
    RunWhenStop = true;
  }
}
void full_screen_action(int action) {
  // The toggle is first turned into one of the two plain requests, so the tests below handle all
  // three actions. A request for the state already shown does nothing.
  if (action == CUT_TOGGLE_FULLSCREEN) action = FullScreen ? CUT_WINDOWED : CUT_FULLSCREEN;
  if (action == CUT_FULLSCREEN && !FullScreen && Disp.CanGoToFullScreen()) want_full_screen(true);
  if (action == CUT_WINDOWED && FullScreen) want_full_screen(false);
}

void mouse_action(int action) {
  // Action 7 takes the mouse, 8 gives it back and any other value (9) toggles. In full screen this
  // is done by starting or stopping the run, in a window by the mouse mode, which changes only
  // while running.
  if (action == 7) {
    if (FullScreen) {
      if (!running()) {
        raise_main_window();
        PostRunMessage();
      }
    } else if (vemr_mousemode == 0 && running()) {
      raise_main_window();
      SetVemrMouseMode(1);
    }
  } else if (action == 8) {
    if (vemr_mousemode == 0 || !running()) return;
    if (FullScreen) {
      PostRunMessage();
    } else {
      SetVemrMouseMode(0);
    }
  } else if (FullScreen) {
    if (!running()) raise_main_window();
    PostRunMessage();
  } else if (running()) {
    if (vemr_mousemode == 0) {
      raise_main_window();
      SetVemrMouseMode(1);
    } else {
      SetVemrMouseMode(0);
    }
  }
}

void slow_motion_at(int speed) {
  // The speed is stored before slow motion starts. If it is already on, only the speed changes,
  // and as these actions repeat while held, the last one checked decides.
  cut_slow_motion_speed = speed;
  if (slow_motion == 0) slow_motion_change(true);
}

void sticky_fast_forward(bool searchlight) {
  // Both sticky actions share one flag, so either of them ends what the other started.
  if (fast_forward_stuck_down) {
    fast_forward_stuck_down = false;
    fast_forward_change(false, false);
  } else {
    fast_forward_stuck_down = true;
    fast_forward_change(true, searchlight);
  }
}

}  // namespace

void DoShortcutDown(TYPE_SHORTCUTINFO &inf) {
  if (!bAppActive) return;
  if (inf.ids[0] == VK_F12) return;
  // This stands before the press-only test, so the modifiers are added on every check while the
  // shortcut is held and not just on the first.
  if (inf.action == CUT_PRESS_ST_KEY && inf.st_key < 0xFF00) CutModDown |= modifiers_held_by(inf.st_key);
  if (!repeats_while_held(inf.action) && inf.prev_state != CUT_UP) return;
  switch (inf.action) {
    case CUT_PRESS_ST_KEY: press_st_key(inf, false); break;
    case CUT_START:
      if (fast_forward) break;
      raise_main_window();
      if (!running()) PostRunMessage();
      break;
    case CUT_STOP:
      if (running()) PostRunMessage();
      break;
    case CUT_TOGGLE_RUN:
      if (!running()) raise_main_window();
      PostRunMessage();
      break;
    case CUT_COLD_RESET: reset_st(0); break;
    case CUT_COLD_RESET_RUN:
      raise_main_window();
      reset_st(RESET_NOSTOP);
      if (!running()) PostRunMessage();
      break;
    case 27: reset_st(RESET_WARM | RESET_NOSTOP); break;
    case CUT_FAST_FORWARD: fast_forward_change(true, false); break;
    case 28: fast_forward_change(true, true); break;
    case 7: case 8: case 9: mouse_action(inf.action); break;
    case 10: snapshot_request(SNAPSHOT_ACTION_LOAD); break;
    case 11: snapshot_request(SNAPSHOT_ACTION_SAVE); break;
    case 53: snapshot_request(SNAPSHOT_ACTION_SAVE_OVER); break;
    case 54: snapshot_request(SNAPSHOT_ACTION_HISTORY); break;
    case 232: snapshot_request(SNAPSHOT_ACTION_DEFAULT); break;
    case 12: toggle_mute(); break;
    case 13: DiskMan.SwapDisks(); break;
    case 14:
      // The sign of the difference tells whether the scroller still runs: an end at 500 with the
      // clock at 200 gives 300, and it is cut short; an end at 200 with the clock at 500 gives
      // -300, and nothing is done.
      if (int(osd_scroller_finish_time - timeGetTime()) > 0) osd_scroller_finish_time = 0;
      break;
    case CUT_FULLSCREEN: case CUT_WINDOWED: case CUT_TOGGLE_FULLSCREEN:
      full_screen_action(inf.action);
      break;
    case 18: CutButtonDown[0] = 1; break;
    case 19: CutButtonDown[1] = 1; break;
    case 20: change_cpu_speed(1); break;
    case 21: change_cpu_speed(-1); break;
    case 22:
      n_cpu_cycles_per_second = CpuNormalHz;
      prepare_cpu_boosted_event_plans();
      break;
    case CUT_EXIT: QuitVemra(); break;
    case 24:
      if (running()) osd_init_run(false);
      break;
    case 25:
      if (running()) osd_hide();
      break;
    case 26:
      if (!running()) break;
      if (osd_is_on(true)) {
        osd_hide();
      } else {
        osd_init_run(false);
      }
      break;
    case CUT_SCREENSHOT:
      if (running()) {
        // While running only a request bit is set; stopped, the picture is saved at once. The OR
        // keeps bit 2, which action 43 may have set.
        DoSaveScreenShot |= 1;
      } else {
        Disp.SaveScreenShot();
      }
      break;
    case 30: set_record(true); break;
    case 31: set_record(false); break;
    case 32: set_record(!sound_record); break;
    case 33:
      if (slow_motion == 0) slow_motion_change(true);
      break;
    case 34:
      // The count is set back to its full value on each check while held, and releasing the
      // shortcut does not clear it.
      if (running()) overscan = SHOW_BORDERS_FRAMES;
      break;
    case 35: slow_motion_at(100); break;
    case 36: slow_motion_at(250); break;
    case 37: slow_motion_at(500); break;
    case 38: CutPauseUntilSysEx_Time = timeGetTime() + SYSEX_PAUSE_MS; break;
    case CUT_TYPE_ST_CHAR: type_st_char(inf); break;
    case 40: PasteIntoSTAction(1); break;
    case 41: PasteIntoSTAction(2); break;
    case 42: PasteIntoSTAction(0); break;
    case 43: DoSaveScreenShot |= 2; break;
    case CUT_PLAY_MACRO:
      // The index is -1 for a shortcut loaded without a macro file. A playback in progress is
      // ended before the file name is replaced.
      if (inf.macro_index < 0 || !inf.macro_names || inf.macro_index >= inf.macro_names->count) break;
      macro_end(2);
      macro_play_file = (*inf.macro_names)[inf.macro_index].String;
      macro_advance(2);
      break;
    // Both actions start a recording here. 45 needs a second press to end it, while 46 also ends
    // it on release, in DoShortcutUp.
    case 45: case 46: record_macro_start_stop(); break;
    case 47:
      if (macro_record) macro_end(1);
      break;
    case 48:
      if (macro_play) macro_end(2);
      break;
    case 49: toggle_stick(0); break;
    case 50: toggle_stick(1); break;
    case 231: toggle_hard_drives(); break;
    case 51: sticky_fast_forward(false); break;
    case 52: sticky_fast_forward(true); break;
  }
}

// Undoes what a held shortcut started; actions without a case here need no release. It does not
// test bAppActive, so a release still counts after the program has lost the focus. LoadAllCuts
// also calls it for shortcuts that are down when their list is thrown away.
void DoShortcutUp(TYPE_SHORTCUTINFO &inf) {
  switch (inf.action) {
    case CUT_PRESS_ST_KEY: press_st_key(inf, true); break;
    case CUT_FAST_FORWARD:
      // flashlight_flag tells the two fast forwards apart, so releasing one shortcut does not end
      // the kind that belongs to the other.
      if (!flashlight_flag) fast_forward_change(false, false);
      break;
    case 28:
      if (flashlight_flag) fast_forward_change(false, false);
      break;
    case 18: CutButtonDown[0] = 0; break;
    case 19: CutButtonDown[1] = 0; break;
    case 33:
      // A speed other than 0 means that one of actions 35 to 37 has slow motion in hand, and its
      // own release ends it.
      if (cut_slow_motion_speed == 0) slow_motion_change(false);
      break;
    case 35: case 36: case 37: {
      // These speeds must match the ones DoShortcutDown passes to slow_motion_at. If 35 is let go
      // while the speed is 500, the test fails and slow motion goes on for action 37.
      int speed = inf.action == 35 ? 100 : inf.action == 36 ? 250 : 500;
      if (cut_slow_motion_speed == speed) {
        slow_motion_change(false);
        cut_slow_motion_speed = 0;
      }
      break;
    }
    case 46:
      if (macro_record) macro_end(1);
      break;
  }
}
