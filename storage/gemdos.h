// The GEMDOS drive emulation that serves host folders as ST drives, as the
// machine core calls it. This first form mounts no folder, so every call is
// left to TOS.
#ifndef VEMRA_STORAGE_GEMDOS_H
#define VEMRA_STORAGE_GEMDOS_H

#include <cstdint>

extern bool vemrdos_intercept_datetime;
extern int vemrdos_command;             // GEMDOS function of the last call handed to the emulation
extern int32_t vemrdos_Pexec_list_ptr;  // entries in use in the list of started programs
extern int vemrdos_current_drive;

void vemrdos_intercept_trap_1();
void vemrdos_rte();
int vemrdos_set_drive_reset();
void vemrdos_reset();
void vemrdos_update_drvbits();
bool vemrdos_check_mount(int drive);
void vemrdos_control_c();  // Control-C typed on the ST
void hdimg_reset();

#endif
