/*
 * Turns the addressing-mode templates into plain functions without arguments, one per mode and
 * size, so that their addresses fit the dispatch tables; operands pass through shared state such
 * as m68k_src_w and m68k_dest.
 */
#include "cpu/ea.h"

#include "cpu/ea_modes.h"

using namespace ea_modes;

// The template argument is the operand's size in bytes, and the mode is the three binary digits of
// opcode bits 5-3.
#define M68K_EA_SIZES(kind, mode, fn)                                                                           \
  void m68k_##kind##_##mode##_b() { fn<1>(); }                                                                   \
  void m68k_##kind##_##mode##_w() { fn<2>(); }                                                                   \
  void m68k_##kind##_##mode##_l() { fn<4>(); }

M68K_EA_SIZES(get_source, 000, source_dn)
M68K_EA_SIZES(get_source, 001, source_an)
M68K_EA_SIZES(get_source, 010, source_an_indirect)
M68K_EA_SIZES(get_source, 011, source_an_postinc)
M68K_EA_SIZES(get_source, 100, source_an_predec)
M68K_EA_SIZES(get_source, 101, source_an_d16)
M68K_EA_SIZES(get_source, 110, source_an_index)
M68K_EA_SIZES(get_source, 111, source_mode_7)
M68K_EA_SIZES(get_dest, 000, dest_dn)
M68K_EA_SIZES(get_dest, 001, dest_an)
M68K_EA_SIZES(get_dest, 010, dest_an_indirect)
M68K_EA_SIZES(get_dest, 011, dest_an_postinc)
M68K_EA_SIZES(get_dest, 100, dest_an_predec)
M68K_EA_SIZES(get_dest, 101, dest_an_d16)
M68K_EA_SIZES(get_dest, 110, dest_an_index)
M68K_EA_SIZES(get_dest, 111, dest_mode_7)

uint8_t m68k_read_dest_b() { return (uint8_t)read_dest<1>(); }
// The cast matters for a data register, which read_dest returns whole: 0x12345678 becomes 0x5678.
uint16_t m68k_read_dest_w() { return (uint16_t)read_dest<2>(); }
uint32_t m68k_read_dest_l() { return read_dest<4>(); }
