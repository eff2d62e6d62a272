#include "machine/oshooks.h"

uint32_t os_gemdos_vector;
uint32_t os_bios_vector;
uint32_t os_xbios_vector;
int on_rte;
int on_rte_interrupt_depth;

// No call is intercepted yet.
void intercept_os() {}
