#include "cpu/dispatch.h"

#include "cpu/ea.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "machine/blitter.h"
#include "machine/iodecoder.h"
#include "machine/mfp.h"
#include "machine/oshooks.h"
#include "machine/run.h"

m68k_routine m68k_high_nibble_jump_table[16];
m68k_routine m68k_jump_line_0[64];
m68k_routine m68k_jump_line_4[64];
m68k_routine m68k_jump_line_4_stuff[64];
m68k_routine m68k_jump_line_5[8];
m68k_routine m68k_jump_line_8[8];
m68k_routine m68k_jump_line_9[8];
m68k_routine m68k_jump_line_b[8];
m68k_routine m68k_jump_line_c[8];
m68k_routine m68k_jump_line_d[8];
m68k_routine m68k_jump_line_e[64];

m68k_routine m68k_jump_get_source_b[8];
m68k_routine m68k_jump_get_source_w[8];
m68k_routine m68k_jump_get_source_l[8];
m68k_routine m68k_jump_get_source_b_not_a[8];
m68k_routine m68k_jump_get_source_w_not_a[8];
m68k_routine m68k_jump_get_source_l_not_a[8];
m68k_routine m68k_jump_get_dest_b[8];
m68k_routine m68k_jump_get_dest_w[8];
m68k_routine m68k_jump_get_dest_l[8];
m68k_routine m68k_jump_get_dest_b_not_a[8];
m68k_routine m68k_jump_get_dest_w_not_a[8];
m68k_routine m68k_jump_get_dest_l_not_a[8];
m68k_routine m68k_jump_get_dest_b_not_a_or_d[8];
m68k_routine m68k_jump_get_dest_w_not_a_or_d[8];
m68k_routine m68k_jump_get_dest_l_not_a_or_d[8];

m68k_condition m68k_jump_condition_test[16];
uint16_t m68k_condition_truth[16];

m68k_routine m68k_opcode_table[65536];

void m68k_unrecognised() { exception(BOMBS_ILLEGAL_INSTRUCTION, EA_INST, 0); }

// ---- Condition tests ----

bool m68k_condition_test_t() { return m68k_condition_test_of<0>(); }
bool m68k_condition_test_f() { return m68k_condition_test_of<1>(); }
bool m68k_condition_test_hi() { return m68k_condition_test_of<2>(); }
bool m68k_condition_test_ls() { return m68k_condition_test_of<3>(); }
bool m68k_condition_test_cc() { return m68k_condition_test_of<4>(); }
bool m68k_condition_test_cs() { return m68k_condition_test_of<5>(); }
bool m68k_condition_test_ne() { return m68k_condition_test_of<6>(); }
bool m68k_condition_test_eq() { return m68k_condition_test_of<7>(); }
bool m68k_condition_test_vc() { return m68k_condition_test_of<8>(); }
bool m68k_condition_test_vs() { return m68k_condition_test_of<9>(); }
bool m68k_condition_test_pl() { return m68k_condition_test_of<10>(); }
bool m68k_condition_test_mi() { return m68k_condition_test_of<11>(); }
bool m68k_condition_test_ge() { return m68k_condition_test_of<12>(); }
bool m68k_condition_test_lt() { return m68k_condition_test_of<13>(); }
bool m68k_condition_test_gt() { return m68k_condition_test_of<14>(); }
bool m68k_condition_test_le() { return m68k_condition_test_of<15>(); }

// ---- Second-level dispatch ----

void m68k_0000() { m68k_jump_line_0[(ir >> 6) & 63](); }
void m68k_0100() { m68k_jump_line_4[(ir >> 6) & 63](); }
void m68k_0101() { m68k_jump_line_5[(ir >> 6) & 7](); }
void m68k_1000() { m68k_jump_line_8[(ir >> 6) & 7](); }
void m68k_1001() { m68k_jump_line_9[(ir >> 6) & 7](); }
void m68k_1011() { m68k_jump_line_b[(ir >> 6) & 7](); }
void m68k_1100() { m68k_jump_line_c[(ir >> 6) & 7](); }
void m68k_1101() { m68k_jump_line_d[(ir >> 6) & 7](); }
void m68k_1110() { m68k_jump_line_e[(ir >> 3) & 63](); }
void m68k_line_4_stuff() { m68k_jump_line_4_stuff[ir & 63](); }

