// Operating-system call hooks: recognising TOS calls at TOS's own trap handlers.
#pragma once

#include <cstdint>

extern uint32_t os_gemdos_vector;
extern uint32_t os_bios_vector;
extern uint32_t os_xbios_vector;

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
