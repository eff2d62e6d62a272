/*
 * Turns 24-bit ST addresses into host locations or I/O calls for the accesses that the inline fast
 * paths leave over. Reads are sorted by classify_read into a kind, and the three peek functions
 * act on that kind in their own size. Writes go one of two ways: poke_abus stores a value at abus
 * at once, while set_dest_slow only points m68k_dest at a target that the caller then stores
 * through. Both depend on himem, mmu_confused and the supervisor state at the moment of the
 * access.
 */
#include "cpu/stmemory.h"

#include "cpu/exception.h"
#include "machine/iodecoder.h"
#include "machine/mmu.h"
#include "machine/run.h"
#include "video/shifter.h"

// Subtracting an ST address from the pointer that matches the operand size gives its host
// location: a word at 0x1000 is at Mem_End_minus_2 - 0x1000.
uint8_t* Mem_End;
uint8_t* Mem_End_minus_1;
uint8_t* Mem_End_minus_2;
uint8_t* Mem_End_minus_4;
uint32_t mem_len;
uint32_t himem;

uint8_t* Rom_End;
uint8_t* Rom_End_minus_1;
uint8_t* Rom_End_minus_2;
uint8_t* Rom_End_minus_4;
uint32_t rom_addr = MEM_TOS_HIGH_BASE;
bool tos_high = true;
uint32_t tos_len;

uint8_t* cart;
uint8_t* Cart_End_minus_1;
uint8_t* Cart_End_minus_2;
uint8_t* Cart_End_minus_4;

uint8_t palette_exec_mem[80];

bool mmu_confused;

namespace {

// Where a read that is not plain RAM lands. `size` is 1, 2 or 4; a read of a
// block must lie wholly inside it.
enum ReadKind { READ_ROM, READ_CART, READ_ZERO, READ_ONES, READ_IO, READ_MMU, READ_BUS_ERROR };

ReadKind classify_read(uint32_t a, uint32_t size, bool at_abus)
{
  uint32_t last = a + size - 1;
  if (a < himem)
    return READ_BUS_ERROR; // the protected low area in user mode
  if (a >= MEM_IO_BASE)
    return cpu_supervisor() ? READ_IO : READ_BUS_ERROR;
  if (a >= MEM_TOS_HIGH_BASE) {
    // A long at 0xFEFFFE has last = 0xFF0001, so it misses this test and ends as a bus error,
    // although its first byte is in the ROM range.
    if (tos_high && last <= 0xFEFFFF)
      return READ_ROM;
    if (a >= 0xFE0000 && a <= 0xFE1FFF)
      return READ_ZERO;
    return READ_BUS_ERROR;
  }
  if (a >= MEM_CART_BASE) {
    if (cart == nullptr)
      return READ_ONES;
    return last < MEM_CART_END ? READ_CART : READ_ONES;
  }
  if (a >= rom_addr) {
    if (last <= 0xE3FFFF)
      return READ_ROM;
    if (a <= 0xEBFFFF)
      return READ_ONES;
    return READ_BUS_ERROR;
  }
  if (a >= 0xD00000 && a <= 0xD7FFFF) {
    // With at_abus set, a long at 0xD7FFFE faults, because it would run on to 0xD80001.
    if (at_abus && a > 0xD7FFFD)
      return READ_BUS_ERROR;
    return READ_ONES;
  }
  if (mmu_confused)
    return READ_MMU;
  if (a >= MEM_MAX_RAM)
    return READ_BUS_ERROR;
  return READ_ONES;
}

inline uint8_t* rom_byte(uint32_t a) { return Rom_End_minus_1 - (a - rom_addr); }
inline uint8_t* cart_byte(uint32_t a) { return Cart_End_minus_1 - (a - MEM_CART_BASE); }

void video_memory_check(uint32_t a)
{
  // Bytes from the draw pointer up to line start + line_cycle / 2 are fetched but not drawn, so
  // they are rendered before the write changes them. With a line start of 0x10000 and line_cycle
  // 100, a write below 0x10032 triggers this.
  if (a < shifter_draw_pointer || !Shifter.FetchingLine())
    return;
  int32_t line_cycle = shifter_line_cycle();
  if ((int64_t)a < (int64_t)shifter_draw_pointer_at_start_of_line + line_cycle / 2)
    Shifter.Render(line_cycle, 1);
}

// Write of `size` bytes at a by the guarded rule, once a is known to be even
// for words and longs. Returns the host target, or null when the write is
// dropped or faulted.
uint8_t* guarded_target(uint32_t a, int size)
{
  if (a >= himem) {
    if (mmu_confused) {
      mmu_confused_set_dest_to_addr(size, true);
      return m68k_dest;
    }
    if (a >= MEM_MAX_RAM)
      exception(BOMBS_BUS_ERROR, EA_WRITE, a);
    return nullptr;
  }
  video_memory_check(a);
  if (a >= MEM_FIRST_WRITEABLE || (cpu_supervisor() && a > 7))
    return Mem_End - size - a;
  // A supervisor byte write to address 0 is dropped silently; other writes at 0 to 7 fault.
  if (size == 1 && a == 0 && cpu_supervisor())
    return nullptr;
  exception(BOMBS_BUS_ERROR, EA_WRITE, a);
  return nullptr;
}

// Faulting paths aim m68k_dest at iobuffer before calling exception, so that the pointer no longer
// holds the previous operand's target.
void set_dest_slow(uint32_t a, int size)
{
  if (size > 1 && (a & 1)) {
    m68k_dest = (uint8_t*)&iobuffer;
    exception(BOMBS_ADDRESS_ERROR, EA_WRITE, a);
    return;
  }
  if (a >= MEM_IO_BASE) {
    m68k_dest = (uint8_t*)&iobuffer;
    if (!cpu_supervisor()) {
      exception(BOMBS_BUS_ERROR, EA_WRITE, a);
      return;
    }
    // The present value is loaded so that an instruction that reads its destination through
    // m68k_dest sees what the I/O area holds; ioad and ioaccess note where and how wide the staged
    // write is.
    uint32_t present = size == 1 ? io_read_b(a) : size == 2 ? io_read_w(a) : io_read_l(a);
    iobuffer = present;
    ioad = a;
    ioaccess = (ioaccess & ~IOACCESS_SIZE_MASK) | (uint32_t)size;
    return;
  }
  if (a >= himem) {
    if (mmu_confused) {
      mmu_confused_set_dest_to_addr(size, true);
      return;
    }
    m68k_dest = (uint8_t*)&iobuffer;
    if (a >= MEM_MAX_RAM)
      exception(BOMBS_BUS_ERROR, EA_WRITE, a);
    return;
  }
  // In supervisor mode a word operand may also reach addresses 0 to 7 while ir is 0x4251.
  if (a >= MEM_FIRST_WRITEABLE || (cpu_supervisor() && (a > 7 || (size == 2 && ir == 0x4251)))) {
    m68k_dest = Mem_End - size - a;
    return;
  }
  m68k_dest = (uint8_t*)&iobuffer;
  exception(BOMBS_BUS_ERROR, EA_WRITE, a);
}

} // namespace