// ---- Bcc, BRA, BSR ----

namespace {
// Bcc, BRA and BSR in full. The 8-bit displacement in the opcode, or 0 and a 16-bit
// one in the next word; either counts from the address after the opcode.
__attribute__((noinline)) void branch_full()
{
  bool short_form = (ir & 0xFF) != 0;
  if (((ir >> 8) & 15) == 1) { // BSR: the return address is pushed before the word is read
    M68000.PrefetchState = 2;
    m68k_push_l(((short_form ? pc : pc + 2) & 0xFFFFFF) | pc_high_byte);
    int32_t displacement = short_form ? (int8_t)ir : (int16_t)m68k_fetchW();
    uint32_t target = (pc + (uint32_t)displacement) | pc_high_byte;
    TM68000::ReadJumpTarget(target);
    TM68000::InstructionTime(14);
    M68000.SetPC(target);
    TM68000::InstructionTimeRound(4);
    return;
  }
  TM68000::InstructionTime(2);
  int32_t displacement = short_form ? (int8_t)ir : (int16_t)m68k_fetchW();
  uint32_t target = (pc + (uint32_t)displacement) | pc_high_byte;
  if (m68k_condition_holds((ir >> 8) & 15)) {
    TM68000::InstructionTimeRound(4);
    M68000.JumpTo(target);
    TM68000::InstructionTimeRound(4);
    return;
  }
  TM68000::InstructionTime(2);
  if (!short_form) { // past the displacement word
    TM68000::InstructionTimeRound(4);
    pc += 2;
  }
  M68000.PrefetchIrc();
}

// The commonest cases are done here without calls: a taken branch or a BSR to a word
// of the stream's block (a 16-bit displacement taken from the queue) and a short
// branch not taken. CC is the condition and SHORT whether the displacement is in the
// opcode (1) or the next word (0) when the build knows them (negative: taken from ir);
// the condition of BSR (1, false) never holds.
template <int CC, int SHORT = -1> void bcc()
{
  int cc = CC < 0 ? (ir >> 8) & 15 : CC;
  bool short_form = SHORT < 0 ? (ir & 0xFF) != 0 : SHORT == 1;
  if (cc == 1) {
    if (short_form || next_word_in_queue()) {
      int32_t displacement = short_form ? (int8_t)ir : (int16_t)prefetch_buf[0];
      uint32_t return_address = ((short_form ? pc : pc + 2) & 0xFFFFFF) | pc_high_byte;
      if (M68000.CallInBlock(pc + (uint32_t)displacement, return_address))
        return;
    }
  } else if (m68k_condition_holds_of<CC>(cc)) {
    if (short_form || next_word_in_queue()) {
      int32_t displacement = short_form ? (int8_t)ir : (int16_t)prefetch_buf[0];
      if (M68000.BranchInBlock(pc + (uint32_t)displacement))
        return;
    }
  } else if (short_form) {
    M68000.PrefetchIrcAfter(4);
    return;
  }
  branch_full();
}

template <int CC> void bcc_word() { bcc<CC, 0>(); }
template <int CC> void bcc_short() { bcc<CC, 1>(); }
const m68k_routine bcc_by_condition[2][16] = {M68K_BY_CONDITION(bcc_word), M68K_BY_CONDITION(bcc_short)};
m68k_routine bcc_for(uint16_t op) { return bcc_by_condition[(op & 0xFF) != 0][(op >> 8) & 15]; }
} // namespace

void m68k_0110() { bcc<-1>(); }

const m68k_opcode_variants m68k_branch_variants[] = {
  {m68k_0110, bcc_for},
  {nullptr, nullptr},
};

// ---- MOVEQ ----

namespace {
M68K_INLINE void moveq()
{
  if (ir & 0x100) {
    m68k_unrecognised();
    return;
  }
  // The data register is written directly: no routine reads the write target or the
  // owed prefetch of MOVEQ.
  r[(ir >> 9) & 7] = (int32_t)(int8_t)ir;
  M68000.PrefetchIrc();
  flags_nz_clear_vc<4>((uint32_t)(int32_t)(int8_t)ir);
}
} // namespace

