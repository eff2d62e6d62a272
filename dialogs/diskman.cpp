/*
 * Keeps the two floppy drives, their insert history and the disk manager's settings in step with
 * each other. InsertDisk is the central step: it fills a drive, records the disk in the history
 * and refreshes the label, and swapping, toggling read-only and loading settings all put disks in
 * through it. A disk is known by name, path and member, the last naming one image inside an
 * archive. LoadData and SaveData carry this state from and to the Disks section and pass the store
 * on to HardDiskMan.
 */
#include "dialogs/diskman.h"

#include <strings.h>

#include <cstring>

#include "machine/shell_services.h"
#include "app/shell.h"
#include "dialogs/harddiskman.h"
#include "settings/profile_sections.h"
#include "settings/settings_io.h"
#include "video/osd.h"
#include "support/paths.h"
#include "support/portable.h"
#include "app/mainwin.h"
#include "app/xgui.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "storage/blank_disk.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "support/translate.h"

TDiskManager DiskMan;

TDiskManager::TDiskManager() { Section = "Disks"; }

TDiskManager::~TDiskManager() {
  if (XD) Hide();
}

namespace {

// The user is told why a disk did not go in; every piece is translated on its own.
void report_insert_error(int code, const EasyStr &path) {
  EasyStr title = Translation("Disk Image Error");
  EasyStr text = path;
  switch (code) {
    case FIMAGE_WRONGFORMAT: text += EasyStr(": ") + Translation("image not recognised!"); break;
    case FIMAGE_CANTOPEN: text += EasyStr(" ") + Translation("cannot be opened."); break;
    case FIMAGE_FILEDOESNTEXIST: text += EasyStr(" ") + Translation("doesn't exist!"); break;
    case FIMAGE_CORRUPTZIP:
      title = Translation("Archive Error");
      text += EasyStr(" ") + Translation("does not contain any files, it may be corrupt!");
      break;
    case FIMAGE_DIMNOMAGIC:
      text += EasyStr(" ") + Translation("is not in the correct format, it may be corrupt!") +
              "\r\n\r\n" +
              Translation("This image has the extension DIM, unfortunately many different disk "
                          "imaging programs use that extension for different disk image formats.") +
              " " + Translation("Sometimes DIM images are actually ST images with the incorrect extension.") +
              " " + Translation("You may find you can use this image by changing the extension to .st.") +
              "\r\n" +
              Translation("WARNING: Backup the disk image before you change the extension, inserting "
                          "an image with the wrong extension could corrupt it.");
      break;
    case FIMAGE_DIMTYPENOTSUPPORTED:
      text += EasyStr(" ") +
              Translation("is in a version of the DIM format that Vemra currently doesn't support.") +
              " " +
              Translation("If you have details for how to read this disk image please let us know "
                          "and we'll support it in the next version.");
      break;
    default: return;  // no disk image in the archive: nothing to say here
  }
  Alert(text, title, MB_ICONEXCLAMATION);
}

bool same_entry(const TDiskManager::_DM_INSERT_STRUCT &e, const char *name, const char *path,
                const char *member) {
  return strcasecmp(e.Name, name) == 0 && strcasecmp(e.Path, path) == 0 &&
         strcasecmp(e.DiskInZip, member) == 0;
}

// The path of the second disk of a set: "1" -> "2", "a" -> "b", "A" -> "B"
// just before the last "." of the path; empty when there is none.
EasyStr second_disk_path(const EasyStr &path) {
  // Game1.st gives Game2.st and GameA.st gives GameB.st. Only the character before the last dot is
  // looked at, and a path without a match yields an empty string.
  const char *p = path;
  const char *dot = strrchr(p, '.');
  if (!dot || dot == p) return EasyStr();
  char before = dot[-1];
  char next = before == '1' ? '2' : before == 'a' ? 'b' : before == 'A' ? 'B' : 0;
  if (!next) return EasyStr();
  EasyStr out = path;
  ((char *)out)[dot - 1 - p] = next;
  return out;
}


}  // namespace

