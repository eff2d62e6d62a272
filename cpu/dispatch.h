// Instruction decode: the dispatch tables filled at start-up and the instruction step.
#pragma once

#include <cstdint>

#include "cpu/registers.h"

typedef void (*m68k_routine)();
typedef bool (*m68k_condition)();

extern m68k_routine m68k_high_nibble_jump_table[16];
extern m68k_routine m68k_jump_line_0[64];
extern m68k_routine m68k_jump_line_4[64];
extern m68k_routine m68k_jump_line_4_stuff[64];
extern m68k_routine m68k_jump_line_5[8];
extern m68k_routine m68k_jump_line_8[8];
extern m68k_routine m68k_jump_line_9[8];
extern m68k_routine m68k_jump_line_b[8];
extern m68k_routine m68k_jump_line_c[8];
extern m68k_routine m68k_jump_line_d[8];
extern m68k_routine m68k_jump_line_e[64];

extern m68k_routine m68k_jump_get_source_b[8];
extern m68k_routine m68k_jump_get_source_w[8];
extern m68k_routine m68k_jump_get_source_l[8];
extern m68k_routine m68k_jump_get_source_b_not_a[8];
extern m68k_routine m68k_jump_get_source_w_not_a[8];
extern m68k_routine m68k_jump_get_source_l_not_a[8];
extern m68k_routine m68k_jump_get_dest_b[8];
extern m68k_routine m68k_jump_get_dest_w[8];
extern m68k_routine m68k_jump_get_dest_l[8];
extern m68k_routine m68k_jump_get_dest_b_not_a[8];
extern m68k_routine m68k_jump_get_dest_w_not_a[8];
extern m68k_routine m68k_jump_get_dest_l_not_a[8];
extern m68k_routine m68k_jump_get_dest_b_not_a_or_d[8];
extern m68k_routine m68k_jump_get_dest_w_not_a_or_d[8];
extern m68k_routine m68k_jump_get_dest_l_not_a_or_d[8];

extern m68k_condition m68k_jump_condition_test[16];

// The sixteen conditions on the flags as the handlers keep them (CC the condition's
// number: T, F, HI, LS, CC, CS, NE, EQ, VC, VS, PL, MI, GE, LT, GT, LE).
template <int CC> M68K_INLINE bool m68k_condition_test_of()
{
  bool ge = (uint32_t)sr.n >> 31 == sr.v;
  switch (CC) {
  case 0: return true;
  case 1: return false;
  case 2: return !sr.c && sr.z != 0;
  case 3: return sr.c || sr.z == 0;
  case 4: return !sr.c;
  case 5: return sr.c;
  case 6: return sr.z != 0;
  case 7: return sr.z == 0;
  case 8: return !sr.v;
  case 9: return sr.v;
  case 10: return sr.n >= 0;
  case 11: return sr.n < 0;
  case 12: return ge;
  case 13: return !ge;
  case 14: return sr.z != 0 && ge;
  default: return sr.z == 0 || !ge;
  }
}

// The condition tests as a table of truth built from them at start-up: bit f of
// entry cc is test cc for the flags f = N Z V C (SR bits 3-0).
extern uint16_t m68k_condition_truth[16];
inline bool m68k_condition_holds(int cc) { return (m68k_condition_truth[cc] >> (sr.ccr() & 15)) & 1; }
// The same for a handler built once per condition: CC is the condition when the build
// knows it, negative when it is cc.
template <int CC> M68K_INLINE bool m68k_condition_holds_of(int cc)
{
  if constexpr (CC < 0)
    return m68k_condition_holds(cc);
  else
    return m68k_condition_test_of<CC>();
}

// Every opcode's handler, reached through the tables above: the instruction step
// calls it directly instead of walking the tables for each instruction.
extern m68k_routine m68k_opcode_table[65536];

// A handler built once per addressing mode (ir bits 5-3) besides its general form:
// the opcode table takes the build of each opcode's mode. Lists end with nulls.
struct m68k_mode_variants {
  m68k_routine general;
  const m68k_routine* by_mode;
};
extern const m68k_mode_variants m68k_arithmetic_variants[];
extern const m68k_mode_variants m68k_line_0_variants[];
extern const m68k_mode_variants m68k_line_4_variants[];
extern const m68k_mode_variants m68k_line_4_flow_variants[];

// A handler built in forms chosen by other opcode bits (a condition, an immediate or
// a register in the opcode, the mode with them) besides its general form: pick gives
// the form of an opcode, which the opcode table takes. Lists end with nulls.
struct m68k_opcode_variants {
  m68k_routine general;
  m68k_routine (*pick)(uint16_t op);
};
extern const m68k_opcode_variants m68k_branch_variants[];
extern const m68k_opcode_variants m68k_arithmetic_opcode_variants[];
extern const m68k_opcode_variants m68k_shift_opcode_variants[];
extern const m68k_opcode_variants m68k_move_opcode_variants[];
#define M68K_BY_CONDITION(f)                                                                                      \
  {f<0>, f<1>, f<2>, f<3>, f<4>, f<5>, f<6>, f<7>, f<8>, f<9>, f<10>, f<11>, f<12>, f<13>, f<14>, f<15>}

// Fills every table; called once at start-up (calling it again rebuilds the same tables).
void cpu_routines_init();
// Builds m68k_opcode_table from the other tables (cpu_routines_init ends with it;
// call it again after changing one of them).
void m68k_build_opcode_table();

// Executes one instruction.
void m68k_process();

// Raises the illegal-instruction exception.
void m68k_unrecognised();
