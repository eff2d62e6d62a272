// The emulator-detection interface and the extended monitor.
#pragma once

#include <cstdint>

extern uint32_t on_rte_return_address;
extern int32_t save_r[16];

void extended_monitor_hack();