// Puts a disk in and does what follows from it. Drive numbers other than 0 and 1, an empty path
// and a failed SetDisk return false; with refresh_only the drive is left alone and only its label
// is redrawn. quiet suppresses both the error message and the unpacking of an archive that has no
// disk images.
bool TDiskManager::InsertDisk(int drive, EasyStr name, EasyStr path, bool refresh_only,
                              EasyStr member, bool quiet, bool allow_second) {
  if (drive < 0 || drive > 1) return false;
  if (refresh_only) {
    UpdateDiskNames(drive);
    return true;
  }
  if (path.Empty()) return false;
  int code = FloppyDrive[drive].SetDisk(path, member);
  if (code != FIMAGE_OK) {
    // If the failed SetDisk left the drive empty, EjectDisk brings the label up to date; a disk
    // that is still in stays there.
    if (FloppyDrive[drive].Empty()) EjectDisk(drive);
    if (!quiet && code == FIMAGE_NODISKSINZIP) {
      ExtractArchiveToSTHardDrive(path);
    } else if (!quiet) {
      report_insert_error(code, path);
    }
    return false;
  }
  FloppyDrive[drive].DiskName = name;
  InsertHistoryAdd(drive, name, path, member);
  if (allow_second && drive == 0 && AutoInsert2) {
    EasyStr path2 = second_disk_path(path);
    // The inner call passes allow_second false and so cannot call itself again. It is quiet and
    // its result is ignored, since a missing second disk is no failure of the first.
    if (path2.NotEmpty()) InsertDisk(1, DiskTitleOf(path2), path2, false, member, true, false);
  }
  UpdateDiskNames(drive);
  return true;
}

bool TDiskManager::EjectDisk(int drive) {
  if (drive < 0 || drive > 1) return true;
  bool ok = FloppyDrive[drive].RemoveDisk(false);
  UpdateDiskNames(drive);
  return ok;
}

void TDiskManager::SwapDisks() {
  struct Held {
    EasyStr path, name, member;
    bool in;
  } held[2];
  // Everything is copied before RemoveDisk empties the drives, and both are emptied before either
  // insert, so that neither image is put into one drive while still in the other.
  for (int d = 0; d < 2; d++) {
    held[d] = {FloppyDrive[d].GetDisk(), FloppyDrive[d].DiskName, FloppyDrive[d].DiskInZip,
               FloppyDrive[d].NotEmpty()};
  }
  FloppyDrive[0].RemoveDisk(false);
  FloppyDrive[1].RemoveDisk(false);
  if (held[1].in) InsertDisk(0, held[1].name, held[1].path, false, held[1].member, false, false);
  if (held[0].in) InsertDisk(1, held[0].name, held[0].path, false, held[0].member, false, false);
  // A drive that received nothing had no InsertDisk call, so its label still has to be cleared.
  UpdateDiskNames(0);
  UpdateDiskNames(1);
}

void TDiskManager::SetNumFloppies(int n) {
  num_connected_floppies = uint8_t(n == 1 ? 1 : 2);
  if (Handle) DrivePic[1].set_icon(&Ico32, num_connected_floppies == 2 ? 3 : 6);
  CheckResetDisplay(false);
}

void TDiskManager::UpdateDiskNames(int drive) {
  if (XD == nullptr || Handle == 0 || drive < 0 || drive > 1) return;
  TFloppyImage &fd = FloppyDrive[drive];
  EasyStr text;
  if (fd.DiskInDrive()) {
    text = fd.DiskName;
    if (fd.ReadOnly) text += " <RO>";
  }
  DriveLabel[drive].set_text(text);
}

void TDiskManager::InsertHistoryAdd(int drive, EasyStr name, EasyStr path, EasyStr member) {
  if (drive < 0 || drive > 1) return;
  // An earlier entry for the same disk goes first, so that a repeated insert moves it to the top
  // instead of listing it twice.
  InsertHistoryDelete(drive, name, path, member);
  _DM_INSERT_STRUCT *h = InsertHistory[drive];
  // Runs from the end down so that no slot is overwritten before it has been copied; the oldest
  // entry drops out when the list is full.
  for (int i = HISTORY_SLOTS - 1; i > 0; i--) h[i] = h[i - 1];
  h[0] = {name, path, member};
}

void TDiskManager::InsertHistoryDelete(int drive, EasyStr name, EasyStr path, EasyStr member) {
  if (drive < 0 || drive > 1) return;
  _DM_INSERT_STRUCT *h = InsertHistory[drive];
  for (int i = 0; i < HISTORY_SLOTS; i++) {
    // An empty Path marks a free slot, which the loops below close up. From A, B, C with B
    // removed, out stays at 1 while i moves to 2, C is copied to slot 1 and slot 2 is blanked.
    if (h[i].Path.NotEmpty() && same_entry(h[i], name, path, member)) h[i].Path = "";
  }
  // Close the gaps, keeping the order of what is left.
  int out = 0;
  for (int i = 0; i < HISTORY_SLOTS; i++) {
    if (h[i].Path.Empty()) continue;
    if (out != i) h[out] = h[i];
    out++;
  }
  for (; out < HISTORY_SLOTS; out++) h[out] = _DM_INSERT_STRUCT();
}

