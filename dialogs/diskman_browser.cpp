// What the disk manager does with its folder view: inserting an activated or dragged image,
// its own items in the view's context menu, following folder changes into the back list,
// keeping the drives in step while the view deletes, moves or renames an inserted image,
// and the new blank disks.
#include <strings.h>

#include <cstring>

#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "storage/floppy_image.h"
#include "storage/stw.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/dropdown.h"
#include "toolkit/edit.h"
#include "toolkit/prompt.h"

namespace {

// Positions in each view item's Data array, read through item_data.
enum { DATA_KIND = 1, DATA_TYPE = 2, DATA_FLAGS = 3 };
// The values carry meaning beyond being distinct. The three insert ids are consecutive because id
// - ID_INSERT_A is passed on as the action of PerformInsertAction, and the ID_NEW_ ids are handed
// to NewDisk as its kind, which compares them with literal numbers.
enum {
  ID_INSERT_A = 1010, ID_INSERT_B = 1011, ID_INSERT_RUN = 1012, ID_CONTENTS = 1015, ID_READ_ONLY = 1040,
  ID_FOLDER_FM = 1060, ID_FOLDER_FIND = 1061, ID_EXTRACT = 1080, ID_GO_TO_DISK = 1090, ID_TARGET_FM = 1092,
  ID_NEW_STANDARD = 1001, ID_NEW_CUSTOM = 1002, ID_NEW_STW = 1003,
};

// Gives -1 for an item or column that isn't there. As a flag word -1 has every bit set, so flags
// may only be trusted once the item index is known to be valid.
long item_data(qvk_dir_lv *view, int item, int column) {
  if (item < 0 || item >= view->sl.count || column >= view->sl[item].NumData) return -1;
  return view->sl[item].Data[column];
}

// The test for -1 has to come first: with all bits set, a failed lookup would otherwise pass for a
// folder.
bool is_folder(const char *path) {
  int attr = GetFileAttributes(path);
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

EasyStr folder_of(const char *path) {
  EasyStr f = path;
  RemoveFileNameFromPath(f.c_str(), true);
  return EasyStr(f.c_str());
}

// Cuts at the last dot only, so GAME.ST.ZIP becomes GAME.ST; a name without a dot comes back
// whole.
EasyStr without_extension(const char *name) {
  EasyStr n = name;
  const char *dot = strrchr(name, '.');
  return dot ? n.Lefts(int(dot - name)) : n;
}

// Data[0] of a menu item is its icon and Data[1] its id, which DLVN_POP_CHOOSE reads back. The
// separator "-" bypasses StripAndT.
void add(EasyStringList &menu, const char *text, int icon, int id) {
  menu.Add(strcmp(text, "-") ? StripAndT(text) : EasyStr("-"), icon, id);
}

// Moves at on by one, so successive calls keep their order in front of whatever stood at that
// position.
void insert(EasyStringList &menu, int &at, const char *text, int icon, int id) {
  menu.InsertAt(at++, 2, strcmp(text, "-") ? StripAndT(text) : EasyStr("-"), icon, id);
}

}  // namespace

// Works on a menu the view may already have filled: the items for the clicked entry go in front,
// the current-folder items before the last existing one, and the new-disk items at the end. A
// negative item means no entry was hit and skips the first group.
void TDiskManager::add_context_items(int item) {
  EasyStringList &menu = dir_lv.popup.menu;
  dir_lv.popup.lpig = &Ico16;
  int at = 0;
  long kind = item_data(&dir_lv, item, DATA_KIND);
  long flags = item_data(&dir_lv, item, DATA_FLAGS);
  // The low two bits of the flags hold the link state; a broken link gets none of the entry's own
  // items.
  if (item >= 0 && (flags & 3) != DLV_BROKEN_LINK) {
    if (kind == DLV_KIND_FOLDER || kind == DLV_KIND_PARENT) {
      insert(menu, at, "Open in File Manager", -1, ID_FOLDER_FM);
      insert(menu, at, "&Find...", -1, ID_FOLDER_FIND);
      insert(menu, at, "-", -1, 0);
    } else if (kind == DLV_KIND_FILE) {
      insert(menu, at, "Insert Into Drive &A", 15, ID_INSERT_A);
      insert(menu, at, "Insert Into Drive &B", 15, ID_INSERT_B);
      insert(menu, at, "Insert, Reset and &Run", 15, ID_INSERT_RUN);
      insert(menu, at, "-", -1, 0);
      insert(menu, at, "Get &Contents", -1, ID_CONTENTS);
      insert(menu, at, "-", -1, 0);
      if ((flags & 3) == DLV_LINK) {
        insert(menu, at, "&Go To Disk", 7, ID_GO_TO_DISK);
        insert(menu, at, "Open Disk's Folder in File Manager", -1, ID_TARGET_FM);
        insert(menu, at, "-", -1, 0);
      }
      // Types from ArchiveTypeIndex up are archives. With its initial value 7, type 7 offers
      // extraction and type 6 the read-only toggle.
      if (item_data(&dir_lv, item, DATA_TYPE) >= ArchiveTypeIndex) {
        insert(menu, at, "E&xtract Disk Here", 57, ID_EXTRACT);
      } else {
        insert(menu, at, "Read &Only", check_icon(flags & DLV_FLAG_READONLY), ID_READ_ONLY);
      }
      insert(menu, at, "-", -1, 0);
    }
  }
  // The item that was last stays below the three inserted here. With five items last is 4, the new
  // ones take 4, 5 and 6, and the old last item moves to 7.
  if (menu.count > 0) {
    int last = menu.count - 1;
    menu[last].Data[0] = 0;
    insert(menu, last, "Open Current Folder In File Manager", -1, 2003);
    insert(menu, last, "Find In Current Folder", -1, 2010);
    insert(menu, last, "-", -1, 0);
  }
  add(menu, "-", -1, 0);
  add(menu, "New Standard &Disk Image", 26, ID_NEW_STANDARD);
  add(menu, "New Custom Disk &Image", 26, ID_NEW_CUSTOM);
  add(menu, "New ST&W Disk Image", 26, ID_NEW_STW);
}

int TDiskManager::dir_lv_notify_handler(qvk_dir_lv *view, int mess, long data) {
  TDiskManager *This = static_cast<TDiskManager *>(view->owner);
  switch (mess) {
    case DLVN_DOUBLECLICK:
    case DLVN_RETURN: {
      int item = int(data);
      if (This->DoubleClickAction == 0 || item < 0 || item >= view->sl.count) return 0;
      EasyStr path = view->get_item_path(item);
      if (is_folder(path)) return 0;
      // DoubleClickAction and the action numbers differ: 1 becomes action 0 (drive A), any other
      // nonzero value becomes 2 (insert, reset and run).
      This->PerformInsertAction(This->DoubleClickAction == 1 ? 0 : 2, view->get_item_name(item), path, "");
      return 1;
    }
    case DLVN_DROP: {
      const qvk_listview_drop_struct *rec = reinterpret_cast<const qvk_listview_drop_struct *>(data);
      int item = rec->dragged_item;
      // A stale item index gives type -1 and is turned away here too, before its name or path is
      // asked for.
      if (item_data(view, item, DATA_TYPE) <= 1 || item_data(view, item, DATA_KIND) != DLV_KIND_FILE) return 0;
      for (int d = 0; d < 2; d++) {
        // Label and picture of a drive are equal targets, and the drive index serves directly as
        // the insert action.
        if (view->lv.is_dropped_in(rec, &This->DriveLabel[d]) || view->lv.is_dropped_in(rec, &This->DrivePic[d])) {
          This->PerformInsertAction(d, view->get_item_name(item), view->get_item_path(item), "");
          break;
        }
      }
      return 0;
    }
    // The view has already changed folder itself, so the old one is recorded for Back but the
    // listing is not read again.
    case DLVN_FOLDERCHANGE: This->set_path(*reinterpret_cast<EasyStr *>(data), true, false); return 0;
    case DLVN_POP_MENU: This->add_context_items(int(data)); return 0;
    case DLVN_POP_CHOOSE: {
      int index = int(data);
      if (index < 0 || index >= view->popup.menu.count || view->popup.menu[index].NumData < 2) return 0;
      int id = int(view->popup.menu[index].Data[1]);
      int sel = view->lv.selection;
      EasyStr path = view->get_item_path(sel);
      switch (id) {
        case ID_INSERT_A:
        case ID_INSERT_B:
        // For example, ID_INSERT_RUN gives 1012 - 1010 = 2, insert into A, then reset and run.
        case ID_INSERT_RUN: This->PerformInsertAction(id - ID_INSERT_A, view->get_item_name(sel), path, ""); break;
        case ID_CONTENTS:
          This->GetContentsSL(path);
          if (This->ContentsList.count) {
            This->LinksFolder = This->CurrentFolder;
            This->ShowContentDiag();
          }
          break;
        case ID_READ_ONLY: This->ToggleReadOnly(sel); break;
        case ID_FOLDER_FM: LaunchComline(3, path); break;
        case ID_FOLDER_FIND: LaunchComline(4, path); break;
        case ID_TARGET_FM: LaunchComline(3, folder_of(view->get_item_path(sel, true))); break;
        case ID_GO_TO_DISK: {
          EasyStr target = view->get_item_path(sel, true);
          // The folder must be current and re-read before the selection, which looks the name up
          // in the new listing. Back returns to the link's folder.
          This->set_path(folder_of(target), true, true);
          view->select_item_by_name(GetFileNameFromPath(target));
          break;
        }
        case ID_EXTRACT: This->ExtractDisks(path); break;
        case ID_NEW_STANDARD:
        case ID_NEW_CUSTOM:
        case ID_NEW_STW: This->NewDisk(id); break;
        // Ids without a case here, such as 2003 and 2010 from add_context_items, are commands
        // shared with the window's menus.
        default: This->menu_command(id, 0);
      }
      return 0;
    }
    case DLVN_CONTENTSCHANGE: This->file_operation(reinterpret_cast<const dlv_ccn_struct *>(data)); return 0;
  }
  return 0;
}

// Called before and after the view works on a file. Stage 0 ejects the image from any drive
// holding it and remembers this in the FileOp members; the later call uses them to put the disk
// back from wherever the file then is.
void TDiskManager::file_operation(const dlv_ccn_struct *c) {
  if (c->stage == 0) {
    for (int d = 0; d < 2; d++) {
      FileOpEjected[d] = false;
      if (FloppyDrive[d].Empty() || strcasecmp(FloppyDrive[d].GetDisk(), c->from) != 0) continue;
      // Name and archive member are copied before RemoveDisk empties the drive, since the
      // reinsertion needs them.
      FileOpEjected[d] = true;
      FileOpDiskName = FloppyDrive[d].DiskName;
      FileOpDiskInZip[d] = FloppyDrive[d].DiskInZip;
      // Written back before the view touches the file.
      FloppyDrive[d].RemoveDisk(false);
    }
    return;
  }
  // After a successful action 0 there is no file to reinsert, so only the labels are brought up to
  // date.
  if (c->action == 0 && c->success) {
    UpdateDiskNames(0);
    UpdateDiskNames(1);
    return;
  }
  // A failed operation leaves the image at its old path, and the disk goes back in from there.
  EasyStr path = c->success ? c->to : c->from;
  EasyStr name = FileOpDiskName;
  // Only action 2 changes the shown name, taking it from the new file name; other actions keep the
  // remembered one. Without DLV_FLAG_FILE a dot is part of the name and stays.
  if (c->action == 2 && c->success) {
    name = GetFileNameFromPath(c->to);
    if (c->flags & DLV_FLAG_FILE) name = without_extension(name);
  }
  for (int d = 0; d < 2; d++) {
    if (FileOpEjected[d]) InsertDisk(d, name, path, false, FileOpDiskInZip[d], false, false);
  }
}

void TDiskManager::NewDisk(int kind) {
  EasyStr name;
  // The standard geometry: 9 sectors on 80 tracks and 2 sides make 1440. The custom dialog
  // overwrites these only on OK.
  int sectors = 1440, per_track = 9, sides = 2;
  qvk_prompt prompt;
  if (kind == 1002) {
    name = GetCustomDiskImage(&sectors, &per_track, &sides);
  } else {
    name = prompt.ask(XD, Translation(kind == 1003 ? "STW Disk" : "Blank Disk"), Translation("Enter Name"));
  }
  EasyStr path = BlankDiskPath(name, kind == 1003);
  // An empty name, as from a cancelled custom dialog, ends here without a message.
  if (path.Empty()) return;
  bool ok = kind == 1003 ? floppy_create_blank_stw(path)
                         : CreateDiskImage(path, sectors, per_track, sides) == 1;
  if (ok) {
    RefreshDiskView(path);
  } else {
    Alert(Translation("Could not create the disk image ") + path, Translation("Error"), MB_ICONEXCLAMATION);
  }
}

EasyStr TDiskManager::BlankDiskPath(EasyStr name, bool stw) {
  // The name is a file name in the folder shown, nothing more.
  RemoveIllegalFromName(name.c_str(), false, '-');
  // "." and ".." contain nothing illegal but name folders, so they need their own check.
  if (name.Empty() || name == "." || name == "..") return EasyStr();
  return GetUniquePath(CurrentFolder, name + (stw ? ".stw" : ".st"));
}

// The three outputs are written only on OK, so the caller must set them beforehand or check the
// returned name.
EasyStr TDiskManager::GetCustomDiskImage(int *sectors, int *sectors_per_track, int *sides) {
  Window dlg = qvk::create_modal_dialog(XD, 300, 150, Translation("Create Custom Disk Image"), true);
  if (!dlg) return EasyStr();
  int y = 10;
  EasyStr name_text = Translation("Name");
  int name_w = qvk::get_text_width(XD, name_text);
  new qvk_button(XD, dlg, 10, y, name_w, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, name_text, 0, BkCol);
  qvk_edit *name_ed = new qvk_edit(XD, dlg, 10 + name_w + 5, y, 300 - 10 - (10 + name_w + 5), 25, nullptr, this);
  name_ed->set_text(Translation("Blank Disk"), true);
  // The row order is fixed by the code below, which reads dd[0] as sides, dd[1] as tracks and
  // dd[2] as sectors. sel is a list position, not a value: TracksIdx 5 selects 75 + 5 = 80.
  struct Row {
    const char *label;
    int first, last, list_h;
    uint16_t sel;
  } rows[3] = {
      {"Sides", 1, 2, 200, SidesIdx},
      {"Tracks", 75, 85, 300, TracksIdx},
      {"Sectors", 8, 26, 300, SecsPerTrackIdx},
  };
  qvk_dropdown *dd[3];
  for (int r = 0; r < 3; r++) {
    y += 35;
    EasyStr label = Translation(rows[r].label);
    int lw = qvk::get_text_width(XD, label);
    new qvk_button(XD, dlg, 10, y, lw, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, label, 0, BkCol);
    if (r > 0) {
      EasyStr range = r == 1 ? Translation("0 to ") : EasyStr("1 to ");
      int rw = qvk::get_text_width(XD, range);
      new qvk_button(XD, dlg, 150 - rw, y, rw, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, range, 0, BkCol);
    }
    dd[r] = new qvk_dropdown(XD, dlg, 150, y, 140, rows[r].list_h, nullptr, this);
    for (int v = rows[r].first; v <= rows[r].last; v++) dd[r]->additem(EasyStr(v), v);
    dd[r]->changesel(rows[r].sel);
  }
  EasyStr name;
  if (qvk::show_modal_dialog(XD, dlg, true, name_ed->win) == 1) {
    name = name_ed->text;
    // Reads the number stored with the chosen entry; with nothing selected the first entry counts.
    auto value = [&](int r) {
      qvk_dropdown *d = dd[r];
      int sel = d->selection < 0 ? 0 : d->selection;
      return int((*d->list_items)[sel].Data[0]);
    };
    // Tracks are numbered from 0, so the choice is the last track and the count is one more: 80
    // with 9 sectors and 2 sides gives 9 * 81 * 2 = 1458 sectors.
    int last_track = value(1);
    *sides = value(0);
    *sectors_per_track = value(2);
    *sectors = *sectors_per_track * (last_track + 1) * *sides;
    // Kept as list positions so that the next dialog opens on the same choices.
    SidesIdx = uint16_t(dd[0]->selection);
    TracksIdx = uint16_t(dd[1]->selection);
    SecsPerTrackIdx = uint16_t(dd[2]->selection);
  }
  // Name and selections have to be read before this, while the controls still exist.
  qvk::destroy_modal_dialog(XD, dlg);
  return name;
}