void m68k_0111() { m68k_prefetch_tested_first<moveq>(); }

// ---- Line A and line F ----

namespace {
void line_a_f_exception(uint32_t vector_address)
{
  pc -= 2;
  TM68000::InstructionTimeRound(0);
  TM68000::InstructionTimeRound(30);
  TM68000::InstructionTimeRound(4);
  M68000.Interrupt(ram_lpeek(vector_address));
}
} // namespace

void m68k_1010() { line_a_f_exception(0x28); }

void m68k_1111()
{
  interrupt_depth--;
  on_rte = ON_RTE_LINE_F;
  line_a_f_exception(0x2C);
}

// ---- The instruction step ----

// What the next instruction starts with, set before it so that the step itself
// stores and tests neither: the instruction is traced when it starts with T set,
// and it has not synchronised the E clock. Both change between two instructions
// only through the unusual path after the first (an exception entry, a write of SR
// that gives it T, an E-clock synchronisation, each of which asks for that path) or
// outside the instruction loops, which call this when they start.
M68K_INLINE void TM68000::BeforeInstruction()
{
  if (__builtin_expect(sr.system & SR_TRACE, 0)) {
    TraceState = 4;
    ioaccess |= IOACCESS_TRACE_PENDING;
  } else {
    TraceState = 0;
    ioaccess &= ~IOACCESS_TRACE_PENDING;
  }
  EClockSynced = false;
}

template <bool TEST_BOUND> M68K_INLINE void TM68000::Step()
{
  old_pc = pc;
  // At an instruction boundary the queue holds the opcode and the word after it, and
  // the fetch pointer is past them (in every region: the I/O stream moves on as the
  // others do, reading at pc): every instruction ends with its closing prefetch or a
  // jump's refill, and every exception entry and reset refills it too.
  ir = prefetch_buf[0];
  prefetch_buf[0] = prefetch_buf[1];
  if (TEST_BOUND && OpcodeFetchAtBound())
    FetchBoundReached();
  pc += 2;
  ExceptionPc = pc;
  m68k_opcode_table[ir]();
}

// The trace exception owed by the instruction, then its staged I/O write and
// requests, then the trace state of the next instruction.
void TM68000::Unusual()
{
  if (TraceState == 4) {
    InstructionTimeRound(0);
    InstructionTimeRound(34);
    Interrupt(ram_lpeek(0x24));
  }
  if (ioaccess)
    AfterInstruction();
  BeforeInstruction();
}

// The staged I/O write and the interrupt, Blitter and hook requests of the instruction.
void TM68000::AfterInstruction()
{
  switch (ioaccess & IOACCESS_SIZE_MASK) {
  case 1:
    io_write_b(ioad, (uint8_t)iobuffer);
    break;
  case 2:
    io_write_w(ioad, (uint16_t)iobuffer);
    break;
  case 4:
    io_write_l(ioad, iobuffer);
    break;
  }
  if (ioaccess & IOACCESS_FLAG_MFP_DELAYED)
    ioaccess = (ioaccess & ~IOACCESS_FLAG_MFP_DELAYED) | IOACCESS_FLAG_FOR_CHECK_INTRS;
  else if (ioaccess & IOACCESS_FLAG_DELAY_MFP)
    ioaccess |= IOACCESS_FLAG_MFP_DELAYED;
  if (ioaccess & IOACCESS_INTERCEPT_OS2)
    ioaccess = (ioaccess & ~IOACCESS_INTERCEPT_OS2) | IOACCESS_FLAG_FOR_CHECK_INTRS;
  else if (ioaccess & IOACCESS_INTERCEPT_OS)
    ioaccess |= IOACCESS_INTERCEPT_OS2;
  if (ioaccess & IOACCESS_FLAG_FOR_CHECK_INTRS)
    check_for_interrupts_pending();
  if (ioaccess & IOACCESS_FLAG_DO_BLIT)
    Blitter_Start_Now();
  ioaccess &= IOACCESS_FLAG_MFP_DELAYED | IOACCESS_INTERCEPT_OS2;
}

