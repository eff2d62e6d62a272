#include "dialogs/diskman.h"

#include <cstdio>

#include "storage/blank_disk.h"
#include "storage/floppy_image.h"

TDiskManager DiskMan;

namespace {

void report_insert_error(int code, const EasyStr &path) {
  const char *title = code == FIMAGE_CORRUPTZIP ? "Archive Error" : "Disk Image Error";
  EasyStr text = path;
  switch (code) {
    case FIMAGE_WRONGFORMAT: text += ": image not recognised!"; break;
    case FIMAGE_CANTOPEN: text += " cannot be opened."; break;
    case FIMAGE_FILEDOESNTEXIST: text += " doesn't exist!"; break;
    case FIMAGE_NODISKSINZIP: return;
    case FIMAGE_CORRUPTZIP: text += " does not contain any files, it may be corrupt!"; break;
    case FIMAGE_DIMNOMAGIC: text += " is not in the correct format, it may be corrupt!"; break;
    case FIMAGE_DIMTYPENOTSUPPORTED:
      text += " is in a version of the DIM format that Vemra currently doesn't support.";
      break;
    default: return;
  }
  printf("%s: %s\n", title, text.c_str());
}

}  // namespace

bool TDiskManager::InsertDisk(int drive, EasyStr name, EasyStr path, bool refresh_only,
                              EasyStr member, bool quiet, bool) {
  if (drive < 0 || drive > 1) return false;
  if (refresh_only) return true;
  if (path.Empty()) return false;
  int code = FloppyDrive[drive].SetDisk(path, member);
  if (code != FIMAGE_OK) {
    if (FloppyDrive[drive].Empty()) EjectDisk(drive);
    if (!quiet) report_insert_error(code, path);
    return false;
  }
  FloppyDrive[drive].DiskName = name;
  InsertHistoryAdd(drive, name, path, member);
  return true;
}

bool TDiskManager::EjectDisk(int drive) {
  if (drive < 0 || drive > 1) return true;
  return FloppyDrive[drive].RemoveDisk(false);
}

void TDiskManager::InsertHistoryAdd(int, EasyStr, EasyStr, EasyStr) {}

int TDiskManager::CreateDiskImage(const char *path, int sectors, int sectors_per_track,
                                  int sides) {
  return floppy_create_blank_image(path, sectors, sectors_per_track, sides);
}
