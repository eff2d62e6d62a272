/*
 * Executes the 68000's integer arithmetic, logic and compare instructions, together with DBcc, Scc
 * and EXG, on the shared registers r, the flags sr and the opcode word ir. An instruction finds
 * its operands through the effective-address helpers, computes and sets its flags in alu or a
 * sibling of it, makes the closing prefetch and charges its cycles. The templates take the
 * addressing mode as MODE: the public m68k_ handlers leave it at -1 and decode ir at run time,
 * while the tables in the second half hold copies built for a known mode. The two arrays of
 * variants pair each general handler listed with its specialised copies. The order of register
 * updates, bus accesses, prefetch and timing calls is part of the emulated behaviour and has to be
 * kept.
 */
#include "cpu/divide.h"
#include "cpu/ea.h"
#include "cpu/ea_modes.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

// These serve both as run-time arguments and as template arguments. ALU_CMP has no case of its own
// in alu: it is the default there, and the one operation whose result is not stored.
enum AluOp { ALU_OR, ALU_AND, ALU_EOR, ALU_ADD, ALU_SUB, ALU_CMP };

// The register number in bits 11-9 of the opcode: for 0xD641, ADD.W D1,D3, it gives 3. Add 8 to
// the result to index an address register in r.
inline unsigned reg_x() { return (ir >> 9) & 7; }

// Sets the flags for size S and returns the value to store. Callers pass whole 32-bit registers
// even for bytes and words, so the bits above S in the result mean nothing and it has to be stored
// through a writer of size S. With S 1, d 0xFF and s 1, an add returns 0x100, of which the byte
// 0x00 counts.
template <int S> M68K_INLINE uint32_t alu(AluOp op, uint32_t s, uint32_t d)
{
  uint32_t result;
  switch (op) {
  case ALU_OR:
    result = d | s;
    flags_nz_clear_vc<S>(result);
    return result;
  case ALU_AND:
    result = d & s;
    flags_nz_clear_vc<S>(result);
    return result;
  case ALU_EOR:
    result = d ^ s;
    flags_nz_clear_vc<S>(result);
    return result;
  case ALU_ADD:
    flags_of_add<S>(s, d);
    return d + s;
  case ALU_SUB:
    flags_of_sub<S>(s, d);
    return d - s;
  default:
    flags_cmp<S>(s, d);
    // A compare keeps its difference here and returns d unchanged, so a caller that stored the
    // result would leave the destination as it was.
    compare_buffer = d - s;
    return d;
  }
}

template <int MODE> inline bool source_is_register_or_immediate()
{
  // Modes 0 and 1 are Dn and An; 0x3C is mode 7 with register field 4, the immediate operand. The
  // other register fields of mode 7 are memory operands and must not match, because the long forms
  // charge them 2 cycles less.
  return ea_mode_of<MODE>() <= 1 || (ea_mode_of<MODE>() == 7 && (ir & 0x3F) == 0x3C);
}

// OR, AND, SUB, ADD, CMP <ea>,Dn once the source s is read. IN_BLOCK: the closing
// prefetch is known to read the stream's block (a plain operand's path), and the
// operand's addressing time, source_time, is charged with it.
template <int S, int MODE, bool IN_BLOCK = false> M68K_INLINE void to_dn_with(AluOp op, uint32_t s, int source_time = 0)
{
  unsigned n = reg_x();
  uint32_t result = alu<S>(op, s, (uint32_t)r[n]);
  if (op != ALU_CMP)
    set_register<S>(n, result);
  if (IN_BLOCK)
    M68000.PrefetchIrcInBlock(source_time);
  else
    M68000.PrefetchIrc();
  // Long operations need cycles beyond the closing prefetch's 4: ADD.L D1,D0 comes to 4 + 4 = 8,
  // ADD.L from memory to 4 + 2 = 6 on top of fetching the operand, and CMP.L to 6 whatever its
  // source.
  if (S == 4) {
    if (op == ALU_CMP)
      TM68000::InstructionTime(2);
    else
      TM68000::InstructionTime(source_is_register_or_immediate<MODE>() ? 4 : 2);
  }
}

// The path that works for every source: the source routine fetches the operand and source_value
// hands it over. It is also where to_dn falls back when its quick tests fail.
template <int S, int MODE> M68K_INLINE void to_dn_through_source_routine(AluOp op)
{
  // An address register is a legal source for ADD, SUB and CMP of word and long size, but not for
  // OR or AND, nor for any byte operation.
  bool allow_an = S != 1 && (op == ALU_ADD || op == ALU_SUB || op == ALU_CMP);
  m68k_get_source_mode<S, MODE>(allow_an);
  to_dn_with<S, MODE>(op, source_value<S>());
}

// Kept out of line so that the quick path in to_dn carries no more than a call to it.
template <int S, int MODE> __attribute__((noinline)) void to_dn_full(AluOp op)
{
  to_dn_through_source_routine<S, MODE>(op);
}

// OR, AND, SUB, ADD, CMP <ea>,Dn: with a plain memory source or an immediate without calls.
template <int S, int MODE = -1> M68K_INLINE void to_dn(AluOp op)
{
  // MODE 7 also stands for the absolute and PC-relative operands, which differ in the register
  // field of ir, so even a handler built for this mode has to test for an immediate at run time.
  if constexpr (MODE == 7) {
    if (m68k_immediate_source_in_block<S, MODE>()) {
      to_dn_with<S, MODE, true>(op, m68k_take_immediate_in_block<S>(), m68k_immediate_time<S>());
      return;
    }
    to_dn_full<S, MODE>(op);
  } else if constexpr (m68k_plain_mode<MODE>()) {
    uint32_t a;
    // This test must leave the registers and the stream as they were, since to_dn_full starts the
    // instruction again from its beginning when it fails. The operand is consumed in the next
    // step, once the quick path is certain.
    if (m68k_plain_operand_at<S, MODE, false>(a)) {
      m68k_take_plain_operand<S, MODE>();
      to_dn_with<S, MODE, true>(op, ram_read<S>(a), m68k_plain_operand_time<S, MODE>());
      return;
    }
    to_dn_full<S, MODE>(op);
  } else {
    to_dn_through_source_routine<S, MODE>(op);
  }
}

