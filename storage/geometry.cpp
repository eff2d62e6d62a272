/*
 * Fills and tests a BPBINFO in separate steps that share no state; the guess divides by
 * BytesPerSector, so the caller must set that first.
 */
#include "storage/geometry.h"

#include "storage/boot_sector.h"
#include "support/byteorder.h"

BPBINFO floppy_boot_sector_geometry(const uint8_t *boot) {
  BPBINFO g;
  g.BytesPerSector = int32_t(le16(boot + BOOT_BYTES_PER_SECTOR));
  g.Sectors = int32_t(le16(boot + BOOT_SECTORS));
  g.SectorsPerTrack = int32_t(le16(boot + BOOT_SECTORS_PER_TRACK));
  g.Sides = int32_t(le16(boot + BOOT_SIDES));
  return g;
}

bool floppy_geometry_plausible(const BPBINFO &g) {
  return (g.BytesPerSector == 128 || g.BytesPerSector == 256 || g.BytesPerSector == 512 ||
          g.BytesPerSector == 1024) &&
         g.SectorsPerTrack >= 1 && g.SectorsPerTrack <= 26 && (g.Sides == 1 || g.Sides == 2);
}

bool floppy_guess_geometry(int32_t data_length, BPBINFO *g) {
  g->Sectors = data_length / g->BytesPerSector;
  g->Sides = g->Sectors > 1099 ? 2 : 1;
  g->SectorsPerTrack = 0;
  // For 737280 bytes of 512 there are 1440 sectors, so 2 sides, and 80 * 9 * 2 fits. With 1441
  // nothing fits until one sector is dropped. Sides stays as the first total decided.
  for (;;) {
    for (int tracks = 76; tracks <= 86 && !g->SectorsPerTrack; tracks++)
      for (int spt = 8; spt <= 13; spt++)
        if (tracks * spt * g->Sides == g->Sectors) {
          g->SectorsPerTrack = spt;
          break;
        }
    if (g->SectorsPerTrack || g->Sectors < 10) break;
    g->Sectors--;
  }
  return g->SectorsPerTrack != 0;
}
