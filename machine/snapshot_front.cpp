/*
 * Saves, loads and backs up whole snapshot files, and builds the menu of snapshot actions. A load
 * reads the file into memory once and walks those bytes twice, first as a check and then into the
 * machine, so a damaged file is refused before the reset. A save writes body, then RAM, and counts
 * only once the commit succeeds. StateHist holds the recent files with the newest first, and
 * LastSnapShot, only read here, names the target of saving over. The reset and load backups
 * exclude each other: making one first deletes the other.
 */
#include "machine/snapshot_front.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "cpu/stmemory.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/reset.h"
#include "machine/shell_services.h"
#include "machine/snapshot.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/replace_file.h"
#include "support/translate.h"
#include "video/osd.h"

EasyStr LastSnapShot;
EasyStr StateHist[STATE_HIST_SIZE];
bool AutoLoadSnapShot = true;  // "Restore previous state"
EasyStr AutoSnapShotName = "auto";

namespace {

// Larger than any body with the RAM of two 7 MB banks in its worst code.
const long MAX_SNAPSHOT_FILE = 32L << 20;

bool file_exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// An empty file succeeds with empty data, so callers must handle zero length. A negative length or
// one above MAX_SNAPSHOT_FILE fails before anything is allocated, and a short read fails too.
bool read_whole_file(const char *path, std::vector<uint8_t> &data) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  long n = GetFileLength(f);
  bool ok = n >= 0 && n <= MAX_SNAPSHOT_FILE;
  if (ok) {
    data.resize(size_t(n));
    ok = fread(data.data(), 1, size_t(n), f) == size_t(n);
  }
  fclose(f);
  return ok;
}

// Reads the body and the RAM from the file's bytes in one direction.
int read_snapshot(std::vector<uint8_t> &data, int direction, bool change_media, int &version) {
  // A stream over zero bytes is not portable, so an empty file is called corrupt here.
  if (data.empty()) return SNAPSHOT_CORRUPT;
  FILE *f = fmemopen(data.data(), data.size(), "rb");
  if (!f) return SNAPSHOT_CORRUPT;
  TSnapShotMedia media;
  int result = LoadSaveAllStuff(f, direction, -1, change_media, &version, &media);
  // The body must go first: it leaves f at the RAM data and fills in media.ram_length, which the
  // RAM reader needs.
  if (result == SNAPSHOT_OK && !snapshot_read_ram(f, direction, media.ram_length)) result = SNAPSHOT_CORRUPT;
  fclose(f);
  return result;
}

// Case is ignored, so A.STS and a.sts count as one file in the history and in the backup test.
bool same_file_name(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// The file name without its extension, for the menu.
EasyStr menu_name(const char *path) {
  EasyStr name = GetFileNameFromPath(path);
  // Only the last dot cuts: game.v2.sts becomes game.v2.
  char *dot = strrchr(name.c_str(), '.');
  if (dot) *dot = 0;
  return name;
}

void open_failure(const char *path) {
  Alert(Translation("Cannot open the snapshot file:") + "\n\n" + path, Translation("Load Memory Snapshot Failed"),
        MB_ICONEXCLAMATION);
}

}  // namespace

EasyStr SnapShotResetBackupPath() { return WriteDir + "/auto_reset_backup.sts"; }
EasyStr SnapShotLoadBackupPath() { return WriteDir + "/auto_loadsnapshot_backup.sts"; }

bool SaveSnapShot(const char *path, int version, bool add_to_history) {
  // Refuses without ST memory or in the on_rte states for which the menu gives a reason. Open
  // files on the ST hide only the menu item; they do not stop this function, so automatic backups
  // are still written then.
  if (!Mem || (on_rte != ON_RTE_NONE && on_rte != ON_RTE_LINE_F)) return false;
  TReplaceFile out;
  if (!out.Open(path)) {
    printf("Cannot save the snapshot %s\n", path);
    return false;
  }
  bool ok = LoadSaveAllStuff(out.f, LS_SAVE, version, false) == SNAPSHOT_OK;
  if (ok) snapshot_write_ram(out.f);
  ok = ok && out.Commit();
  if (!ok) {
    out.Abort();
    printf("Cannot save the snapshot %s\n", path);
    return false;
  }
  if (add_to_history) AddSnapShotToHistory(path);
  return true;
}

