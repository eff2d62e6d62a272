#include "machine/emudetect.h"

uint32_t on_rte_return_address;
int32_t save_r[16];

void extended_monitor_hack() {}
