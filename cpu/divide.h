// Exact cycle counts of the 68000's divisions, and the bit count that MOVEM and the
// multiplications charge by.
#pragma once

#include <cstdint>

int getDivu68kCycles(uint32_t dividend, uint16_t divisor);
int getDivs68kCycles(int32_t dividend, int16_t divisor);
// The bits set in each byte, built when the program is: two look-ups count a word,
// inline in MULU, MULS and MOVEM (the library's population count is a call on hosts
// without the instruction).
struct TBitCounts {
  uint8_t of_byte[256];
  constexpr TBitCounts() : of_byte()
  {
    for (int i = 1; i < 256; i++)
      of_byte[i] = (uint8_t)(of_byte[i >> 1] + (i & 1));
  }
};
inline constexpr TBitCounts m68k_bit_counts;

inline int count_bits_set_in_word(uint16_t mask)
{
  return m68k_bit_counts.of_byte[mask & 0xFF] + m68k_bit_counts.of_byte[mask >> 8];
}
