// Helpers of the video tests: a small ST RAM block and a time base set by line cycle.
#ifndef VEMRA_TESTS_VIDEO_SUPPORT_H
#define VEMRA_TESTS_VIDEO_SUPPORT_H

#include <cstdint>

namespace vtest {

// Gives the emulated machine `bytes` of RAM, all zero, with the 320 bytes of 0xFF above its
// top.
void make_ram(uint32_t bytes);
void ram_poke(uint32_t address, uint8_t value);
uint8_t ram_peek(uint32_t address);
void ram_dpoke(uint32_t address, uint16_t value);

// Sets the time base so that the current line started at absolute time line_start and the
// current line cycle is cycle.
void set_line_cycle(int32_t line_start, int cycle);

}  // namespace vtest

#endif
