// The instruction handlers reached through the dispatch tables.
#pragma once

#include "cpu/dispatch.h"

// First-level entries and second-level dispatchers.
void m68k_0000(); void m68k_0001(); void m68k_0010(); void m68k_0011();
void m68k_0100(); void m68k_0101(); void m68k_0110(); void m68k_0111();
void m68k_1000(); void m68k_1001(); void m68k_1010(); void m68k_1011();
void m68k_1100(); void m68k_1101(); void m68k_1110(); void m68k_1111();
void m68k_line_4_stuff();
// MOVE.B, MOVE.W and MOVE.L by destination mode (ir bits 8-6), which m68k_0001,
// m68k_0011 and m68k_0010 choose from.
extern const m68k_routine m68k_move_b_by_destination[8];
// For example ir 0x3080 has 2 in bits 8-6 and selects entry 2.
extern const m68k_routine m68k_move_w_by_destination[8];
extern const m68k_routine m68k_move_l_by_destination[8];

// Line 0.
void m68k_ori_b(); void m68k_ori_w(); void m68k_ori_l();
// ORI, ANDI and EORI share one template; their byte and word forms work on CCR and SR when the
// address field is 0x3C.
void m68k_andi_b(); void m68k_andi_w(); void m68k_andi_l();
void m68k_subi_b(); void m68k_subi_w(); void m68k_subi_l();
void m68k_addi_b(); void m68k_addi_w(); void m68k_addi_l();
void m68k_eori_b(); void m68k_eori_w(); void m68k_eori_l();
// CMPI leaves its operand and X alone. The four bit operations on the next line take the bit
// number from an extension word.
void m68k_cmpi_b(); void m68k_cmpi_w(); void m68k_cmpi_l();
void m68k_btst(); void m68k_bchg(); void m68k_bclr(); void m68k_bset();
// Bit operations have no address-register form, so mode 1 of these four opcodes means MOVEP.
// Otherwise the bit number comes from the data register in bits 11-9.
void m68k_movep_w_to_dN_or_btst(); void m68k_movep_l_to_dN_or_bchg();
void m68k_movep_w_from_dN_or_bclr(); void m68k_movep_l_from_dN_or_bset();

// Line 4: single operand, status register and address.
void m68k_negx_b(); void m68k_negx_w(); void m68k_negx_l(); void m68k_move_from_sr();
void m68k_clr_b(); void m68k_clr_w(); void m68k_clr_l(); void m68k_move_from_ccr();
void m68k_neg_b(); void m68k_neg_w(); void m68k_neg_l(); void m68k_move_to_ccr();
void m68k_not_b(); void m68k_not_w(); void m68k_not_l(); void m68k_move_to_sr();
void m68k_nbcd(); void m68k_pea_or_swap();
void m68k_tst_b(); void m68k_tst_w(); void m68k_tst_l(); void m68k_tas();
void m68k_lea();

// Line 4: MOVEM, program flow and system control.
void m68k_movem_w_from_regs_or_ext_w(); void m68k_movem_l_from_regs_or_ext_l();
// A word load sign-extends into the whole register, for data and address registers alike.
void m68k_movem_w_to_regs(); void m68k_movem_l_to_regs();
void m68k_jsr(); void m68k_jmp(); void m68k_chk();
// TRAP enters its handler through Interrupt() after the instruction is complete, so the stacked
// address is that of the next instruction. The two USP moves need supervisor mode.
void m68k_trap(); void m68k_link(); void m68k_unlk(); void m68k_move_to_usp(); void m68k_move_from_usp();
void m68k_reset(); void m68k_nop(); void m68k_stop(); void m68k_rte(); void m68k_rtd(); void m68k_rts();
// RTR restores the condition codes alone, whereas RTE restores the whole status register and is
// privileged.
void m68k_trapv(); void m68k_rtr(); void m68k_movec();

// Lines 5, 8, 9, B, C, D.
void m68k_addq_b(); void m68k_addq_w(); void m68k_addq_l(); void m68k_dbCC_or_sCC();
void m68k_subq_b(); void m68k_subq_w(); void m68k_subq_l();
void m68k_or_b_to_dN(); void m68k_or_w_to_dN(); void m68k_or_l_to_dN(); void m68k_divu();
// In the 68000's encoding SBCD fills the register modes 0 and 1, which OR to memory cannot use.
void m68k_or_b_from_dN_or_sbcd(); void m68k_or_w_from_dN(); void m68k_or_l_from_dN(); void m68k_divs();
void m68k_sub_b_to_dN(); void m68k_sub_w_to_dN(); void m68k_sub_l_to_dN(); void m68k_suba_w();
void m68k_sub_b_from_dN(); void m68k_sub_w_from_dN(); void m68k_sub_l_from_dN(); void m68k_suba_l();
void m68k_cmp_b(); void m68k_cmp_w(); void m68k_cmp_l(); void m68k_cmpa_w();
void m68k_eor_b(); void m68k_eor_w(); void m68k_eor_l(); void m68k_cmpa_l();
void m68k_and_b_to_dN(); void m68k_and_w_to_dN(); void m68k_and_l_to_dN(); void m68k_mulu();
// The same gap in AND holds ABCD in the byte size and EXG in the others: two registers of one kind
// in the word slot, a data and an address register in the long slot.
void m68k_and_b_from_dN_or_abcd(); void m68k_and_w_from_dN_or_exg_like(); void m68k_and_l_from_dN_or_exg_unlike();
void m68k_muls();
void m68k_add_b_to_dN(); void m68k_add_w_to_dN(); void m68k_add_l_to_dN(); void m68k_adda_w();
void m68k_add_b_from_dN(); void m68k_add_w_from_dN(); void m68k_add_l_from_dN(); void m68k_adda_l();

// Line E.
#define M68K_SHIFT_HANDLERS(sz)                                                                                 \
  void m68k_asr_##sz##_to_dM(); void m68k_lsr_##sz##_to_dM(); void m68k_roxr_##sz##_to_dM();                    \
  void m68k_ror_##sz##_to_dM(); void m68k_asl_##sz##_to_dM(); void m68k_lsl_##sz##_to_dM();                     \
  void m68k_roxl_##sz##_to_dM(); void m68k_rol_##sz##_to_dM();
// Each use declares eight handlers, four operations in two directions, so the three sizes make 24.
M68K_SHIFT_HANDLERS(b)
M68K_SHIFT_HANDLERS(w)
M68K_SHIFT_HANDLERS(l)
#undef M68K_SHIFT_HANDLERS
void m68k_bit_shift_right_to_mem(); void m68k_bit_shift_left_to_mem();

// Condition tests.
bool m68k_condition_test_t(); bool m68k_condition_test_f(); bool m68k_condition_test_hi(); bool m68k_condition_test_ls();
// The order is that of the 68000's condition codes 0 to 15, so CC is 4 and LE is 15. An odd code
// is the opposite of the even one before it.
bool m68k_condition_test_cc(); bool m68k_condition_test_cs(); bool m68k_condition_test_ne(); bool m68k_condition_test_eq();
bool m68k_condition_test_vc(); bool m68k_condition_test_vs(); bool m68k_condition_test_pl(); bool m68k_condition_test_mi();
bool m68k_condition_test_ge(); bool m68k_condition_test_lt(); bool m68k_condition_test_gt(); bool m68k_condition_test_le();