// OR, AND, EOR, SUB, ADD Dn,<ea> with a memory destination.
template <int S, int MODE = -1> M68K_INLINE void from_dn_to_memory(AluOp op, bool rmw)
{
  // Settles the destination once, so that the read and the write below use the same address and a
  // predecrement or postincrement happens a single time. The closing prefetch belongs to this call
  // too, which is why none follows here.
  m68k_modified_dest_not_a<S, MODE>(rmw, 0);
  set_dest_value<S>(alu<S>(op, (uint32_t)r[reg_x()], dest_value<S>()));
}

// ADDA, SUBA, CMPA.
template <int S, int MODE = -1> M68K_INLINE void address_op(AluOp op)
{
  // Address registers are worked on in all 32 bits whatever the size, with a word source
  // sign-extended first: ADDA.W of 0xFFFE to 0x1000 gives 0x0FFE. ADDA and SUBA leave the flags
  // alone, so they bypass alu; CMPA sets them from a long compare even in its word form.
  m68k_get_source_mode<S, MODE>(true);
  M68000.PrefetchIrc();
  // The operands taken after the prefetch, which changes neither.
  uint32_t s = sign_extend<S>(source_value<S>());
  int n = 8 + reg_x();
  if (op == ALU_CMP) {
    TM68000::InstructionTime(2);
    flags_cmp<4>(s, (uint32_t)r[n]);
    compare_buffer = (uint32_t)r[n] - s;
    return;
  }
  // With the prefetch's 4 cycles, the word forms take 8 beyond the operand, the long forms 8 from
  // a register or immediate and 6 from memory.
  if (S == 2)
    TM68000::InstructionTime(4);
  else
    TM68000::InstructionTime(source_is_register_or_immediate<MODE>() ? 4 : 2);
  r[n] = (int32_t)(op == ALU_ADD ? (uint32_t)r[n] + s : (uint32_t)r[n] - s);
}

// d + s + X or d - s - X with the flags of ADDX and SUBX.
template <int S> M68K_INLINE uint32_t extended_result(bool add, uint32_t s, uint32_t d)
{
  // Z must be saved before the flag routines overwrite it. A zero result keeps the old Z and a
  // nonzero one clears it, so that after a chain of ADDX over a long number Z tells whether every
  // part was zero: parts 0x10 and then 0 leave it clear.
  uint32_t old_z = sr.z;
  // X is used here before flags_add or flags_sub replaces it with the new carry, so the result has
  // to be computed first.
  uint32_t result = add ? d + s + sr.x : d - s - sr.x;
  if (add)
    flags_add<S>(s, d, result);
  else
    flags_sub<S>(s, d, result);
  flags_keep_z_unless_nonzero(old_z);
  return result;
}

// ADDX, SUBX.
template <int S, int MODE = -1> M68K_INLINE void extended(bool add)
{
  // Mode 0 is the Dy,Dx form. The other one, -(Ay),-(Ax), carries mode 1 in the opcode although it
  // addresses memory.
  if (ea_mode_of<MODE>() == 0) {
    M68000.PrefetchIrc();
    if (S == 4)
      TM68000::InstructionTime(4);
    unsigned dx = reg_x();
    set_register<S>(dx, extended_result<S>(add, (uint32_t)r[ea_reg()], (uint32_t)r[dx]));
    return;
  }
  TM68000::InstructionTime(2);
  unsigned ay = ea_reg(), ax = reg_x();
  // The source is decremented and read before Ax is touched, which matters when both are the same
  // register: ADDX.L -(A0),-(A0) with A0 at 0x1008 reads its source at 0x1004 and its destination
  // at 0x1000. The step depends on the register as well as the size because the 68000 moves A7 by
  // 2 for a byte, keeping the stack even.
  r[8 + ay] -= (int32_t)m68k_an_step(ay, S);
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  uint32_t s = sized_peek<S>(areg(ay));
  r[8 + ax] -= (int32_t)m68k_an_step(ax, S);
  sized_set_dest<S>(areg(ax));
  uint32_t d = dest_value<S>();
  // The amounts charged in this form add up, with 4 for the prefetch, to 2 + 4 + 4 + 4 + 4 = 18
  // cycles for byte and word, and to 30 for long, where each of the three operand transfers is two
  // bus cycles.
  TM68000::InstructionTimeRound(4);
  if (S == 4) {
    TM68000::InstructionTimeRound(4);
    TM68000::InstructionTimeRound(4);
  }
  M68000.PrefetchIrc();
  TM68000::InstructionTimeRound(4);
  // The result is written after the prefetch, so an instruction that changes the word about to be
  // prefetched does not affect that fetch.
  set_dest_value<S>(extended_result<S>(add, s, d));
}