void TM68000::Process()
{
  BeforeInstruction();
  Step<true>();
  if (ioaccess)
    Unusual();
}

// The run state changes between instructions only in the requests of the unusual
// path (a blit that runs the screen events, an intercepted system call) or at the
// events outside this loop, so it is read only after that path. The loop's steps do
// not test the stream's bound: a stream that may reach it asks for the unusual path,
// after which GoOn tests it (see fetch_ptr_slow), as this does when the loop begins.
void TM68000::ProcessWhileRunning()
{
  if (runstate != RUNSTATE_RUNNING)
    return;
  BeforeInstruction();
  if (cpu_cycles <= 0)
    return;
  if (OpcodeFetchAtBound()) {
    Step<true>();
    if (!GoOn())
      return;
  }
  do
    Step<false>();
  // The requests after the instruction (the trace state among them) and the end of
  // the budget tested at once: the budget's sign bit is set once it is spent (it
  // stays far from the ends of its range).
  while (__builtin_expect((ioaccess | ((uint32_t)cpu_cycles - 1) >> 31) == 0, 1) || GoOn());
}

// After an instruction that made requests or spent the budget: the unusual path when
// it is owed, then whether the loop goes on, with the step that raises the bus error
// of a stream at its bound first.
bool TM68000::GoOn()
{
  for (;;) {
    if (ioaccess) {
      Unusual();
      if (runstate != RUNSTATE_RUNNING)
        return false;
    }
    if (cpu_cycles <= 0)
      return false;
    if (!OpcodeFetchAtBound())
      return true;
    Step<true>();
  }
}

void m68k_process() { M68000.Process(); }

// ---- Filling the tables ----

namespace {
template <size_t N> void fill(m68k_routine (&table)[N], m68k_routine routine)
{
  for (auto& entry : table)
    entry = routine;
}

template <size_t N> void copy(m68k_routine (&to)[N], const m68k_routine (&from)[N])
{
  for (size_t i = 0; i < N; i++)
    to[i] = from[i];
}

// A copy of an addressing-mode table with one mode made illegal.
void derive(m68k_routine (&to)[8], const m68k_routine (&from)[8], int illegal_mode)
{
  copy(to, from);
  to[illegal_mode] = m68k_unrecognised;
}

void set8(m68k_routine (&t)[8], m68k_routine a, m68k_routine b, m68k_routine c, m68k_routine d, m68k_routine e,
          m68k_routine f, m68k_routine g, m68k_routine h)
{
  t[0] = a; t[1] = b; t[2] = c; t[3] = d; t[4] = e; t[5] = f; t[6] = g; t[7] = h;
}
} // namespace

