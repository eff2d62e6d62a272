#include "machine/mmu.h"

#include "cpu/registers.h"

// Without a bank configuration every address reads as memory not fitted and
// writes are lost.
uint8_t mmu_confused_peek(uint32_t, bool) { return 0xFF; }
uint16_t mmu_confused_dpeek(uint32_t, bool) { return 0xFFFF; }
uint32_t mmu_confused_lpeek(uint32_t, bool) { return 0xFFFFFFFF; }
void mmu_confused_set_dest_to_addr(int, bool) { m68k_dest = (uint8_t*)&iobuffer; }
