#pragma once
#include <cstdint>
// Seven rows of five bits (bit 4 leftmost) for characters 32 to 126, else null.
const uint8_t* font5x7(int c);