void cpu_routines_init()
{
  m68k_routine high[16] = {m68k_0000, m68k_0001, m68k_0010, m68k_0011, m68k_0100, m68k_0101, m68k_0110, m68k_0111,
                           m68k_1000, m68k_1001, m68k_1010, m68k_1011, m68k_1100, m68k_1101, m68k_1110, m68k_1111};
  copy(m68k_high_nibble_jump_table, high);

  set8(m68k_jump_get_source_b, m68k_get_source_000_b, m68k_get_source_001_b, m68k_get_source_010_b,
       m68k_get_source_011_b, m68k_get_source_100_b, m68k_get_source_101_b, m68k_get_source_110_b,
       m68k_get_source_111_b);
  set8(m68k_jump_get_source_w, m68k_get_source_000_w, m68k_get_source_001_w, m68k_get_source_010_w,
       m68k_get_source_011_w, m68k_get_source_100_w, m68k_get_source_101_w, m68k_get_source_110_w,
       m68k_get_source_111_w);
  set8(m68k_jump_get_source_l, m68k_get_source_000_l, m68k_get_source_001_l, m68k_get_source_010_l,
       m68k_get_source_011_l, m68k_get_source_100_l, m68k_get_source_101_l, m68k_get_source_110_l,
       m68k_get_source_111_l);
  derive(m68k_jump_get_source_b_not_a, m68k_jump_get_source_b, 1);
  derive(m68k_jump_get_source_w_not_a, m68k_jump_get_source_w, 1);
  derive(m68k_jump_get_source_l_not_a, m68k_jump_get_source_l, 1);

  set8(m68k_jump_get_dest_b, m68k_get_dest_000_b, m68k_get_dest_001_b, m68k_get_dest_010_b, m68k_get_dest_011_b,
       m68k_get_dest_100_b, m68k_get_dest_101_b, m68k_get_dest_110_b, m68k_get_dest_111_b);
  set8(m68k_jump_get_dest_w, m68k_get_dest_000_w, m68k_get_dest_001_w, m68k_get_dest_010_w, m68k_get_dest_011_w,
       m68k_get_dest_100_w, m68k_get_dest_101_w, m68k_get_dest_110_w, m68k_get_dest_111_w);
  set8(m68k_jump_get_dest_l, m68k_get_dest_000_l, m68k_get_dest_001_l, m68k_get_dest_010_l, m68k_get_dest_011_l,
       m68k_get_dest_100_l, m68k_get_dest_101_l, m68k_get_dest_110_l, m68k_get_dest_111_l);
  derive(m68k_jump_get_dest_b_not_a, m68k_jump_get_dest_b, 1);
  derive(m68k_jump_get_dest_w_not_a, m68k_jump_get_dest_w, 1);
  derive(m68k_jump_get_dest_l_not_a, m68k_jump_get_dest_l, 1);
  derive(m68k_jump_get_dest_b_not_a_or_d, m68k_jump_get_dest_b_not_a, 0);
  derive(m68k_jump_get_dest_w_not_a_or_d, m68k_jump_get_dest_w_not_a, 0);
  derive(m68k_jump_get_dest_l_not_a_or_d, m68k_jump_get_dest_l_not_a, 0);

  fill(m68k_jump_line_0, m68k_unrecognised);
  fill(m68k_jump_line_4, m68k_unrecognised);
  fill(m68k_jump_line_4_stuff, m68k_unrecognised);
  fill(m68k_jump_line_e, m68k_unrecognised);

  m68k_routine* l0 = m68k_jump_line_0;
  l0[0] = m68k_ori_b; l0[1] = m68k_ori_w; l0[2] = m68k_ori_l;
  l0[8] = m68k_andi_b; l0[9] = m68k_andi_w; l0[10] = m68k_andi_l;
  l0[16] = m68k_subi_b; l0[17] = m68k_subi_w; l0[18] = m68k_subi_l;
  l0[24] = m68k_addi_b; l0[25] = m68k_addi_w; l0[26] = m68k_addi_l;
  l0[32] = m68k_btst; l0[33] = m68k_bchg; l0[34] = m68k_bclr; l0[35] = m68k_bset;
  l0[40] = m68k_eori_b; l0[41] = m68k_eori_w; l0[42] = m68k_eori_l;
  l0[48] = m68k_cmpi_b; l0[49] = m68k_cmpi_w; l0[50] = m68k_cmpi_l;
  for (int k = 0; k < 64; k += 8) {
    l0[k + 4] = m68k_movep_w_to_dN_or_btst;
    l0[k + 5] = m68k_movep_l_to_dN_or_bchg;
    l0[k + 6] = m68k_movep_w_from_dN_or_bclr;
    l0[k + 7] = m68k_movep_l_from_dN_or_bset;
  }

  m68k_routine* l4 = m68k_jump_line_4;
  l4[0] = m68k_negx_b; l4[1] = m68k_negx_w; l4[2] = m68k_negx_l; l4[3] = m68k_move_from_sr;
  l4[8] = m68k_clr_b; l4[9] = m68k_clr_w; l4[10] = m68k_clr_l; l4[11] = m68k_move_from_ccr;
  l4[16] = m68k_neg_b; l4[17] = m68k_neg_w; l4[18] = m68k_neg_l; l4[19] = m68k_move_to_ccr;
  l4[24] = m68k_not_b; l4[25] = m68k_not_w; l4[26] = m68k_not_l; l4[27] = m68k_move_to_sr;
  l4[32] = m68k_nbcd; l4[33] = m68k_pea_or_swap; l4[34] = m68k_movem_w_from_regs_or_ext_w;
  l4[35] = m68k_movem_l_from_regs_or_ext_l;
  l4[40] = m68k_tst_b; l4[41] = m68k_tst_w; l4[42] = m68k_tst_l; l4[43] = m68k_tas;
  l4[50] = m68k_movem_w_to_regs; l4[51] = m68k_movem_l_to_regs;
  l4[57] = m68k_line_4_stuff; l4[58] = m68k_jsr; l4[59] = m68k_jmp;
  for (int k = 0; k < 8; k++) {
    l4[8 * k + 6] = m68k_chk;
    l4[8 * k + 7] = m68k_lea;
  }

  m68k_routine* ls = m68k_jump_line_4_stuff;
  for (int k = 0; k < 8; k++) {
    ls[k] = ls[k + 8] = m68k_trap;
    ls[16 + k] = m68k_link;
    ls[24 + k] = m68k_unlk;
    ls[32 + k] = m68k_move_to_usp;
    ls[40 + k] = m68k_move_from_usp;
  }
  ls[48] = m68k_reset; ls[49] = m68k_nop; ls[50] = m68k_stop; ls[51] = m68k_rte;
  ls[52] = m68k_rtd; ls[53] = m68k_rts; ls[54] = m68k_trapv; ls[55] = m68k_rtr;
  ls[58] = m68k_movec; ls[59] = m68k_movec;

  set8(m68k_jump_line_5, m68k_addq_b, m68k_addq_w, m68k_addq_l, m68k_dbCC_or_sCC, m68k_subq_b, m68k_subq_w,
       m68k_subq_l, m68k_dbCC_or_sCC);
  set8(m68k_jump_line_8, m68k_or_b_to_dN, m68k_or_w_to_dN, m68k_or_l_to_dN, m68k_divu, m68k_or_b_from_dN_or_sbcd,
       m68k_or_w_from_dN, m68k_or_l_from_dN, m68k_divs);
  set8(m68k_jump_line_9, m68k_sub_b_to_dN, m68k_sub_w_to_dN, m68k_sub_l_to_dN, m68k_suba_w, m68k_sub_b_from_dN,
       m68k_sub_w_from_dN, m68k_sub_l_from_dN, m68k_suba_l);
  set8(m68k_jump_line_b, m68k_cmp_b, m68k_cmp_w, m68k_cmp_l, m68k_cmpa_w, m68k_eor_b, m68k_eor_w, m68k_eor_l,
       m68k_cmpa_l);
  set8(m68k_jump_line_c, m68k_and_b_to_dN, m68k_and_w_to_dN, m68k_and_l_to_dN, m68k_mulu, m68k_and_b_from_dN_or_abcd,
       m68k_and_w_from_dN_or_exg_like, m68k_and_l_from_dN_or_exg_unlike, m68k_muls);
  set8(m68k_jump_line_d, m68k_add_b_to_dN, m68k_add_w_to_dN, m68k_add_l_to_dN, m68k_adda_w, m68k_add_b_from_dN,
       m68k_add_w_from_dN, m68k_add_l_from_dN, m68k_adda_l);

  m68k_routine* le = m68k_jump_line_e;
  le[0] = m68k_asr_b_to_dM; le[1] = m68k_lsr_b_to_dM; le[2] = m68k_roxr_b_to_dM; le[3] = m68k_ror_b_to_dM;
  le[8] = m68k_asr_w_to_dM; le[9] = m68k_lsr_w_to_dM; le[10] = m68k_roxr_w_to_dM; le[11] = m68k_ror_w_to_dM;
  le[16] = m68k_asr_l_to_dM; le[17] = m68k_lsr_l_to_dM; le[18] = m68k_roxr_l_to_dM; le[19] = m68k_ror_l_to_dM;
  le[32] = m68k_asl_b_to_dM; le[33] = m68k_lsl_b_to_dM; le[34] = m68k_roxl_b_to_dM; le[35] = m68k_rol_b_to_dM;
  le[40] = m68k_asl_w_to_dM; le[41] = m68k_lsl_w_to_dM; le[42] = m68k_roxl_w_to_dM; le[43] = m68k_rol_w_to_dM;
  le[48] = m68k_asl_l_to_dM; le[49] = m68k_lsl_l_to_dM; le[50] = m68k_roxl_l_to_dM; le[51] = m68k_rol_l_to_dM;

  m68k_condition tests[16] = {m68k_condition_test_t,  m68k_condition_test_f,  m68k_condition_test_hi,
                              m68k_condition_test_ls, m68k_condition_test_cc, m68k_condition_test_cs,
                              m68k_condition_test_ne, m68k_condition_test_eq, m68k_condition_test_vc,
                              m68k_condition_test_vs, m68k_condition_test_pl, m68k_condition_test_mi,
                              m68k_condition_test_ge, m68k_condition_test_lt, m68k_condition_test_gt,
                              m68k_condition_test_le};
  for (int i = 0; i < 16; i++)
    m68k_jump_condition_test[i] = tests[i];
  TStatusRegister saved_sr = sr;
  for (int cc = 0; cc < 16; cc++) {
    m68k_condition_truth[cc] = 0;
    for (int f = 0; f < 16; f++) {
      sr.set_ccr((uint16_t)f);
      if (m68k_jump_condition_test[cc]())
        m68k_condition_truth[cc] |= (uint16_t)(1 << f);
    }
  }
  sr = saved_sr;

  for (int k = 0; k < 64; k += 8)
    for (int j = 0; j < 4; j++)
      le[k + 4 + j] = le[k + j];
  for (int k = 26; k <= 31; k++)
    le[k] = m68k_bit_shift_right_to_mem;
  for (int k = 58; k <= 63; k++)
    le[k] = m68k_bit_shift_left_to_mem;

  m68k_build_opcode_table();
}

