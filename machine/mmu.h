// The MMU's view of RAM when its bank configuration does not match the RAM fitted.
#pragma once

#include <cstdint>

uint8_t mmu_confused_peek(uint32_t address, bool raise);
uint16_t mmu_confused_dpeek(uint32_t address, bool raise);
uint32_t mmu_confused_lpeek(uint32_t address, bool raise);
void mmu_confused_set_dest_to_addr(int bytes, bool raise);
