/*
 * Turns a list of host folders into the mount table, mount_flag and mount_path, that gives each
 * drive letter its folder. Show copies the list to OldDrive and builds one line of controls per
 * row; while the dialog is open, the controls hold the edits and GetDriveInfo reads them back into
 * Drive. Ok, Cancel and the window's close request end in Hide, where ApplyChanges decides between
 * checking and mounting the new list and putting the copy back. LoadData and SaveData move the
 * list to and from the config file. After a change to Drive, nDrives or DisableHardDrives,
 * update_mount has to run before the table shows it.
 */
#include "dialogs/harddiskman.h"

#include <cctype>
#include <cstring>

#include "app/mainwin.h"
#include "app/xgui.h"
#include "cpu/stmemory.h"
#include "dialogs/diskman.h"
#include "settings/options_paths.h"
#include "settings/profile_sections.h"
#include "storage/gemdos.h"
#include "support/launcher.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"

THardDiskManager HardDiskMan;

namespace {

const int ROW_H = 30, WIDTH = 590;
// Address in ST memory of a long with one bit per drive, bit 0 for A; Hide clears bits in it.
const uint32_t DRVBITS = 0x4C2;
// These ids start well above the row buttons' ids, which are row * 10 plus 0 to 2 and so reach 92
// at most with ten rows.
enum { ID_DISABLE = 400, ID_NEW = 401, ID_BOOT_LABEL = 402, ID_OK = 403, ID_CANCEL = 404 };

// Takes off one slash at most, the one CreateDriveControls adds for display. A lone "/" becomes
// empty, so it counts as no folder.
void strip_one_slash(EasyStr &s) {
  if (s.NotEmpty() && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

bool is_folder(const char *path) {
  // An empty path is never looked up. The -1 test has to come before the attribute test, since -1
  // has every bit set and would pass for a directory.
  int attr = path[0] ? GetFileAttributes(path) : -1;
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// "Off", then "C:" to "Z:".
void fill_letters(qvk_dropdown &dd) {
  // The order gives the index its meaning: 0 is Off, 1 is C: and 24 is Z:, so a row's index is its
  // letter minus 'B'. That is why 'B' stands for Off in Letter.
  dd.make_empty();
  dd.additem(Translation("Off"));
  for (char c = 'C'; c <= 'Z'; c++) dd.additem(EasyStr(c) + ":");
}

void show_hard_drive_button(bool down) {
  if (VemrWin && DiskMan.HardDiskBut.win) DiskMan.HardDiskBut.set_check(down);
}

}  // namespace

THardDiskManager::THardDiskManager() {
  Section = "HardDrives";
  for (int n = 0; n < MAX_DRIVES; n++) Drive[n].Letter = char('C' + n);
  // nDrives is still 0 here, so this marks every letter from C to Z as not mounted.
  update_mount();
}

THardDiskManager::~THardDiskManager() {
  // Hide puts the old list back if the dialog is open and sets OldDrive to null, so the delete
  // below frees nothing twice.
  if (XD) Hide();
  delete[] OldDrive;
}

// Looks at the list alone: neither DisableHardDrives nor a missing folder makes this false. Rows
// set to Off carry 'B', which the first test turns away.
bool THardDiskManager::IsMountedDrive(char letter) {
  if (letter <= 'B') return false;
  for (int n = 0; n < nDrives; n++) {
    if (Drive[n].Letter == letter) return true;
  }
  return false;
}

EasyStr THardDiskManager::GetMountedDrivePath(char letter) {
  if (letter > 'B') {
    for (int n = 0; n < nDrives; n++) {
      // With two rows on the same letter the upper one wins. A letter without a row falls through
      // to RunDir.
      if (Drive[n].Letter == letter) return Drive[n].Path;
    }
  }
  return RunDir;
}

void THardDiskManager::update_mount() {
  for (int d = 2; d < 26; d++) {
    char letter = char('A' + d);
    // Switching all drives off works by giving each letter an empty path, which is_folder refuses;
    // the list itself stays as it is.
    EasyStr path = IsMountedDrive(letter) && !DisableHardDrives ? GetMountedDrivePath(letter) : EasyStr();
    // An empty path would serve the host's root folder, a missing one nothing at all.
    mount_flag[d] = is_folder(path);
    mount_path[d] = mount_flag[d] ? path : EasyStr();
  }
  CheckResetDisplay();
}

EasyStr THardDiskManager::MissingFolders() {
  EasyStr out;
  bool seen[26] = {};
  for (int n = 0; n < nDrives; n++) {
    char letter = Drive[n].Letter;
    // The range test also keeps the index into seen between 2 and 25. A second row with the same
    // letter is passed over, as its folder is not used.
    if (letter <= 'B' || letter > 'Z' || seen[letter - 'A']) continue;
    seen[letter - 'A'] = true;  // the first row with a letter serves it
    if (is_folder(Drive[n].Path)) continue;
    out += EasyStr(letter) + ": " + (Drive[n].Path.Empty() ? Translation("no folder") : Drive[n].Path) + "\n";
  }
  return out;
}

// Adds a row with the first free letter: with C, D and F in use it gets E. Ten rows cannot use up
// the 24 letters, so the search always finds one. The new row is counted only at the end, which
// keeps its own letter out of the search.
int THardDiskManager::NewDrive(const char *folder) {
  if (nDrives >= MAX_DRIVES) return 0;
  Hard_Disk_Info &d = Drive[nDrives];
  d.Path = folder;
  strip_one_slash(d.Path);
  d.Letter = 'C';
  for (char c = 'C'; c <= 'Z'; c++) {
    bool used = false;
    for (int n = 0; n < nDrives; n++) used = used || Drive[n].Letter == c;
    if (!used) {
      d.Letter = c;
      break;
    }
  }
  nDrives++;
  return 1;
}

EasyStr THardDiskManager::NewDriveFolder(char letter) {
  const EasyStr base = WriteDir + "/st_" + char(tolower((unsigned char)letter));
  for (int n = 1;; n++) {
    EasyStr folder = n == 1 ? base : base + "_" + n;
    bool taken = GetFileAttributes(folder) != -1;
    // Folders of new rows are not on disk before Ok, so the rows have to be asked too. If a new
    // row was given "st_c" and then moved to D:, the next new row gets C: and would be offered
    // "st_c" again; this makes it "st_c_2".
    for (int r = 0; r < nDrives && !taken; r++) taken = Drive[r].Path == folder;
    if (!taken) return folder;
  }
}

void THardDiskManager::Show() {
  if (Handle) {
    XRaiseWindow(XD, Handle);
    return;
  }
  // 75 is the space below and around the rows. Three rows give 165: the New button at 100, the Ok
  // line from 130 to 155 and 10 pixels left over. The largest height set below, 375, is the same
  // sum for ten rows.
  if (StandardShow(WIDTH, nDrives * ROW_H + 75, Translation("Hard Drives"), 8, 0, WinProc, true)) return;
  SetWindowNormalSize(XD, Handle, WIDTH, 75, WIDTH, 375, 1, 1, NorthWestGravity);
  for (int r = 0; r < nDrives; r++) CreateDriveControls(r);
  int y = 10 + ROW_H * nDrives;
  DisableBut.create(XD, Handle, 10, y, 300, 25, button_notify_proc, this,
                    BUTTON_TEXT | BUTTON_LABEL | BUTTON_TOGGLE | BUTTON_CHECK_ICON | BUTTON_ALIGN_LEFT,
                    StripAndT("&Disable All Hard Drives"), ID_DISABLE, BkCol);
  DisableBut.set_check(DisableHardDrives);
  NewBut.create(XD, Handle, 345, y, 235, 25, button_notify_proc, this, BUTTON_TEXT,
                StripAndT("&New Hard Drive"), ID_NEW, BkCol);
  y += ROW_H;
  EasyStr boot_text = Translation("When drive A is empty boot from");
  int label_w = qvk::get_text_width(XD, boot_text);
  BootLabel.create(XD, Handle, 10, y, label_w, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, boot_text,
                   ID_BOOT_LABEL, BkCol);
  BootDD.create(XD, Handle, label_w + 15, y, 50, 200, nullptr, this);
  fill_letters(BootDD);
  // vemrdos_boot_drive counts from A as 0, so C: is 2 and has index 1 here. Off is kept as 1; Hide
  // adds the 1 back.
  BootDD.changesel(vemrdos_boot_drive - 1);
  OkBut.create(XD, Handle, 410, y, 80, 25, button_notify_proc, this, BUTTON_TEXT, Translation("Ok"), ID_OK, BkCol);
  CancelBut.create(XD, Handle, 500, y, 80, 25, button_notify_proc, this, BUTTON_TEXT, Translation("Cancel"),
                   ID_CANCEL, BkCol);
  // The bottom controls follow the lower right corner, so SetWindowHeight can add or drop a row's
  // height without placing them anew.
  for (qvk *w : {(qvk *)&DisableBut, (qvk *)&NewBut, (qvk *)&BootLabel, (qvk *)&BootDD, (qvk *)&OkBut,
                 (qvk *)&CancelBut}) {
    SetWindowGravity(XD, w->win, SouthEastGravity);
  }
  XMapWindow(XD, Handle);
  // The copy has to be taken before the user can edit, as New and Remove change nDrives at once.
  // With no rows OldDrive stays null, which its readers test for.
  nOldDrives = nDrives;
  delete[] OldDrive;
  OldDrive = nullptr;
  if (nDrives) {
    OldDrive = new Hard_Disk_Info[nDrives];
    for (int n = 0; n < nDrives; n++) OldDrive[n] = Drive[n];
  }
  OldDisableHardDrives = DisableHardDrives;
  for (EasyStr &f : NewRowFolder) f = "";
  show_hard_drive_button(true);
}

// The row is coded into the button ids: for row 3, Browse is 30, Remove 31 and Open 32.
// button_notify_proc takes them apart again.
void THardDiskManager::CreateDriveControls(int row) {
  int y = row * ROW_H + 10;
  LetterDD[row].create(XD, Handle, 10, y, 50, 200, nullptr, this);
  fill_letters(LetterDD[row]);
  LetterDD[row].changesel(Drive[row].Letter - 'B');
  FolderEd[row].create(XD, Handle, 70, y, 240, 25, nullptr, this);
  FolderEd[row].set_text(Drive[row].Path + "/", false);
  BrowseBut[row].create(XD, Handle, 320, y, 80, 25, button_notify_proc, this, BUTTON_TEXT,
                        Translation("Browse"), row * 10, BkCol);
  OpenBut[row].create(XD, Handle, 410, y, 80, 25, button_notify_proc, this, BUTTON_TEXT,
                      Translation("Open"), row * 10 + 2, BkCol);
  RemoveBut[row].create(XD, Handle, 500, y, 80, 25, button_notify_proc, this, BUTTON_TEXT,
                        Translation("Remove"), row * 10 + 1, BkCol);
}

void THardDiskManager::GetDriveInfo() {
  for (int r = 0; r < nDrives && r < MAX_DRIVES; r++) {
    // Reverses the index: 0 gives 'B' for Off, 1 gives 'C'. No selection counts as Off.
    Drive[r].Letter = char('B' + (LetterDD[r].selection < 0 ? 0 : LetterDD[r].selection));
    Drive[r].Path = FolderEd[r].text;
    strip_one_slash(Drive[r].Path);
  }
}

// Moves the contents of the lower rows up by one and destroys the last row's controls, so the ids
// still match the positions. Drive is not shifted: New and Ok read it again from the controls, and
// Cancel overwrites it.
void THardDiskManager::RemoveLine(int row) {
  if (row < 0 || row >= nDrives) return;
  for (int r = row; r < nDrives - 1; r++) {
    LetterDD[r].changesel(LetterDD[r + 1].selection);
    LetterDD[r].draw();
    FolderEd[r].set_text(FolderEd[r + 1].text, false);
    // Has to move with the folder text, because Ok compares the two row by row.
    NewRowFolder[r] = NewRowFolder[r + 1];
  }
  nDrives--;
  NewRowFolder[nDrives] = "";
  for (qvk *w : {(qvk *)&LetterDD[nDrives], (qvk *)&FolderEd[nDrives], (qvk *)&BrowseBut[nDrives],
                 (qvk *)&RemoveBut[nDrives], (qvk *)&OpenBut[nDrives]}) {
    qvk::destroy(w);
  }
  SetWindowHeight();
}

void THardDiskManager::SetWindowHeight() {
  if (Handle) XResizeWindow(XD, Handle, WIDTH, unsigned(nDrives * ROW_H + 75));
}

int THardDiskManager::button_notify_proc(qvk_button *b, int mess, int *) {
  THardDiskManager *This = static_cast<THardDiskManager *>(b->owner);
  if (mess != BN_CLICKED) return 0;
  switch (b->id) {
    // Changes the field but not the mount table; Cancel brings back the old value.
    case ID_DISABLE: This->DisableHardDrives = b->check_state; return 0;
    case ID_NEW: {
      if (This->nDrives > MAX_DRIVES - 1) return 0;
      // Reads the edits first, so that the choice of letter and folder takes account of what the
      // rows show now.
      This->GetDriveInfo();
      This->NewDrive("");
      // Never the write folder itself: it holds the settings, the snapshots and, run from its
      // build folder, the program, none of them for ST programs to change. The new folder is
      // made when Ok keeps the row.
      const int row = This->nDrives - 1;
      This->Drive[row].Path = This->NewRowFolder[row] = This->NewDriveFolder(This->Drive[row].Letter);
      This->CreateDriveControls(row);
      This->SetWindowHeight();
      return 0;
    }
    case ID_OK:
      This->ApplyChanges = true;
      This->Hide();
      return 0;
    case ID_CANCEL: This->Hide(); return 0;
  }
  if (b->id >= 100) return 0;
  // Id 31 is row 3, action 1, which removes the row.
  int row = b->id / 10;
  switch (b->id % 10) {
    case 0: {
      fileselect.set_corner_icon(&Ico16, 0);
      EasyStr folder = fileselect.choose(XD, This->FolderEd[row].text, "", Translation("Pick a Folder"),
                                         FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, folder_parse_routine, "");
      // An empty result leaves the row's folder as it was.
      if (folder.NotEmpty()) {
        strip_one_slash(folder);
        This->FolderEd[row].set_text(folder + "/", false);
      }
      return 0;
    }
    case 1: This->RemoveLine(row); return 0;
    case 2:
      shell_execute(Comlines[3], EasyStr("[PATH]\n") + This->FolderEd[row].text, XD ? ConnectionNumber(XD) : -1);
      return 0;
  }
  return 0;
}

// Goes through the rows in order and stops at the first one that fails. The folders of new rows
// are made last, so a refused question leaves none of them behind from this pass.
bool THardDiskManager::folders_usable() {
  for (int n = 0; n < nDrives; n++) {
    const EasyStr &folder = Drive[n].Path;
    if (Drive[n].Letter <= 'B') continue;
    if (folder.NotEmpty() && folder == NewRowFolder[n]) continue;  // made without a question
    if (folder.Empty()) {
      // Mounting an empty path would give the ST the host's root folder.
      Alert(EasyStr(Drive[n].Letter) + ": " + Translation("has no folder. Choose a folder for it or set it to Off."),
            Translation("Invalid Path"), MB_ICONEXCLAMATION);
      return false;
    }
    if (GetFileAttributes(folder) != -1) continue;
    int answer = Alert(folder + " " + Translation("does not exist. Do you want to create it?"),
                       Translation("New Folder?"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return false;
    if (!CreateDirectory(folder, nullptr)) {
      Alert(Translation("Could not create the folder") + " " + folder, Translation("Invalid Path"),
            MB_ICONEXCLAMATION);
      return false;
    }
  }
  return make_new_row_folders();
}

// The folders New Hard Drive gave rows that still name them and are not set to "Off".
bool THardDiskManager::make_new_row_folders() {
  for (int n = 0; n < nDrives; n++) {
    const EasyStr &folder = Drive[n].Path;
    if (Drive[n].Letter <= 'B' || folder.Empty() || folder != NewRowFolder[n]) continue;
    // A folder that already exists is accepted, so Ok can be pressed again after a later row
    // failed.
    if (GetFileAttributes(folder) != -1 || CreateDirectory(folder, nullptr)) continue;
    Alert(Translation("Could not create the folder") + " " + folder, Translation("Invalid Path"), MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void THardDiskManager::restore_old_list() {
  nDrives = nOldDrives;
  for (int n = 0; n < nOldDrives && OldDrive; n++) Drive[n] = OldDrive[n];
  DisableHardDrives = OldDisableHardDrives;
  update_mount();
}

void THardDiskManager::Hide() {
  if (XD == nullptr || Handle == 0) return;
  if (ApplyChanges) {
    GetDriveInfo();
    if (!folders_usable()) {
      // Without this a later close request would be taken for Ok.
      ApplyChanges = false;
      return;
    }
    if (Mem_End && mem_len >= DRVBITS + 4) {
      uint32_t bits = ram_lpeek(DRVBITS);
      // Goes by the old list, so a drive that was just removed loses its bit as well. C: is bit 2
      // and D: bit 3; bits of letters that were not in the list are left alone.
      for (int n = 0; n < nOldDrives && OldDrive; n++) {
        char l = OldDrive[n].Letter;
        if (l >= 'C' && l <= 'Z') bits &= ~(1u << (l - 'A'));
      }
      // ST memory runs backwards from Mem_End in the host, so the long at an ST address lies at
      // Mem_End_minus_4 minus that address.
      host_wr32(Mem_End_minus_4 - DRVBITS, bits);
    }
    update_mount();
    vemrdos_boot_drive = BootDD.selection + 1;
    vemrdos_update_drvbits();
    vemrdos_check_paths();
  } else {
    restore_old_list();
  }
  ApplyChanges = false;
  delete[] OldDrive;
  OldDrive = nullptr;
  for (EasyStr &f : NewRowFolder) f = "";
  StandardHide();
  show_hard_drive_button(false);
}

int THardDiskManager::WinProc(void *dialog, Window, XEvent *ev) {
  THardDiskManager *This = static_cast<THardDiskManager *>(dialog);
  if (ev && ev->type == ClientMessage && ev->xclient.message_type == qvk::XA_WM_PROTOCOLS &&
      Atom(ev->xclient.data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
    // ApplyChanges is false at this point, so closing the window acts as Cancel.
    This->Hide();
  }
  return 0;
}

int THardDiskManager::LoadData(bool first_load, ConfigStoreFile *f, bool *group_skipped) {
  if (group_skipped && group_skipped[PSEC_HARDDRIVES]) return 1;
  const char *s = "HardDrives";
  // A first load keeps a list that already has rows; any later load replaces it.
  if (nDrives == 0 || !first_load) {
    nDrives = 0;
    for (int i = 0; i < MAX_DRIVES; i++) {
      EasyStr key = EasyStr("Drive_") + i;
      EasyStr path = f->GetStr(s, key + "_Path", "NOT ASSIGNED");
      // The first slot without a path ends the list, so rows after a gap are not read. An empty
      // path is still a row.
      if (path == "NOT ASSIGNED") break;
      strip_one_slash(path);
      EasyStr letter = f->GetStr(s, key + "_Letter", EasyStr(char('C' + i)));
      Drive[nDrives].Path = path;
      char c = letter.NotEmpty() ? letter[0] : char('C' + i);
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      // A letter outside B to Z falls back to the slot's own: "e" becomes E, while "A" in slot 1
      // becomes D. 'B' is kept, since it means Off.
      Drive[nDrives].Letter = c >= 'B' && c <= 'Z' ? c : char('C' + i);
      nDrives++;
    }
  }
  vemrdos_boot_drive = f->GetInt(s, "BootDrive", vemrdos_boot_drive);
  // 1 is Off and 25 is Z:; anything else becomes 2, which is C:.
  if (vemrdos_boot_drive < 1 || vemrdos_boot_drive > 25) vemrdos_boot_drive = 2;
  DisableHardDrives = f->GetInt(s, "DisableHardDrives", DisableHardDrives) != 0;
  update_mount();
  EasyStr missing = DisableHardDrives ? EasyStr() : MissingFolders();
  if (missing.NotEmpty()) {
    Alert(Translation("These hard drives are not mounted, their folders do not exist:") + "\n\n" + missing,
          Translation("Hard Drives"), MB_ICONEXCLAMATION);
  }
  // Closed without restoring the list it opened with: the list loaded stands.
  if (Handle) {
    delete[] OldDrive;
    OldDrive = nullptr;
    StandardHide();
    show_hard_drive_button(false);
  }
  LoadPosition(f);
  if (f->GetInt(s, "Visible", 0)) Show();
  return 1;
}

int THardDiskManager::SaveData(bool final_save, ConfigStoreFile *f) {
  const char *s = "HardDrives";
  SavePosition(final_save, f);
  for (int i = 0; i < MAX_DRIVES; i++) {
    EasyStr key = EasyStr("Drive_") + i;
    if (i < nDrives) {
      f->SetStr(s, key + "_Letter", EasyStr(Drive[i].Letter));
      f->SetStr(s, key + "_Path", Drive[i].Path);
    } else {
      // Unused slots are written too, or rows of a longer list saved earlier would come back on
      // the next load.
      f->SetStr(s, key + "_Letter", "NOT ASSIGNED");
      f->SetStr(s, key + "_Path", "NOT ASSIGNED");
    }
  }
  f->SetInt(s, "BootDrive", vemrdos_boot_drive);
  f->SetInt(s, "DisableHardDrives", DisableHardDrives);
  return 1;
}
