// The disk manager's window: the drive rows, the navigation buttons with the back and
// forward lists, the home and quick folders, and the menus of the drive labels and of the
// options button.
#include <strings.h>

#include <cstring>

#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "settings/options_paths.h"
#include "storage/floppy_image.h"
#include "storage/fdc.h"
#include "support/launcher.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/hints.h"
#include "toolkit/popup.h"

namespace {

// The A and B numbers of each pair must follow one another, because Show adds the drive to the A
// number. ID_EJECT_A must also be even, since the handler takes the drive from the lowest bit.
enum {
  ID_PATH = 0, ID_HARDDISK = 10, ID_BACK = 2, ID_FORWARD = 3, ID_HOME = 4, ID_SET_HOME = 5, ID_OPTIONS = 6,
  ID_PIC_A = 100, ID_PIC_B = 101, ID_LABEL_A = 200, ID_LABEL_B = 201, ID_EJECT_A = 302, ID_EJECT_B = 303,
};

// Shifts a folder list one place down and puts folder at its head; the length stops at 10.
void push_folder(EasyStr *list, int &length, const EasyStr &folder) {
  for (int i = TDiskManager::HIST_FOLDERS - 1; i > 0; i--) list[i] = list[i - 1];
  list[0] = folder;
  if (length < TDiskManager::HIST_FOLDERS) length++;
}

// Takes the head off a folder list.
void pop_folder(EasyStr *list, int &length) {
  // The length is lowered without a test, so a caller must first make sure that it is at least 1,
  // as GoBack and GoForward do.
  for (int i = 0; i < TDiskManager::HIST_FOLDERS - 1; i++) list[i] = list[i + 1];
  list[TDiskManager::HIST_FOLDERS - 1] = "";
  length--;
}

// The order of the numbers matters: menu_popup_notifyproc takes the id from Data[1] and the drive
// from Data[2].
void add_item(const char *text, int icon, int id, int drive = 0) { pop.menu.Add(text, icon, id, drive); }

int max_of(int a, int b) { return a > b ? a : b; }

}  // namespace

// The path goes on a line of its own after the [PATH] mark. Without a display the connection
// number is given as -1.
void TDiskManager::LaunchComline(int comline, const char *path) {
  shell_execute(Comlines[comline], EasyStr("[PATH]\n") + path, XD ? ConnectionNumber(XD) : -1);
}

