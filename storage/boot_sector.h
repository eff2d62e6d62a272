// The geometry fields of a TOS floppy's boot sector, at these byte offsets; the counts are
// little-endian words.
#ifndef VEMRA_STORAGE_BOOT_SECTOR_H
#define VEMRA_STORAGE_BOOT_SECTOR_H

#include <cstdint>

#include "support/byteorder.h"

enum {
  BOOT_BYTES_PER_SECTOR = 11,
  BOOT_SECTORS_PER_CLUSTER = 13,  // a byte
  BOOT_RESERVED_SECTORS = 14,
  BOOT_FATS = 16,                 // a byte
  BOOT_ROOT_ENTRIES = 17,
  BOOT_SECTORS = 19,
  BOOT_MEDIA = 21,                // a byte
  BOOT_FAT_SECTORS = 22,
  BOOT_SECTORS_PER_TRACK = 24,
  BOOT_SIDES = 26,
  BOOT_HIDDEN_SECTORS = 28,
};

// The fields of a disk of 512-byte sectors, two to a cluster, with 112 root entries.
inline void boot_sector_put_geometry(uint8_t *boot, int sectors, int sectors_per_track, int sides,
                                     int fat_sectors) {
  put_le16(boot + BOOT_BYTES_PER_SECTOR, 512);
  boot[BOOT_SECTORS_PER_CLUSTER] = 2;
  put_le16(boot + BOOT_ROOT_ENTRIES, 112);
  put_le16(boot + BOOT_SECTORS, unsigned(sectors));
  put_le16(boot + BOOT_FAT_SECTORS, unsigned(fat_sectors));
  put_le16(boot + BOOT_SECTORS_PER_TRACK, unsigned(sectors_per_track));
  put_le16(boot + BOOT_SIDES, unsigned(sides));
  put_le16(boot + BOOT_HIDDEN_SECTORS, 0);
}

#endif