// CMPM (Ay)+,(Ax)+.
template <int S> void cmpm()
{
  // Ay is stepped before Ax is read, so CMPM.W (A0)+,(A0)+ compares two successive words and moves
  // A0 by 4.
  unsigned ay = ea_reg(), ax = reg_x();
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  uint32_t s = sized_peek<S>(areg(ay));
  r[8 + ay] += (int32_t)m68k_an_step(ay, S);
  TM68000::InstructionTimeRound(4);
  if (S == 4)
    TM68000::InstructionTimeRound(4);
  uint32_t d = sized_peek<S>(areg(ax));
  r[8 + ax] += (int32_t)m68k_an_step(ax, S);
  // As in alu, compare_buffer receives the difference beside the flags; neither operand is written
  // back.
  compare_buffer = d - s;
  flags_cmp<S>(s, d);
  M68000.PrefetchIrc();
}

template <int S, int MODE = -1> M68K_INLINE void eor()
{
  // EOR has no form with an address register, and the 68000 gives mode 1 of this encoding to CMPM.
  if (ea_mode_of<MODE>() == 1) {
    cmpm<S>();
    return;
  }
  if (ea_mode_of<MODE>() == 0) {
    unsigned n = ea_reg();
    set_register<S>(n, alu<S>(ALU_EOR, (uint32_t)r[reg_x()], (uint32_t)r[n]));
    M68000.PrefetchIrc();
    if (S == 4)
      TM68000::InstructionTime(4);
    return;
  }
  from_dn_to_memory<S, MODE>(ALU_EOR, true);
}

// ABCD and SBCD.
uint8_t bcd_add(uint8_t s, uint8_t d)
{
  // Adds digit by digit, a low sum above 9 skipping the six codes that are not decimal. For 0x27 +
  // 0x35 with X clear, low is 12, corrected to 0x12; its upper digit carries into high, 0x60, and
  // the result is 0x62.
  int low = (s & 0x0F) + (d & 0x0F) + (int)sr.x;
  if (low > 9)
    low += 6;
  // The carry from the low digit joins the two upper digits here. For 0x99 + 0x01 high reaches
  // 0xA0, so 0x60 is added, the byte wraps to 0x00, and X and C are set for the next byte of the
  // chain.
  int high = ((low >> 4) + (s >> 4) + (d >> 4)) * 16;
  uint32_t carry = high >= 0xA0;
  if (carry)
    high = (high + 0x60) & 0xFF;
  sr.x = sr.c = carry;
  uint8_t result = (uint8_t)((high & 0xF0) | (low & 0x0F));
  sr.n = (int8_t)result;
  // sr.z holds a value whose being zero means Z is set, so OR-ing the result in can clear the flag
  // but not set it, as in ADDX.
  sr.z |= result;
  return result;
}

uint8_t bcd_sub(uint8_t s, uint8_t d)
{
  // A low digit that goes below zero shows as bits in the upper half of the byte. For 0x42 - 0x17
  // low is 2 - 7 = 0xFB, corrected to 0xF5, of which the 5 is kept; the borrow takes 16 from high,
  // leaving 0x20, so the result is 0x25.
  int low = ((d & 0x0F) - (s & 0x0F) - (int)sr.x) & 0xFF;
  bool low_borrow = false;
  if (low & 0xF0) {
    low -= 6;
    low_borrow = true;
  }
  int high = (d & 0xF0) - (s & 0xF0) - (low_borrow ? 16 : 0);
  // A negative high has bits 8 to 11 set, which marks a borrow out of the byte. For 0x00 - 0x01
  // high is -0x10, the correction makes it -0x70, whose digit is 0x90, and the result is 0x99 with
  // X and C set.
  uint32_t borrow = (high & 0xF00) != 0;
  if (borrow)
    high -= 0x60;
  sr.x = sr.c = borrow;
  // N follows the borrow, not bit 7 of the result as in bcd_add: 0x90 - 0x00 leaves it clear.
  sr.n = -(int32_t)borrow;
  uint8_t result = (uint8_t)((high & 0xF0) | (low & 0x0F));
  sr.z |= result;
  return result;
}

// Mode 0 works on data registers; otherwise both operands are predecremented bytes in memory, the
// source first, as in extended. The memory form's charges, with 4 for the prefetch, come to 18
// cycles.
void abcd()
{
  unsigned ay = ea_reg(), ax = reg_x();
  if (ea_mode() == 0) {
    M68000.PrefetchIrc();
    TM68000::InstructionTime(2);
    set_register<1>(ax, bcd_add((uint8_t)r[ay], (uint8_t)r[ax]));
    return;
  }
  TM68000::InstructionTime(2);
  r[8 + ay] -= (int32_t)m68k_an_step(ay, 1);
  TM68000::InstructionTimeRound(4);
  uint8_t s = m68k_peek(areg(ay));
  r[8 + ax] -= (int32_t)m68k_an_step(ax, 1);
  m68k_set_dest_b(areg(ax));
  TM68000::InstructionTimeRound(4);
  M68000.PrefetchIrc();
  set_dest_b(bcd_add(s, dest_b()));
  TM68000::InstructionTimeRound(4);
}

void sbcd()
{
  unsigned ay = ea_reg(), ax = reg_x();
  if (ea_mode() == 0) {
    M68000.PrefetchIrc();
    TM68000::InstructionTime(2);
    set_register<1>(ax, bcd_sub((uint8_t)r[ay], (uint8_t)r[ax]));
    return;
  }
  // The prefetch and the other 14 cycles are accounted for before the two operands are touched,
  // where abcd spreads them between its accesses; the sum is 18 in both.
  M68000.PrefetchIrc();
  TM68000::InstructionTimeRound(14);
  r[8 + ay] -= (int32_t)m68k_an_step(ay, 1);
  uint8_t s = m68k_peek(areg(ay));
  r[8 + ax] -= (int32_t)m68k_an_step(ax, 1);
  m68k_set_dest_b(areg(ax));
  set_dest_b(bcd_sub(s, dest_b()));
}

