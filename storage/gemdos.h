// The GEMDOS drive emulation: host folders served as ST drives.
#pragma once

#include <cstdint>

extern int vemrdos_command;            // GEMDOS function of the last call handed to the emulation
extern int32_t vemrdos_Pexec_list_ptr; // entries in use in the list of started programs

void vemrdos_rte();
