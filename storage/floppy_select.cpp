/*
 * Decodes the drive and side bits of port A, where a clear bit selects.
 */
#include "storage/floppy_select.h"

#include "sound/psg.h"

int floppy_current_drive() { return (psg_reg[PSGR_PORT_A] & 6) == 2 ? 1 : 0; }

int floppy_current_side() { return (psg_reg[PSGR_PORT_A] & 1) ? 0 : 1; }

int floppy_selected_drive() {
  uint8_t a = psg_reg[PSGR_PORT_A];
  if (!(a & 2)) return 0;
  return (a & 4) ? -1 : 1;
}
