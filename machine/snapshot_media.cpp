// The media steps of loading a snapshot: the TOS image, the disks and the cartridge that the
// snapshot names are put back, and when one is no longer where it was the user is asked to
// find it. A path from a snapshot file is only tried when it names a regular file: the file
// came from elsewhere, and a device or a pipe is no image.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sys/stat.h>

#include "machine/shell_services.h"
#include "machine/snapshot.h"
#include "machine/tos.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/zip.h"
#include "support/paths.h"
#include "support/strfuncs.h"
#include "support/translate.h"

namespace {

bool is_regular_file(const char *path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int ask(const EasyStr &text, const char *title, unsigned flags) {
  return MessageBox(0, text, Translation(title), flags);
}

EasyStr folder_of(const char *path) {
  EasyStr folder = path;
  RemoveFileNameFromPath(folder.c_str(), true);
  return folder;
}

EasyStr locate_title(const char *name) { return Translation("Locate") + " " + name; }

bool try_tos(const char *path) {
  if (!is_regular_file(path) || load_TOS(path) != 0) return false;
  ROMFile = path;
  return true;
}

// The ST may write to a disk: a path from a snapshot goes into a drive only when it names a
// disk image (or an archive of them), so that no other file is ever opened for writing.
bool try_disk(int drive, const char *name, const char *path, const char *member) {
  return is_regular_file(path) && ExtensionIsDisk(file_name_extension(path)) &&
         GUIDiskInsert(drive, name, path, member, true);
}

bool try_cart(const char *path) {
  if (!is_regular_file(path) || load_cart(path) != 0) return false;
  CartFile = path;
  return true;
}

enum { LOCATED = 0, GAVE_UP = 1, WITHOUT = 2 };

// The user looks for the file in a chooser until one is accepted or the user stops:
// LOCATED, GAVE_UP, or WITHOUT it.
int locate(int kind, EasyStr folder, const char *name, const std::function<bool(const char *)> &accept,
           const char *invalid_text, const char *invalid_title) {
  for (;;) {
    EasyStr choice = GUILocateFile(kind, folder, locate_title(name), name);
    if (choice.Empty()) {
      int answer = ask(Translation("Do you want to continue trying to load this snapshot?"), "Carry On Regardless?",
                       MB_YESNO | MB_ICONQUESTION);
      return answer == IDNO ? GAVE_UP : WITHOUT;
    }
    if (accept(choice)) return LOCATED;
    int answer = ask(Translation(invalid_text), invalid_title, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return GAVE_UP;
    if (answer == IDNO) return WITHOUT;
    folder = folder_of(choice);
  }
}

int change_disk(int drive, const TSnapShotMedia &m) {
  const char *path = m.disk_path[drive], *member = m.disk_member[drive], *name = m.disk_name[drive];
  EasyStr file = GetFileNameFromPath(path);
  if (try_disk(drive, name, path, member)) return LOCATED;
  for (EasyStr folder : {GUIDiskHomeFolder(), RunDir}) {
    if (folder.NotEmpty() && try_disk(drive, name, folder + "/" + file, member)) return LOCATED;
  }
  EasyStr text = Translation("When this snapshot was taken there was a disk called") + " " + file + " " +
                 Translation("in ST drive") + " " + char('A' + drive) + ". " +
                 Translation("Vemra cannot find this disk. Having different disks in the drives after "
                             "loading the snapshot could cause errors.") +
                 "\n\n" + Translation("Do you want to find this disk or its equivalent?");
  int answer = ask(text, "Cannot Find Disk", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return GAVE_UP;
  if (answer == IDNO) return WITHOUT;
  return locate(
      SNAPSHOT_LOCATE_DISK, GUIDiskHomeFolder(), file,
      [&](const char *choice) { return GUIDiskInsert(drive, name, choice, "", true); },
      "The disk image you selected is not valid. Do you want to try again? Click on cancel to give up trying to "
      "load this snapshot.",
      "Invalid Disk Image");
}

}  // namespace

int LoadSnapShotChangeTOS(const char *path, uint16_t version) {
  if (try_tos(path)) return 0;
  EasyStr file = GetFileNameFromPath(path);
  EasyStr version_text;
  if (version <= 0x0700) version_text = EasyStr(" (") + Translation("version number") + " " + HEXSl(version, 4) + ")";
  EasyStr text = Translation("When this snapshot was taken the TOS image being used was ") + path + version_text +
                 ". " +
                 Translation("This file cannot now be used, it is either missing or corrupt. Do you want to "
                             "find an equivalent TOS image, without doing so you cannot load this snapshot.");
  if (ask(text, "Cannot Use TOS Image", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 1;
  for (;;) {
    EasyStr choice = GUILocateFile(SNAPSHOT_LOCATE_TOS, RunDir, locate_title(file) + version_text, file);
    if (choice.Empty()) return 1;
    if (load_TOS(choice) != 0) {
      if (ask(Translation("This TOS image is corrupt! Do you want to try again?"), "Cannot Use TOS Image",
              MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return 1;
      }
      continue;
    }
    if (version <= 0x0700 && version != tos_version) {
      int answer = ask(Translation("This TOS image's version number doesn't match. Do you want to choose a "
                                   "different one?"),
                       "TOS Image Version Different", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDYES) continue;
      if (answer == IDCANCEL) return 1;
    }
    ROMFile = choice;
    return 0;
  }
}

int LoadSnapShotChangeDisks(const TSnapShotMedia &m) {
  for (int drive = 0; drive < 2; drive++) {
    if (m.disk_path[drive].Empty()) {
      GUIDiskEject(drive);
      continue;
    }
    // Inserting counts as a disk change; the snapshot's own counter goes back afterwards.
    uint8_t mediach = floppy_mediach[drive];
    int result = change_disk(drive, m);
    if (result == GAVE_UP) return 1;
    if (result == LOCATED) {
      FloppyDrive[drive].DiskName = m.disk_name[drive];
      floppy_mediach[drive] = mediach;
    }
  }
  return 0;
}

int LoadSnapShotChangeCart(const char *path) {
  if (!path || !*path) {
    remove_cart();
    CartFile = "";
    return 0;
  }
  if (try_cart(path)) return 0;
  EasyStr name = GetFileNameFromPath(path);
  char *dot = strrchr(name.c_str(), '.');
  if (dot) *dot = 0;
  EasyStr folder = folder_of(path);
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) folder = CartFile.NotEmpty() ? folder_of(CartFile) : RunDir;
  EasyStr text = Translation("When this snapshot was taken there was a cartridge inserted called") + " " + name +
                 ". " + Translation("Vemra cannot find this cartridge, the snapshot may not work properly without it.") +
                 "\n\n" + Translation("Do you want to find this cartridge?");
  int answer = ask(text, "Cannot Find Cartridge", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return 1;
  if (answer == IDNO) return 0;
  int found = locate(
      SNAPSHOT_LOCATE_CART, folder, name,
      [](const char *choice) {
        if (load_cart(choice) != 0) return false;
        CartFile = choice;
        return true;
      },
      "The cartridge you selected is not valid. Do you want to try again? Click on cancel to give up trying to load "
      "this snapshot.",
      "Invalid Cartridge Image");
  return found == GAVE_UP ? 1 : 0;
}

void LoadSaveChangeNumFloppies(int n) { GUIDiskSetNumFloppies(n); }
