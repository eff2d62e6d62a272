// The geometry of a raw sector image: read from its boot sector, checked, or guessed from the
// image's length when the boot sector says nothing usable.
#ifndef VEMRA_STORAGE_GEOMETRY_H
#define VEMRA_STORAGE_GEOMETRY_H

#include <cstdint>

#include "storage/floppy_image.h"

// The boot sector's fields.
BPBINFO floppy_boot_sector_geometry(const uint8_t *boot);

// The values are ones a floppy can have.
bool floppy_geometry_plausible(const BPBINFO &g);

// Finds sectors per track and sides for an image of unknown layout from g's bytes per sector:
// the first of 76 to 86 tracks and 8 to 13 sectors that fills it exactly, dropping one sector
// at a time from the total. False when nothing fits.
bool floppy_guess_geometry(int32_t data_length, BPBINFO *g);

#endif
