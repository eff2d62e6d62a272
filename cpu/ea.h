// Effective-address operands: source and destination routines per addressing
// mode and size, with their cycle charges.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/m68000.h"

#define M68K_EA_ROUTINES(kind)                                                                                   \
  void m68k_##kind##_000_b(); void m68k_##kind##_000_w(); void m68k_##kind##_000_l();                            \
  void m68k_##kind##_001_b(); void m68k_##kind##_001_w(); void m68k_##kind##_001_l();                            \
  void m68k_##kind##_010_b(); void m68k_##kind##_010_w(); void m68k_##kind##_010_l();                            \
  void m68k_##kind##_011_b(); void m68k_##kind##_011_w(); void m68k_##kind##_011_l();                            \
  void m68k_##kind##_100_b(); void m68k_##kind##_100_w(); void m68k_##kind##_100_l();                            \
  void m68k_##kind##_101_b(); void m68k_##kind##_101_w(); void m68k_##kind##_101_l();                            \
  void m68k_##kind##_110_b(); void m68k_##kind##_110_w(); void m68k_##kind##_110_l();                            \
  void m68k_##kind##_111_b(); void m68k_##kind##_111_w(); void m68k_##kind##_111_l();
M68K_EA_ROUTINES(get_source)
M68K_EA_ROUTINES(get_dest)
#undef M68K_EA_ROUTINES

// Destination operand reads for CMPI and TST.
uint8_t m68k_read_dest_b();
uint16_t m68k_read_dest_w();
uint32_t m68k_read_dest_l();

// The address of a brief-extension-word indexed mode: base + 8-bit displacement + index.
inline uint32_t m68k_index_address(uint32_t base, uint16_t ext)
{
  int32_t index = r[ext >> 12];
  if (!(ext & 0x800))
    index = (int16_t)index;
  return base + (uint32_t)(int32_t)(int8_t)ext + (uint32_t)index;
}

// How far (An)+ and -(An) move An: a byte access through A7 keeps it even.
inline uint32_t m68k_an_step(unsigned reg, int size) { return (size == 1 && reg == 7) ? 2 : (uint32_t)size; }

inline unsigned ea_mode() { return (ir >> 3) & 7; }
inline unsigned ea_reg() { return ir & 7; }

// The data register operand, the commonest, is taken here; every other mode
// through the table.
template <typename T> inline void m68k_get_source_or_dn(T& operand, const m68k_routine (&table)[8])
{
  if (ea_mode() == 0)
    operand = (T)r[ea_reg()];
  else
    table[ea_mode()]();
}

inline void TM68000::GetSourceByte() { m68k_get_source_or_dn(m68k_src_b, m68k_jump_get_source_b); }
inline void TM68000::GetSourceWord() { m68k_get_source_or_dn(m68k_src_w, m68k_jump_get_source_w); }
inline void TM68000::GetSourceLong() { m68k_get_source_or_dn(m68k_src_l, m68k_jump_get_source_l); }
inline void TM68000::GetSourceByteNotA() { m68k_get_source_or_dn(m68k_src_b, m68k_jump_get_source_b_not_a); }
inline void TM68000::GetSourceWordNotA() { m68k_get_source_or_dn(m68k_src_w, m68k_jump_get_source_w_not_a); }
inline void TM68000::GetSourceLongNotA() { m68k_get_source_or_dn(m68k_src_l, m68k_jump_get_source_l_not_a); }

// A destination routine for the instruction's mode. Unless the instruction reads
// the destination before writing it, a fault on the way stacks the pc after the next word.
inline void m68k_get_dest(const m68k_routine (&table)[8])
{
  if (!M68000.ReadModifyWrite)
    M68000.ExceptionPc = pc + 2;
  table[ea_mode()]();
}

// The same where a data register is a valid destination: taken here.
inline void m68k_get_dest_or_dn(const m68k_routine (&table)[8])
{
  if (!M68000.ReadModifyWrite)
    M68000.ExceptionPc = pc + 2;
  if (ea_mode() == 0)
    m68k_dest = (uint8_t*)&r[ea_reg()];
  else
    table[ea_mode()]();
}

inline void TM68000::GetDestByte() { m68k_get_dest_or_dn(m68k_jump_get_dest_b); }
inline void TM68000::GetDestWord() { m68k_get_dest_or_dn(m68k_jump_get_dest_w); }
inline void TM68000::GetDestLong() { m68k_get_dest_or_dn(m68k_jump_get_dest_l); }
inline void TM68000::GetDestByteNotA() { m68k_get_dest_or_dn(m68k_jump_get_dest_b_not_a); }
inline void TM68000::GetDestWordNotA() { m68k_get_dest_or_dn(m68k_jump_get_dest_w_not_a); }
inline void TM68000::GetDestLongNotA() { m68k_get_dest_or_dn(m68k_jump_get_dest_l_not_a); }
inline void TM68000::GetDestWordNotAOrD() { m68k_get_dest(m68k_jump_get_dest_w_not_a_or_d); }

template <int S> inline void m68k_get_source(bool allow_an)
{
  if (S == 1)
    allow_an ? M68000.GetSourceByte() : M68000.GetSourceByteNotA();
  else if (S == 2)
    allow_an ? M68000.GetSourceWord() : M68000.GetSourceWordNotA();
  else
    allow_an ? M68000.GetSourceLong() : M68000.GetSourceLongNotA();
}

template <int S> inline void m68k_get_dest_not_a()
{
  if (S == 1)
    M68000.GetDestByteNotA();
  else if (S == 2)
    M68000.GetDestWordNotA();
  else
    M68000.GetDestLongNotA();
}

template <int S> inline uint32_t m68k_read_dest()
{
  if (S == 1)
    return m68k_read_dest_b();
  if (S == 2)
    return m68k_read_dest_w();
  return m68k_read_dest_l();
}
