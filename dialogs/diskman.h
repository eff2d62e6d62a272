// TDiskManager (DiskMan): every insertion and ejection of a floppy image goes through it, so
// that the name shown for each disk follows the drives.
#ifndef VEMRA_DIALOGS_DISKMAN_H
#define VEMRA_DIALOGS_DISKMAN_H

#include "support/easystr.h"

class TDiskManager {
public:
  // Inserts path (an image, or member of an archive; empty member: its first disk image)
  // into drive 0 (A) or 1 (B) under the shown name. True when the disk is in the drive;
  // otherwise the reason is reported unless quiet.
  bool InsertDisk(int drive, EasyStr name, EasyStr path, bool refresh_only = false,
                  EasyStr member = "", bool quiet = false, bool allow_second = false);
  // Ejects, writing changed images back; false when that write-back failed.
  bool EjectDisk(int drive);
  void InsertHistoryAdd(int drive, EasyStr name, EasyStr path, EasyStr member);
  void SetNumFloppies(int n);
  // A blank TOS disk image at path: 1 when it was written, 0 when not (never over a file).
  int CreateDiskImage(const char *path, int sectors, int sectors_per_track, int sides);
};

extern TDiskManager DiskMan;

#endif
