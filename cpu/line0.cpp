#include "cpu/ea.h"
#include "cpu/ea_modes.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

enum ImmediateOp { OP_OR, OP_AND, OP_SUB, OP_ADD, OP_EOR };

// Mode 7 with register 4 is the immediate mode, which cannot be a destination; the encoding uses
// it to name CCR or SR.
inline bool targets_status_register() { return (ir & 0x3F) == 0x3C; }

// A byte immediate still takes a whole word of the stream, of which the low byte counts: 0x1234
// gives 0x34 and pc moves by 2.
template <int S> inline uint32_t fetch_immediate()
{
  if (S == 4) {
    uint32_t v = m68k_fetchL();
    pc += 4;
    return v;
  }
  uint32_t v = m68k_fetchW();
  pc += 2;
  return S == 1 ? (v & 0xFF) : v;
}

// The result is computed in 32 bits and cut to the operand size by the flag and store helpers.
// ADDI.B of 1 to 0xFF makes 0x100 here, but flags_of_add works in eight bits and sets Z, C and X.
template <int S, int MODE> M68K_INLINE void apply(ImmediateOp op, uint32_t imm)
{
  uint32_t d = dest_value_in_mode<S, MODE>();
  uint32_t result;
  switch (op) {
  case OP_OR:
    result = d | imm;
    flags_nz_clear_vc<S>(result);
    break;
  case OP_AND:
    result = d & imm;
    flags_nz_clear_vc<S>(result);
    break;
  case OP_EOR:
    result = d ^ imm;
    flags_nz_clear_vc<S>(result);
    break;
  case OP_SUB:
    result = d - imm;
    flags_of_sub<S>(imm, d);
    break;
  default:
    result = d + imm;
    flags_of_add<S>(imm, d);
    break;
  }
  set_dest_value_in_mode<S, MODE>(result);
}

// Of the immediate operations, AND is the one that updates DataBus here. A long immediate leaves
// its low word there.
template <int S> M68K_INLINE void immediate_on_data_bus(ImmediateOp op, uint32_t imm)
{
  if (op == OP_AND) {
    if (S == 1)
      M68000.DataBus |= (uint16_t)(int16_t)(int8_t)imm;
    else
      M68000.DataBus = (uint16_t)imm;
  }
}

template <int S, int MODE> M68K_INLINE void immediate_to_ea_through_routines(ImmediateOp op)
{
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  uint32_t imm = fetch_immediate<S>();
  immediate_on_data_bus<S>(op, imm);
  m68k_modified_dest_not_a<S, MODE>(false, S == 4 ? 4 : 0);
  apply<S, MODE>(op, imm);
}

// Kept out of line so that the data-register handlers carry just their short path inline and call
// this when the immediate lies outside the block.
template <int S, int MODE> __attribute__((noinline)) void immediate_to_ea_full(ImmediateOp op)
{
  immediate_to_ea_through_routines<S, MODE>(op);
}

// To a data register with the immediate in the stream's block: without calls.
template <int S, int MODE = -1> M68K_INLINE void immediate_to_ea(ImmediateOp op)
{
  // MODE is -1 when the addressing mode is decoded from ir at run time; the short path is compiled
  // for mode 0 alone.
  if constexpr (MODE == 0) {
    if (extension_in_block<m68k_immediate_words<S>()>()) {
      uint32_t imm = m68k_take_immediate_in_block<S>();
      immediate_on_data_bus<S>(op, imm);
      M68000.PrefetchIrcInBlock(S == 4 ? 8 : 4);
      if (S == 4)
        TM68000::InstructionTime(4);
      apply<S, 0>(op, imm);
      return;
    }
    immediate_to_ea_full<S, MODE>(op);
  } else {
    immediate_to_ea_through_routines<S, MODE>(op);
  }
}