// The arguments index r directly, 0 to 7 for data and 8 to 15 for address registers, so the
// callers add the 8. All 32 bits are exchanged and the flags stay as they are.
void exg(unsigned a, unsigned b)
{
  M68000.PrefetchIrc();
  TM68000::InstructionTime(2);
  int32_t t = r[a];
  r[a] = r[b];
  r[b] = t;
}

// ADD and SUB Dn,<ea>, sharing their encodings with ADDX and SUBX.
template <int S, int MODE = -1> M68K_INLINE void add_sub_from_dn(bool add, bool rmw)
{
  // ADD and SUB to a register are encoded the other way round, with Dn as the destination, which
  // leaves modes 0 and 1 free for ADDX and SUBX.
  if (ea_mode_of<MODE>() <= 1)
    extended<S, MODE>(add);
  else
    from_dn_to_memory<S, MODE>(add ? ALU_ADD : ALU_SUB, rmw);
}

// The data of ADDQ and SUBQ, 1 to 8: DATA when the handler is built for it, else
// from ir (read after the prefetch, so that the prefetch's out-of-line path keeps
// nothing of the handler's).
template <int DATA> inline uint32_t quick_data()
{
  if (DATA > 0)
    return DATA;
  uint32_t imm = (ir >> 9) & 7;
  return imm == 0 ? 8 : imm;
}

// Shared by quick and by the plain-memory path of quick_in_mode, so that both leave the same flags
// and, for ADDQ.W, the same word in DataBus.
template <int S, int DATA> M68K_INLINE uint32_t quick_result(bool add, uint32_t d)
{
  uint32_t result = alu<S>(add ? ALU_ADD : ALU_SUB, quick_data<DATA>(), d);
  if (S == 2 && add)
    M68000.DataBus = (uint16_t)result;
  return result;
}

template <int S, int MODE = -1, int DATA = -1> M68K_INLINE void quick(bool add)
{
  // An address register takes the data in all 32 bits even for the word size, and no flag changes:
  // ADDQ.W #1 on 0x0000FFFF gives 0x00010000. The byte size does not exist for it and goes to the
  // unrecognised handler.
  if (ea_mode_of<MODE>() == 1) {
    if (S == 1) {
      m68k_unrecognised();
      return;
    }
    M68000.PrefetchIrc();
    TM68000::InstructionTime(4);
    int n = 8 + ea_reg();
    uint32_t imm = quick_data<DATA>();
    r[n] = (int32_t)(add ? (uint32_t)r[n] + imm : (uint32_t)r[n] - imm);
    return;
  }
  m68k_modified_dest_not_a<S, MODE>(true, S == 4 ? 4 : 0);
  set_dest_value_in_mode<S, MODE>(quick_result<S, DATA>(add, dest_value_in_mode<S, MODE>()));
}

// MULU and MULS once the source s is read (and the closing prefetch made).
template <bool SIGNED> M68K_INLINE void multiply_by(uint16_t s)
{
  // The multiplication time depends on the source: MULU counts its set bits, MULS the places where
  // neighbouring bits differ, with a 0 below bit 0. For 0xFFFF that is 16 steps and 66 cycles
  // unsigned, but 0xFFFF ^ 0xFFFE = 1, one step and 36 cycles, signed; the prefetch comes on top.
  int steps = SIGNED ? count_bits_set_in_word((uint16_t)(s ^ (s << 1))) : count_bits_set_in_word(s);
  TM68000::InstructionTime(34 + 2 * steps);
  unsigned n = reg_x();
  // The whole 32-bit register is replaced by the product of two words, which cannot overflow. The
  // unsigned operands are widened to uint32_t first, since 0xFFFF * 0xFFFF = 0xFFFE0001 would not
  // fit an int.
  uint32_t product;
  if (SIGNED)
    product = (uint32_t)((int32_t)(int16_t)r[n] * (int32_t)(int16_t)s);
  else
    product = (uint32_t)(uint16_t)r[n] * s;
  r[n] = (int32_t)product;
  flags_nz_clear_vc<4>(product);
}

template <bool SIGNED, int MODE> M68K_INLINE void multiply_through_source_routine()
{
  // The false refuses an address register as source, which MULU and MULS do not allow.
  m68k_get_source_mode<2, MODE>(false);
  M68000.PrefetchIrc();
  multiply_by<SIGNED>(m68k_src_w);
}

// MULU, MULS: by an immediate without calls.
template <bool SIGNED, int MODE = -1> M68K_INLINE void multiply()
{
  if constexpr (MODE == 7) {
    // The same scheme as the immediate case of to_dn: if the test fails nothing has been consumed
    // yet, and the complete routine does the instruction from its start.
    if (m68k_immediate_source_in_block<2, MODE>()) {
      uint16_t s = (uint16_t)m68k_take_immediate_in_block<2>();
      M68000.PrefetchIrcInBlock(m68k_immediate_time<2>());
      multiply_by<SIGNED>(s);
      return;
    }
    m68k_body_apart<multiply_through_source_routine<SIGNED, MODE>>();
  } else {
    multiply_through_source_routine<SIGNED, MODE>();
  }
}

} // namespace

// ---- Line 5 ----

void m68k_addq_b() { quick<1>(true); }
void m68k_addq_w() { quick<2>(true); }
void m68k_addq_l() { quick<4>(true); }
void m68k_subq_b() { quick<1>(false); }
void m68k_subq_w() { quick<2>(false); }
void m68k_subq_l() { quick<4>(false); }

