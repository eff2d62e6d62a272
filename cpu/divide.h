// Exact cycle counts of the 68000's divisions, and the bit count that MOVEM and the
// multiplications charge by.
#pragma once

#include <cstdint>

int getDivu68kCycles(uint32_t dividend, uint16_t divisor);
int getDivs68kCycles(int32_t dividend, int16_t divisor);
// Counted in the register, inline in MULU and MULS: the library's population count
// is a call on hosts without the instruction.
inline int count_bits_set_in_word(uint16_t mask)
{
  uint32_t v = mask;
  v = v - ((v >> 1) & 0x5555);
  v = (v & 0x3333) + ((v >> 2) & 0x3333);
  v = (v + (v >> 4)) & 0x0F0F;
  return (int)((v + (v >> 8)) & 0x1F);
}