void TDiskManager::Show() {
  // A handle means that the window is already open, and creating the controls a second time must
  // be avoided.
  if (Handle) return;
  if (StandardShow(Width, Height, Translation("Disk Manager"), 26, ExposureMask | StructureNotifyMask, WinProc,
                   true)) {
    return;
  }
  SetWindowNormalSize(XD, Handle, 202, 170, 0, 0, 1, 1, NorthWestGravity);
  const unsigned long white = qvk::col_white;
  for (int d = 0; d < 2; d++) {
    int y = d ? 42 : 8;
    DrivePic[d].create(XD, Handle, 10, y, 32, 32, button_notify_handler, this, BUTTON_ICON | BUTTON_LABEL, "",
                       ID_PIC_A + d, BkCol);
    DrivePic[d].set_icon(&Ico32, d == 0 ? 2 : (num_connected_floppies == 2 ? 3 : 6));
    // The label runs from 43 to Width - 104, one pixel short of the eject button. The lower limit
    // of 10 matters because X refuses a window of width 0.
    DriveLabel[d].create(XD, Handle, 43, y + 2, max_of(Width - 147, 10), 25, button_notify_handler, this,
                         BUTTON_TEXT | BUTTON_LABEL | BUTTON_SUNKEN, "", ID_LABEL_A + d, white);
    EjectBut[d].create(XD, Handle, Width - 103, y + 3, 25, 25, button_notify_handler, this, BUTTON_ICON, "",
                       ID_EJECT_A + d, BkCol);
    EjectBut[d].set_icon(&Ico16, 21);
    // The gravity ties the button to the right edge, so it moves with the window by itself and
    // WinProc has only the widths of the labels and the list to adjust.
    SetWindowGravity(XD, EjectBut[d].win, NorthEastGravity);
  }
  HardDiskBut.create(XD, Handle, Width - 70, 10, 60, 60, button_notify_handler, this, BUTTON_ICON, "",
                     ID_HARDDISK, BkCol);
  // The translated word for "File" serves as a test of the language: "Fichier" selects a different
  // picture.
  HardDiskBut.set_icon(&Ico64, strcasecmp(Translation("File"), "Fichier") == 0 ? 2 : 1);
  SetWindowGravity(XD, HardDiskBut.win, NorthEastGravity);
  hints.add(HardDiskBut.win, Translation("Hard Drive Manager"), Handle);
  struct NavButton {
    qvk_button *b;
    int x, id, icon;
    const char *hint;
  } nav[] = {
      {&BackBut, 10, ID_BACK, 23, "Back"},
      {&ForwardBut, 35, ID_FORWARD, 7, "Forward"},
      {&HomeBut, 60, ID_HOME, 9, "To home folder"},
      {&SetHomeBut, 85, ID_SET_HOME, 18, "Make this folder your home folder"},
      {&OptionsBut, 110, ID_OPTIONS, 50, "Disk Manager options"},
  };
  for (const NavButton &n : nav) {
    n.b->create(XD, Handle, n.x, 82, 21, 21, button_notify_handler, this, BUTTON_ICON, "", n.id, BkCol);
    n.b->set_icon(&Ico16, n.icon);
    hints.add(n.b->win, Translation(n.hint), Handle);
  }
  PathLabel.create(XD, Handle, 135, 80, max_of(Width - 145, 30), 25, nullptr, this,
                   BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT_FIT | BUTTON_SUNKEN, CurrentFolder, ID_PATH, white);
  if (VemrWin && DiskBut) DiskBut->set_check(true);

  dir_lv.type_list.DeleteAll();
  dir_lv.type_list.Add(4, Translation("Parent Directory"), 1, 1, 1);
  dir_lv.type_list.Add(4, "", 0, 51, 52);
  for (const char *ext : {"st", "stt", "dim", "msa", "stw"}) dir_lv.type_list.Add(4, ext, 26, 53, 54, 58);
  // Archive types must stay last in the list, because update_archive_icons changes each row from
  // this index to the end.
  ArchiveTypeIndex = dir_lv.type_list.count;
  for (const char *ext : {"zip", "stz"}) dir_lv.type_list.Add(4, ext, FloppyArchiveIsReadWrite ? 57 : 28, 53, 54);
  dir_lv.lpig = &Ico16;
  dir_lv.base_folder = "";
  dir_lv.type_cycling = false;
  dir_lv.show_broken_links = false;
  dir_lv.folder = CurrentFolder;
  dir_lv.create(XD, Handle, 10, 110, max_of(Width - 20, 10), max_of(Height - 120, 10), dir_lv_notify_handler, this);

  // The count is not changed here. Like the two calls after it, this has to wait until the
  // controls exist, and it comes before the window is mapped so that the window appears complete.
  SetNumFloppies(num_connected_floppies);
  UpdateDiskNames(0);
  UpdateDiskNames(1);
  XMapWindow(XD, Handle);
}

// While the hard disk manager is visible this does nothing, so the disk manager stays open beneath
// it.
void TDiskManager::Hide() {
  if (XD == nullptr || HardDiskMan.IsVisible() || Handle == 0) return;
  // The hints refer to child windows of Handle, so they are taken out while that handle is still
  // valid.
  hints.remove_all_children(Handle);
  StandardHide();
  if (VemrWin && DiskBut) DiskBut->set_check(false);
}

