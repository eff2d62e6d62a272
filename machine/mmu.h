// ST RAM and the memory controller (MMU): the byte-reversed RAM block, the bank
// sizes, the configuration register at 0xFF8001 and the mapping TOS sees while the
// configured bank sizes differ from the fitted ones.
#ifndef VEMRA_MACHINE_MMU_H
#define VEMRA_MACHINE_MMU_H

#include <cstdint>

#include "cpu/stmemory.h"

enum { MEMCONF_128 = 0, MEMCONF_512 = 1, MEMCONF_2MB = 2, MEMCONF_0 = 3, MEMCONF_7MB = 4 };

// The RAM block itself; Mem_End and the sizes the CPU reads are in cpu/stmemory.h.
extern uint8_t *Mem;
extern int bank_length[2];
extern int mmu_bank_length[2];
extern uint8_t mmu_memory_configuration;
extern const int mmu_bank_length_from_config[5];

// Makes the RAM block for two bank-size codes and returns mem_len. A new block is
// made before the old one is freed: on an allocation failure it returns 0 and the
// machine keeps its old RAM and sizes.
unsigned make_Mem(int code0, int code1);
void free_Mem();
void GetCurrentMemConf(uint8_t codes[2]);

uint8_t mmu_read_config();
void mmu_write_config(uint8_t value);

// The confused mapping: a RAM address, 0xFFFFFF (bus error) or 0xFFFFFE (no memory).
uint32_t mmu_confused_address(uint32_t address);
uint8_t mmu_confused_peek(uint32_t address, bool raise);
uint16_t mmu_confused_dpeek(uint32_t address, bool raise);
uint32_t mmu_confused_lpeek(uint32_t address, bool raise);
void mmu_confused_set_dest_to_addr(int bytes, bool raise);

#endif