namespace {

// DBcc in full.
__attribute__((noinline)) void dbcc_full()
{
  bool condition = m68k_condition_holds((ir >> 8) & 15);
  // A true condition's 2 cycles come before the displacement's bus cycle, so
  // that the instruction takes its 12 cycles on the ST bus too.
  TM68000::InstructionTime(condition ? 4 : 2);
  TM68000::InstructionTimeRound(4);
  // The displacement counts from its own word, not from the end of the instruction, so the address
  // is kept before pc moves on. A displacement of -2 therefore branches back to the DBcc itself.
  uint32_t at = pc;
  uint32_t displacement = (uint32_t)(int32_t)(int16_t)m68k_fetchW();
  pc += 2;
  // A condition that holds ends the loop with the counter untouched; pc is already past the
  // displacement.
  if (condition) {
    M68000.PrefetchIrc();
    return;
  }
  unsigned n = ea_reg();
  // The test uses the count from before the decrement, so a counter of 2 sends the loop round
  // twice more and ends it at 0xFFFF. Just the low word of the register takes part.
  uint16_t count = (uint16_t)r[n];
  set_register<2>(n, (uint16_t)(count - 1));
  if (count != 0) {
    uint32_t target = (at + displacement) | pc_high_byte;
    M68000.JumpTo(target);
    TM68000::InstructionTimeRound(4);
  } else {
    TM68000::InstructionTimeRound(4);
    M68000.PrefetchIrc();
  }
}

// DBcc, with the loop that goes round again to a word of the stream's block, the
// commonest case, done here without calls (the displacement taken from the queue).
// CC is the condition and REG the counter's register when the build knows them
// (negative: taken from ir).
template <int CC, int REG = -1> void dbcc()
{
  unsigned n = REG < 0 ? ea_reg() : (unsigned)REG;
  uint16_t count = (uint16_t)r[n];
  int cc = CC < 0 ? (ir >> 8) & 15 : CC;
  // DBRA (DBF), the commonest, has the condition that never holds.
  if ((cc == 1 || !m68k_condition_holds_of<CC>(cc)) && count != 0 && next_word_in_queue()) {
    // The counter is written after the branch has succeeded. When BranchInBlock refuses, dbcc_full
    // repeats the whole instruction and would otherwise decrement a second time. The target is
    // reckoned from pc, still at the displacement word, as in dbcc_full.
    if (M68000.BranchInBlock(pc + (uint32_t)(int32_t)(int16_t)prefetch_buf[0])) {
      set_register<2>(n, (uint16_t)(count - 1));
      return;
    }
  }
  dbcc_full();
}

// Scc.
void scc()
{
  bool condition = m68k_condition_holds((ir >> 8) & 15);
  // The flag tells the destination routine that the operand is read before being written, and it
  // is dropped at once so that later instructions do not inherit it.
  M68000.ReadModifyWrite = true;
  M68000.GetDestByteNotA();
  M68000.ReadModifyWrite = false;
  M68000.PrefetchIrc();
  // A memory destination pays for its write; a data register costs 2 extra cycles when the byte is
  // set to 0xFF and none when it is cleared.
  if (ea_mode() != 0)
    TM68000::InstructionTimeRound(4);
  else if (condition)
    TM68000::InstructionTime(2);
  set_dest_b(condition ? 0xFF : 0x00);
}

} // namespace

// Mode 1, which would mean an address register for Scc, is the encoding of DBcc.
void m68k_dbCC_or_sCC()
{
  if (ea_mode() == 1)
    dbcc<-1>();
  else
    scc();
}

// ---- Line 8 ----

void m68k_or_b_to_dN() { to_dn<1>(ALU_OR); }
void m68k_or_w_to_dN() { to_dn<2>(ALU_OR); }
void m68k_or_l_to_dN() { to_dn<4>(ALU_OR); }

// OR to a data register uses the to_dN encoding, so modes 0 and 1 here are SBCD, which tells its
// two forms apart itself.
void m68k_or_b_from_dN_or_sbcd()
{
  if (ea_mode() <= 1)
    sbcd();
  else
    from_dn_to_memory<1>(ALU_OR, true);
}

void m68k_or_w_from_dN()
{
  if (ea_mode() <= 1)
    m68k_unrecognised();
  else
    from_dn_to_memory<2>(ALU_OR, true);
}

void m68k_or_l_from_dN()
{
  if (ea_mode() <= 1)
    m68k_unrecognised();
  else
    from_dn_to_memory<4>(ALU_OR, true);
}

// ---- Line 9 ----

void m68k_sub_b_to_dN() { to_dn<1>(ALU_SUB); }
void m68k_sub_w_to_dN() { to_dn<2>(ALU_SUB); }
void m68k_sub_l_to_dN() { to_dn<4>(ALU_SUB); }
void m68k_suba_w() { address_op<2>(ALU_SUB); }
void m68k_suba_l() { address_op<4>(ALU_SUB); }

void m68k_sub_b_from_dN() { add_sub_from_dn<1>(false, true); }
void m68k_sub_w_from_dN() { add_sub_from_dn<2>(false, true); }
void m68k_sub_l_from_dN() { add_sub_from_dn<4>(false, false); }

// ---- Line B ----

void m68k_cmp_b() { to_dn<1>(ALU_CMP); }
void m68k_cmp_w() { to_dn<2>(ALU_CMP); }
void m68k_cmp_l() { to_dn<4>(ALU_CMP); }
void m68k_cmpa_w() { address_op<2>(ALU_CMP); }
void m68k_cmpa_l() { address_op<4>(ALU_CMP); }
void m68k_eor_b() { eor<1>(); }
void m68k_eor_w() { eor<2>(); }
void m68k_eor_l() { eor<4>(); }