// If the hard disk manager is open, it is shown and the disk manager keeps its state. The result
// is the visibility after the call, which is not always the opposite of that before it.
bool TDiskManager::ToggleVisible() {
  if (HardDiskMan.IsVisible()) {
    HardDiskMan.Show();
  } else if (IsVisible()) {
    Hide();
  } else {
    Show();
  }
  return IsVisible();
}

int TDiskManager::WinProc(void *manager, Window, XEvent *ev) {
  TDiskManager *This = static_cast<TDiskManager *>(manager);
  if (!ev) return 0;
  if (ev->type == ConfigureNotify) {
    // Show builds the window from Width and Height, so the size set here is used again at the next
    // opening.
    This->Width = ev->xconfigure.width;
    This->Height = ev->xconfigure.height;
    for (int d = 0; d < 2; d++) {
      // The size event can come when a control has no window, hence the tests. The limits repeat
      // those in Show: a negative width would turn into a huge one when made unsigned.
      if (This->DriveLabel[d].win) XResizeWindow(XD, This->DriveLabel[d].win, unsigned(max_of(This->Width - 147, 10)), 25);
    }
    if (This->PathLabel.win) XResizeWindow(XD, This->PathLabel.win, unsigned(max_of(This->Width - 145, 30)), 25);
    if (This->dir_lv.lv.win) {
      XResizeWindow(XD, This->dir_lv.lv.win, unsigned(max_of(This->Width - 20, 10)),
                    unsigned(max_of(This->Height - 120, 10)));
    }
    XSync(XD, False);
  } else if (ev->type == ClientMessage && ev->xclient.message_type == qvk::XA_WM_PROTOCOLS &&
             Atom(ev->xclient.data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
    This->Hide();
  }
  return 0;
}

// The one place where CurrentFolder changes, so label, list and history stay in step. With push
// the old folder goes on the back list. Without refresh the list is left as it is.
void TDiskManager::set_path(EasyStr folder, bool push, bool refresh) {
  if (push) {
    // A new move makes the forward list meaningless. Setting the length to 0 is enough to empty
    // it, as GoForward looks at nothing else before it acts.
    HistForward[0] = "";
    HistForwardLength = 0;
    push_folder(HistBack, HistBackLength, CurrentFolder);
  }
  // "/home/a/" is stored as "/home/a", and "/" as an empty string. set_home puts the slash back
  // for its question.
  if (folder.NotEmpty() && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
  if (refresh) {
    dir_lv.folder = folder;
    if (dir_lv.lv.win) dir_lv.refresh_fol();
  }
  CurrentFolder = folder;
  if (PathLabel.win) PathLabel.set_text(CurrentFolder);
}

// Reads the same folder again without adding it to the history. A name can be selected only after
// the list has been refilled.
void TDiskManager::RefreshDiskView(EasyStr name) {
  set_path(CurrentFolder, false, true);
  if (name.NotEmpty()) dir_lv.select_item_by_name(GetFileNameFromPath(name));
}

void TDiskManager::set_home(EasyStr folder) {
  EasyStr text = folder + "/" + "\n\n" + Translation("Are you sure you want to make this folder your new home folder?");
  if (Alert(text, Translation("Change Home Folder?"), MB_YESNO | MB_ICONQUESTION) == IDYES) HomeFolder = folder;
}

// With the folder at C and the back list at B, A, this leaves the folder at B, the forward list
// headed by C and the back list at A. set_path must be called without push, or it would empty the
// forward list just filled.
void TDiskManager::GoBack() {
  if (HistBackLength < 1) return;
  push_folder(HistForward, HistForwardLength, CurrentFolder);
  set_path(HistBack[0], false, true);
  pop_folder(HistBack, HistBackLength);
}

// The mirror of GoBack: the current folder goes on the back list by hand, because set_path with
// push would also clear the forward list still being read.
void TDiskManager::GoForward() {
  if (HistForwardLength < 1) return;
  push_folder(HistBack, HistBackLength, CurrentFolder);
  set_path(HistForward[0], false, true);
  pop_folder(HistForward, HistForwardLength);
}

// One routine makes both menus. The ids from 4000 go to a folder and those from 4100 store the
// current one; the brackets mark the second kind. The home row is left out when the current folder
// is already home.
void TDiskManager::folder_menu(qvk_button *b, bool set_home_menu) {
  pop.menu.DeleteAll();
  pop.lpig = &Ico16;
  bool at_home = CurrentFolder == HomeFolder;
  if (!at_home) {
    add_item(set_home_menu ? EasyStr("(") + HomeFolder + ")" : HomeFolder, 9, set_home_menu ? 4100 : 4000);
    add_item("-", -1, 0);
  }
  for (int n = 0; n < 10; n++) {
    EasyStr text = set_home_menu ? EasyStr(n + 1) + ": (" + QuickFol[n] + ")" : EasyStr(n + 1) + ": " + QuickFol[n];
    // The slot is carried in the id, so the third quick folder is 4012 when going there and 4112
    // when storing.
    add_item(text, 0, (set_home_menu ? 4110 : 4010) + n);
  }
  b->set_check(true);
  pop.create(XD, b->win, 0, b->h, menu_popup_notifyproc, this);
}

void TDiskManager::options_menu(qvk_button *b) {
  pop.menu.DeleteAll();
  pop.lpig = &Ico16;
  // The icons are worked out each time the menu opens, so they show the present settings. Accurate
  // access times is ticked when floppy_instant_sector_access is off, the reverse of the variable.
  struct Item {
    const char *text;
    int icon, id;
  } items[] = {
      {"Disconnect Drive B", check_icon(num_connected_floppies == 1), 2012},
      {"Accurate Disk Access Times (Slow)", check_icon(!floppy_instant_sector_access), 2013},
      {"Read/Write Archives (Changes Lost On Eject)", check_icon(FloppyArchiveIsReadWrite), 2014},
      {"-", -1, 0},
      {"Search Disk Image Database", -1, 2025},
      {"Open Current Folder In File Manager", -1, 2003},
      {"Find In Current Folder", -1, 2010},
      {"-", -1, 0},
      {"Automatically Insert &Second Disk", check_icon(AutoInsert2), 2016},
      {"E&ject Disks When Quit", check_icon(EjectDisksWhenQuit), 2011},
      {"-", -1, 0},
      {"Double Click On Disk Does &Nothing", DoubleClickAction == 0 ? 49 : 64, 2007},
      {"Double Click On Disk Inserts In &Drive A", DoubleClickAction == 1 ? 49 : 64, 2008},
      {"Double Click On Disk Inserts, &Resets and Runs", DoubleClickAction == 2 ? 49 : 64, 2009},
      {"-", -1, 0},
      {"&Close Disk Manager After Insert, Reset and Run", check_icon(CloseAfterIRR), 2015},
  };
  for (const Item &i : items) add_item(strcmp(i.text, "-") ? StripAndT(i.text) : EasyStr("-"), i.icon, i.id);
  b->set_check(true);
  pop.create(XD, b->win, 0, b->h, menu_popup_notifyproc, this);
}

// Lists the disks used earlier in this drive, leaving out empty slots and the disk that is in it
// now.
void TDiskManager::drive_history_items(int drive, bool separator_first) {
  TFloppyImage &fd = FloppyDrive[drive];
  EasyStr in_drive = fd.NotEmpty() ? CreateDiskName(fd.DiskName, fd.DiskInZip) : EasyStr();
  bool first = true;
  for (int m = 0; m < HISTORY_SLOTS; m++) {
    const _DM_INSERT_STRUCT &e = InsertHistory[drive][m];
    if (e.Path.Empty()) continue;
    EasyStr name = CreateDiskName(e.Name, e.DiskInZip);
    if (fd.NotEmpty() && strcasecmp(name, in_drive) == 0) continue;
    // The separator waits for the first disk that is really listed, so the menu does not end in a
    // line with nothing below it.
    if (first && separator_first) add_item("-", -1, 0);
    first = false;
    // The id holds the slot and not the row. If slots 0 and 1 are skipped, the first disk shown is
    // slot 2 with id 3002, and menu_command finds the right entry.
    add_item(name, 15, 3000 + m, drive);
  }
}

void TDiskManager::drive_menu(int drive) {
  pop.menu.DeleteAll();
  pop.lpig = &Ico16;
  TFloppyImage &fd = FloppyDrive[drive];
  if (fd.NotEmpty() && !fd.IsZip()) add_item(StripAndT("Read &Only"), check_icon(fd.ReadOnly), 1040, ~drive);
  // Swapping makes sense as soon as either drive holds a disk. As the other rows need a disk in
  // this drive, swap also tells whether a separator is wanted before the history.
  bool swap = FloppyDrive[0].NotEmpty() || FloppyDrive[1].NotEmpty();
  if (swap) add_item(StripAndT("&Swap"), -1, 1100, drive);
  if (fd.NotEmpty()) {
    add_item(StripAndT("&Remove Disk From Drive"), 21, 1101, drive);
    add_item(StripAndT("&Go To Disk"), -1, 1090, drive);
  }
  drive_history_items(drive, swap);
  // With both drives empty and no history there is nothing to choose, so no popup is opened.
  if (pop.menu.count == 0) {
    pop.lpig = nullptr;
    return;
  }
  pop.create(XD, 0, POP_AT_POINTER, 0, menu_popup_notifyproc, this);
}

int TDiskManager::button_notify_handler(qvk_button *b, int mess, int *data) {
  TDiskManager *This = static_cast<TDiskManager *>(b->owner);
  if (mess != BN_CLICKED) return 0;
  // Without data the click counts as one of the left button.
  int mouse = data ? data[0] : 1;
  // The left button goes home or sets the home only when the current folder is another one. At
  // home, or with another button, the quick folder menu opens instead.
  bool away = This->CurrentFolder != This->HomeFolder;
  switch (b->id) {
    case ID_BACK: This->GoBack(); break;
    case ID_FORWARD: This->GoForward(); break;
    case ID_HOME:
      if (mouse == 1 && away) {
        This->set_path(This->HomeFolder, true, true);
      } else {
        This->folder_menu(b, false);
      }
      break;
    case ID_SET_HOME:
      if (mouse == 1 && away) {
        This->set_home(This->CurrentFolder);
      } else {
        This->folder_menu(b, true);
      }
      break;
    case ID_OPTIONS: This->options_menu(b); break;
    case ID_LABEL_A:
    case ID_LABEL_B:
      if (mouse == 2 || mouse == 3) This->drive_menu(b->id - ID_LABEL_A);
      break;
    // 3 minus the count turns 1 into 2 and 2 into 1.
    case ID_PIC_B: This->SetNumFloppies(3 - num_connected_floppies); break;
    case ID_EJECT_A:
    // 302 & 1 is 0 and 303 & 1 is 1, which gives the drive.
    case ID_EJECT_B: This->EjectDisk(b->id & 1); break;
    case ID_HARDDISK: HardDiskMan.Show(); break;
  }
  return 0;
}

void TDiskManager::uncheck_menu_buttons() {
  // Any of the three may have opened the menu, so all are released without a record of which it
  // was.
  for (qvk_button *b : {&OptionsBut, &HomeBut, &SetHomeBut}) {
    if (b->win) b->set_check(false);
  }
}

void TDiskManager::update_archive_icons() {
  // Uses the same two icons as Show. They are set when the list is built, so a change of mode has
  // to write them again.
  for (int t = ArchiveTypeIndex; t < dir_lv.type_list.count; t++) {
    EasyStringListItem &row = dir_lv.type_list[t];
    if (row.NumData > 0) row.Data[0] = FloppyArchiveIsReadWrite ? 57 : 28;
  }
}

// The ids come from the menus built above. An id that matches nothing, such as the 0 of a
// separator, has no effect.
void TDiskManager::menu_command(int id, int drive) {
  switch (id) {
    case 1040: ToggleReadOnly(drive); break;
    case 1100: SwapDisks(); break;
    case 1101: EjectDisk(drive); break;
    case 1090: {
      EasyStr path = FloppyDrive[drive & 1].GetDisk();
      if (path.Empty()) break;
      // The file name is cut off in the copy, since path is still needed whole to select the disk
      // once the folder has been read.
      EasyStr folder = path;
      RemoveFileNameFromPath(folder.c_str(), true);
      set_path(EasyStr(folder.c_str()), true, true);
      dir_lv.select_item_by_name(GetFileNameFromPath(path));
      break;
    }
    case 2003: LaunchComline(3, CurrentFolder); break;
    case 2010: LaunchComline(4, CurrentFolder); break;
    case 2007:
    case 2008:
    // The three ids are consecutive and in the order of the actions, so 2009 gives 2, insert,
    // reset and run.
    case 2009: DoubleClickAction = id - 2007; break;
    case 2011: EjectDisksWhenQuit = !EjectDisksWhenQuit; break;
    case 2015: CloseAfterIRR = !CloseAfterIRR; break;
    case 2016: AutoInsert2 = !AutoInsert2; break;
    case 2012: SetNumFloppies(3 - num_connected_floppies); break;
    case 2013:
      floppy_instant_sector_access = !floppy_instant_sector_access;
      CheckResetDisplay(false);
      break;
    case 2014:
      FloppyArchiveIsReadWrite = !FloppyArchiveIsReadWrite;
      for (int d = 0; d < 2; d++) {
        // The mode is changed first and then each disk from an archive is inserted again, so that
        // it is opened under the new setting. Other disks are left alone.
        if (FloppyDrive[d].NotEmpty() && FloppyDrive[d].IsZip()) FloppyDrive[d].ReinsertDisk();
      }
      update_archive_icons();
      UpdateDiskNames(0);
      UpdateDiskNames(1);
      RefreshDiskView("");
      break;
    case 2025: ShowDatabaseDiag(); break;
    case 4000: set_path(HomeFolder, true, true); break;
    case 4100: set_home(CurrentFolder); break;
    default:
      if (id >= 3000 && id < 3000 + HISTORY_SLOTS) {
        // A copy and not a reference, so the entry stays whole even if inserting the disk changes
        // the history.
        const _DM_INSERT_STRUCT e = InsertHistory[drive & 1][id - 3000];
        InsertDisk(drive & 1, e.Name, e.Path, false, e.DiskInZip, false, true);
      } else if (id >= 4010 && id < 4020) {
        // An empty quick folder is ignored; otherwise choosing it would move to an empty path.
        if (QuickFol[id - 4010].NotEmpty()) set_path(QuickFol[id - 4010], true, true);
      } else if (id >= 4110 && id < 4120) {
        // The slot is overwritten without a question, unlike the home folder, which set_home asks
        // about.
        QuickFol[id - 4110] = CurrentFolder;
      }
  }
}

int TDiskManager::menu_popup_notifyproc(qvk_popup *p, int mess, int index) {
  TDiskManager *This = static_cast<TDiskManager *>(p->owner);
  if (mess == POPN_CHOSEN && index >= 0 && index < p->menu.count) {
    EasyStringListItem &item = p->menu[index];
    // A row with too few numbers gives id 0, which menu_command ignores.
    int id = item.NumData > 1 ? int(item.Data[1]) : 0;
    int drive = item.NumData > 2 ? int(item.Data[2]) : 0;
    This->menu_command(id, drive);
  }
  // Runs for each message and not just a choice, so a button is also released when the menu is
  // closed without choosing.
  This->uncheck_menu_buttons();
  return 0;
}
