#include "dialogs/diskman.h"

#include "app/gui.h"
#include "storage/blank_disk.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "support/translate.h"

TDiskManager DiskMan;

namespace {

// Words SetDisk's result for the user; every piece is translated on its own.
void report_insert_error(int code, const EasyStr &path) {
  EasyStr text = path, title = Translation("Disk Image Error");
  switch (code) {
    case FIMAGE_WRONGFORMAT: text = text + ": " + Translation("image not recognised!"); break;
    case FIMAGE_CANTOPEN: text = text + " " + Translation("cannot be opened."); break;
    case FIMAGE_FILEDOESNTEXIST: text = text + " " + Translation("doesn't exist!"); break;
    case FIMAGE_CORRUPTZIP:
      title = Translation("Archive Error");
      text = text + " " + Translation("does not contain any files, it may be corrupt!");
      break;
    case FIMAGE_DIMNOMAGIC:
      text = text + " " + Translation("is not in the correct format, it may be corrupt!") +
             "\r\n\r\n" +
             Translation("This image has the extension DIM, unfortunately many different disk "
                         "imaging programs use that extension for different disk image "
                         "formats.") +
             " " +
             Translation("Sometimes DIM images are actually ST images with the incorrect "
                         "extension.") +
             " " +
             Translation("You may find you can use this image by changing the extension to .st.") +
             "\r\n" +
             Translation("WARNING: Backup the disk image before you change the extension, "
                         "inserting an image with the wrong extension could corrupt it.");
      break;
    case FIMAGE_DIMTYPENOTSUPPORTED:
      text = text + " " +
             Translation("is in a version of the DIM format that Vemra currently doesn't "
                         "support.") +
             " " +
             Translation("If you have details for how to read this disk image please let us "
                         "know and we'll support it in the next version.");
      break;
    default: return;  // an archive without disks: nothing to say here
  }
  Alert(text.c_str(), title.c_str(), 0x30);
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

void TDiskManager::SetNumFloppies(int n) {
  num_connected_floppies = uint8_t(n);
  CheckResetDisplay(false);
}

int TDiskManager::CreateDiskImage(const char *path, int sectors, int sectors_per_track,
                                  int sides) {
  return floppy_create_blank_image(path, sectors, sectors_per_track, sides);
}