// ---- Line C ----

void m68k_and_b_to_dN() { to_dn<1>(ALU_AND); }
void m68k_and_w_to_dN() { to_dn<2>(ALU_AND); }
void m68k_and_l_to_dN() { to_dn<4>(ALU_AND); }
void m68k_mulu() { multiply<false>(); }
void m68k_muls() { multiply<true>(); }

void m68k_and_b_from_dN_or_abcd()
{
  if (ea_mode() <= 1)
    abcd();
  else
    from_dn_to_memory<1>(ALU_AND, false);
}

// Mode 0 exchanges two data registers and mode 1 two address registers; the mixed exchange lives
// in the long encoding of AND.
void m68k_and_w_from_dN_or_exg_like()
{
  if (ea_mode() == 0)
    exg(reg_x(), ea_reg());
  else if (ea_mode() == 1)
    exg(8 + reg_x(), 8 + ea_reg());
  else
    from_dn_to_memory<2>(ALU_AND, true);
}

// In the mixed EXG, bits 11-9 name the data register and bits 2-0 the address register: 0xC188
// exchanges D0 and A0.
void m68k_and_l_from_dN_or_exg_unlike()
{
  if (ea_mode() == 0)
    m68k_unrecognised();
  else if (ea_mode() == 1)
    exg(reg_x(), 8 + ea_reg());
  else
    from_dn_to_memory<4>(ALU_AND, true);
}

// ---- Line D ----

void m68k_add_b_to_dN() { to_dn<1>(ALU_ADD); }
void m68k_add_w_to_dN() { to_dn<2>(ALU_ADD); }
void m68k_add_l_to_dN() { to_dn<4>(ALU_ADD); }
void m68k_adda_w() { address_op<2>(ALU_ADD); }
void m68k_adda_l() { address_op<4>(ALU_ADD); }

void m68k_add_b_from_dN() { add_sub_from_dn<1>(true, true); }
void m68k_add_w_from_dN() { add_sub_from_dn<2>(true, true); }
void m68k_add_l_from_dN() { add_sub_from_dn<4>(true, false); }

// ---- Handlers built once per addressing mode, for the opcode table ----

