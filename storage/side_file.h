// The geometry side file of an image: an INI file named after the image (and archive
// member) with ".vemrabpb" added, section "BPB", whose values override the image's own.
#ifndef VEMRA_STORAGE_SIDE_FILE_H
#define VEMRA_STORAGE_SIDE_FILE_H

#include "storage/floppy_image.h"
#include "support/easystr.h"

enum { SIDE_FILE_ABSENT, SIDE_FILE_PRESENT, SIDE_FILE_BAD };

EasyStr side_file_path(const EasyStr &image, const EasyStr &member);

// SIDE_FILE_PRESENT with the geometry when "Sides" reads non-zero (missing keys default to
// 2 sides, 9 sectors per track, 512 bytes, 1440 sectors); SIDE_FILE_BAD when the geometry
// cannot describe a disk (no sides, no sectors per track, no bytes per sector).
int side_file_read(const EasyStr &path, BPBINFO *geometry);

// Replaces the side file with the geometry; false, the old file kept, when that fails.
bool side_file_write(const EasyStr &path, const BPBINFO &geometry);

#endif
