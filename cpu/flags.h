// Operand sizes, the memory accesses and operands of a size, and the condition-code
// results shared by the instruction handlers.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu/registers.h"
#include "cpu/stmemory.h"

template <int S> struct OperandSize {
  static constexpr uint32_t mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  static constexpr uint32_t msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
  static constexpr int bits = S * 8;
};

template <int S> inline uint32_t sign_extend(uint32_t v)
{
  if (S == 1)
    return (uint32_t)(int32_t)(int8_t)v;
  if (S == 2)
    return (uint32_t)(int32_t)(int16_t)v;
  return v;
}

// Reads and writes of the ST address space in the operand size.
template <int S> inline uint32_t sized_peek(uint32_t a)
{
  if (S == 1)
    return m68k_peek(a);
  if (S == 2)
    return m68k_dpeek(a);
  return m68k_lpeek(a);
}

template <int S> inline void sized_set_dest(uint32_t a)
{
  if (S == 1)
    m68k_set_dest_b(a);
  else if (S == 2)
    m68k_set_dest_w(a);
  else
    m68k_set_dest_l(a);
}

template <int S> inline void sized_poke_abus(uint32_t v)
{
  if (S == 1)
    m68k_poke_abus((uint8_t)v);
  else if (S == 2)
    m68k_dpoke_abus((uint16_t)v);
  else
    m68k_lpoke_abus(v);
}

// The operand behind m68k_dest.
template <int S> inline uint32_t dest_value()
{
  if (S == 1)
    return dest_b();
  if (S == 2)
    return dest_w();
  return dest_l();
}

template <int S> inline void set_dest_value(uint32_t v)
{
  if (S == 1)
    set_dest_b((uint8_t)v);
  else if (S == 2)
    set_dest_w((uint16_t)v);
  else
    set_dest_l(v);
}

template <int S> inline uint32_t source_value()
{
  if (S == 1)
    return m68k_src_b;
  if (S == 2)
    return m68k_src_w;
  return m68k_src_l;
}

// Register operand of the size: only its low bits change, written as one store of
// the size (the low bytes of a register on the little-endian host) that the compiler
// knows to touch only the register file.
template <int S> inline void set_register(unsigned n, uint32_t v)
{
  if (S == 4) {
    r[n] = (int32_t)v;
  } else if (S == 2) {
    uint16_t w = (uint16_t)v;
    memcpy(&r[n], &w, 2);
  } else {
    uint8_t b = (uint8_t)v;
    memcpy(&r[n], &b, 1);
  }
}

template <int S> M68K_INLINE uint32_t sign_bit(uint32_t v) { return v >> (OperandSize<S>::bits - 1) & 1; }

// N and Z from the result, V and C cleared, X kept.
template <int S> M68K_INLINE void flags_nz_clear_vc(uint32_t result)
{
  sr.set_nz(sign_extend<S>(result));
  sr.v = 0;
  sr.c = 0;
}

// X and C from the carry or borrow, V, N and Z from the result.
template <int S> M68K_INLINE void flags_xnzvc(uint32_t carry, uint32_t overflow, uint32_t result)
{
  sr.x = sr.c = carry;
  sr.v = overflow;
  sr.set_nz(sign_extend<S>(result));
}

// result = d + s (+ X): X and C carry, V overflow, N sign, Z zero.
template <int S> M68K_INLINE void flags_add(uint32_t s, uint32_t d, uint32_t result)
{
  flags_xnzvc<S>(sign_bit<S>((s & d) | (~result & (s | d))), sign_bit<S>((s ^ result) & (d ^ result)), result);
}

// result = d - s (- X): X and C borrow.
template <int S> M68K_INLINE void flags_sub(uint32_t s, uint32_t d, uint32_t result)
{
  flags_xnzvc<S>(sign_bit<S>((s & ~d) | (result & ~d) | (s & result)), sign_bit<S>((s ^ d) & (result ^ d)), result);
}

// The unsigned and signed types of an operand size.
template <int S> struct OperandTypes;
template <> struct OperandTypes<1> { typedef uint8_t u; typedef int8_t s; };
template <> struct OperandTypes<2> { typedef uint16_t u; typedef int16_t s; };
template <> struct OperandTypes<4> { typedef uint32_t u; typedef int32_t s; };

// The flags of d + s and d - s without X in: the same as flags_add and flags_sub,
// taken from the host's carry and overflow of the operation in the operand size.
// X_TOO sets X as C (ADD, SUB) or keeps it (CMP).
template <int S, bool SUB, bool X_TOO> M68K_INLINE void flags_of(uint32_t s, uint32_t d)
{
  typedef typename OperandTypes<S>::u U;
  typedef typename OperandTypes<S>::s I;
  U result;
  I signed_result;
  bool carry = SUB ? __builtin_sub_overflow((U)d, (U)s, &result) : __builtin_add_overflow((U)d, (U)s, &result);
  bool overflow = SUB ? __builtin_sub_overflow((I)d, (I)s, &signed_result)
                      : __builtin_add_overflow((I)d, (I)s, &signed_result);
  sr.c = carry;
  if (X_TOO)
    sr.x = carry;
  sr.v = overflow;
  sr.set_nz((uint32_t)(int32_t)signed_result);
}

template <int S> M68K_INLINE void flags_of_add(uint32_t s, uint32_t d) { flags_of<S, false, true>(s, d); }
template <int S> M68K_INLINE void flags_of_sub(uint32_t s, uint32_t d) { flags_of<S, true, true>(s, d); }

// Comparison d - s: N, Z, V, C; X kept.
template <int S> M68K_INLINE void flags_cmp(uint32_t s, uint32_t d) { flags_of<S, true, false>(s, d); }

// ADDX, SUBX and NEGX keep Z unless the result is not zero: old_z is Z's variable
// before the instruction, the result's flags already set.
M68K_INLINE void flags_keep_z_unless_nonzero(uint32_t old_z) { sr.z |= old_z; }
