#include "cpu/ea.h"
#include "cpu/ea_modes.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

enum UnaryOp { UN_NEGX, UN_CLR, UN_NEG, UN_NOT };

inline bool memory_operand() { return ea_mode() != 0; }

// The result of the operation on the operand d, with the flags.
template <int S> M68K_INLINE uint32_t unary_result(UnaryOp op, uint32_t d)
{
  uint32_t result;
  switch (op) {
  case UN_NEG:
  case UN_NEGX: {
    // 0 - d (- X): the flags of that subtraction.
    uint32_t old_z = sr.z;
    // Computed on 32 bits whatever S is: for a byte, d = 1 with X set gives 0xFFFFFFFE, of which
    // only 0xFE counts.
    result = 0 - d - (op == UN_NEGX ? sr.x : 0);
    if (op == UN_NEGX) {
      flags_sub<S>(d, 0, result);
      // NEGX can clear Z but not set it, so that a chain of them over a multi-word number leaves Z
      // telling whether the whole number is zero. flags_sub overwrites Z, hence the copy taken
      // before it.
      flags_keep_z_unless_nonzero(old_z);
    } else {
      flags_of_sub<S>(d, 0);
    }
    break;
  }
  case UN_NOT:
    result = ~d;
    flags_nz_clear_vc<S>(result);
    break;
  default:
    result = 0;
    flags_nz_clear_vc<S>(result);
    if (S == 4)
      M68000.DataBus = (uint16_t)(pc + 2);
    break;
  }
  return result;
}

// MODE -1 means the mode is taken from the opcode at run time. CLR also passes through the read of
// its old operand, though its result ignores the value.
template <int S, int MODE = -1> M68K_INLINE void unary(UnaryOp op)
{
  m68k_modified_dest_not_a<S, MODE>(true, S == 4 ? 2 : 0);
  set_dest_value_in_mode<S, MODE>(unary_result<S>(op, dest_value_in_mode<S, MODE>()));
}

template <int S, int MODE = -1> void tst()
{
  uint32_t v = MODE < 0 ? m68k_read_dest<S>() : ea_modes::read_dest<S, MODE>();
  M68000.PrefetchIrc();
  flags_nz_clear_vc<S>(v);
}

// The address of LEA and PEA with its charges; false for a mode that has none.
bool control_address(uint32_t& address)
{
  uint32_t base = areg(ea_reg());
  switch (ea_mode()) {
  case 2:
    address = base;
    return true;
  case 5:
    TM68000::InstructionTimeRound(4);
    address = base + m68k_fetch_displacement();
    return true;
  case 6:
    TM68000::InstructionTime(2);
    TM68000::InstructionTimeRound(4);
    address = m68k_index_address(base, m68k_fetch_extension());
    TM68000::InstructionTime(2);
    return true;
  case 7:
    switch (ea_reg()) {
    case 0:
      TM68000::InstructionTimeRound(4);
      // The word is sign-extended: 0x8000 gives 0xFFFF8000, the top of the address space.
      address = m68k_fetch_displacement();
      M68000.ExceptionPc += 2;
      return true;
    case 1:
      TM68000::InstructionTimeRound(4);
      TM68000::InstructionTimeRound(4);
      address = m68k_fetchL();
      // m68k_fetchL does not move pc, unlike m68k_fetch_displacement, so it is moved here.
      pc += 4;
      M68000.ExceptionPc += 4;
      return true;
    case 2: {
      TM68000::InstructionTimeRound(4);
      // The base is pc before the fetch, which advances it by 2. With pc at 0x1002 and a word of
      // 0xFFF0, the address is 0xFF2.
      uint32_t at = pc;
      address = (at + m68k_fetch_displacement()) | pc_high_byte;
      return true;
    }
    case 3: {
      TM68000::InstructionTime(2);
      TM68000::InstructionTimeRound(4);
      uint32_t at = pc;
      address = m68k_index_address(at, m68k_fetch_extension()) | pc_high_byte;
      TM68000::InstructionTime(2);
      return true;
    }
    }
  }
  return false;
}

} // namespace

