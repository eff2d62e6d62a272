#include "storage/gemdos.h"

int vemrdos_command;
int32_t vemrdos_Pexec_list_ptr;

// No host folder is served yet, so no call is ever continued here.
void vemrdos_rte() {}
