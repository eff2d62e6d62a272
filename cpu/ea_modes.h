// The addressing modes' source and destination routines as templates, for the
// table entries of ea.cpp and for handlers that are built once per mode, where the
// compiler then puts the mode's code in place.
#pragma once

#include <cstdint>

#include "cpu/ea.h"
#include "cpu/exception.h"
#include "cpu/flags.h"

namespace ea_modes {

template <int S> inline void store_source(uint32_t v)
{
  if (S == 1)
    m68k_src_b = (uint8_t)v;
  else if (S == 2)
    m68k_src_w = (uint16_t)v;
  else
    m68k_src_l = v;
}

template <int S> inline void read_source(uint32_t a)
{
  if (S == 1)
    TM68000::ReadB(a);
  else if (S == 2)
    TM68000::ReadW(a);
  else
    TM68000::ReadL(a);
}

template <int S> inline void read_source_at_abus()
{
  if (S == 1)
    TM68000::m68kReadBFromAddr();
  else if (S == 2)
    TM68000::m68kReadWFromAddr();
  else
    TM68000::m68kReadLFromAddr();
}

// Addressing time charged, with rounding, before the operand access.
template <int S> constexpr int charge(int byte_word) { return S == 4 ? byte_word + 4 : byte_word; }

inline uint32_t fetch_long_advance()
{
  uint32_t l = m68k_fetchL();
  pc += 4;
  return l;
}

inline int32_t& an() { return r[8 + ea_reg()]; }

// ---- Sources ----

template <int S> M68K_INLINE void source_dn() { store_source<S>((uint32_t)r[ea_reg()]); }
template <int S> M68K_INLINE void source_an() { store_source<S>((uint32_t)an()); }

template <int S> M68K_INLINE void source_an_indirect()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  read_source<S>((uint32_t)an());
}

template <int S> M68K_INLINE void source_an_postinc()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  read_source<S>((uint32_t)an());
  an() += (int32_t)m68k_an_step(ea_reg(), S);
}

template <int S> M68K_INLINE void source_an_predec()
{
  TM68000::InstructionTimeRound(charge<S>(6));
  an() -= (int32_t)m68k_an_step(ea_reg(), S);
  if (S != 4)
    M68000.ExceptionPc += 2;
  read_source<S>((uint32_t)an());
}

template <int S> M68K_INLINE void source_an_d16()
{
  TM68000::InstructionTimeRound(charge<S>(8));
  uint32_t d = m68k_fetch_displacement();
  read_source<S>((uint32_t)an() + d);
}

template <int S> M68K_INLINE void source_an_index()
{
  TM68000::InstructionTimeRound(charge<S>(10));
  m68k_iriwo = m68k_fetch_extension();
  abus = m68k_index_address((uint32_t)an(), m68k_iriwo);
  read_source_at_abus<S>();
}

template <int S> M68K_INLINE void source_mode_7()
{
  switch (ea_reg()) {
  case 0: { // abs.w
    TM68000::InstructionTimeRound(charge<S>(8));
    uint32_t a = m68k_fetch_displacement();
    M68000.ExceptionPc += 2;
    read_source<S>(a);
    if (S == 2)
      M68000.DataBus = prefetch_buf[1];
    break;
  }
  case 1: { // abs.l
    TM68000::InstructionTimeRound(charge<S>(12));
    uint32_t a = fetch_long_advance();
    M68000.ExceptionPc += 4;
    read_source<S>(a);
    break;
  }
  case 2: { // d16(PC)
    TM68000::InstructionTimeRound(charge<S>(8));
    uint32_t base = pc;
    uint32_t d = m68k_fetch_displacement();
    read_source<S>(base + d);
    break;
  }
  case 3: { // d8(PC,Xn)
    TM68000::InstructionTimeRound(charge<S>(10));
    uint32_t base = pc;
    m68k_iriwo = m68k_fetch_extension();
    abus = m68k_index_address(base, m68k_iriwo);
    read_source_at_abus<S>();
    break;
  }
  case 4: // #imm
    if (S == 4) {
      TM68000::InstructionTimeRound(8);
      m68k_src_l = m68k_fetchL();
      pc += 4;
      M68000.ExceptionPc += 4;
    } else {
      TM68000::InstructionTimeRound(4);
      pc += 2;
      store_source<S>(m68k_fetchW());
      M68000.ExceptionPc += 2;
    }
    break;
  default:
    m68k_unrecognised();
  }
}

