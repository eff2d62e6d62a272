/*
 * Turns snapshot menu actions into loads and saves. SnapShotProcess saves at once and reports a
 * failure in an alert, while a load is only requested: request_load tells a running machine to
 * stop and posts the action number, and SnapShotLoadRequested does the loading later. No path
 * travels with the request, so LastSnapShot must be set before it is made.
 */
#include "app/snapshot_menu.h"

#include <X11/Xlib.h>
#include <cstring>
#include <strings.h>

#include "app/gui.h"
#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/snapshot_front.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"

namespace {

// The load happens in the main window's event handling, once the run has stopped.
void request_load(int action) {
  if (runstate == RUNSTATE_RUNNING) runstate = RUNSTATE_STOPPING;
  // With no display or main window, no event handling can answer the message, so the load is made
  // directly.
  if (!XD || !VemrWin) {
    SnapShotLoadRequested(action);
    return;
  }
  PostLoadSnapShotMessage(action);
}

void save_failed(const char *path) {
  Alert(Translation("Cannot save the snapshot file:") + "\n\n" + path, Translation("Save Memory Snapshot Failed"),
        MB_ICONEXCLAMATION);
}

EasyStr folder_of(const char *path) {
  EasyStr folder = path;
  // The path is cut in place inside folder's own buffer; WriteDir stands in when nothing is left
  // of it.
  RemoveFileNameFromPath(folder.c_str(), true);
  return folder.NotEmpty() ? folder : WriteDir;
}

void choose_and_act(bool load) {
  fileselect.set_corner_icon(&Ico16, 20);
  EasyStr choice = fileselect.choose(XD, folder_of(LastSnapShot), GetFileNameFromPath(LastSnapShot),
                                     Translation("Memory Snapshots"), load ? 0x142 : 0x144,
                                     snapshot_parse_filename, ".sts");
  if (choice.Empty()) return;
  LastSnapShot = choice;
  // The option the chooser reports decides between loading and saving; load only sets the title's
  // companion options it opens with.
  if (fileselect.chose_option == FSM_LOAD) {
    request_load(SNAPSHOT_ACTION_LOAD);
  } else if (!SaveSnapShot(choice, -1, true)) {
    save_failed(choice);
  }
}

}  // namespace

void SnapShotProcess(int action) {
  switch (action) {
    case SNAPSHOT_ACTION_LOAD: choose_and_act(true); break;
    case SNAPSHOT_ACTION_SAVE: choose_and_act(false); break;
    case SNAPSHOT_ACTION_SAVE_OVER:
      if (!SnapShotSaveOver()) save_failed(LastSnapShot);
      break;
    case SNAPSHOT_ACTION_UNDO_SAVE_OVER:
      if (!SnapShotUndoSaveOver()) save_failed(LastSnapShot);
      break;
    case SNAPSHOT_ACTION_UNDO_RESET:
    case SNAPSHOT_ACTION_UNDO_LOAD: request_load(action); break;
    default:
      // The ten history actions map to StateHist[0] to StateHist[9], so SNAPSHOT_ACTION_HISTORY +
      // 3 loads StateHist[3]; an empty slot or an unknown action does nothing.
      if (action >= SNAPSHOT_ACTION_HISTORY && action < SNAPSHOT_ACTION_HISTORY + 10 &&
          StateHist[action - SNAPSHOT_ACTION_HISTORY].NotEmpty()) {
        LastSnapShot = StateHist[action - SNAPSHOT_ACTION_HISTORY];
        request_load(action);
      }
  }
}

void SnapShotLoadRequested(long action) {
  if (action == SNAPSHOT_ACTION_UNDO_RESET || action == SNAPSHOT_ACTION_UNDO_LOAD) {
    EasyStr path = action == SNAPSHOT_ACTION_UNDO_RESET ? SnapShotResetBackupPath() : SnapShotLoadBackupPath();
    LoadSnapShot(path, false, true, true);
    DeleteFile(path);
  } else {
    LoadSnapShot(LastSnapShot, true, true, true);
  }
}

int snapshot_parse_filename(char *path, struct stat *st) {
  // The folder test comes first, so a folder named x.sts still gives 50; without st the extension
  // alone decides.
  if (st && S_ISDIR(st->st_mode)) return 50;
  return has_extension(path, "sts") ? 121 : 0;
}

EasyStr GUILocateFile(int kind, const char *folder, const char *title, const char *name) {
  if (!XD) return EasyStr();
  static const struct {
    int icon;
    LPFILESELECTFILTER filter;
    const char *extension;
  } kKinds[3] = {{24, romfile_parse_routine, ".img"}, {26, diskfile_parse_routine, ".st"},
                 {24, cartfile_parse_routine, ".stc"}};
  // A kind outside 0 to 2 falls back to the first row: both -1 and 3 give the .img chooser.
  const auto &k = kKinds[kind < 0 || kind > 2 ? 0 : kind];
  fileselect.set_corner_icon(&Ico16, k.icon);
  return fileselect.choose(XD, folder, name, title, FSM_LOAD | FSM_LOAD_MUSTEXIST, k.filter, k.extension);
}

EasyStr GUIDiskHomeFolder() { return DiskMan.HomeFolder; }

void GUIDiskSetNumFloppies(int n) { DiskMan.SetNumFloppies(n); }
