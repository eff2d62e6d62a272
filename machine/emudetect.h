// The emulator-detection interface: after an ST program has asked for it through the
// XBIOS detection call, extra registers at 0xFFC100 (version, speed, cycle counters, CPU
// clock, log text to the parallel port, blank disk images) and an extended palette at
// 0xFF9800 for the 8- and 16-bit drawing modes. And the extended monitor: TOS's screen
// variables patched at boot for a screen larger than any ST resolution.
#ifndef VEMRA_MACHINE_EMUDETECT_H
#define VEMRA_MACHINE_EMUDETECT_H

#include <cstdint>

#include "support/easystr.h"

extern bool emudetect_called;
extern bool emudetect_write_logs_to_printer;
// The extended palette mode (0 off, 1 one byte a pixel, 2 one 16-bit word a pixel), its
// horizontal size 1 or 2 and its extra lines; overscans declared fixed by the program.
extern uint8_t emudetect_falcon_mode, emudetect_falcon_mode_size, emudetect_falcon_extra_height;
extern uint8_t emudetect_overscans_fixed;

// The extended monitor: 0 off, 1 on and waiting for TOS to boot, 2 once the line-A call
// has been made; its width and height in pixels and its planes (1 monochrome, 4 colour).
extern int extended_monitor;
extern int em_width, em_height, em_planes;
extern uint32_t line_a_base;  // TOS's line-A variables, 0 while not known
extern int aes_calls_since_reset;
// The extended monitor's return point and the registers it saves while it makes the CPU
// run TOS code on its own account.
extern uint32_t on_rte_return_address;
extern int32_t save_r[16];

void emudetect_reset();
void emudetect_init();
// The register pages, byte by byte, once the detection call has been made.
uint8_t emudetect_io_read(uint32_t address);
void emudetect_io_write(uint32_t address, uint8_t value);
// The two long registers (create a disk, log text); true when the write was one of them.
bool emudetect_write_long(uint32_t address, uint32_t value);

// Checks an extended-monitor geometry for a machine with ram_bytes of RAM. Returns an
// empty text when it can be used as it stands; otherwise a message saying what was
// changed (the width rounded down to whole words) or, with false in usable, why it is
// refused.
EasyStr extended_monitor_check(int &width, int &height, int planes, uint32_t ram_bytes, bool &usable);

// Switches the extended monitor on with that geometry, with the monitor type (monochrome
// for 1 plane, colour for 4) and the resolution to match.
void extended_monitor_select(int width, int height, int planes);

// Makes the CPU call TOS's line-A initialisation, at boot when TOS looks for its AUTO
// folder; the CPU comes back to the current program counter.
void call_a000();
// Writes the extended screen's geometry into TOS's variables (RTE actions 2 and 3).
void extended_monitor_hack();

#endif