bool LoadSnapShot(const char *path, bool add_to_history, bool show_errors, bool change_media) {
  std::vector<uint8_t> data;
  if (!file_exists(path) || !read_whole_file(path, data)) {
    open_failure(path);
    return false;
  }
  // The file is checked whole before anything of the machine changes.
  int version = 0;
  int result = read_snapshot(data, LS_CHECK, change_media, version);
  if (result != SNAPSHOT_OK) {
    if (show_errors) {
      Alert(Translation("Cannot load the snapshot, it is corrupt."), Translation("Load Memory Snapshot Failed"),
            MB_ICONEXCLAMATION);
    }
    return false;
  }
  // Loading a backup is itself an undo, so it must neither delete nor overwrite the backups. The
  // bytes are already in data, and the result of the save is ignored: a failed backup does not
  // stop the load.
  bool is_backup = same_file_name(path, SnapShotResetBackupPath()) || same_file_name(path, SnapShotLoadBackupPath());
  if (change_media && !is_backup && WriteDir.NotEmpty()) {
    DeleteFile(SnapShotResetBackupPath());
    SaveSnapShot(SnapShotLoadBackupPath(), -1, false);
  }
  reset_st(RESET_NOCHANGESETTINGS | RESET_NOBACKUP);
  result = read_snapshot(data, LS_LOAD, change_media, version);
  if (result == SNAPSHOT_OK) {
    if (add_to_history) AddSnapShotToHistory(path);
    LoadSnapShotUpdateVars(version);
    TOptionChanges &changes = GUIOptionChanges();
    changes.NewMemConf0 = changes.NewMemConf1 = changes.NewMonitorSel = -1;
    changes.NewROMFile = "";
    GUIUpdateMachineControls();
    CheckResetIcon();
    CheckResetDisplay(false);
  } else {
    // Giving up in a media step (1) needs no message, corruption (2) does. Either way the load may
    // have stopped halfway through the fields, so the machine is reset again rather than run in a
    // mixed state.
    if (result > SNAPSHOT_GAVE_UP && show_errors) {
      Alert(Translation("Cannot load the snapshot, it is corrupt."), Translation("Load Memory Snapshot Failed"),
            MB_ICONEXCLAMATION);
    }
    reset_st(RESET_NOBACKUP);
  }
  if (KVLOption.OsdImageName && !KVLOption.SuppressImageNameScroll && FloppyDrive[0].DiskInDrive()) {
    OsdControl.StartScroller(FloppyDrive[0].DiskName);
  }
  return result == SNAPSHOT_OK;
}

void AddSnapShotToHistory(const char *path) {
  // Must equal STATE_HIST_SIZE: a longer history could overrun kept, a shorter one would be
  // overrun by the last loop.
  const int n = 10;
  // Blanking the old entry first keeps a path from appearing twice. With A, B, C in the history,
  // adding B leaves A, C in kept and gives B, A, C. When ten other paths are present, the last one
  // drops out.
  for (EasyStr &e : StateHist) {
    if (same_file_name(e, path)) e = "";
  }
  EasyStr kept[n];
  int k = 0;
  for (EasyStr &e : StateHist) {
    if (e.NotEmpty()) kept[k++] = e;
  }
  StateHist[0] = path;
  for (int i = 1; i < n; i++) StateHist[i] = i - 1 < k ? kept[i - 1] : EasyStr();
}

