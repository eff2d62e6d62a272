// The HD6301's instructions and its opcode table.
#include <cstdio>

#include "input/hd6301_chip.h"

namespace {

// Instruction handlers for the processor, reached through a table indexed by opcode. On entry PC
// must already point past the opcode: the operand helpers read from it and step it on, so a
// handler calls them in the order the bytes lie in the program. Data then goes from memory or a
// register through an arithmetic or logic helper that sets the condition codes, and back. Handlers
// share the registers through R and don't count cycles, which stand in the table rows.
HD6301_REGS &R = hd6301_regs;

const unsigned VECTOR_SWI = 0xFFFC, VECTOR_TRAP = 0xFFEE;

// ---------------------------------------------------------------- operands

uint8_t fetch8() {
  uint8_t b = hd6301_getb(R.pc);
  R.pc = uint16_t(R.pc + 1);
  return b;
}
uint16_t fetch16() {
  uint16_t w = hd6301_getw(R.pc);
  R.pc = uint16_t(R.pc + 2);
  return w;
}

// Effective addresses; an immediate operand's address is the program counter.
unsigned ea_imm8() { return uint16_t(R.pc++); }
// Returns where the operand lies, not its value, so a handler written for memory operands serves
// the immediate form unchanged.
unsigned ea_imm16() {
  unsigned a = R.pc;
  R.pc = uint16_t(R.pc + 2);
  return a;
}
unsigned ea_dir() { return fetch8(); }
// The offset is unsigned, 0 to 255, and the sum wraps at 64 KB: X = $FFF0 with offset $20 gives
// $0010.
unsigned ea_idx() { return uint16_t(R.x + fetch8()); }
unsigned ea_ext() { return fetch16(); }

uint16_t d() { return uint16_t(R.a << 8 | R.b); }
void set_d(uint16_t v) {
  R.a = uint8_t(v >> 8);
  R.b = uint8_t(v);
}

// ---------------------------------------------------------------- flags

void flag(uint8_t bit, bool on) { R.ccr = uint8_t(on ? R.ccr | bit : R.ccr & ~bit); }
void nz8(uint8_t v) {
  flag(HD6301_N, v & 0x80);
  flag(HD6301_Z, v == 0);
}
void nz16(uint16_t v) {
  flag(HD6301_N, v & 0x8000);
  flag(HD6301_Z, v == 0);
}
void logic8(uint8_t v) {
  nz8(v);
  flag(HD6301_V, false);
}
void logic16(uint16_t v) {
  nz16(v);
  flag(HD6301_V, false);
}
bool carry() { return R.ccr & HD6301_C; }

// V means both operands had one sign and the result has the other: $7F + $01 gives $80 with V, H
// and N set and C clear. H is the carry out of bit 3, which op_daa needs.
uint8_t add8(uint8_t a, uint8_t m, bool c) {
  unsigned r = unsigned(a) + m + c;
  flag(HD6301_H, ((a & 0x0F) + (m & 0x0F) + c) & 0x10);
  flag(HD6301_V, (~(a ^ m) & (a ^ r)) & 0x80);
  flag(HD6301_C, r & 0x100);
  nz8(uint8_t(r));
  return uint8_t(r);
}
// The subtraction wraps in 32 bits, so bit 8 of r is the borrow: $10 - $20 gives r = $FFFFFFF0,
// result $F0, C and N set, V clear. H keeps its old value.
uint8_t sub8(uint8_t a, uint8_t m, bool c) {
  unsigned r = unsigned(a) - m - c;
  flag(HD6301_V, ((a ^ m) & (a ^ r)) & 0x80);
  flag(HD6301_C, r & 0x100);
  nz8(uint8_t(r));
  return uint8_t(r);
}
uint16_t add16(uint16_t a, uint16_t m) {
  uint32_t r = uint32_t(a) + m;
  flag(HD6301_V, (~(a ^ m) & (a ^ r)) & 0x8000);
  flag(HD6301_C, r & 0x10000);
  nz16(uint16_t(r));
  return uint16_t(r);
}
uint16_t sub16(uint16_t a, uint16_t m) {
  uint32_t r = uint32_t(a) - m;
  flag(HD6301_V, ((a ^ m) & (a ^ r)) & 0x8000);
  flag(HD6301_C, r & 0x10000);
  nz16(uint16_t(r));
  return uint16_t(r);
}

// ---------------------------------------------------------------- one-operand byte operations

// After a shift or rotate V is N exclusive-or C.
uint8_t shifted(uint8_t v, bool c) {
  flag(HD6301_C, c);
  nz8(v);
  // Reads the N that nz8 has just set, so it has to stay after that call.
  flag(HD6301_V, bool(R.ccr & HD6301_N) != c);
  return v;
}
// $80 has no positive counterpart and negates to itself, the one case that sets V; C is the borrow
// of 0 - m, clear for m = 0 alone.
uint8_t f_neg(uint8_t m) {
  uint8_t r = uint8_t(-m);
  nz8(r);
  flag(HD6301_V, r == 0x80);
  flag(HD6301_C, r != 0);
  return r;
}
uint8_t f_com(uint8_t m) {
  uint8_t r = uint8_t(~m);
  logic8(r);
  flag(HD6301_C, true);
  return r;
}
uint8_t f_lsr(uint8_t m) { return shifted(uint8_t(m >> 1), m & 1); }
// The old carry is read while the arguments are built, before shifted overwrites it: $01 with C
// set becomes $80 with C and N set and V clear.
uint8_t f_ror(uint8_t m) { return shifted(uint8_t(m >> 1 | (carry() ? 0x80 : 0)), m & 1); }
uint8_t f_asr(uint8_t m) { return shifted(uint8_t((m >> 1) | (m & 0x80)), m & 1); }
uint8_t f_asl(uint8_t m) { return shifted(uint8_t(m << 1), m & 0x80); }
uint8_t f_rol(uint8_t m) { return shifted(uint8_t(m << 1 | (carry() ? 1 : 0)), m & 0x80); }
// C is untouched, as in f_inc, so a program can count a loop between the steps of a multi-byte
// sum. V marks $80 stepping to $7F.
uint8_t f_dec(uint8_t m) {
  uint8_t r = uint8_t(m - 1);
  nz8(r);
  flag(HD6301_V, m == 0x80);
  return r;
}
uint8_t f_inc(uint8_t m) {
  uint8_t r = uint8_t(m + 1);
  nz8(r);
  flag(HD6301_V, m == 0x7F);
  return r;
}
uint8_t f_tst(uint8_t m) {
  logic8(m);
  flag(HD6301_C, false);
  return m;
}
uint8_t f_clr(uint8_t) { return f_tst(0); }

template <uint8_t (*F)(uint8_t)> void op_a() { R.a = F(R.a); }
template <uint8_t (*F)(uint8_t)> void op_b() { R.b = F(R.b); }
// EA moves PC, so it is called once and its address used for both the read and the write. A memory
// clear goes the same way and reads its address first.
template <uint8_t (*F)(uint8_t), unsigned (*EA)()> void op_mem() {
  unsigned a = EA();
  hd6301_putb(a, F(hd6301_getb(a)));
}
template <unsigned (*EA)()> void op_tst_mem() { f_tst(hd6301_getb(EA())); }

// AIM, OIM, EIM and TIM: an immediate byte, then the memory operand.
uint8_t l_and(uint8_t a, uint8_t b) { return a & b; }
uint8_t l_or(uint8_t a, uint8_t b) { return a | b; }
uint8_t l_eor(uint8_t a, uint8_t b) { return a ^ b; }
// The immediate byte lies before the address byte, so fetch8 must precede EA: $71 $0F $90 keeps
// the low four bits of the byte at $90. C is unchanged.
template <uint8_t (*L)(uint8_t, uint8_t), unsigned (*EA)()> void op_imm_mem() {
  uint8_t imm = fetch8();
  unsigned a = EA();
  uint8_t v = L(hd6301_getb(a), imm);
  logic8(v);
  hd6301_putb(a, v);
}
template <unsigned (*EA)()> void op_tim() {
  uint8_t imm = fetch8();
  logic8(hd6301_getb(EA()) & imm);
}

// ---------------------------------------------------------------- accumulator and memory

uint8_t &acc(int w) { return w ? R.b : R.a; }

template <int W, unsigned (*EA)()> void op_sub() { acc(W) = sub8(acc(W), hd6301_getb(EA()), false); }
template <int W, unsigned (*EA)()> void op_cmp() { sub8(acc(W), hd6301_getb(EA()), false); }
// carry() is evaluated as an argument, before sub8 rewrites C, so the borrow of the lower byte
// enters the higher one.
template <int W, unsigned (*EA)()> void op_sbc() { acc(W) = sub8(acc(W), hd6301_getb(EA()), carry()); }
template <int W, unsigned (*EA)()> void op_add() { acc(W) = add8(acc(W), hd6301_getb(EA()), false); }
template <int W, unsigned (*EA)()> void op_adc() { acc(W) = add8(acc(W), hd6301_getb(EA()), carry()); }
template <int W, unsigned (*EA)()> void op_and() { logic8(acc(W) &= hd6301_getb(EA())); }
template <int W, unsigned (*EA)()> void op_bit() { logic8(acc(W) & hd6301_getb(EA())); }
template <int W, unsigned (*EA)()> void op_eor() { logic8(acc(W) ^= hd6301_getb(EA())); }
template <int W, unsigned (*EA)()> void op_ora() { logic8(acc(W) |= hd6301_getb(EA())); }
template <int W, unsigned (*EA)()> void op_lda() { logic8(acc(W) = hd6301_getb(EA())); }
template <int W, unsigned (*EA)()> void op_sta() {
  logic8(acc(W));
  hd6301_putb(EA(), acc(W));
}

template <unsigned (*EA)()> void op_subd() { set_d(sub16(d(), hd6301_getw(EA()))); }
template <unsigned (*EA)()> void op_addd() { set_d(add16(d(), hd6301_getw(EA()))); }
template <unsigned (*EA)()> void op_cpx() { sub16(R.x, hd6301_getw(EA())); }
template <unsigned (*EA)()> void op_ldd() {
  set_d(hd6301_getw(EA()));
  logic16(d());
}
template <unsigned (*EA)()> void op_std() {
  logic16(d());
  hd6301_putw(EA(), d());
}
template <unsigned (*EA)()> void op_ldx() { logic16(R.x = hd6301_getw(EA())); }
template <unsigned (*EA)()> void op_stx() {
  logic16(R.x);
  hd6301_putw(EA(), R.x);
}
template <unsigned (*EA)()> void op_lds() { logic16(R.sp = hd6301_getw(EA())); }
template <unsigned (*EA)()> void op_sts() {
  logic16(R.sp);
  hd6301_putw(EA(), R.sp);
}

// ---------------------------------------------------------------- stack and flow

void push8(uint8_t b) {
  hd6301_putb(R.sp, b);
  R.sp = uint16_t(R.sp - 1);
}
// SP points at the next free byte below the stack, so a pull steps up before reading, while push8
// writes before stepping down.
uint8_t pull8() {
  R.sp = uint16_t(R.sp + 1);
  return hd6301_getb(R.sp);
}
// Low byte first, so the word lies big-endian in memory: with SP = $00FF, $1234 puts $34 at $00FF
// and $12 at $00FE and leaves SP = $00FD.
void push16(uint16_t w) {
  push8(uint8_t(w));
  push8(uint8_t(w >> 8));
}
uint16_t pull16() {
  // The high byte is pulled in its own statement because C++ doesn't fix the order in which the
  // operands of | are evaluated.
  uint16_t hi = pull8();
  return uint16_t(hi << 8 | pull8());
}

template <unsigned (*EA)()> void op_jmp() { R.pc = uint16_t(EA()); }
template <unsigned (*EA)()> void op_jsr() {
  // Taken before the push, because EA moves PC over the operand and the pushed PC is the return
  // address.
  unsigned a = EA();
  push16(R.pc);
  R.pc = uint16_t(a);
}
void op_bsr() {
  int8_t off = int8_t(fetch8());
  push16(R.pc);
  R.pc = uint16_t(R.pc + off);
}
void op_rts() { R.pc = pull16(); }
// Pulls in the reverse of the order hd6301_interrupt pushes: CCR, B, A, X, PC. The interrupt mask
// bit comes back with the stacked CCR.
void op_rti() {
  R.ccr = uint8_t(pull8() & 0x3F);
  R.b = pull8();
  R.a = pull8();
  R.x = pull16();
  R.pc = pull16();
  hd6301_executing_int = -1;
}
void op_swi() { hd6301_interrupt(VECTOR_SWI); }
void op_trap() { hd6301_interrupt(VECTOR_TRAP); }

// Conditions lie in pairs: c >> 1 picks the test and the low bit the value it must have, so the
// odd one of a pair is the opposite of the even one. BNE, c = 6, picks test 3 and wants Z = 0;
// BEQ, c = 7, wants Z = 1.
bool cond(int c) {
  bool C = R.ccr & HD6301_C, V = R.ccr & HD6301_V, Z = R.ccr & HD6301_Z, N = R.ccr & HD6301_N;
  switch (c >> 1) {
    case 0: return !(c & 1);      // BRA / BRN
    case 1: return (C || Z) == bool(c & 1);  // BHI / BLS
    case 2: return C == bool(c & 1);         // BCC / BCS
    case 3: return Z == bool(c & 1);         // BNE / BEQ
    case 4: return V == bool(c & 1);         // BVC / BVS
    case 5: return N == bool(c & 1);         // BPL / BMI
    case 6: return (N != V) == bool(c & 1);  // BGE / BLT
    default: return (Z || N != V) == bool(c & 1);  // BGT / BLE
  }
}
template <int C> void op_branch() {
  // Fetched even when the branch is not taken, or PC would stop on the offset byte. The offset
  // counts from the next instruction: $FE in a branch at $F000 gives $F002 - 2, a jump to itself.
  int8_t off = int8_t(fetch8());
  if (cond(C)) R.pc = uint16_t(R.pc + off);
}

// ---------------------------------------------------------------- inherent

void op_nop() {}
void op_lsrd() {
  uint16_t v = d();
  bool c = v & 1;
  v = uint16_t(v >> 1);
  set_d(v);
  flag(HD6301_C, c);
  nz16(v);
  flag(HD6301_V, c);  // N is 0
}
void op_asld() {
  uint16_t v = d();
  bool c = v & 0x8000;
  v = uint16_t(v << 1);
  set_d(v);
  flag(HD6301_C, c);
  nz16(v);
  flag(HD6301_V, bool(v & 0x8000) != c);
}
void op_tap() { R.ccr = uint8_t(R.a & 0x3F); }
void op_tpa() { R.a = uint8_t(R.ccr | 0xC0); }
void op_inx() { flag(HD6301_Z, (R.x = uint16_t(R.x + 1)) == 0); }
void op_dex() { flag(HD6301_Z, (R.x = uint16_t(R.x - 1)) == 0); }
void op_clv() { flag(HD6301_V, false); }
void op_sev() { flag(HD6301_V, true); }
void op_clc() { flag(HD6301_C, false); }
void op_sec() { flag(HD6301_C, true); }
void op_cli() { flag(HD6301_I, false); }
void op_sei() { flag(HD6301_I, true); }
void op_sba() { R.a = sub8(R.a, R.b, false); }
void op_cba() { sub8(R.a, R.b, false); }
void op_tab() { logic8(R.b = R.a); }
void op_tba() { logic8(R.a = R.b); }
void op_xgdx() {
  uint16_t t = R.x;
  R.x = d();
  set_d(t);
}
// Turns a binary sum of packed decimal bytes into decimal, using the H and C the addition left.
// $19 + $28 gives $41 with H set, and adding 6 makes $47. $99 + $01 gives $9A: the low digit's 6
// makes $A0, then $60 makes $100, so A is 0 with C set. The low digit goes first because its
// correction can push the high digit past 9.
void op_daa() {
  unsigned v = R.a;
  if (R.ccr & HD6301_H) v += 6;
  if ((v & 0x0F) > 9) v += 6;
  if (carry()) v += 0x60;
  if ((v & 0xF0) > 0x90) v += 0x60;
  R.a = uint8_t(v);
  nz8(R.a);
  flag(HD6301_V, false);
  // C is set here but not cleared, so a carry from the addition itself survives as the hundreds
  // digit.
  if (v & 0x100) flag(HD6301_C, true);
}
void op_slp() { printf("slp_inh\n"); }
void op_aba() { R.a = add8(R.a, R.b, false); }
// SP is one below the last byte pushed, so X gets the address of that byte; op_txs takes the 1 off
// again.
void op_tsx() { R.x = uint16_t(R.sp + 1); }
void op_ins() { R.sp = uint16_t(R.sp + 1); }
void op_pula() { R.a = pull8(); }
void op_pulb() { R.b = pull8(); }
void op_des() { R.sp = uint16_t(R.sp - 1); }
void op_txs() { R.sp = uint16_t(R.x - 1); }
void op_psha() { push8(R.a); }
void op_pshb() { push8(R.b); }
void op_pulx() { R.x = pull16(); }
void op_abx() { R.x = uint16_t(R.x + R.b); }
void op_pshx() { push16(R.x); }
void op_mul() {
  set_d(uint16_t(R.a * R.b));
  // B holds the low byte of the product by now. Its top bit in C lets a following ADCA #0 round A:
  // $10 * $18 = $0180 gives A = $01 and C = 1, which rounds to $02.
  flag(HD6301_C, R.b & 0x80);
}
void op_wai() {}

}  // namespace