// ---- Destinations ----

template <int S> M68K_INLINE void dest_dn() { m68k_dest = (uint8_t*)&r[ea_reg()]; }
template <int S> M68K_INLINE void dest_an() { m68k_dest = (uint8_t*)&an(); }

template <int S> M68K_INLINE void dest_an_indirect()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  sized_set_dest<S>((uint32_t)an());
}

template <int S> M68K_INLINE void dest_an_postinc()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  sized_set_dest<S>((uint32_t)an());
  an() += (int32_t)m68k_an_step(ea_reg(), S);
}

template <int S> M68K_INLINE void dest_an_predec()
{
  TM68000::InstructionTimeRound(charge<S>(6));
  an() -= (int32_t)m68k_an_step(ea_reg(), S);
  if (S != 4 && M68000.ReadModifyWrite)
    M68000.ExceptionPc += 2;
  sized_set_dest<S>((uint32_t)an());
}

template <int S> M68K_INLINE void dest_an_d16()
{
  TM68000::InstructionTimeRound(charge<S>(8));
  uint32_t d = m68k_fetch_displacement();
  sized_set_dest<S>((uint32_t)an() + d);
}

template <int S> M68K_INLINE void dest_an_index()
{
  TM68000::InstructionTimeRound(charge<S>(10));
  m68k_iriwo = m68k_fetch_extension();
  sized_set_dest<S>(m68k_index_address((uint32_t)an(), m68k_iriwo));
}

template <int S> M68K_INLINE void dest_mode_7()
{
  switch (ea_reg()) {
  case 0: {
    TM68000::InstructionTimeRound(charge<S>(8));
    uint32_t a = m68k_fetch_displacement();
    if (M68000.ReadModifyWrite)
      M68000.ExceptionPc += 2;
    sized_set_dest<S>(a);
    break;
  }
  case 1: {
    TM68000::InstructionTimeRound(charge<S>(12));
    uint32_t a = fetch_long_advance();
    if (M68000.ReadModifyWrite)
      M68000.ExceptionPc += 4;
    sized_set_dest<S>(a);
    break;
  }
  default:
    m68k_unrecognised();
  }
}

} // namespace ea_modes

// The source routine of the mode (0-7), as the source table's entry m.
template <int S, int MODE> M68K_INLINE void m68k_source_in_mode()
{
  using namespace ea_modes;
  if constexpr (MODE == 0)
    source_dn<S>();
  else if constexpr (MODE == 1)
    source_an<S>();
  else if constexpr (MODE == 2)
    source_an_indirect<S>();
  else if constexpr (MODE == 3)
    source_an_postinc<S>();
  else if constexpr (MODE == 4)
    source_an_predec<S>();
  else if constexpr (MODE == 5)
    source_an_d16<S>();
  else if constexpr (MODE == 6)
    source_an_index<S>();
  else
    source_mode_7<S>();
}

// The destination routine of the mode, as the destination table's entry m.
template <int S, int MODE> M68K_INLINE void m68k_dest_in_mode()
{
  using namespace ea_modes;
  if constexpr (MODE == 0)
    dest_dn<S>();
  else if constexpr (MODE == 1)
    dest_an<S>();
  else if constexpr (MODE == 2)
    dest_an_indirect<S>();
  else if constexpr (MODE == 3)
    dest_an_postinc<S>();
  else if constexpr (MODE == 4)
    dest_an_predec<S>();
  else if constexpr (MODE == 5)
    dest_an_d16<S>();
  else if constexpr (MODE == 6)
    dest_an_index<S>();
  else
    dest_mode_7<S>();
}

