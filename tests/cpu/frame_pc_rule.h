// The program counter that a bus- or address-error frame stacks, worked out from
// the opcode alone by the system's rule: the address after the opcode word, moved
// over the words that the operand's addressing counts (-(An) for a byte or word,
// absolute addresses, immediates), or two bytes past the words fetched so far when
// an instruction that does not read its destination first resolves that
// destination, or what MOVE and MOVEM set for themselves.
#pragma once

#include <cstdint>

#include "cpu/exception.h"

// False when the opcode has no operand access that could fault this way.
bool predicted_frame_pc(uint16_t opcode, exception_action action, uint32_t opcode_address, uint32_t& stacked_pc);
