// The options' actions that the pages, the shortcuts, the recorder and the macro and port
// code call: border mode changes, the on-screen display switched off, WAV recording, the
// sound output's mode, rate and format, new macro files and the refresh of the macro and
// port controls.
#include <strings.h>
#include <unistd.h>

#include <cstdio>

#include "app/xgui.h"
#include "input/macro.h"
#include "input/stports.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "settings/option_page_util.h"
#include "settings/optionbox.h"
#include "sound/output_ring.h"
#include "sound/sound.h"
#include "sound/sound_record.h"
#include "support/clock.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/edit.h"
#include "toolkit/prompt.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/shifter.h"

// What the machine and the recorder call up to.
void GUIUpdateRecordBut() { OptionBox.UpdateRecordBut(); }
// Always clears the check; it doesn't look at the speaker's state.
void GUIUpdateInternalSpeakerBut() { opt_set_check(OptionBox.page_window, 5300, false); }
// The empty path makes the method use the folder view's current selection.
void GUIUpdateMacroRecordAndPlay() { OptionBox.UpdateMacroRecordAndPlay("", 0); }
void GUIUpdatePortDisplay() {
  for (int p = 0; p < 3; p++) OptionBox.UpdatePortDisplay(p);
}

namespace {

const int ID_RECORD = 5100, ID_OSD_OFF = 12030;
// The record, play, speed and delay controls are looked up inside the window of group 2009, not in
// the page window.
const int ID_MACRO_CONTROLS = 2009, ID_MACRO_RECORD = 2010, ID_MACRO_PLAY = 2011;
const int ID_MOUSE_SPEED = 2012, ID_EVENT_DELAY = 2013;

void show(qvk *w, bool on) {
  if (w && w->win) ShowHideWindow(XD, w->win, on);
}

}  // namespace

