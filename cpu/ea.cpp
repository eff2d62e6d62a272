#include "cpu/ea.h"

#include "cpu/exception.h"
#include "cpu/flags.h"

namespace {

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

template <int S> void source_dn() { store_source<S>((uint32_t)r[ea_reg()]); }
template <int S> void source_an() { store_source<S>((uint32_t)an()); }

template <int S> void source_an_indirect()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  read_source<S>((uint32_t)an());
}

template <int S> void source_an_postinc()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  read_source<S>((uint32_t)an());
  an() += (int32_t)m68k_an_step(ea_reg(), S);
}

template <int S> void source_an_predec()
{
  TM68000::InstructionTimeRound(charge<S>(6));
  an() -= (int32_t)m68k_an_step(ea_reg(), S);
  if (S != 4)
    M68000.ExceptionPc += 2;
  read_source<S>((uint32_t)an());
}

template <int S> void source_an_d16()
{
  TM68000::InstructionTimeRound(charge<S>(8));
  uint32_t d = m68k_fetch_displacement();
  read_source<S>((uint32_t)an() + d);
}

template <int S> void source_an_index()
{
  TM68000::InstructionTimeRound(charge<S>(10));
  m68k_iriwo = m68k_fetch_extension();
  abus = m68k_index_address((uint32_t)an(), m68k_iriwo);
  read_source_at_abus<S>();
}

template <int S> void source_mode_7()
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

template <int S> void dest_dn() { m68k_dest = (uint8_t*)&r[ea_reg()]; }
template <int S> void dest_an() { m68k_dest = (uint8_t*)&an(); }

template <int S> void dest_an_indirect()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  sized_set_dest<S>((uint32_t)an());
}

template <int S> void dest_an_postinc()
{
  TM68000::InstructionTimeRound(charge<S>(4));
  sized_set_dest<S>((uint32_t)an());
  an() += (int32_t)m68k_an_step(ea_reg(), S);
}

template <int S> void dest_an_predec()
{
  TM68000::InstructionTimeRound(charge<S>(6));
  an() -= (int32_t)m68k_an_step(ea_reg(), S);
  if (S != 4 && M68000.ReadModifyWrite)
    M68000.ExceptionPc += 2;
  sized_set_dest<S>((uint32_t)an());
}

template <int S> void dest_an_d16()
{
  TM68000::InstructionTimeRound(charge<S>(8));
  uint32_t d = m68k_fetch_displacement();
  sized_set_dest<S>((uint32_t)an() + d);
}

template <int S> void dest_an_index()
{
  TM68000::InstructionTimeRound(charge<S>(10));
  m68k_iriwo = m68k_fetch_extension();
  sized_set_dest<S>(m68k_index_address((uint32_t)an(), m68k_iriwo));
}

template <int S> void dest_mode_7()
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

// ---- Destination reads (CMPI, TST) ----

template <int S> uint32_t read_dest()
{
  switch (ea_mode()) {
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

} // namespace

#define M68K_EA_SIZES(kind, mode, fn)                                                                           \
  void m68k_##kind##_##mode##_b() { fn<1>(); }                                                                   \
  void m68k_##kind##_##mode##_w() { fn<2>(); }                                                                   \
  void m68k_##kind##_##mode##_l() { fn<4>(); }

M68K_EA_SIZES(get_source, 000, source_dn)
M68K_EA_SIZES(get_source, 001, source_an)
M68K_EA_SIZES(get_source, 010, source_an_indirect)
M68K_EA_SIZES(get_source, 011, source_an_postinc)
M68K_EA_SIZES(get_source, 100, source_an_predec)
M68K_EA_SIZES(get_source, 101, source_an_d16)
M68K_EA_SIZES(get_source, 110, source_an_index)
M68K_EA_SIZES(get_source, 111, source_mode_7)
M68K_EA_SIZES(get_dest, 000, dest_dn)
M68K_EA_SIZES(get_dest, 001, dest_an)
M68K_EA_SIZES(get_dest, 010, dest_an_indirect)
M68K_EA_SIZES(get_dest, 011, dest_an_postinc)
M68K_EA_SIZES(get_dest, 100, dest_an_predec)
M68K_EA_SIZES(get_dest, 101, dest_an_d16)
M68K_EA_SIZES(get_dest, 110, dest_an_index)
M68K_EA_SIZES(get_dest, 111, dest_mode_7)

uint8_t m68k_read_dest_b() { return (uint8_t)read_dest<1>(); }
uint16_t m68k_read_dest_w() { return (uint16_t)read_dest<2>(); }
uint32_t m68k_read_dest_l() { return read_dest<4>(); }