namespace {

// The register modes' forms test the stream first (m68k_prefetch_tested_first).
template <AluOp OP, int S, int MODE> M68K_INLINE void to_dn_body() { to_dn<S, MODE>(OP); }
// With the operation a template argument, the switch in alu can be folded down to one case. The
// body is a separate function because the helper takes an argument-free routine as a template
// parameter.
template <AluOp OP, int S, int MODE> void to_dn_in_mode()
{
  m68k_prefetch_tested_first<to_dn_body<OP, S, MODE>, MODE <= 1>();
}
template <AluOp OP, int S, int MODE> M68K_INLINE void address_op_body() { address_op<S, MODE>(OP); }
template <AluOp OP, int S, int MODE> void address_op_in_mode()
{
  m68k_prefetch_tested_first<address_op_body<OP, S, MODE>, MODE <= 1>();
}
template <bool ADD, bool RMW, int S, int MODE> M68K_INLINE void add_sub_from_dn_body()
{
  add_sub_from_dn<S, MODE>(ADD, RMW);
}
template <bool ADD, bool RMW, int S, int MODE> void add_sub_from_dn_in_mode()
{
  // Plain memory modes pass a function from old to new destination value, with the full body as
  // the alternative. Of the others, just mode 0 counts as a register form: mode 1 is ADDX or SUBX
  // on memory, unlike in to_dn, where it is An.
  if constexpr (m68k_plain_mode<MODE>())
    m68k_modify_plain_dest<S, MODE, add_sub_from_dn_body<ADD, RMW, S, MODE>>(
      [](uint32_t d) { return alu<S>(ADD ? ALU_ADD : ALU_SUB, (uint32_t)r[reg_x()], d); });
  else
    m68k_prefetch_tested_first<add_sub_from_dn_body<ADD, RMW, S, MODE>, MODE == 0>();
}
template <bool ADD, int S, int DATA, int MODE> M68K_INLINE void quick_body() { quick<S, MODE, DATA>(ADD); }
template <bool ADD, int S, int DATA, int MODE> void quick_in_mode()
{
  // Mode 1 is a true register form here, ADDQ or SUBQ to An, so it is tested first along with mode
  // 0.
  if constexpr (m68k_plain_mode<MODE>())
    m68k_modify_plain_dest<S, MODE, quick_body<ADD, S, DATA, MODE>>(
      [](uint32_t d) { return quick_result<S, DATA>(ADD, d); });
  else
    m68k_prefetch_tested_first<quick_body<ADD, S, DATA, MODE>, MODE <= 1>();
}
template <int S, int MODE> M68K_INLINE void eor_body() { eor<S, MODE>(); }
template <int S, int MODE> void eor_in_mode()
{
  if constexpr (m68k_plain_mode<MODE>())
    m68k_modify_plain_dest<S, MODE, eor_body<S, MODE>>(
      [](uint32_t d) { return alu<S>(ALU_EOR, (uint32_t)r[reg_x()], d); });
  else
    m68k_prefetch_tested_first<eor_body<S, MODE>, MODE == 0>();
}
// OR and AND Dn,<ea>: modes 0 and 1 belong to the other instructions of the encoding,
// which the general handler decodes.
template <AluOp OP, bool RMW, int S, int MODE> M68K_INLINE void from_dn_body() { from_dn_to_memory<S, MODE>(OP, RMW); }
template <AluOp OP, bool RMW, m68k_routine GENERAL, int S, int MODE> void from_dn_in_mode()
{
  // GENERAL is the public handler of the same encoding, which looks at ir again and picks SBCD,
  // ABCD, EXG or the unrecognised case.
  if constexpr (MODE <= 1)
    GENERAL();
  else if constexpr (m68k_plain_mode<MODE>())
    m68k_modify_plain_dest<S, MODE, from_dn_body<OP, RMW, S, MODE>>(
      [](uint32_t d) { return alu<S>(OP, (uint32_t)r[reg_x()], d); });
  else
    from_dn_to_memory<S, MODE>(OP, RMW);
}
template <bool SIGNED, int MODE> void multiply_in_mode() { multiply<SIGNED, MODE>(); }

// Each line makes three tables of handlers indexed by mode, one per size, with the suffixes _b, _w
// and _l that m68k_arithmetic_variants refers to.
M68K_SIZES_BY_MODE(or_to_dn, to_dn_in_mode, ALU_OR)
M68K_SIZES_BY_MODE(sub_to_dn, to_dn_in_mode, ALU_SUB)
M68K_SIZES_BY_MODE(cmp_to_dn, to_dn_in_mode, ALU_CMP)
M68K_SIZES_BY_MODE(and_to_dn, to_dn_in_mode, ALU_AND)
M68K_SIZES_BY_MODE(add_to_dn, to_dn_in_mode, ALU_ADD)
const m68k_routine suba_w[8] = M68K_BY_MODE(address_op_in_mode, ALU_SUB, 2);
const m68k_routine suba_l[8] = M68K_BY_MODE(address_op_in_mode, ALU_SUB, 4);
const m68k_routine cmpa_w[8] = M68K_BY_MODE(address_op_in_mode, ALU_CMP, 2);
const m68k_routine cmpa_l[8] = M68K_BY_MODE(address_op_in_mode, ALU_CMP, 4);
const m68k_routine adda_w[8] = M68K_BY_MODE(address_op_in_mode, ALU_ADD, 2);
const m68k_routine adda_l[8] = M68K_BY_MODE(address_op_in_mode, ALU_ADD, 4);
// The .L forms do not read their destination first.
const m68k_routine sub_from_dn_b[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, false, true, 1);
const m68k_routine sub_from_dn_w[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, false, true, 2);
const m68k_routine sub_from_dn_l[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, false, false, 4);
const m68k_routine add_from_dn_b[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, true, true, 1);
const m68k_routine add_from_dn_w[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, true, true, 2);
const m68k_routine add_from_dn_l[8] = M68K_BY_MODE(add_sub_from_dn_in_mode, true, false, 4);
const m68k_routine eor_b[8] = M68K_BY_MODE(eor_in_mode, 1);
const m68k_routine eor_w[8] = M68K_BY_MODE(eor_in_mode, 2);
const m68k_routine eor_l[8] = M68K_BY_MODE(eor_in_mode, 4);
const m68k_routine mulu[8] = M68K_BY_MODE(multiply_in_mode, false);
const m68k_routine muls[8] = M68K_BY_MODE(multiply_in_mode, true);
const m68k_routine or_from_dn_b[8] = M68K_BY_MODE(from_dn_in_mode, ALU_OR, true, m68k_or_b_from_dN_or_sbcd, 1);
const m68k_routine or_from_dn_w[8] = M68K_BY_MODE(from_dn_in_mode, ALU_OR, true, m68k_or_w_from_dN, 2);
const m68k_routine or_from_dn_l[8] = M68K_BY_MODE(from_dn_in_mode, ALU_OR, true, m68k_or_l_from_dN, 4);
const m68k_routine and_from_dn_b[8] = M68K_BY_MODE(from_dn_in_mode, ALU_AND, false, m68k_and_b_from_dN_or_abcd, 1);
const m68k_routine and_from_dn_w[8] = M68K_BY_MODE(from_dn_in_mode, ALU_AND, true, m68k_and_w_from_dN_or_exg_like, 2);
const m68k_routine and_from_dn_l[8] = M68K_BY_MODE(from_dn_in_mode, ALU_AND, true, m68k_and_l_from_dN_or_exg_unlike, 4);

} // namespace

// Each row ties a general handler to its table of eight, entry 7 serving every operand of mode 7.
// All the tables have the same type, so the compiler does not notice a row that pairs the wrong
// size or operation. The null row ends the list and has to stay last.
const m68k_mode_variants m68k_arithmetic_variants[] = {
  {m68k_or_b_to_dN, or_to_dn_b}, {m68k_or_w_to_dN, or_to_dn_w}, {m68k_or_l_to_dN, or_to_dn_l},
  {m68k_sub_b_to_dN, sub_to_dn_b}, {m68k_sub_w_to_dN, sub_to_dn_w}, {m68k_sub_l_to_dN, sub_to_dn_l},
  {m68k_cmp_b, cmp_to_dn_b}, {m68k_cmp_w, cmp_to_dn_w}, {m68k_cmp_l, cmp_to_dn_l},
  {m68k_and_b_to_dN, and_to_dn_b}, {m68k_and_w_to_dN, and_to_dn_w}, {m68k_and_l_to_dN, and_to_dn_l},
  {m68k_add_b_to_dN, add_to_dn_b}, {m68k_add_w_to_dN, add_to_dn_w}, {m68k_add_l_to_dN, add_to_dn_l},
  {m68k_suba_w, suba_w}, {m68k_suba_l, suba_l}, {m68k_cmpa_w, cmpa_w}, {m68k_cmpa_l, cmpa_l},
  {m68k_adda_w, adda_w}, {m68k_adda_l, adda_l},
  {m68k_sub_b_from_dN, sub_from_dn_b}, {m68k_sub_w_from_dN, sub_from_dn_w}, {m68k_sub_l_from_dN, sub_from_dn_l},
  {m68k_add_b_from_dN, add_from_dn_b}, {m68k_add_w_from_dN, add_from_dn_w}, {m68k_add_l_from_dN, add_from_dn_l},
  {m68k_eor_b, eor_b}, {m68k_eor_w, eor_w}, {m68k_eor_l, eor_l},
  {m68k_mulu, mulu}, {m68k_muls, muls},
  {m68k_or_b_from_dN_or_sbcd, or_from_dn_b}, {m68k_or_w_from_dN, or_from_dn_w}, {m68k_or_l_from_dN, or_from_dn_l},
  {m68k_and_b_from_dN_or_abcd, and_from_dn_b}, {m68k_and_w_from_dN_or_exg_like, and_from_dn_w},
  {m68k_and_l_from_dN_or_exg_unlike, and_from_dn_l},
  {nullptr, nullptr},
};

