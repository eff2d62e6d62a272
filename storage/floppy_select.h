// The floppy drive and side selected on the sound chip's port A (active low).
#ifndef VEMRA_STORAGE_FLOPPY_SELECT_H
#define VEMRA_STORAGE_FLOPPY_SELECT_H

int floppy_current_drive();  // 1 when drive B alone is selected, else 0
int floppy_current_side();   // 1 when bit 0 is clear
int floppy_selected_drive(); // 0 when A is selected, else 1 when B is, else -1 (none)

#endif
