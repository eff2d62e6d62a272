// The CPU's view of the ST address space: RAM, ROM and cartridge blocks stored
// byte-reversed, and the readers and writers that apply the ST's memory map.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu/registers.h"

// The RAM block: mem_len + 320 bytes, byte-reversed; its first 320 host bytes
// hold 0xFF and stand for the ST addresses just above the top of RAM.
extern uint8_t* Mem_End;
extern uint8_t* Mem_End_minus_1;
extern uint8_t* Mem_End_minus_2;
extern uint8_t* Mem_End_minus_4;
extern uint32_t mem_len;
extern uint32_t himem; // top of RAM as the CPU sees it (0 while mmu_confused)

extern uint8_t* Rom_End;
extern uint8_t* Rom_End_minus_1;
extern uint8_t* Rom_End_minus_2;
extern uint8_t* Rom_End_minus_4;
extern uint32_t rom_addr; // 0xE00000 or 0xFC0000
extern bool tos_high;     // rom_addr is 0xFC0000
extern uint32_t tos_len;

extern uint8_t* cart; // null when no cartridge is inserted
extern uint8_t* Cart_End_minus_1;
extern uint8_t* Cart_End_minus_2;
extern uint8_t* Cart_End_minus_4;

// Reversed image of 0xFF8240-0xFF828F so that code can run from the palette.
extern uint8_t palette_exec_mem[80];

extern bool mmu_confused;

enum : uint32_t {
  MEM_EXTRA_BYTES = 320,
  MEM_IO_BASE = 0xFF8000,
  MEM_FIRST_WRITEABLE = 0x800,
  MEM_CART_BASE = 0xFA0000,
  MEM_CART_END = 0xFC0000,
  MEM_TOS_HIGH_BASE = 0xFC0000,
  MEM_TOS_LOW_BASE = 0xE00000,
  MEM_MAX_RAM = 0x400000,
};

// Host accesses to the reversed blocks; the locations need not be aligned.
inline uint16_t host_rd16(const uint8_t* p) { uint16_t v; memcpy(&v, p, 2); return v; }
inline uint32_t host_rd32(const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; }
inline void host_wr16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
inline void host_wr32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// RAM read without any check, for the units that fetch memory themselves.
inline uint8_t ram_peek(uint32_t a) { return *(Mem_End_minus_1 - a); }
inline uint16_t ram_dpeek(uint32_t a) { return host_rd16(Mem_End_minus_2 - a); }
inline uint32_t ram_lpeek(uint32_t a) { return host_rd32(Mem_End_minus_4 - a); }

inline bool cpu_supervisor() { return sr.supervisor(); }

// RAM that every read may use: below the top of RAM, and not the protected
// low area in user mode.
inline bool ram_readable(uint32_t a) { return a < himem && (a >= MEM_FIRST_WRITEABLE || cpu_supervisor()); }
// RAM that the ordinary write rule lets the CPU write.
inline bool ram_writeable(uint32_t a) { return a < himem && (a >= MEM_FIRST_WRITEABLE || (cpu_supervisor() && a > 7)); }

uint8_t m68k_peek_slow(uint32_t a) __attribute__((cold));
uint16_t m68k_dpeek_slow(uint32_t a) __attribute__((cold));
uint32_t m68k_lpeek_slow(uint32_t a, bool at_abus) __attribute__((cold));

// The RAM location of an operand of S bytes at a (masked to 24 bits).
template <int S> inline uint8_t* ram_location(uint32_t a)
{
  return (S == 1 ? Mem_End_minus_1 : S == 2 ? Mem_End_minus_2 : Mem_End_minus_4) - a;
}

// A read of S bytes that RAM answers as it is, which the reads below make at once.
template <int S> M68K_INLINE bool m68k_read_is_plain(uint32_t a) { return (S == 1 || !(a & 1)) && ram_readable(a); }

inline uint8_t m68k_peek(uint32_t a)
{
  a &= 0xFFFFFF;
  if (m68k_read_is_plain<1>(a))
    return ram_peek(a);
  return m68k_peek_slow(a);
}

inline uint16_t m68k_dpeek(uint32_t a)
{
  a &= 0xFFFFFF;
  if (m68k_read_is_plain<2>(a))
    return ram_dpeek(a);
  return m68k_dpeek_slow(a);
}

inline uint32_t m68k_lpeek(uint32_t a)
{
  a &= 0xFFFFFF;
  if (m68k_read_is_plain<4>(a))
    return ram_lpeek(a);
  return m68k_lpeek_slow(a, false);
}

// Guarded write path at abus, with the check of video memory that the Shifter
// has fetched but not yet drawn (MOVE).
void m68k_poke_abus(uint8_t v) __attribute__((cold));
void m68k_dpoke_abus(uint16_t v) __attribute__((cold));
void m68k_lpoke_abus(uint32_t v) __attribute__((cold));