// m68k_get_source<S>(allow_an) for a mode known when the handler is built; a
// negative MODE leaves the choice to the tables.
template <int S, int MODE> M68K_INLINE void m68k_get_source_mode(bool allow_an)
{
  if constexpr (MODE < 0) {
    m68k_get_source<S>(allow_an);
  } else {
    if (MODE == 1 && !allow_an)
      m68k_unrecognised();
    else
      m68k_source_in_mode<S, MODE>();
  }
}

// m68k_get_dest_not_a<S>() for a mode known when the handler is built. A data
// register needs nothing: the handlers built for that mode read and write it
// themselves (dest_value_in_mode), and nothing on the way can fault.
template <int S, int MODE> M68K_INLINE void m68k_get_dest_not_a_mode()
{
  if constexpr (MODE < 0) {
    m68k_get_dest_not_a<S>();
  } else if constexpr (MODE != 0) {
    if (!M68000.ReadModifyWrite)
      M68000.ExceptionPc = pc + 2;
    if constexpr (MODE == 1)
      m68k_unrecognised();
    else
      m68k_dest_in_mode<S, MODE>();
  }
}

// ---- Plain memory operands ----
//
// The commonest memory operands are done by the handlers built per mode without calls:
// an operand through (An), (An)+, -(An) or d16(An) that RAM gives or takes as it is
// (read, or written by the destination rule), in a stream read from a block, with
// d16(An)'s extension word in the queue and the closing prefetch leaving the next
// opcode fetch inside the stream's bound. Such a handler checks that before changing
// anything, so that every other case goes the full way from the start, and then needs
// no saved registers, and makes its closing prefetch from the block at once.

template <int MODE> constexpr bool m68k_plain_mode() { return MODE >= 2 && MODE <= 5; }

// The operand's register: the one the handler was built for (REG >= 0), else ir's.
template <int REG> M68K_INLINE unsigned ea_reg_of() { return REG >= 0 ? (unsigned)REG : ea_reg(); }

// The closing prefetch, after d16(An)'s extension word, reads the stream's block and
// leaves the next opcode fetch inside its bound.
template <int MODE> M68K_INLINE bool m68k_plain_operand_stream() { return extension_in_block<MODE == 5 ? 1 : 0>(); }

// The operand's address through the mode, d16(An)'s extension word being the queue's
// head. Unmasked: an address with a top byte fails the tests of plain RAM and is left
// to the full path, which masks it; below the top of RAM, a needs no masking.
template <int S, int MODE, int REG = -1> M68K_INLINE uint32_t m68k_plain_operand_address()
{
  unsigned reg = ea_reg_of<REG>();
  uint32_t an = areg(reg);
  if (MODE == 4)
    return an - m68k_an_step(reg, S);
  if (MODE == 5)
    return an + (uint32_t)(int32_t)(int16_t)prefetch_buf[0];
  return an;
}

// The operand's address when it is a plain one; false otherwise. Nothing changes.
// WRITE: the operand is a destination.
template <int S, int MODE, bool WRITE, int REG = -1> M68K_INLINE bool m68k_plain_operand_at(uint32_t& a)
{
  static_assert(m68k_plain_mode<MODE>(), "modes 2 to 5");
  if (!m68k_plain_operand_stream<MODE>())
    return false;
  a = m68k_plain_operand_address<S, MODE, REG>();
  return WRITE ? (S == 1 || !(a & 1)) && ram_writeable(a) : m68k_read_is_plain<S>(a);
}

// An of the operand's register once the mode has changed it.
template <int S, int MODE, int REG = -1> M68K_INLINE uint32_t m68k_plain_operand_an()
{
  unsigned reg = ea_reg_of<REG>();
  uint32_t an = areg(reg);
  if (MODE == 3)
    return an + m68k_an_step(reg, S);
  if (MODE == 4)
    return an - m68k_an_step(reg, S);
  return an;
}

