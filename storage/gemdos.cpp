#include "storage/gemdos.h"

bool vemrdos_intercept_datetime = true;
int vemrdos_current_drive = 0;
int vemrdos_command = 0;
int32_t vemrdos_Pexec_list_ptr = 0;

void vemrdos_intercept_trap_1() {}
void vemrdos_rte() {}
int vemrdos_set_drive_reset() { return vemrdos_current_drive; }

void vemrdos_reset() {
  vemrdos_current_drive = 0;
  vemrdos_intercept_datetime = true;
}

void vemrdos_update_drvbits() {}
bool vemrdos_check_mount(int) { return false; }
void hdimg_reset() {}
void vemrdos_control_c() {}