extern uint32_t shifter_draw_pointer; // the video counter (video/shifter.h)

template <int S> inline uint32_t host_read_sized(const uint8_t* p)
{
  if (S == 1)
    return *p;
  if (S == 2)
    return host_rd16(p);
  return host_rd32(p);
}

// An operand of S bytes that RAM holds at a (masked to 24 bits).
template <int S> inline uint32_t ram_read(uint32_t a) { return host_read_sized<S>(ram_location<S>(a)); }

template <int S> inline void host_write_sized(uint8_t* p, uint32_t v)
{
  if (S == 1)
    *p = (uint8_t)v;
  else if (S == 2)
    host_wr16(p, (uint16_t)v);
  else
    host_wr32(p, v);
}

// That case apart from the alignment of a word or long.
M68K_INLINE bool ram_takes_plain_poke(uint32_t a)
{
  return a < himem && a >= MEM_FIRST_WRITEABLE && a < shifter_draw_pointer;
}

// The guarded write's commonest case: RAM that every mode may write, below the video
// counter, so that nothing needs drawing first (a masked to 24 bits).
template <int S> M68K_INLINE bool m68k_poke_is_plain(uint32_t a)
{
  return (S == 1 || !(a & 1)) && ram_takes_plain_poke(a);
}

// That case done here. False, with nothing done, when the full path must decide
// (with the address in abus).
template <int S> M68K_INLINE bool m68k_poke_plain(uint32_t address, uint32_t v)
{
  uint32_t a = address & 0xFFFFFF;
  if (!m68k_poke_is_plain<S>(a))
    return false;
  host_write_sized<S>(ram_location<S>(a), v);
  return true;
}

// Direct write path (MOVEM, MOVEP, the operating-system hooks): plain permitted
// RAM writes at once, everything else through the guarded path.
inline void m68k_poke(uint32_t a, uint8_t v)
{
  a &= 0xFFFFFF;
  abus = a;
  if (ram_writeable(a))
    *(Mem_End_minus_1 - a) = v;
  else
    m68k_poke_abus(v);
}

inline void m68k_dpoke(uint32_t a, uint16_t v)
{
  a &= 0xFFFFFF;
  abus = a;
  if (!(a & 1) && ram_writeable(a))
    host_wr16(Mem_End_minus_2 - a, v);
  else
    m68k_dpoke_abus(v);
}

inline void m68k_lpoke(uint32_t a, uint32_t v)
{
  a &= 0xFFFFFF;
  abus = a;
  if (!(a & 1) && ram_writeable(a))
    host_wr32(Mem_End_minus_4 - a, v);
  else
    m68k_lpoke_abus(v);
}

// Destination rule: points m68k_dest at the write target of a 1, 2 or 4 byte
// operand at address a, staging writes to the I/O area in iobuffer.
void m68k_set_dest_b_slow(uint32_t a) __attribute__((cold));
void m68k_set_dest_w_slow(uint32_t a) __attribute__((cold));
void m68k_set_dest_l_slow(uint32_t a) __attribute__((cold));

inline void m68k_set_dest_b(uint32_t a)
{
  a &= 0xFFFFFF;
  abus = a;
  if (ram_writeable(a))
    m68k_dest = Mem_End_minus_1 - a;
  else
    m68k_set_dest_b_slow(a);
}

inline void m68k_set_dest_w(uint32_t a)
{
  a &= 0xFFFFFF;
  abus = a;
  if (!(a & 1) && ram_writeable(a))
    m68k_dest = Mem_End_minus_2 - a;
  else
    m68k_set_dest_w_slow(a);
}

inline void m68k_set_dest_l(uint32_t a)
{
  a &= 0xFFFFFF;
  abus = a;
  if (!(a & 1) && ram_writeable(a))
    m68k_dest = Mem_End_minus_4 - a;
  else
    m68k_set_dest_l_slow(a);
}

// Stores and loads through m68k_dest in the operand size.
inline uint8_t dest_b() { return *m68k_dest; }
inline uint16_t dest_w() { return host_rd16(m68k_dest); }
inline uint32_t dest_l() { return host_rd32(m68k_dest); }
inline void set_dest_b(uint8_t v) { *m68k_dest = v; }
inline void set_dest_w(uint16_t v) { host_wr16(m68k_dest, v); }
inline void set_dest_l(uint32_t v) { host_wr32(m68k_dest, v); }

// Pushes onto the stack of the current mode, through the destination rule.
inline void m68k_push_l(uint32_t v)
{
  r[15] -= 4;
  m68k_set_dest_l((uint32_t)r[15]);
  set_dest_l(v);
}

inline void m68k_push_w(uint16_t v)
{
  r[15] -= 2;
  m68k_set_dest_w((uint32_t)r[15]);
  set_dest_w(v);
}