// A handler with a comma between its template arguments must come in parentheses, or the
// preprocessor would take it for two arguments.
#define ROW(op, n, h, c, m) {op, n, h, c, m}
// Illegal opcodes get a real handler too, so running one enters the trap vector instead of calling
// a null pointer.
#define ILLEGAL(op) {op, 0, op_trap, 0, "???"}
// An accumulator-and-memory group: immediate, direct, indexed, extended.
#define GROUP4(base, W, name, h)                              \
  ROW(base, 1, (h<W, ea_imm8>), 2, name),                     \
  ROW(base + 0x10, 1, (h<W, ea_dir>), 3, name),               \
  ROW(base + 0x20, 1, (h<W, ea_idx>), 4, name),               \
  ROW(base + 0x30, 2, (h<W, ea_ext>), 4, name)
// The byte operations of one accumulator, its stores and the illegal store-immediate.
#define BYTE_OPS(W, base, r)                                                                  \
  GROUP4(base, W, "sub" r, op_sub), GROUP4(base + 0x1, W, "cmp" r, op_cmp),                   \
  GROUP4(base + 0x2, W, "sbc" r, op_sbc), GROUP4(base + 0x4, W, "and" r, op_and),             \
  GROUP4(base + 0x5, W, "bit" r, op_bit), GROUP4(base + 0x6, W, "lda" r, op_lda),             \
  GROUP4(base + 0x8, W, "eor" r, op_eor), GROUP4(base + 0x9, W, "adc" r, op_adc),             \
  GROUP4(base + 0xA, W, "ora" r, op_ora), GROUP4(base + 0xB, W, "add" r, op_add),             \
  ILLEGAL(base + 0x7), ROW(base + 0x17, 1, (op_sta<W, ea_dir>), 3, "sta" r),                  \
  ROW(base + 0x27, 1, (op_sta<W, ea_idx>), 4, "sta" r), ROW(base + 0x37, 2, (op_sta<W, ea_ext>), 4, "sta" r)