// The addressing time of the mode, charged with rounding before the access.
template <int S, int MODE> constexpr int m68k_plain_operand_time()
{
  return ea_modes::charge<S>(MODE == 4 ? 6 : MODE == 5 ? 8 : 4);
}

// The operand routine's changes for a plain operand besides its time: the register of
// (An)+ and -(An), d16(An)'s extension word.
template <int S, int MODE, int REG = -1> M68K_INLINE void m68k_take_plain_operand()
{
  if (MODE == 3 || MODE == 4)
    r[8 + ea_reg_of<REG>()] = (int32_t)m68k_plain_operand_an<S, MODE, REG>();
  if (MODE == 5)
    take_extension_in_block();
}

// An immediate operand of S bytes (one or two extension words) in the stream's block,
// taken from it at once (extension_in_block).
template <int S> constexpr int m68k_immediate_words() { return S == 4 ? 2 : 1; }
template <int S> M68K_INLINE uint32_t m68k_take_immediate_in_block()
{
  uint32_t v = take_extension_in_block();
  if (S == 4)
    return v << 16 | take_extension_in_block();
  return S == 1 ? (v & 0xFF) : v;
}

// A source through mode 7 that is an immediate (ir's register 4) in the stream's block:
// a handler built for mode 7 takes it at once, with its addressing time, 4 or 8 with
// rounding. (ExceptionPc, which the source routine moves past it, is not moved: the
// handlers that take it so write a register, which raises nothing after the source.)
template <int S, int MODE> M68K_INLINE bool m68k_immediate_source_in_block()
{
  return MODE == 7 && ea_reg() == 4 && extension_in_block<m68k_immediate_words<S>()>();
}
template <int S> constexpr int m68k_immediate_time() { return ea_modes::charge<S>(4); }

// The opcode's addressing mode: the one the handler was built for (MODE >= 0), else ir's.
template <int MODE> M68K_INLINE int ea_mode_of() { return MODE >= 0 ? MODE : ea_mode(); }

// The destination of an operation whose result replaces it, through a plain mode when
// it is plain RAM: its host location, with what follows it in each such handler (see
// m68k_modified_dest_not_a below); false with nothing done.
template <int S, int MODE> M68K_INLINE bool m68k_plain_modified_dest(uint8_t*& at)
{
  uint32_t a;
  if (!m68k_plain_operand_at<S, MODE, true>(a))
    return false;
  m68k_take_plain_operand<S, MODE>();
  at = ram_location<S>(a);
  M68000.PrefetchIrcInBlock(m68k_plain_operand_time<S, MODE>());
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  return true;
}

// The destination of an operation whose result replaces it (a data register or a
// memory operand), with what follows it in each such handler: the closing prefetch,
// then the time of the write, 4 with rounding for a memory operand (twice for a long),
// or dn_time plain cycles for a data register. rmw: the instruction reads its
// destination before it writes it (which a data register need not be told).
template <int S, int MODE> M68K_INLINE void m68k_modified_dest_not_a(bool rmw, int dn_time)
{
  if constexpr (m68k_plain_mode<MODE>()) {
    if (m68k_plain_modified_dest<S, MODE>(m68k_dest))
      return;
  }
  if (rmw && MODE != 0)
    M68000.ReadModifyWrite = true;
  m68k_get_dest_not_a_mode<S, MODE>();
  if (rmw && MODE != 0)
    M68000.ReadModifyWrite = false;
  M68000.PrefetchIrc();
  if (ea_mode_of<MODE>() != 0) {
    TM68000::InstructionTimeRound(4);
    if (S == 4)
      TM68000::InstructionTimeRound(4);
  } else if (dn_time != 0) {
    TM68000::InstructionTime(dn_time);
  }
}