void m68k_negx_b() { unary<1>(UN_NEGX); }
void m68k_negx_w() { unary<2>(UN_NEGX); }
void m68k_negx_l() { unary<4>(UN_NEGX); }
void m68k_clr_b() { unary<1>(UN_CLR); }
void m68k_clr_w() { unary<2>(UN_CLR); }
void m68k_clr_l() { unary<4>(UN_CLR); }
void m68k_neg_b() { unary<1>(UN_NEG); }
void m68k_neg_w() { unary<2>(UN_NEG); }
void m68k_neg_l() { unary<4>(UN_NEG); }
void m68k_not_b() { unary<1>(UN_NOT); }
void m68k_not_w() { unary<2>(UN_NOT); }
void m68k_not_l() { unary<4>(UN_NOT); }
void m68k_tst_b() { tst<1>(); }
void m68k_tst_w() { tst<2>(); }
void m68k_tst_l() { tst<4>(); }

void m68k_move_from_sr()
{
  m68k_modified_dest_not_a<2, -1>(true, 2);
  set_dest_w(sr);
}

void m68k_move_from_ccr() { m68k_unrecognised(); }

void m68k_move_to_ccr()
{
  if (ea_mode() == 1) {
    m68k_unrecognised();
    return;
  }
  M68000.GetSourceWord();
  TM68000::InstructionTime(8);
  M68000.PrefetchIrc();
  sr.set_ccr(m68k_src_w & 0xFF);
  sr.system &= SR_VALID_BITS;
}

void m68k_move_to_sr()
{
  // Tested before the operand is fetched, so a refused instruction reads nothing.
  if (!sr.supervisor()) {
    exception(BOMBS_PRIVILEGE_VIOLATION, EA_INST, 0);
    return;
  }
  if (ea_mode() == 1) {
    m68k_unrecognised();
    return;
  }
  M68000.GetSourceWord();
  TM68000::InstructionTime(8);
  sr = m68k_src_w & SR_VALID_BITS;
  M68000.PrefetchIrc();
  sr_changed_from_supervisor();
  // The new value may lower the interrupt mask, so a pending interrupt may now be due.
  ioaccess |= IOACCESS_FLAG_FOR_CHECK_INTRS;
}

void m68k_nbcd()
{
  m68k_modified_dest_not_a<1, -1>(true, 2);
  uint8_t a = dest_b();
  bool x = sr.x != 0;
  // The decimal complement in one subtraction: without X, 0x25 gives 0x9A - 0x25 = 0x75 and 0x20
  // gives 0xA0 - 0x20 = 0x80; with X, 0x25 gives 0x74.
  uint8_t m = x ? 0x99 : (a & 0x0F) ? 0x9A : a ? 0xA0 : 0;
  uint8_t result = (uint8_t)(m - a);
  // Only 0 - 0 without X needs no borrow.
  sr.x = sr.c = a != 0 || x;
  sr.z |= result;
  set_dest_b(result);
}

namespace {

M68K_INLINE void swap_body()
{
  unsigned n = ea_reg();
  uint32_t v = (uint32_t)r[n];
  v = (v >> 16) | (v << 16);
  r[n] = (int32_t)v;
  flags_nz_clear_vc<4>(v);
  M68000.PrefetchIrc();
}

void swap() { m68k_prefetch_tested_first<swap_body>(); }

void pea()
{
  uint32_t address;
  if (!control_address(address)) {
    m68k_unrecognised();
    return;
  }
  effective_address = address;
  bool abs_short = ea_mode() == 7 && ea_reg() == 0;
  // The order matters when the push overwrites the word about to be prefetched: a prefetch made
  // first keeps the old word.
  if (!abs_short)
    M68000.PrefetchIrc();
  TM68000::InstructionTimeRound(4);
  TM68000::InstructionTimeRound(4);
  m68k_push_l(address);
  if (abs_short)
    M68000.PrefetchIrc();
}

} // namespace