void SnapShotGetOptions(EasyStringList *items) {
  items->Add(Translation("&Load Memory Snapshot"), SNAPSHOT_ACTION_LOAD, 0);
  const char *reason = nullptr;
  if (on_rte != ON_RTE_NONE && on_rte != ON_RTE_LINE_F) reason = "The ST is in the middle of a disk operation";
  else if (vemrdos_any_files_open()) reason = "The ST has file(s) open";
  if (reason) {
    items->Add(Translation("Can't save snapshot because"), 0, 1);
    items->Add(Translation(reason), 0, 1);
  } else {
    items->Add(Translation("&Save Memory Snapshot"), SNAPSHOT_ACTION_SAVE, 0);
    if (strchr(GetFileNameFromPath(LastSnapShot), '.')) {
      EasyStr name = menu_name(LastSnapShot);
      items->Add("-", 0, 0);
      items->Add(Translation("Save Over") + " " + name, SNAPSHOT_ACTION_SAVE_OVER, 0);
      EasyStr backup = SnapShotGetLastBackupPath();
      if (backup.NotEmpty() && file_exists(backup)) {
        items->Add(Translation("Undo Save Over") + " " + name, SNAPSHOT_ACTION_UNDO_SAVE_OVER, 0);
      }
    }
  }
  if (file_exists(SnapShotResetBackupPath())) {
    items->Add("-", 0, 0);
    items->Add(Translation("Undo Last Reset"), SNAPSHOT_ACTION_UNDO_RESET, 0);
  }
  if (file_exists(SnapShotLoadBackupPath())) {
    items->Add("-", 0, 0);
    items->Add(Translation("Undo Last Memory Snapshot Load"), SNAPSHOT_ACTION_UNDO_LOAD, 0);
  }
  // The separator is added once, before the first history entry that still exists. The action
  // number keeps the slot index, not the menu position: if slot 1's file is gone, slots 0 and 2
  // still give SNAPSHOT_ACTION_HISTORY + 0 and + 2.
  bool first = true;
  for (int i = 0; i < 10; i++) {
    if (StateHist[i].Empty() || !file_exists(StateHist[i])) continue;
    if (first) items->Add("-", 0, 0);
    first = false;
    items->Add(menu_name(StateHist[i]), SNAPSHOT_ACTION_HISTORY + i, 0);
  }
}

EasyStr SnapShotGetLastBackupPath() {
  // The extension test guarantees that the dot searched for below exists. The zero is written into
  // path's own buffer, so games/a.sts becomes games/a and then games/a.stsbackup.
  if (!has_extension(LastSnapShot, "sts")) return EasyStr();
  EasyStr path = LastSnapShot;
  char *dot = strrchr(GetFileNameFromPath(path), '.');
  *dot = 0;
  return path + ".stsbackup";
}

// True only if the target, read back after the commit, equals the source byte for byte. Callers
// rely on this before they overwrite or delete the other copy.
bool snapshot_copy_file_verified(const char *from, const char *to) {
  std::vector<uint8_t> data, copy;
  if (!read_whole_file(from, data)) return false;
  TReplaceFile out;
  if (!out.Open(to) || !out.Write(data.data(), data.size()) || !out.Commit()) return false;
  return read_whole_file(to, copy) && copy == data;
}

bool SnapShotSaveOver() {
  EasyStr backup = SnapShotGetLastBackupPath();
  // The old file must be copied before it is overwritten, and a failed copy cancels the save. A
  // name without the sts extension has no backup path and is saved over directly, as is a file
  // that does not exist yet.
  if (backup.NotEmpty() && file_exists(LastSnapShot) && !snapshot_copy_file_verified(LastSnapShot, backup)) {
    return false;
  }
  return SaveSnapShot(LastSnapShot, -1, true);
}

bool SnapShotUndoSaveOver() {
  EasyStr backup = SnapShotGetLastBackupPath();
  if (backup.Empty() || !snapshot_copy_file_verified(backup, LastSnapShot)) return false;
  // Deleted only after the verified copy, so a failed undo can be tried again. Its absence also
  // removes the undo item from the menu.
  DeleteFile(backup);
  return true;
}

void GUISaveResetBackup() {
  // With an empty WriteDir the backup path would begin at the root directory.
  if (!Mem || WriteDir.Empty()) return;
  DeleteFile(SnapShotLoadBackupPath());
  SaveSnapShot(SnapShotResetBackupPath(), -1, false);
}
