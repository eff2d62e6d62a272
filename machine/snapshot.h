// The state body of a memory snapshot: one walk over the machine's fields, in file order,
// that writes them, reads them back, or checks a file without touching the machine.
//
// The file: a 32-bit version number (49 written), then every field that exists from a
// version on, in a fixed order; some carry a 32-bit length before them so that records that
// grew or shrank still load; from version 11 an absolute file offset of the RAM data, so that
// a reader skips what a newer writer added; then ST RAM in the word run-length code, from the
// top word down. Records are stored as raw little-endian images, padding included.
#ifndef VEMRA_MACHINE_SNAPSHOT_H
#define VEMRA_MACHINE_SNAPSHOT_H

#include <cstdint>
#include <cstdio>

#include "support/easystr.h"

extern int snapshot_loaded;

const int SNAPSHOT_VERSION = 49;
const int SNAPSHOT_MAX_STRING = 260;

// Directions of LoadSaveAllStuff. LS_CHECK reads a file like LS_LOAD, with every check,
// into copies of the variables: the machine is left as it was.
enum { LS_SAVE = 0, LS_LOAD = 1, LS_CHECK = 2 };

// Results: 0 loaded, 1 the user gave up in a media step, 2 the file is corrupt.
enum { SNAPSHOT_OK = 0, SNAPSHOT_GAVE_UP = 1, SNAPSHOT_CORRUPT = 2 };

// Field kinds: whether a 32-bit length precedes the field.
enum { LS_PLAIN = 0, LS_KIND_A = 3, LS_KIND_B = 5 };  // value: the first version with it

// What a snapshot names outside the machine, kept aside by the reader for the media steps.
struct TSnapShotMedia {
  EasyStr tos_path;
  uint16_t tos_version = 0x0701;  // unknown version
  EasyStr disk_name[2], disk_path[2], disk_member[2];
  EasyStr cart_path;
  int flags = 0;  // bit 0 keep the disks, 1 keep the TOS, 2 keep the cartridge
  int num_floppies = 2;
  uint32_t ram_length = 0;  // the RAM the bank lengths give
};
enum { SNAPSHOT_KEEP_DISKS = 1, SNAPSHOT_KEEP_TOS = 2, SNAPSHOT_KEEP_CART = 4 };

// Writes (LS_SAVE) or reads the body. version -1 stands for the current one; change_media
// (reading only) allows the disk and cartridge steps; version_out receives the file's
// version; media_out what the file names outside the machine. On reading, f is positioned
// at the RAM data afterwards. Returns a result above.
int LoadSaveAllStuff(FILE *f, int direction, int version, bool change_media,
                     int *version_out = nullptr, TSnapShotMedia *media_out = nullptr);

// ST RAM after the body: written top word first; read into the RAM block (LS_LOAD) or into
// a scratch block of the file's RAM length (LS_CHECK). False when the code is broken.
void snapshot_write_ram(FILE *f);
bool snapshot_read_ram(FILE *f, int direction, uint32_t length);

// The fix-ups after the RAM has been read.
void LoadSnapShotUpdateVars(int version);

// The media steps the reader calls after the body (machine/snapshot_media.cpp): 0 to go
// on, 1 when the user gave up.
int LoadSnapShotChangeTOS(const char *path, uint16_t version);
int LoadSnapShotChangeDisks(const TSnapShotMedia &media);
int LoadSnapShotChangeCart(const char *path);
void LoadSaveChangeNumFloppies(int n);

#endif