namespace {
// The handler that the first table and the second-level dispatchers reach for op.
m68k_routine resolve(uint16_t op)
{
  struct Level {
    m68k_routine dispatcher;
    m68k_routine* table;
    int shift, mask;
  };
  static const Level levels[] = {
    {m68k_0000, m68k_jump_line_0, 6, 63}, {m68k_0100, m68k_jump_line_4, 6, 63},
    {m68k_line_4_stuff, m68k_jump_line_4_stuff, 0, 63}, {m68k_0101, m68k_jump_line_5, 6, 7},
    {m68k_1000, m68k_jump_line_8, 6, 7}, {m68k_1001, m68k_jump_line_9, 6, 7},
    {m68k_1011, m68k_jump_line_b, 6, 7}, {m68k_1100, m68k_jump_line_c, 6, 7},
    {m68k_1101, m68k_jump_line_d, 6, 7}, {m68k_1110, m68k_jump_line_e, 3, 63},
  };
  m68k_routine h = m68k_high_nibble_jump_table[op >> 12];
  for (bool found = true; found;) {
    found = false;
    for (const Level& l : levels)
      if (h == l.dispatcher) {
        h = l.table[(op >> l.shift) & l.mask];
        found = true;
        break;
      }
  }
  static const m68k_opcode_variants* const opcode_lists[] = {m68k_branch_variants, m68k_arithmetic_opcode_variants,
                                                             m68k_shift_opcode_variants, m68k_move_opcode_variants};
  for (const m68k_opcode_variants* list : opcode_lists)
    for (const m68k_opcode_variants* v = list; v->general != nullptr; v++)
      if (h == v->general)
        return v->pick(op);
  static const m68k_mode_variants* const variant_lists[] = {m68k_arithmetic_variants, m68k_line_0_variants,
                                                             m68k_line_4_variants, m68k_line_4_flow_variants};
  for (const m68k_mode_variants* list : variant_lists)
    for (const m68k_mode_variants* v = list; v->general != nullptr; v++)
      if (h == v->general) {
        h = v->by_mode[(op >> 3) & 7];
        break;
      }
  return h;
}
} // namespace

void m68k_build_opcode_table()
{
  for (uint32_t op = 0; op < 65536; op++)
    m68k_opcode_table[op] = resolve((uint16_t)op);
}
