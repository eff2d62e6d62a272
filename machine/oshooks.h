// Operating-system call hooks: recognising TOS calls at TOS's own trap handlers,
// and the ST-memory and host-file transfers the hooks and the GEMDOS drives share.
#ifndef VEMRA_MACHINE_OSHOOKS_H
#define VEMRA_MACHINE_OSHOOKS_H

#include <cstdint>
#include <cstdio>

#include "support/easystr.h"

extern uint32_t os_gemdos_vector;
extern uint32_t os_bios_vector;
extern uint32_t os_xbios_vector;
extern uint32_t vdi_intout;
extern bool STfile_read_error;

// The action the RTE instruction carries out when it returns at that depth.
extern int on_rte;
extern int on_rte_interrupt_depth;

enum {
  ON_RTE_NONE = 0,
  ON_RTE_GEMDOS = 1,         // the GEMDOS drive emulation continues a multi-step call
  ON_RTE_MONITOR_RETURN = 2, // extended monitor: continue at on_rte_return_address
  ON_RTE_MONITOR_PATCH = 3,  // extended monitor: patch after Open Workstation
  ON_RTE_MONITOR_SCREEN = 4, // extended monitor: screen base from D0, registers restored
  ON_RTE_LINE_F = 5,         // a line-F handler is in progress
};

void intercept_os();
uint32_t get_sp_before_trap(bool *error = nullptr);
EasyStr read_string_from_memory(uint32_t address, int max);
uint32_t write_string_to_memory(uint32_t address, const char *text);
uint16_t STfile_read_word(FILE *f);
uint32_t STfile_read_long(FILE *f);
void STfile_read_to_ST_memory(FILE *f, uint32_t address, int n);

#endif