// /disks/Game.v1.st gives Game.v1: the folder goes, and only the last extension with it.
EasyStr TDiskManager::DiskTitleOf(const char *path) {
  const char *name = strrchr(path, '/');
  name = name ? name + 1 : path;
  EasyStr n = name;
  const char *dot = strrchr(name, '.');
  return dot ? n.Lefts(int(dot - name)) : n;
}

EasyStr TDiskManager::CreateDiskName(const char *name, const char *member) {
  if (!member || !member[0]) return EasyStr(name);
  return EasyStr(name) + " (" + member + ")";
}

// Action 1 uses drive 1, every other value drive 0, and action 2 also resets and runs the machine.
// An empty path means eject, which leaves ok true, so action 2 then restarts without a disk. After
// a failed insert there is no reset.
void TDiskManager::PerformInsertAction(int action, EasyStr name, EasyStr path, EasyStr member) {
  int drive = action == 1 ? 1 : 0;
  bool ok = true;
  if (path.NotEmpty()) {
    ok = InsertDisk(drive, name, path, false, member, false, true);
  } else {
    EjectDisk(drive);
  }
  if (!ok || action != 2) return;
  if (!SetForegroundWindow(VemrWin)) return;
  if (CloseAfterIRR && Handle) qvk::send_event(XD, Handle, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
  reset_st(RESET_NOSTOP);
  // A machine that is not running is sent a run message; one already running only gets its mouse
  // mode and on-screen display set up again.
  if (runstate != RUNSTATE_RUNNING) {
    PostRunMessage();
  } else {
    SetVemrMouseMode(KVLOption.CaptureMouse ? 1 : 0);
    osd_init_run(true);
  }
}

void TDiskManager::ToggleReadOnly(int item) {
  // Negative items stand for drives: through ~item, -1 gives drive 0 and -2 gives drive 1. Other
  // values are rows of the list.
  EasyStr file = item < 0 ? FloppyDrive[(~item) & 1].GetDisk() : dir_lv.get_item_path(item, true);
  if (file.Empty()) return;
  struct Held {
    bool was = false;
    EasyStr name, member;
  } held[2];
  // The image leaves each drive that holds it while the attribute changes, and goes back
  // afterwards with the same name and member.
  for (int d = 0; d < 2; d++) {
    if (FloppyDrive[d].Empty() || strcasecmp(FloppyDrive[d].GetDisk(), file) != 0) continue;
    held[d] = {true, FloppyDrive[d].DiskName, FloppyDrive[d].DiskInZip};
    FloppyDrive[d].RemoveDisk(false);
  }
  int attr = GetFileAttributes(file);
  // Flips the read-only bit alone. An attr of -1 means that the attributes could not be read;
  // nothing is changed then, but the disks still go back in.
  if (attr != -1) SetFileAttributes(file, attr & FILE_ATTRIBUTE_READONLY ? attr & ~FILE_ATTRIBUTE_READONLY
                                                                         : attr | FILE_ATTRIBUTE_READONLY);
  for (int d = 0; d < 2; d++) {
    if (held[d].was) InsertDisk(d, held[d].name, file, false, held[d].member, false, false);
  }
  EasyStr folder = file;
  RemoveFileNameFromPath(folder.c_str(), true);
  if (strcmp(folder.c_str(), CurrentFolder) == 0) RefreshDiskView("");
}

int TDiskManager::CreateDiskImage(const char *path, int sectors, int sectors_per_track,
                                  int sides) {
  return floppy_create_blank_image(path, sectors, sectors_per_track, sides);
}

namespace {

void strip_one_slash(EasyStr &s) {
  if (s.NotEmpty() && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

bool is_folder(const char *path) {
  int attr = GetFileAttributes(path);
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool skipped(const bool *group_skipped, int group) { return group_skipped && group_skipped[group]; }

const char *const kDriveKey[2] = {"Disk_A_", "Disk_B_"};

}  // namespace

// Loads the disks first, then the window, folder and history settings, each block only if its
// group is not skipped. Many values missing from the store keep what is in memory, because the
// current value is passed as the default.
int TDiskManager::LoadData(bool first_load, ConfigStoreFile *f, bool *group_skipped) {
  const char *s = "Disks";
  if (!skipped(group_skipped, PSEC_DISKEMU)) {
    SetNumFloppies(f->GetInt(s, "NumFloppyDrives", num_connected_floppies));
    floppy_instant_sector_access = f->GetInt(s, "QuickDiskAccess", floppy_instant_sector_access) != 0;
    FloppyArchiveIsReadWrite = f->GetInt(s, "FloppyArchiveIsReadWrite", FloppyArchiveIsReadWrite) != 0;
    for (int d = 0; d < 2; d++) {
      // On the first load a BootDisk entry other than "." keeps the saved disk out of that drive.
      if (first_load && BootDisk[d].NotEmpty() && strcmp(BootDisk[d], ".") != 0) continue;
      EasyStr key = kDriveKey[d];
      EasyStr name = f->GetStr(s, key + "Name", "");
      if (name.Empty()) continue;
      EasyStr path = f->GetStr(s, key + "Path", "");
      EasyStr member = f->GetStr(s, key + "DiskInZip", "");
      // Quiet, so that a saved image that has since gone raises no message, and without a second
      // disk, as drive 1 has its own entry.
      InsertDisk(d, name, path, false, member, true, false);
    }
  }
  if (!skipped(group_skipped, PSEC_DISKGUI)) {
    // A window size out of range (a damaged or hand-edited file) keeps the size in memory.
    TSettingsIO io(f, false, first_load);
    const int WINDOW_MIN = 100, WINDOW_MAX = 8192;
    Width = io.Int(s, "Width", Width, WINDOW_MIN, WINDOW_MAX);
    Height = io.Int(s, "Height", Height, WINDOW_MIN, WINDOW_MAX);
    Maximized = f->GetInt(s, "Maximized", 0) != 0;
    FSWidth = io.Int(s, "FSWidth", FSWidth, 0, WINDOW_MAX);
    FSHeight = io.Int(s, "FSHeight", FSHeight, 0, WINDOW_MAX);
    FSMaximized = f->GetInt(s, "FSMaximized", 0) != 0;
    // "//" marks a folder not set (tested before the trailing "/" goes, so "//" counts too).
    HomeFolder = f->GetStr(s, "HomeFolder", HomeFolder);
    bool home_unset = HomeFolder.Lefts(2) == "//";
    strip_one_slash(HomeFolder);
    CurrentFolder = f->GetStr(s, "CurrentFolder", CurrentFolder);
    bool current_unset = CurrentFolder.Lefts(2) == "//";
    strip_one_slash(CurrentFolder);
    // An empty HomeFolder is kept; an unset or vanished one becomes RunDir. It is settled first
    // because CurrentFolder can fall back to it.
    if (home_unset || (HomeFolder.NotEmpty() && !is_folder(HomeFolder))) HomeFolder = RunDir;
    if (current_unset) {
      CurrentFolder = RunDir;
    } else if (CurrentFolder.NotEmpty() && !is_folder(CurrentFolder)) {
      CurrentFolder = HomeFolder;
    }
    for (int i = 0; i < 10; i++) QuickFol[i] = f->GetStr(s, EasyStr("QuickFol") + i, QuickFol[i]);
    for (int d = 0; d < 2; d++) {
      for (int i = 0; i < HISTORY_SLOTS; i++) {
        // The keys end in the drive number and then the slot number; SaveData must build the same
        // ones.
        EasyStr n = EasyStr(d) + i;
        _DM_INSERT_STRUCT &e = InsertHistory[d][i];
        e.Name = f->GetStr(s, EasyStr("InsertHistoryName") + n, e.Name);
        e.Path = f->GetStr(s, EasyStr("InsertHistoryPath") + n, e.Path);
        e.DiskInZip = f->GetStr(s, EasyStr("InsertHistoryDiskInZip") + n, e.DiskInZip);
      }
      // The history just read may have replaced what InsertDisk added earlier, so a boot disk is
      // entered again at the top.
      if (first_load && BootDisk[d].NotEmpty() && strcmp(BootDisk[d], ".") != 0 && FloppyDrive[d].NotEmpty()) {
        InsertHistoryAdd(d, FloppyDrive[d].DiskName, FloppyDrive[d].GetDisk(), "");
      }
    }
    BytesPerSectorIdx = uint16_t(f->GetInt(s, "BytesPerSectorIdx", BytesPerSectorIdx));
    SecsPerTrackIdx = uint16_t(f->GetInt(s, "SecsPerTrackIdx", SecsPerTrackIdx));
    TracksIdx = uint16_t(f->GetInt(s, "TracksIdx", TracksIdx));
    SidesIdx = uint16_t(f->GetInt(s, "SidesIdx", SidesIdx));
    HideBroken = f->GetInt(s, "HideBroken", HideBroken) != 0;
    EjectDisksWhenQuit = f->GetInt(s, "EjectDisksWhenQuit", EjectDisksWhenQuit) != 0;
    DoubleClickAction = f->GetInt(s, "DoubleClickAction", DoubleClickAction);
    CloseAfterIRR = f->GetInt(s, "CloseAfterIRR", CloseAfterIRR) != 0;
    ContentListsFol = f->GetStr(s, "ContentListsFol", RunDir + "/contents");
    // The window comes down before its position is read, and is shown again only if the store says
    // so.
    Hide();
    LoadPosition(f);
    if (f->GetInt(s, "Visible", 0)) Show();
  }
  // Read whichever groups are skipped. The inserts above do not depend on it, since they pass
  // allow_second false.
  AutoInsert2 = f->GetInt(s, "AutoInsert2", AutoInsert2) != 0;
  HardDiskMan.LoadData(first_load, f, group_skipped);
  return 1;
}

// Writes the state that LoadData reads back. With final_save it also empties both drives, so pass
// true only when the disks are no longer needed.
int TDiskManager::SaveData(bool final_save, ConfigStoreFile *f) {
  const char *s = "Disks";
  SavePosition(final_save, f);
  f->SetInt(s, "Width", Width);
  f->SetInt(s, "Height", Height);
  f->SetInt(s, "Maximized", Maximized);
  f->SetInt(s, "FSWidth", FSWidth);
  f->SetInt(s, "FSHeight", FSHeight);
  f->SetInt(s, "FSMaximized", FSMaximized);
  f->SetStr(s, "CurrentFolder", CurrentFolder);
  f->SetStr(s, "HomeFolder", HomeFolder);
  for (int d = 0; d < 2; d++) {
    EasyStr key = kDriveKey[d];
    EasyStr path = FloppyDrive[d].NotEmpty() ? FloppyDrive[d].GetDisk() : EasyStr();
    // Only the path is blanked; the name stays in the store. On the next load InsertDisk gets an
    // empty path and returns false, so the saved disk does not go in.
    if (final_save && EjectDisksWhenQuit) path = "";
    f->SetStr(s, key + "Name", FloppyDrive[d].NotEmpty() ? FloppyDrive[d].DiskName : EasyStr());
    f->SetStr(s, key + "Path", path);
    f->SetStr(s, key + "DiskInZip", FloppyDrive[d].NotEmpty() ? FloppyDrive[d].DiskInZip : EasyStr());
  }
  // Comes after the disk entries are written, because the drives have no disk to report once
  // RemoveDisk has run.
  if (final_save) {
    FloppyDrive[0].RemoveDisk(false);
    FloppyDrive[1].RemoveDisk(false);
  }
  for (int i = 0; i < 10; i++) f->SetStr(s, EasyStr("QuickFol") + i, QuickFol[i]);
  for (int d = 0; d < 2; d++) {
    for (int i = 0; i < HISTORY_SLOTS; i++) {
      EasyStr n = EasyStr(d) + i;
      const _DM_INSERT_STRUCT &e = InsertHistory[d][i];
      f->SetStr(s, EasyStr("InsertHistoryName") + n, e.Name);
      f->SetStr(s, EasyStr("InsertHistoryPath") + n, e.Path);
      f->SetStr(s, EasyStr("InsertHistoryDiskInZip") + n, e.DiskInZip);
    }
  }
  f->SetInt(s, "BytesPerSectorIdx", BytesPerSectorIdx);
  f->SetInt(s, "SecsPerTrackIdx", SecsPerTrackIdx);
  f->SetInt(s, "TracksIdx", TracksIdx);
  f->SetInt(s, "SidesIdx", SidesIdx);
  f->SetInt(s, "HideBroken", HideBroken);
  f->SetInt(s, "EjectDisksWhenQuit", EjectDisksWhenQuit);
  f->SetInt(s, "DoubleClickAction", DoubleClickAction);
  f->SetInt(s, "CloseAfterIRR", CloseAfterIRR);
  f->SetInt(s, "NumFloppyDrives", num_connected_floppies);
  f->SetInt(s, "QuickDiskAccess", floppy_instant_sector_access);
  f->SetInt(s, "FloppyArchiveIsReadWrite", FloppyArchiveIsReadWrite);
  f->SetInt(s, "AutoInsert2", AutoInsert2);
  HardDiskMan.SaveData(final_save, f);
  return 1;
}

// Does not bring in a second disk, even with AutoInsert2 set.
bool GUIDiskInsert(int drive, const char *name, const char *path, const char *member, bool quiet) {
  return DiskMan.InsertDisk(drive, name, path, false, member, quiet, false);
}
bool GUIDiskEject(int drive) { return DiskMan.EjectDisk(drive); }
void GUIDiskSwap() { DiskMan.SwapDisks(); }