// An operation on A ($4x) and on B ($5x).
#define ACC2(op, f, name) ROW(op, 0, op_a<f>, 1, name "a"), ROW(op + 0x10, 0, op_b<f>, 1, name "b")
// A memory operation indexed ($6x) and extended ($7x); AIM, OIM and EIM indexed and direct.
#define MEM2(op, f, name, c_idx, c_ext) \
  ROW(op, 1, (op_mem<f, ea_idx>), c_idx, name), ROW(op + 0x10, 2, (op_mem<f, ea_ext>), c_ext, name)
#define IMM2(op, l, name, c_idx, c_dir) \
  ROW(op, 2, (op_imm_mem<l, ea_idx>), c_idx, name), ROW(op + 0x10, 2, (op_imm_mem<l, ea_dir>), c_dir, name)
// A 16-bit operation: immediate, direct, indexed, extended.
#define WORD4(base, h, imm, name)                             \
  ROW(base, 2, h<imm>, 3, name),                              \
  ROW(base + 0x10, 1, h<ea_dir>, 4, name),                    \
  ROW(base + 0x20, 1, h<ea_idx>, 5, name),                    \
  ROW(base + 0x30, 2, h<ea_ext>, 5, name)
// A 16-bit store: direct, indexed, extended; no immediate form.
#define STORE3(base, h, name)                                                               \
  ILLEGAL(base), ROW(base + 0x10, 1, h<ea_dir>, 4, name), ROW(base + 0x20, 1, h<ea_idx>, 5, name), \
  ROW(base + 0x30, 2, h<ea_ext>, 5, name)

