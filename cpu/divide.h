// Exact cycle counts of the 68000's divisions, and the bit count that MOVEM and the
// multiplications charge by.
#pragma once

#include <cstdint>

int getDivu68kCycles(uint32_t dividend, uint16_t divisor);
int getDivs68kCycles(int32_t dividend, int16_t divisor);
int count_bits_set_in_word(uint16_t mask);