// The operand that m68k_get_dest_not_a_mode left behind m68k_dest, read and written:
// for a data register (mode 0), the register itself.
template <int S, int MODE> M68K_INLINE uint32_t dest_value_in_mode()
{
  if constexpr (MODE == 0)
    return (uint32_t)r[ea_reg()] & OperandSize<S>::mask;
  else
    return dest_value<S>();
}

// A handler built for a plain mode that reads and writes its destination: with plain
// RAM, result (the operation, which takes the operand's value and sets the flags) is
// applied at once, without calls; otherwise BODY, the whole handler, runs built apart.
template <int S, int MODE, void (*BODY)(), typename Result> M68K_INLINE void m68k_modify_plain_dest(Result result)
{
  static_assert(m68k_plain_mode<MODE>(), "modes 2 to 5");
  uint8_t* at;
  if (m68k_plain_modified_dest<S, MODE>(at)) {
    host_write_sized<S>(at, result(host_read_sized<S>(at)));
    return;
  }
  m68k_body_apart<BODY>();
}

template <int S, int MODE> M68K_INLINE void set_dest_value_in_mode(uint32_t v)
{
  if constexpr (MODE == 0)
    set_register<S>(ea_reg(), v);
  else
    set_dest_value<S>(v);
}

namespace ea_modes {

// ---- Destination reads (CMPI, TST), for the mode a handler was built for or any ----

template <int S, int MODE = -1> M68K_INLINE uint32_t read_dest()
{
  switch (ea_mode_of<MODE>()) {
  case 0:
    return (uint32_t)r[ea_reg()];
  case 2:
    TM68000::InstructionTimeRound(charge<S>(4));
    return sized_peek<S>((uint32_t)an());
  case 3: {
    TM68000::InstructionTimeRound(charge<S>(4));
    uint32_t v = sized_peek<S>((uint32_t)an());
    an() += (int32_t)m68k_an_step(ea_reg(), S);
    return v;
  }
  case 4:
    TM68000::InstructionTimeRound(charge<S>(6));
    an() -= (int32_t)m68k_an_step(ea_reg(), S);
    return sized_peek<S>((uint32_t)an());
  case 5: {
    TM68000::InstructionTimeRound(charge<S>(8));
    uint32_t d = m68k_fetch_displacement();
    return sized_peek<S>((uint32_t)an() + d);
  }
  case 6:
    TM68000::InstructionTimeRound(charge<S>(10));
    m68k_iriwo = m68k_fetch_extension();
    return sized_peek<S>(m68k_index_address((uint32_t)an(), m68k_iriwo));
  case 7:
    if (ea_reg() == 0) {
      TM68000::InstructionTimeRound(charge<S>(8));
      return sized_peek<S>(m68k_fetch_displacement());
    }
    if (ea_reg() == 1) {
      TM68000::InstructionTimeRound(charge<S>(12));
      return sized_peek<S>(fetch_long_advance());
    }
    break;
  }
  m68k_unrecognised();
  return 0;
}

} // namespace ea_modes

// An array of a handler built for each of the 8 modes, for the opcode table.
#define M68K_BY_MODE(handler, ...)                                                                              \
  {handler<__VA_ARGS__, 0>, handler<__VA_ARGS__, 1>, handler<__VA_ARGS__, 2>, handler<__VA_ARGS__, 3>,          \
   handler<__VA_ARGS__, 4>, handler<__VA_ARGS__, 5>, handler<__VA_ARGS__, 6>, handler<__VA_ARGS__, 7>}

// name_b, name_w and name_l: the handler for the three sizes, each built per mode;
// the size is the template argument before the mode.
#define M68K_SIZES_BY_MODE(name, handler, ...)                                                                  \
  const m68k_routine name##_b[8] = M68K_BY_MODE(handler, __VA_ARGS__, 1);                                       \
  const m68k_routine name##_w[8] = M68K_BY_MODE(handler, __VA_ARGS__, 2);                                       \
  const m68k_routine name##_l[8] = M68K_BY_MODE(handler, __VA_ARGS__, 4);
