// The TOS ROM buffer and the cartridge block, and the loaders that fill them.
#ifndef VEMRA_MACHINE_TOS_H
#define VEMRA_MACHINE_TOS_H

#include <cstdint>

#include "cpu/stmemory.h"
#include "support/easystr.h"

const uint32_t ROM_BUFFER_SIZE = 0x40000;
const uint32_t CART_SIZE = 0x20000;
const uint32_t CART_ADDRESS = 0xFA0000;

// The ROM buffer itself; Rom_End, rom_addr, tos_len, tos_high and the cartridge
// pointers the CPU reads are in cpu/stmemory.h.
extern uint8_t *Rom;
extern uint16_t tos_version;
extern EasyStr ROMFile, CartFile;

bool make_Rom();  // the 256 KB ROM buffer, once at start-up; false when out of memory
void free_Rom();

uint32_t get_TOS_address(const char *path);
int load_TOS(const char *path);   // 0 on success, 1 on failure (nothing changed)
int load_cart(const char *path);  // 0 on success, 1 on failure (old cartridge kept)
void remove_cart();

inline uint8_t ROM_PEEK(uint32_t offset) { return Rom_End_minus_1[-(intptr_t)offset]; }

#endif