void m68k_pea_or_swap()
{
  if (ea_mode() == 0)
    swap();
  else
    pea();
}

void m68k_lea()
{
  uint32_t address;
  if (!control_address(address)) {
    m68k_unrecognised();
    return;
  }
  effective_address = address;
  // Bits 9 to 11 of the opcode name the address register: 0x43D0 writes r[9]. The flags stay as
  // they were.
  r[8 + ((ir >> 9) & 7)] = (int32_t)address;
  M68000.PrefetchIrc();
}

void m68k_tas()
{
  // This opcode has the bit pattern of TAS with an immediate operand, but is the 68000's ILLEGAL
  // instruction.
  if (ir == 0x4AFC) {
    m68k_unrecognised();
    return;
  }
  M68000.ReadModifyWrite = true;
  M68000.GetDestByteNotA();
  M68000.ReadModifyWrite = false;
  if (memory_operand())
    TM68000::InstructionTime(6);
  uint8_t v = dest_b();
  // The flags describe the byte as read, before bit 7 is set: 0x00 sets Z although 0x80 is
  // written.
  flags_nz_clear_vc<1>(v);
  set_dest_b((uint8_t)(v | 0x80));
  M68000.PrefetchIrc();
}

// ---- Handlers built once per addressing mode, for the opcode table ----

namespace {

template <UnaryOp OP, int S, int MODE> M68K_INLINE void unary_body() { unary<S, MODE>(OP); }
template <UnaryOp OP, int S, int MODE> void unary_in_mode()
{
  if constexpr (m68k_plain_mode<MODE>())
    m68k_modify_plain_dest<S, MODE, unary_body<OP, S, MODE>>([](uint32_t d) { return unary_result<S>(OP, d); });
  else
    m68k_prefetch_tested_first<unary_body<OP, S, MODE>, MODE == 0>();
}
template <int S, int MODE> M68K_INLINE void tst_body() { tst<S, MODE>(); }
template <int S, int MODE> void tst_in_mode() { m68k_prefetch_tested_first<tst_body<S, MODE>, MODE == 0>(); }

// The size suffix is appended to the first name. The third is not_ because not is a C++ operator
// word, which gives not__b below.
M68K_SIZES_BY_MODE(negx, unary_in_mode, UN_NEGX)
M68K_SIZES_BY_MODE(clr, unary_in_mode, UN_CLR)
M68K_SIZES_BY_MODE(neg, unary_in_mode, UN_NEG)
M68K_SIZES_BY_MODE(not_, unary_in_mode, UN_NOT)
const m68k_routine tst_b[8] = M68K_BY_MODE(tst_in_mode, 1);
const m68k_routine tst_w[8] = M68K_BY_MODE(tst_in_mode, 2);
const m68k_routine tst_l[8] = M68K_BY_MODE(tst_in_mode, 4);
const m68k_routine pea_or_swap[8] = {swap, pea, pea, pea, pea, pea, pea, pea};

} // namespace

// Pairs each general handler with its table indexed by mode. The null pair ends the list, so new
// rows go before it.
const m68k_mode_variants m68k_line_4_variants[] = {
  {m68k_negx_b, negx_b}, {m68k_negx_w, negx_w}, {m68k_negx_l, negx_l},
  {m68k_clr_b, clr_b}, {m68k_clr_w, clr_w}, {m68k_clr_l, clr_l},
  {m68k_neg_b, neg_b}, {m68k_neg_w, neg_w}, {m68k_neg_l, neg_l},
  {m68k_not_b, not__b}, {m68k_not_w, not__w}, {m68k_not_l, not__l},
  {m68k_tst_b, tst_b}, {m68k_tst_w, tst_w}, {m68k_tst_l, tst_l},
  {m68k_pea_or_swap, pea_or_swap},
  {nullptr, nullptr},
};