namespace {
// Rows listed out of order and sorted into the table below.
constexpr HD6301_OPCODE rows[] = {
    ROW(0x00, 0, op_nop, 1, "nop"), ROW(0x01, 0, op_nop, 1, "nop"), ILLEGAL(0x02), ILLEGAL(0x03),
    ROW(0x04, 0, op_lsrd, 1, "lsrd"), ROW(0x05, 0, op_asld, 1, "asld"),
    ROW(0x06, 0, op_tap, 1, "tap"), ROW(0x07, 0, op_tpa, 1, "tpa"), ROW(0x08, 0, op_inx, 1, "inx"),
    ROW(0x09, 0, op_dex, 1, "dex"), ROW(0x0A, 0, op_clv, 1, "clv"), ROW(0x0B, 0, op_sev, 1, "sev"),
    ROW(0x0C, 0, op_clc, 1, "clc"), ROW(0x0D, 0, op_sec, 1, "sec"), ROW(0x0E, 0, op_cli, 1, "cli"),
    ROW(0x0F, 0, op_sei, 1, "sei"),
    ROW(0x10, 0, op_sba, 1, "sba"), ROW(0x11, 0, op_cba, 1, "cba"), ILLEGAL(0x12), ILLEGAL(0x13),
    ILLEGAL(0x14), ILLEGAL(0x15), ROW(0x16, 0, op_tab, 1, "tab"), ROW(0x17, 0, op_tba, 1, "tba"),
    ROW(0x18, 0, op_xgdx, 2, "xgdx"), ROW(0x19, 0, op_daa, 2, "daa"), ROW(0x1A, 0, op_slp, 4, "slp"),
    ROW(0x1B, 0, op_aba, 1, "aba"), ILLEGAL(0x1C), ILLEGAL(0x1D), ILLEGAL(0x1E), ILLEGAL(0x1F),
    ROW(0x20, 1, op_branch<0>, 3, "bra"), ROW(0x21, 1, op_branch<1>, 3, "brn"),
    ROW(0x22, 1, op_branch<2>, 3, "bhi"), ROW(0x23, 1, op_branch<3>, 3, "bls"),
    ROW(0x24, 1, op_branch<4>, 3, "bcc"), ROW(0x25, 1, op_branch<5>, 3, "bcs"),
    ROW(0x26, 1, op_branch<6>, 3, "bne"), ROW(0x27, 1, op_branch<7>, 3, "beq"),
    ROW(0x28, 1, op_branch<8>, 3, "bvc"), ROW(0x29, 1, op_branch<9>, 3, "bvs"),
    ROW(0x2A, 1, op_branch<10>, 3, "bpl"), ROW(0x2B, 1, op_branch<11>, 3, "bmi"),
    ROW(0x2C, 1, op_branch<12>, 3, "bge"), ROW(0x2D, 1, op_branch<13>, 3, "blt"),
    ROW(0x2E, 1, op_branch<14>, 3, "bgt"), ROW(0x2F, 1, op_branch<15>, 3, "ble"),
    ROW(0x30, 0, op_tsx, 1, "tsx"), ROW(0x31, 0, op_ins, 1, "ins"), ROW(0x32, 0, op_pula, 3, "pula"),
    ROW(0x33, 0, op_pulb, 3, "pulb"), ROW(0x34, 0, op_des, 1, "des"), ROW(0x35, 0, op_txs, 1, "txs"),
    ROW(0x36, 0, op_psha, 4, "psha"), ROW(0x37, 0, op_pshb, 4, "pshb"),
    ROW(0x38, 0, op_pulx, 4, "pulx"), ROW(0x39, 0, op_rts, 5, "rts"), ROW(0x3A, 0, op_abx, 1, "abx"),
    ROW(0x3B, 0, op_rti, 10, "rti"), ROW(0x3C, 0, op_pshx, 5, "pshx"), ROW(0x3D, 0, op_mul, 7, "mul"),
    ROW(0x3E, 0, op_wai, 9, "wai"), ROW(0x3F, 0, op_swi, 12, "swi"),
    ACC2(0x40, f_neg, "neg"), ILLEGAL(0x41), ILLEGAL(0x42), ACC2(0x43, f_com, "com"), ACC2(0x44, f_lsr, "lsr"),
    ILLEGAL(0x45), ACC2(0x46, f_ror, "ror"), ACC2(0x47, f_asr, "asr"), ACC2(0x48, f_asl, "asl"),
    ACC2(0x49, f_rol, "rol"), ACC2(0x4A, f_dec, "dec"), ILLEGAL(0x4B), ACC2(0x4C, f_inc, "inc"),
    ACC2(0x4D, f_tst, "tst"), ILLEGAL(0x4E), ACC2(0x4F, f_clr, "clr"),
    ILLEGAL(0x51), ILLEGAL(0x52), ILLEGAL(0x55), ILLEGAL(0x5B), ILLEGAL(0x5E),
    MEM2(0x60, f_neg, "neg", 6, 6), IMM2(0x61, l_and, "aim", 7, 6), IMM2(0x62, l_or, "oim", 7, 6),
    MEM2(0x63, f_com, "com", 6, 6), MEM2(0x64, f_lsr, "lsr", 6, 6), IMM2(0x65, l_eor, "eim", 7, 6),
    MEM2(0x66, f_ror, "ror", 6, 6), MEM2(0x67, f_asr, "asr", 6, 6), MEM2(0x68, f_asl, "asl", 6, 6),
    MEM2(0x69, f_rol, "rol", 6, 6), MEM2(0x6A, f_dec, "dec", 6, 6), MEM2(0x6C, f_inc, "inc", 6, 6),
    MEM2(0x6F, f_clr, "clr", 5, 5),
    ROW(0x6B, 2, op_tim<ea_idx>, 5, "tim"), ROW(0x7B, 2, op_tim<ea_dir>, 4, "tim"),
    ROW(0x6D, 1, op_tst_mem<ea_idx>, 4, "tst"), ROW(0x7D, 2, op_tst_mem<ea_ext>, 6, "tst"),
    ROW(0x6E, 1, op_jmp<ea_idx>, 3, "jmp"), ROW(0x7E, 2, op_jmp<ea_ext>, 3, "jmp"),
    BYTE_OPS(0, 0x80, "a"), BYTE_OPS(1, 0xC0, "b"),
    WORD4(0x83, op_subd, ea_imm16, "subd"), WORD4(0xC3, op_addd, ea_imm16, "addd"),
    WORD4(0x8C, op_cpx, ea_imm16, "cpx"), WORD4(0xCC, op_ldd, ea_imm16, "ldd"),
    WORD4(0x8E, op_lds, ea_imm16, "lds"), WORD4(0xCE, op_ldx, ea_imm16, "ldx"),
    STORE3(0x8F, op_sts, "sts"), STORE3(0xCD, op_std, "std"), STORE3(0xCF, op_stx, "stx"),
    ROW(0x8D, 1, op_bsr, 5, "bsr"), ROW(0x9D, 1, op_jsr<ea_dir>, 5, "jsr"),
    ROW(0xAD, 1, op_jsr<ea_idx>, 5, "jsr"), ROW(0xBD, 2, op_jsr<ea_ext>, 6, "jsr"),
};

// Places each row at its own opcode at compile time and counts the different opcodes met. A second
// row for an opcode would replace the first without raising the count.
struct Table {
  HD6301_OPCODE t[256];
  bool seen[256];
  int distinct = 0;
  constexpr Table() : t(), seen() {
    for (const HD6301_OPCODE &r : rows) {
      t[r.op] = r;
      if (!seen[r.op]) distinct++;
      seen[r.op] = true;
    }
  }
};
constexpr Table table;
// An opcode left out would keep a zeroed row with a null handler; 256 different values of an 8-bit
// opcode leave no gap.
static_assert(table.distinct == 256, "every opcode has its row");
}  // namespace

const HD6301_OPCODE *const hd6301_opcodetab = table.t;
