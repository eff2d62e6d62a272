// The emulator-detection interface: after an ST program has asked for it through
// the XBIOS detection call, extra registers at 0xFFC100 and an extra palette at
// 0xFF9800. This first form keeps the registers as plain bytes.
#ifndef VEMRA_MACHINE_EMUDETECT_H
#define VEMRA_MACHINE_EMUDETECT_H

#include <cstdint>

extern bool emudetect_called;
extern int extended_monitor;
extern int em_width, em_height, em_planes;
// The extended palette mode (0 off, 1 one byte a pixel, 2 one 16-bit word a pixel), its
// horizontal size 1 or 2 and its extra lines; overscans declared fixed by the program.
extern uint8_t emudetect_falcon_mode, emudetect_falcon_mode_size, emudetect_falcon_extra_height;
extern uint8_t emudetect_overscans_fixed;
extern uint32_t line_a_base;
extern int aes_calls_since_reset;

void emudetect_reset();
void emudetect_init();
uint8_t emudetect_io_read(uint32_t address);
void emudetect_io_write(uint32_t address, uint8_t value);
bool emudetect_write_long(uint32_t address, uint32_t value);  // true when it was a command
void extended_monitor_hack();

// The extended monitor's return point and the registers it saves.
extern uint32_t on_rte_return_address;
extern int32_t save_r[16];

#endif
