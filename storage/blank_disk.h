// A new, empty TOS floppy: a raw image with a boot sector, two FAT12 tables and an empty root
// folder, ready to be inserted and used.
#ifndef VEMRA_STORAGE_BLANK_DISK_H
#define VEMRA_STORAGE_BLANK_DISK_H

// Writes the image (sectors × 512 bytes) and deletes a side file of that path. Returns 1 when
// the image was written, 0 when it was not: the file exists already (it is never
// overwritten), cannot be created, or a write failed (the partial file is removed).
int floppy_create_blank_image(const char *path, int sectors, int sectors_per_track, int sides);

#endif