// Decides whether a border change may go ahead; true leaves the caller to apply it, as border
// isn't set here. In a window without room for borders, any mode counts as 0.
bool TOptionBox::ChangeBorderModeRequest(int mode) {
  int effective = (!Disp.BorderPossible() && !FullScreen) ? 0 : mode;
  // Modes from 2 up count as the same, so going from 2 to 3 is no change.
  if ((border < 2 ? border : 2) == (effective < 2 ? effective : 2)) return false;
  // Bit 0 differs between 0 and 1 or 1 and 2, but not between 0 and 2, so only the first two ask
  // for confirmation.
  if (((border ^ effective) & 1) && FullScreen && draw_fs_blit_mode != DFSM_KEEP_RESOLUTION) {
    if (Alert(Translation("This will cause the monitor to change resolution"), Translation("Change Border Mode"),
              MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      return false;
    }
  }
  // Keeps the mode asked for, which may differ from the effective one.
  border_last_chosen = uint8_t(mode);
  return true;
}

// The flag is set before the calls below so that they work with the new value.
void TOptionBox::ChangeOSDDisable(bool disable) {
  osd_disable = disable;
  osd_init_run(false);
  opt_set_check(page_window, ID_OSD_OFF, osd_disable);
  draw(true);
  CheckResetDisplay(false);
}

// Does nothing but refresh the check box when recording is already in the wanted state.
void TOptionBox::SetRecord(bool on) {
  if (!on && sound_record) {
    sound_record_close_file();
    sound_record = false;
  } else if (on && !sound_record) {
    // The box is ticked before the question appears; if the user declines, UpdateRecordBut at the
    // end clears it again, since sound_record is still false.
    opt_set_check(page_window, ID_RECORD, true);
    EasyStr path = sound_record_path();
    bool go = true;
    if (RecordWarnOverwrite && access(path, F_OK) == 0) {
      go = Alert(path + "\n\n" + Translation("This file already exists, would you like to overwrite it?"),
                 Translation("Record Over?"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (go) {
      timer = timeGetTime();
      // Recording is timed to start 100 milliseconds from now.
      sound_record_start_time = timer + 100;
      sound_record = true;
      sound_record_open_file();
    }
  }
  UpdateRecordBut();
}

void TOptionBox::UpdateRecordBut() { opt_set_check(page_window, ID_RECORD, sound_record); }

// The mode changes only while the sound is stopped. The drop-down is updated if the page holding
// it is there, and the third argument is ignored.
void TOptionBox::SoundModeChange(int mode, bool remember, bool) {
  Sound_Stop(true);
  sound_mode = mode;
  // Mute is never remembered, so sound_last_mode keeps the last audible mode to go back to.
  if (remember && mode != SOUND_MODE_MUTE) sound_last_mode = mode;
  if (qvk_dropdown *dd = opt_find_dd(page_window, 5001)) {
    dd->changesel(mode);
    dd->draw();
  }
  Sound_Start();
}

// Restarts the output without changing a setting, so the new rate must be stored before the call.
void TOptionBox::UpdateSoundFreq() {
  Sound_Stop(true);
  Sound_Start();
}

void TOptionBox::ChangeSoundFormat(unsigned char bits, unsigned char channels) {
  Sound_Stop(true);
  sound_set_format(bits, channels);
  Sound_Start();
}

// Returns the new file's path, or an empty string if the user gives no name or the file can't be
// created.
EasyStr TOptionBox::CreateMacroFile(bool ask_name) {
  EasyStr name = Translation("New Macro");
  if (ask_name) {
    name = qvk_prompt().ask(XD, name, Translation("Enter Name"));
    if (name.Empty()) return "";
  }
  EasyStr folder = MacroSel;
  RemoveFileNameFromPath(folder.c_str(), true);
  // Falls back to the main macro folder when cutting the file name off the selection leaves
  // nothing or changes nothing.
  if (folder.Empty() || folder == MacroSel) folder = MacroDir;
  EasyStr path = GetUniquePath(folder, name + ".stmac");
  // Opening for writing creates the empty file, but would also empty an existing one, hence the
  // unique path above.
  FILE *f = fopen(path, "wb");
  if (!f) return "";
  fclose(f);
  if (Handle && Page == OPT_PAGE_MACROS && dir_lv.lv.win) dir_lv.refresh_fol();
  return path;
}

void TOptionBox::UpdateMacroRecordAndPlay(EasyStr path, int type) {
  if (!Handle || Page != OPT_PAGE_MACROS) return;
  qvk_button *group = opt_find_button(page_window, ID_MACRO_CONTROLS);
  if (!group) return;
  // Fills in both path and type, which are local copies, for the callers that don't know the
  // selection.
  if (path.Empty()) opt_folder_view_selection(path, type);
  show(group, type == DLV_KIND_FILE);
  // The box is ticked only if the macro being recorded is the one shown, not for a recording to
  // another file. Case is ignored, and play below works the same way.
  opt_set_check(group->win, ID_MACRO_RECORD, macro_record && strcasecmp(macro_record_file, path) == 0);
  opt_set_check(group->win, ID_MACRO_PLAY, macro_play && strcasecmp(macro_play_file, path) == 0);
  MACROFILEOPTIONS options;
  macro_file_options(0, type == DLV_KIND_FILE ? path.c_str() : "", &options, nullptr);
  const int ids[2] = {ID_MOUSE_SPEED, ID_EVENT_DELAY};
  const long values[2] = {options.max_mouse_speed, options.event_delay};
  for (int i = 0; i < 2; i++) {
    if (qvk_dropdown *dd = opt_find_dd(group->win, ids[i])) {
      dd->select_item_by_data(values[i], 0);
      dd->draw();
    }
  }
}

// Shows one of the port's three panels or none, filled from its settings. Each port has 20 control
// numbers: port 1 starts at 1220 and its panels are 1235 to 1237.
void TOptionBox::UpdatePortDisplay(int p) {
  if (!Handle || Page != OPT_PAGE_PORTS || p < 0 || p > 2) return;
  const int base = 1200 + 20 * p;
  // The three panels: the device's, the pair's and the output file's.
  qvk_button *device = opt_find_button(page_window, base + 15);
  qvk_button *pair = opt_find_button(page_window, base + 16);
  qvk_button *file = opt_find_button(page_window, base + 17);
  if (!device || !pair || !file) return;
  TSTPort &port = STPort[p];
  int slot = GetPortIOType(port.Type);
  // Sets the text only when it differs, leaving an up-to-date edit box alone.
  auto fill = [](qvk_edit *ed, const char *text) {
    if (ed && strcmp(ed->text, text) != 0) ed->set_text(text, false);
  };
  // A type without a device slot can only be shown by the file panel; if it isn't the file type
  // either, all three are hidden.
  if (slot < 0) {
    show(device, false);
    show(pair, false);
    show(file, port.Type == PORTTYPE_FILE);
    if (qvk_button *name = opt_find_button(file->win, base + 8)) name->set_text(port.File);
  } else if (port.Type == PORTTYPE_IN_OUT_PAIR) {
    // A pair also has a slot, so it must be tested before the single device. Its PortDev entry and
    // InputDev go to separate boxes.
    fill(opt_find_edit(pair->win, base + 10), port.PortDev[slot]);
    fill(opt_find_edit(pair->win, base + 12), port.InputDev);
    opt_set_check(pair->win, base + 14, port.IsPCPort());
    show(device, false);
    show(file, false);
    show(pair, true);
  } else {
    fill(opt_find_edit(device->win, base + 2), port.PortDev[slot]);
    opt_set_check(device->win, base + 3, port.AllowIO[slot][0]);
    opt_set_check(device->win, base + 4, port.AllowIO[slot][1]);
    opt_set_check(device->win, base + 5, port.IsPCPort());
    // The other panels are hidden before this one appears, so two are never shown together.
    show(pair, false);
    show(file, false);
    show(device, true);
  }
}