// ORI, ANDI, EORI to CCR.
void immediate_to_ccr(ImmediateOp op)
{
  TM68000::InstructionTimeRound(4);
  TM68000::InstructionTime(8);
  TM68000::InstructionTimeRound(4);
  uint16_t imm = m68k_fetchW() & 0xFF;
  // The flags live in separate variables, so they are packed into one value, combined and unpacked
  // again.
  uint16_t ccr = sr.ccr();
  if (op == OP_OR)
    ccr |= imm;
  else if (op == OP_AND)
    ccr &= imm;
  else
    ccr ^= imm;
  sr.set_ccr(ccr);
  M68000.PrefetchIrc();
  if (op != OP_AND)
    sr.system &= SR_VALID_BITS;
  pc += 2;
}

void immediate_to_sr(ImmediateOp op)
{
  if (!sr.supervisor()) {
    exception(BOMBS_PRIVILEGE_VIOLATION, EA_INST, 0);
    // exception() comes back when there is no recovery point, and SR must stay untouched then.
    return;
  }
  if (op == OP_AND) {
    TM68000::InstructionTime(16);
    sr &= m68k_fetchW();
    M68000.PrefetchIrc();
  } else {
    TM68000::InstructionTimeRound(4);
    TM68000::InstructionTime(8);
    TM68000::InstructionTimeRound(4);
    uint16_t imm = m68k_fetchW();
    sr = op == OP_OR ? (uint16_t)(sr | imm) : (uint16_t)(sr ^ imm);
    M68000.PrefetchIrc();
    // OR and EOR can set bits the 68000 does not have, so they are masked off. AND can only clear
    // bits and needs no mask.
    sr &= SR_VALID_BITS;
  }
  pc += 2;
  // OR cannot clear the supervisor bit or lower the interrupt mask, so it needs neither step. AND
  // and EOR may do both: the stacks may have to change places, and a waiting interrupt may now be
  // let in.
  if (op != OP_OR) {
    sr_changed_from_supervisor();
    ioaccess |= IOACCESS_FLAG_FOR_CHECK_INTRS;
  }
}

template <int S, int MODE = -1> M68K_INLINE void logic_immediate(ImmediateOp op)
{
  // With a fixed mode other than 7 the test vanishes at compile time. Long operations have no
  // status register form and go on to the ordinary path.
  if ((MODE < 0 || MODE == 7) && targets_status_register() && S != 4) {
    if (S == 1)
      immediate_to_ccr(op);
    else
      immediate_to_sr(op);
    return;
  }
  immediate_to_ea<S, MODE>(op);
}

template <int S> void cmpi()
{
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  uint32_t imm = fetch_immediate<S>();
  uint32_t d = m68k_read_dest<S>();
  M68000.PrefetchIrc();
  if (S == 4 && ea_mode() == 0)
    TM68000::InstructionTime(2);
  // The difference is kept apart from the flags, and the operand is not written back.
  compare_buffer = d - imm;
  flags_cmp<S>(imm, d);
}

enum BitOp { BIT_TST, BIT_CHG, BIT_CLR, BIT_SET };

// sr.z holds a value that is zero when the Z flag is set. Storing 1 for a set bit therefore clears
// Z, and storing 0 for a clear bit sets it.
void set_z_from_bit(bool bit_set) { sr.z = bit_set; }

uint32_t changed(BitOp op, uint32_t value, uint32_t bit)
{
  switch (op) {
  case BIT_CHG: return value ^ bit;
  case BIT_CLR: return value & ~bit;
  case BIT_SET: return value | bit;
  default: return value;
  }
}

// Data-register operand: the extra time of BCHG, BCLR and BSET after the prefetch.
void bit_register_time(BitOp op, int number)
{
  // Bits 16-31 cost two cycles more: BCLR takes 4 for bit 3 and 6 for bit 20, BSET and BCHG 2 and
  // 4.
  bool high = number >= 16;
  if (op == BIT_CLR)
    TM68000::InstructionTime(high ? 6 : 4);
  else if (op != BIT_TST)
    TM68000::InstructionTime(high ? 4 : 2);
}

