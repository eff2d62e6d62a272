// What the TOS page reads of TOS images, and the links it makes to images that lie outside
// the program folder.
#ifndef VEMRA_SETTINGS_TOS_LIST_H
#define VEMRA_SETTINGS_TOS_LIST_H

#include <cstdint>

#include "support/easystr.h"

struct TOSHeader {
  uint16_t version;  // offset 2, big-endian
  uint8_t country;   // offset 29
  uint16_t date;     // offset 30, a GEMDOS date
};

// The header of a file the machine can load as TOS; false for any other file (one that
// cannot be read, is too short, starts at no TOS address, or carries the version 0x81AA).
bool tos_read_header(const char *path, TOSHeader &h);

// The two paths name one file: equal ignoring case, or the same file on the disk (a relative
// path and a full one, a link and its target).
bool tos_same_file(const char *a, const char *b);

// A symbolic link to target in the write folder, named as target's file, or with "(2)",
// "(3)", ... before its extension when that name is taken; its path, "" when none was made.
EasyStr tos_link_in_write_folder(const char *target);

#endif