uint8_t m68k_peek_slow(uint32_t a)
{
  switch (classify_read(a, 1, false)) {
  case READ_ROM: return *rom_byte(a);
  case READ_CART: return *cart_byte(a);
  case READ_ZERO: return 0;
  case READ_ONES: return 0xFF;
  case READ_IO: return io_read_b(a);
  case READ_MMU: return mmu_confused_peek(a, true);
  case READ_BUS_ERROR: break;
  }
  exception(BOMBS_BUS_ERROR, EA_READ, a);
  return 0xFF;
}

uint16_t m68k_dpeek_slow(uint32_t a)
{
  // Tested before the map, so an odd address gives an address error even where the map would give
  // a bus error.
  if (a & 1) {
    exception(BOMBS_ADDRESS_ERROR, EA_READ, a);
    return 0xFFFF;
  }
  switch (classify_read(a, 2, false)) {
  // Reversed storage puts the second byte one host byte lower: ST bytes 12 34 lie as 34 12, which
  // a little-endian host loads as 0x1234.
  case READ_ROM: return host_rd16(rom_byte(a) - 1);
  case READ_CART: return host_rd16(cart_byte(a) - 1);
  case READ_ZERO: return 0;
  case READ_ONES: return 0xFFFF;
  case READ_IO: return io_read_w(a);
  case READ_MMU: return mmu_confused_dpeek(a, true);
  case READ_BUS_ERROR: break;
  }
  exception(BOMBS_BUS_ERROR, EA_READ, a);
  return 0xFFFF;
}

uint32_t m68k_lpeek_slow(uint32_t a, bool at_abus)
{
  if (a & 1) {
    exception(BOMBS_ADDRESS_ERROR, EA_READ, a);
    return 0xFFFFFFFF;
  }
  switch (classify_read(a, 4, at_abus)) {
  case READ_ROM: return host_rd32(rom_byte(a) - 3);
  case READ_CART: return host_rd32(cart_byte(a) - 3);
  case READ_ZERO: return 0;
  case READ_ONES: return 0xFFFFFFFF;
  case READ_IO: return io_read_l(a);
  case READ_MMU: return mmu_confused_lpeek(a, true);
  case READ_BUS_ERROR: break;
  }
  exception(BOMBS_BUS_ERROR, EA_READ, a);
  return 0xFFFFFFFF;
}

namespace {

template <int S> void io_write(uint32_t a, uint32_t v)
{
  if (S == 1)
    io_write_b(a, (uint8_t)v);
  else if (S == 2)
    io_write_w(a, (uint16_t)v);
  else
    io_write_l(a, v);
}

template <int S> void poke_abus(uint32_t v)
{
  // m68k_poke_plain masks only its own copy of the address, so abus is masked separately on both
  // paths.
  if (m68k_poke_plain<S>(abus, v)) {
    abus &= 0xFFFFFF;
    return;
  }
  uint32_t a = abus &= 0xFFFFFF;
  if (S > 1 && (a & 1)) {
    exception(BOMBS_ADDRESS_ERROR, EA_WRITE, a);
    return;
  }
  if (a >= MEM_IO_BASE) {
    if (cpu_supervisor())
      io_write<S>(a, v);
    else
      exception(BOMBS_BUS_ERROR, EA_WRITE, a);
    return;
  }
  if (uint8_t* p = guarded_target(a, S))
    host_write_sized<S>(p, v);
}

} // namespace

void m68k_poke_abus(uint8_t v) { poke_abus<1>(v); }
void m68k_dpoke_abus(uint16_t v) { poke_abus<2>(v); }
void m68k_lpoke_abus(uint32_t v) { poke_abus<4>(v); }

void m68k_set_dest_b_slow(uint32_t a) { set_dest_slow(a, 1); }
void m68k_set_dest_w_slow(uint32_t a) { set_dest_slow(a, 2); }
void m68k_set_dest_l_slow(uint32_t a) { set_dest_slow(a, 4); }
