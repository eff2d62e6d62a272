/*
 * Fills the ROM and cartridge buffers, both kept in reverse byte order: ST offset 0 is the last
 * byte and higher offsets lie at lower host addresses. On a little-endian host a native word read
 * through the matching end pointer then yields the ST's big-endian value. The loaders set buffers
 * and pointers, but recording the path in ROMFile or CartFile after a success is left to the
 * caller.
 */
#include "machine/tos.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/option.h"

uint8_t *Rom = nullptr;
uint16_t tos_version = 0;
EasyStr ROMFile, CartFile;

static void set_rom_pointers() {
  Rom_End = Rom + tos_len;
  Rom_End_minus_1 = Rom_End - 1;
  Rom_End_minus_2 = Rom_End - 2;
  Rom_End_minus_4 = Rom_End - 4;
}

bool make_Rom() {
  if (Rom == nullptr) {
    if (tos_len == 0) tos_len = 0x30000;
    Rom = new (std::nothrow) uint8_t[ROM_BUFFER_SIZE];
    if (Rom == nullptr) return false;
    memset(Rom, 0xFF, ROM_BUFFER_SIZE);
    set_rom_pointers();
  }
  return true;
}

// Rom becomes null as well, so a later make_Rom allocates again.
void free_Rom() {
  delete[] Rom;
  Rom = Rom_End = Rom_End_minus_1 = Rom_End_minus_2 = Rom_End_minus_4 = nullptr;
}

uint32_t get_TOS_address(const char *path) {
  if (path == nullptr || path[0] == 0) return 0;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return 0;
  uint8_t head[12];
  size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  // These two bytes settle the address alone; otherwise the low 24 bits of the big-endian long at
  // offset 8 must be one of two ROM addresses.
  if (n >= 2 && head[0] == 0x60 && head[1] == 0x06) return 0xFC0000;
  if (n < 12) return 0;
  uint32_t reset = (uint32_t(head[9]) << 16) | (uint32_t(head[10]) << 8) | head[11];
  if (reset == 0xFC0000 || reset == 0xE00000) return reset;
  return 0;
}

int load_TOS(const char *path) {
  if (path == nullptr || path[0] == 0 || !make_Rom()) return 1;
  uint32_t address = get_TOS_address(path);
  if (address == 0) return 1;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return 1;
  tos_high = address == 0xFC0000;
  tos_len = tos_high ? 0x30000 : 0x40000;
  rom_addr = address;
  // The end pointers depend on the new tos_len and must move before bytes are stored through them.
  // A short file leaves 0xFF in the rest, and a long one is cut at tos_len.
  set_rom_pointers();
  memset(Rom, 0xFF, ROM_BUFFER_SIZE);
  for (uint32_t j = 0; j < tos_len; j++) {
    int c = fgetc(f);
    if (c == EOF) break;
    Rom_End_minus_1[-(intptr_t)j] = uint8_t(c);
  }
  fclose(f);
  tos_version = uint16_t(ROM_PEEK(2) << 8 | ROM_PEEK(3));
  if (KVLOption.SpecificHacks && (tos_version == 0x0106 || tos_version == 0x0162)) {
    static const uint8_t nops[4] = {0x4E, 0x71, 0x4E, 0x71};
    for (int k = 0; k < 4; k++) Rom_End_minus_1[-(intptr_t)(0x576 + k)] = nops[k];
  }
  return 0;
}

static void set_cart_pointers() {
  Cart_End_minus_1 = cart ? cart + CART_SIZE - 1 : nullptr;
  Cart_End_minus_2 = cart ? cart + CART_SIZE - 2 : nullptr;
  Cart_End_minus_4 = cart ? cart + CART_SIZE - 4 : nullptr;
}

static bool pc_in_cart() { return pc >= CART_ADDRESS && pc < CART_ADDRESS + CART_SIZE; }

// Takes 128 KB, 128 KB behind four zero bytes, or 64 KB; another size leaves image null and fails.
int load_cart(const char *path) {
  if (path == nullptr || path[0] == 0) return 1;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return 1;
  fseek(f, 0, SEEK_END);
  long len = ftell(f);
  long offset = 0, image_len = 0;
  if (len == 0x20000) {
    image_len = 0x20000;
  } else if (len == 0x20004) {
    offset = 4;
    image_len = 0x20000;
  } else if (len == 0x10000) {
    image_len = 0x10000;
  }
  uint8_t *image = image_len ? new (std::nothrow) uint8_t[size_t(len)] : nullptr;
  bool ok = image != nullptr;
  if (ok) {
    fseek(f, 0, SEEK_SET);
    ok = fread(image, 1, size_t(len), f) == size_t(len);
  }
  fclose(f);
  static const uint8_t magic[4] = {0xAB, 0xCD, 0xEF, 0x42};
  static const uint8_t diag_magic[4] = {0xFA, 0x52, 0x23, 0x5F};
  bool diagnostic = false;
  if (ok && offset == 4) ok = image[0] == 0 && image[1] == 0 && image[2] == 0 && image[3] == 0;
  if (ok) {
    diagnostic = memcmp(image + offset, diag_magic, 4) == 0;
    ok = diagnostic || memcmp(image + offset, magic, 4) == 0;
  }
  uint8_t *block = ok ? new (std::nothrow) uint8_t[CART_SIZE] : nullptr;
  if (block == nullptr) {
    delete[] image;
    return 1;
  }
  // The old cartridge is freed only now that the image has passed its checks and the new block
  // exists.
  delete[] cart;
  cart = block;
  memset(cart, 0xFF, CART_SIZE);
  set_cart_pointers();
  for (long k = 0; k < image_len; k++) Cart_End_minus_1[-k] = image[offset + k];
  delete[] image;
  // The PC may lie in the block just replaced, so it is set again after the pointers are renewed.
  if (pc_in_cart()) M68000.SetPC(pc | pc_high_byte);
  // A diagnostic cartridge is started just behind its four-byte magic.
  if (diagnostic) M68000.SetPC(CART_ADDRESS + 4);
  return 0;
}

void remove_cart() {
  delete[] cart;
  cart = nullptr;
  set_cart_pointers();
  CartFile = "";
  if (pc_in_cart()) M68000.SetPC(pc | pc_high_byte);
}