void bit_on_register(BitOp op, int number)
{
  // The number counts modulo 32 on a register, so 35 means bit 3. Z reports the bit as it was
  // before the change.
  number &= 31;
  uint32_t bit = 1u << number;
  unsigned n = ea_reg();
  set_z_from_bit(((uint32_t)r[n] & bit) != 0);
  r[n] = (int32_t)changed(op, (uint32_t)r[n], bit);
}

void bit_on_memory(BitOp op, int number, bool static_form)
{
  // Memory operands are bytes, so the number counts modulo 8.
  uint8_t bit = (uint8_t)(1u << (number & 7));
  if (op == BIT_TST) {
    // BTST may test an immediate operand when the bit number is in a register, but not when the
    // number is itself an immediate.
    if (static_form && targets_status_register()) {
      m68k_unrecognised();
      return;
    }
    M68000.GetSourceByteNotA();
    M68000.PrefetchIrc();
    set_z_from_bit((m68k_src_b & bit) != 0);
    return;
  }
  M68000.GetDestByteNotA();
  M68000.PrefetchIrc();
  uint8_t v = dest_b();
  set_z_from_bit((v & bit) != 0);
  TM68000::InstructionTimeRound(4);
  set_dest_b((uint8_t)changed(op, v, bit));
}

void static_bit(BitOp op)
{
  TM68000::InstructionTimeRound(4);
  int number = m68k_fetchB() & 0xFF;
  // The bit number's word must be passed before bit_on_memory decodes the operand's address.
  pc += 2;
  if (ea_mode() == 0) {
    M68000.PrefetchIrc();
    if (op == BIT_TST)
      TM68000::InstructionTime(2);
    else
      bit_register_time(op, number & 31);
    bit_on_register(op, number);
    return;
  }
  bit_on_memory(op, number, true);
}

void dynamic_bit(BitOp op)
{
  int number = r[(ir >> 9) & 7];
  if (ea_mode() == 0) {
    if (op == BIT_TST) {
      TM68000::InstructionTime(2);
      M68000.PrefetchIrc();
    } else {
      M68000.PrefetchIrc();
      bit_register_time(op, number & 31);
    }
    bit_on_register(op, number);
    return;
  }
  bit_on_memory(op, number, false);
}

// MOVEP: bytes at every other address, each at its own bus cycle.
void movep(bool to_memory, bool is_long)
{
  TM68000::InstructionTimeRound(4);
  uint32_t address = areg(ea_reg()) + (uint32_t)(int32_t)(int16_t)m68k_fetchW();
  pc += 2;
  unsigned n = (ir >> 9) & 7;
  int count = is_long ? 4 : 2;
  if (to_memory) {
    // The highest byte goes first: 0x11223344 puts 0x11 at the address, 0x22 at +2, 0x33 at +4 and
    // 0x44 at +6.
    for (int i = count - 1; i >= 0; i--) {
      TM68000::InstructionTimeRound(4);
      m68k_poke(address, (uint8_t)((uint32_t)r[n] >> (8 * i)));
      address += 2;
    }
  } else {
    // The bytes gather in v, so a fault in the middle leaves the register as it was.
    uint32_t v = 0;
    for (int i = 0; i < count; i++) {
      TM68000::InstructionTimeRound(4);
      TM68000::ReadB(address);
      v = (v << 8) | m68k_src_b;
      address += 2;
    }
    // The word form replaces the low half of the register and keeps the upper half.
    if (is_long)
      r[n] = (int32_t)v;
    else
      set_register<2>(n, v);
  }
  M68000.PrefetchIrc();
}

} // namespace