// ADDQ and SUBQ built per data (ir bits 11-9, 0 for 8) and mode.
namespace {

// The first index is the raw data field, so the handlers for 8, encoded as 0, come first and the
// rest follow in order.
#define M68K_QUICK(add, S)                                                                                      \
  {M68K_BY_MODE(quick_in_mode, add, S, 8), M68K_BY_MODE(quick_in_mode, add, S, 1),                               \
   M68K_BY_MODE(quick_in_mode, add, S, 2), M68K_BY_MODE(quick_in_mode, add, S, 3),                               \
   M68K_BY_MODE(quick_in_mode, add, S, 4), M68K_BY_MODE(quick_in_mode, add, S, 5),                               \
   M68K_BY_MODE(quick_in_mode, add, S, 6), M68K_BY_MODE(quick_in_mode, add, S, 7)}
const m68k_routine addq_b[8][8] = M68K_QUICK(true, 1);
const m68k_routine addq_w[8][8] = M68K_QUICK(true, 2);
const m68k_routine addq_l[8][8] = M68K_QUICK(true, 4);
const m68k_routine subq_b[8][8] = M68K_QUICK(false, 1);
const m68k_routine subq_w[8][8] = M68K_QUICK(false, 2);
const m68k_routine subq_l[8][8] = M68K_QUICK(false, 4);
#undef M68K_QUICK

// Picks the handler from the opcode's data and mode fields: 0x5648, ADDQ.W #3,A0, gives
// addq_w[3][1].
template <const m68k_routine (&TABLE)[8][8]> m68k_routine quick_for(uint16_t op)
{
  return TABLE[(op >> 9) & 7][(op >> 3) & 7];
}

} // namespace

// DBcc built per condition (ir bits 11-8) and counter register (bits 2-0); the other
// modes of the encoding are Scc.
namespace {

#define M68K_DBCC_BY_REGISTER(CC)                                                                               \
  {dbcc<CC, 0>, dbcc<CC, 1>, dbcc<CC, 2>, dbcc<CC, 3>, dbcc<CC, 4>, dbcc<CC, 5>, dbcc<CC, 6>, dbcc<CC, 7>}
// Row 1 is DBRA, whose condition is never true. Row 0 has the condition that holds every time, so
// its handlers go on to dbcc_full.
const m68k_routine dbcc_by_condition_and_register[16][8] = {
  M68K_DBCC_BY_REGISTER(0),  M68K_DBCC_BY_REGISTER(1),  M68K_DBCC_BY_REGISTER(2),  M68K_DBCC_BY_REGISTER(3),
  M68K_DBCC_BY_REGISTER(4),  M68K_DBCC_BY_REGISTER(5),  M68K_DBCC_BY_REGISTER(6),  M68K_DBCC_BY_REGISTER(7),
  M68K_DBCC_BY_REGISTER(8),  M68K_DBCC_BY_REGISTER(9),  M68K_DBCC_BY_REGISTER(10), M68K_DBCC_BY_REGISTER(11),
  M68K_DBCC_BY_REGISTER(12), M68K_DBCC_BY_REGISTER(13), M68K_DBCC_BY_REGISTER(14), M68K_DBCC_BY_REGISTER(15),
};
#undef M68K_DBCC_BY_REGISTER

// 0x51C9, DBRA D1, has mode 1 and gives entry [1][1]; 0x51C1 has mode 0 and gives scc, which is
// not built per condition and reads it from ir.
m68k_routine dbcc_or_scc_for(uint16_t op)
{
  return ((op >> 3) & 7) == 1 ? dbcc_by_condition_and_register[(op >> 8) & 15][op & 7] : scc;
}

} // namespace

// These instructions vary by more than the mode, so each row names a function that chooses the
// handler from the whole opcode, where m68k_arithmetic_variants names a table. A null row ends
// this list as well.
const m68k_opcode_variants m68k_arithmetic_opcode_variants[] = {
  {m68k_dbCC_or_sCC, dbcc_or_scc_for},
  {m68k_addq_b, quick_for<addq_b>}, {m68k_addq_w, quick_for<addq_w>}, {m68k_addq_l, quick_for<addq_l>},
  {m68k_subq_b, quick_for<subq_b>}, {m68k_subq_w, quick_for<subq_w>}, {m68k_subq_l, quick_for<subq_l>},
  {nullptr, nullptr},
};