void m68k_ori_b() { logic_immediate<1>(OP_OR); }
void m68k_ori_w() { logic_immediate<2>(OP_OR); }
void m68k_ori_l() { logic_immediate<4>(OP_OR); }
void m68k_andi_b() { logic_immediate<1>(OP_AND); }
void m68k_andi_w() { logic_immediate<2>(OP_AND); }
void m68k_andi_l() { logic_immediate<4>(OP_AND); }
void m68k_eori_b() { logic_immediate<1>(OP_EOR); }
void m68k_eori_w() { logic_immediate<2>(OP_EOR); }
void m68k_eori_l() { logic_immediate<4>(OP_EOR); }
void m68k_subi_b() { immediate_to_ea<1>(OP_SUB); }
void m68k_subi_w() { immediate_to_ea<2>(OP_SUB); }
void m68k_subi_l() { immediate_to_ea<4>(OP_SUB); }
void m68k_addi_b() { immediate_to_ea<1>(OP_ADD); }
void m68k_addi_w() { immediate_to_ea<2>(OP_ADD); }
void m68k_addi_l() { immediate_to_ea<4>(OP_ADD); }
void m68k_cmpi_b() { cmpi<1>(); }
void m68k_cmpi_w() { cmpi<2>(); }
void m68k_cmpi_l() { cmpi<4>(); }

void m68k_btst() { static_bit(BIT_TST); }
void m68k_bchg() { static_bit(BIT_CHG); }
void m68k_bclr() { static_bit(BIT_CLR); }
void m68k_bset() { static_bit(BIT_SET); }

void m68k_movep_w_to_dN_or_btst()
{
  if (ea_mode() == 1)
    movep(false, false);
  else
    dynamic_bit(BIT_TST);
}

void m68k_movep_l_to_dN_or_bchg()
{
  if (ea_mode() == 1)
    movep(false, true);
  else
    dynamic_bit(BIT_CHG);
}

void m68k_movep_w_from_dN_or_bclr()
{
  if (ea_mode() == 1)
    movep(true, false);
  else
    dynamic_bit(BIT_CLR);
}

void m68k_movep_l_from_dN_or_bset()
{
  if (ea_mode() == 1)
    movep(true, true);
  else
    dynamic_bit(BIT_SET);
}

// ---- Handlers built once per addressing mode, for the opcode table ----

namespace {

// These wrappers turn the operation argument into a template parameter, giving the argument-free
// functions a dispatch table needs.
template <ImmediateOp OP, int S, int MODE> void logic_immediate_in_mode() { logic_immediate<S, MODE>(OP); }
template <ImmediateOp OP, int S, int MODE> void immediate_to_ea_in_mode() { immediate_to_ea<S, MODE>(OP); }

M68K_SIZES_BY_MODE(ori, logic_immediate_in_mode, OP_OR)
M68K_SIZES_BY_MODE(andi, logic_immediate_in_mode, OP_AND)
M68K_SIZES_BY_MODE(eori, logic_immediate_in_mode, OP_EOR)
M68K_SIZES_BY_MODE(subi, immediate_to_ea_in_mode, OP_SUB)
M68K_SIZES_BY_MODE(addi, immediate_to_ea_in_mode, OP_ADD)

} // namespace

// Each pair links a general handler to its array of variants, and the null pair ends the list.
// CMPI, the bit operations and MOVEP have no entries and decode their mode at run time.
const m68k_mode_variants m68k_line_0_variants[] = {
  {m68k_ori_b, ori_b}, {m68k_ori_w, ori_w}, {m68k_ori_l, ori_l},
  {m68k_andi_b, andi_b}, {m68k_andi_w, andi_w}, {m68k_andi_l, andi_l},
  {m68k_eori_b, eori_b}, {m68k_eori_w, eori_w}, {m68k_eori_l, eori_l},
  {m68k_subi_b, subi_b}, {m68k_subi_w, subi_w}, {m68k_subi_l, subi_l},
  {m68k_addi_b, addi_b}, {m68k_addi_w, addi_w}, {m68k_addi_l, addi_l},
  {nullptr, nullptr},
};
