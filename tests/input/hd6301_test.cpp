// The HD6301 core: instructions with their flags and cycles in every addressing
// mode, interrupts and RTI inside a slice, the slice budget with its carry-over, and
// a program that runs away.
#include "hd6301_fixture.h"

namespace {

// One-letter names for the condition code bits, so that a table row can write its flags as a sum
// such as H | N | V. In the rows C is bit 0, as tpa with only C set gives $C1.
const uint8_t C = HD6301_C, V = HD6301_V, Z = HD6301_Z, N = HD6301_N, I = HD6301_I, H = HD6301_H;

// Direct and extended operands are at $90 ($90-$91 for words); indexed ones are at
// X + 8 with X = $88, unless the case sets X itself.
struct OpCase {
  // Shown in the test's name, where every character other than a letter or digit turns into an
  // underscore.
  const char *name;
  // The instruction's bytes, loaded at $F000. Their number also gives the expected program counter
  // when pc_offset is negative.
  Bytes code;
  // Registers before the step. A word operand uses A as the high byte and B as the low one, so
  // 0x7F, 0xFF is $7FFF for addd.
  uint8_t a, b;
  uint16_t x;
  // The flags before the step, then the bytes put at $90 and $91. Many rows start with a flag set
  // that the instruction must clear, or must leave alone, since a start from zero would not tell
  // the two apart.
  uint8_t ccr, m0, m1;
  // Registers after the step. They are compared in every row, so an instruction that leaves a
  // register alone has to repeat its starting value here.
  uint8_t ea, eb;
  uint16_t ex;
  // The flags after the step, without bits 6 and 7, and the byte then at $90. That byte is
  // compared even when the instruction only reads it, so such rows repeat m0.
  uint8_t eccr, em0;
  // What step() has to return for this one instruction.
  int cycles;
  // The marker is negative because 0 is a real result: bls with offset $FE goes to $F000 + 2 - 2,
  // back onto itself. A taken branch with offset $10 ends at 2 + $10 = $12, one not taken at $02,
  // and jmp idx with X = $F100 at $F108, hence $108.
  int pc_offset;  // where the program counter ends, from $F000; -1: after the code
};

// The first row, traced: $01 + $7F = $80. The low digits carry (H), bit 7 is set (N) and two
// positive numbers gave a negative one (V), while nothing leaves bit 7, so C stays clear. For mul,
// $0C * $0C = $0090, whose low byte has bit 7 set, so C is set. For daa, $41 with H gets $06 added
// and becomes $47; $9A gets $66 added, which wraps to $00 with a carry.
const OpCase op_cases[] = {
    {"adda imm: half carry, overflow", {0x8B, 0x7F}, 0x01, 0, 0x88, 0, 0, 0, 0x80, 0, 0x88, H | N | V, 0, 2, -1},
    {"adca dir with carry in", {0x99, 0x90}, 0xFF, 0, 0x88, C, 0x00, 0, 0x00, 0, 0x88, H | Z | C, 0, 3, -1},
    {"suba idx: borrow", {0xA0, 0x08}, 0x00, 0, 0x88, 0, 0x01, 0, 0xFF, 0, 0x88, N | C, 0x01, 4, -1},
    {"sbcb ext: overflow", {0xF2, 0x00, 0x90}, 0, 0x80, 0x88, C, 0x00, 0, 0, 0x7F, 0x88, V, 0, 4, -1},
    {"cmpa imm", {0x81, 0x80}, 0x7F, 0, 0x88, 0, 0, 0, 0x7F, 0, 0x88, N | V | C, 0, 2, -1},
    {"anda clears V, keeps C", {0x84, 0x0F}, 0xF3, 0, 0x88, V | C, 0, 0, 0x03, 0, 0x88, C, 0, 2, -1},
    {"bitb idx", {0xE5, 0x08}, 0, 0x80, 0x88, 0, 0x80, 0, 0, 0x80, 0x88, N, 0x80, 4, -1},
    {"eora ext", {0xB8, 0x00, 0x90}, 0xFF, 0, 0x88, 0, 0xFF, 0, 0, 0, 0x88, Z, 0xFF, 4, -1},
    {"orab dir", {0xDA, 0x90}, 0, 0x01, 0x88, Z, 0x80, 0, 0, 0x81, 0x88, N, 0x80, 3, -1},
    {"ldaa dir", {0x96, 0x90}, 0x55, 0, 0x88, N, 0x00, 0, 0x00, 0, 0x88, Z, 0, 3, -1},
    {"staa ext", {0xB7, 0x00, 0x90}, 0x80, 0, 0x88, Z | V, 0, 0, 0x80, 0, 0x88, N, 0x80, 4, -1},
    {"stab idx", {0xE7, 0x08}, 0, 0x01, 0x88, 0, 0, 0, 0, 0x01, 0x88, 0, 0x01, 4, -1},
    {"neg ext of $80", {0x70, 0x00, 0x90}, 0, 0, 0x88, 0, 0x80, 0, 0, 0, 0x88, N | V | C, 0x80, 6, -1},
    {"nega of 0", {0x40}, 0, 0, 0x88, C, 0, 0, 0, 0, 0x88, Z, 0, 1, -1},
    {"comb", {0x53}, 0, 0x0F, 0x88, V, 0, 0, 0, 0xF0, 0x88, N | C, 0, 1, -1},
    {"com idx", {0x63, 0x08}, 0, 0, 0x88, 0, 0xFF, 0, 0, 0, 0x88, Z | C, 0x00, 6, -1},
    {"lsra", {0x44}, 0x01, 0, 0x88, N, 0, 0, 0, 0, 0x88, Z | V | C, 0, 1, -1},
    {"lsr ext", {0x74, 0x00, 0x90}, 0, 0, 0x88, 0, 0x02, 0, 0, 0, 0x88, 0, 0x01, 6, -1},
    {"asr idx", {0x67, 0x08}, 0, 0, 0x88, 0, 0x81, 0, 0, 0, 0x88, N | C, 0xC0, 6, -1},
    {"asla", {0x48}, 0x40, 0, 0x88, C, 0, 0, 0x80, 0, 0x88, N | V, 0, 1, -1},
    {"asl idx", {0x68, 0x08}, 0, 0, 0x88, 0, 0x80, 0, 0, 0, 0x88, Z | V | C, 0x00, 6, -1},
    {"rol ext through carry", {0x79, 0x00, 0x90}, 0, 0, 0x88, C, 0x80, 0, 0, 0, 0x88, V | C, 0x01, 6, -1},
    {"rorb", {0x56}, 0, 0x01, 0x88, 0, 0, 0, 0, 0, 0x88, Z | V | C, 0, 1, -1},
    {"ror idx with carry in", {0x66, 0x08}, 0, 0, 0x88, C, 0x00, 0, 0, 0, 0x88, N | V, 0x80, 6, -1},
    {"deca of $80", {0x4A}, 0x80, 0, 0x88, C, 0, 0, 0x7F, 0, 0x88, V | C, 0, 1, -1},
    {"incb of $7F", {0x5C}, 0, 0x7F, 0x88, 0, 0, 0, 0, 0x80, 0x88, N | V, 0, 1, -1},
    {"dec ext", {0x7A, 0x00, 0x90}, 0, 0, 0x88, 0, 0x01, 0, 0, 0, 0x88, Z, 0x00, 6, -1},
    {"inc idx", {0x6C, 0x08}, 0, 0, 0x88, 0, 0xFF, 0, 0, 0, 0x88, Z, 0x00, 6, -1},
    {"tsta clears V and C", {0x4D}, 0x80, 0, 0x88, V | C, 0, 0, 0x80, 0, 0x88, N, 0, 1, -1},
    {"tst ext", {0x7D, 0x00, 0x90}, 0, 0, 0x88, C, 0x00, 0, 0, 0, 0x88, Z, 0x00, 6, -1},
    {"tst idx", {0x6D, 0x08}, 0, 0, 0x88, 0, 0x80, 0, 0, 0, 0x88, N, 0x80, 4, -1},
    {"clr idx", {0x6F, 0x08}, 0, 0, 0x88, N | V | C, 0x55, 0, 0, 0, 0x88, Z, 0x00, 5, -1},
    {"clr ext", {0x7F, 0x00, 0x90}, 0, 0, 0x88, 0, 0x55, 0, 0, 0, 0x88, Z, 0x00, 5, -1},
    {"clra", {0x4F}, 0x12, 0, 0x88, N | C, 0, 0, 0, 0, 0x88, Z, 0, 1, -1},
    {"aim dir", {0x71, 0x0F, 0x90}, 0, 0, 0x88, V, 0xF5, 0, 0, 0, 0x88, 0, 0x05, 6, -1},
    {"aim idx", {0x61, 0xF0, 0x08}, 0, 0, 0x88, 0, 0x0F, 0, 0, 0, 0x88, Z, 0x00, 7, -1},
    {"oim idx", {0x62, 0x80, 0x08}, 0, 0, 0x88, 0, 0x01, 0, 0, 0, 0x88, N, 0x81, 7, -1},
    {"oim dir", {0x72, 0x10, 0x90}, 0, 0, 0x88, 0, 0x01, 0, 0, 0, 0x88, 0, 0x11, 6, -1},
    {"eim dir", {0x75, 0xFF, 0x90}, 0, 0, 0x88, 0, 0xFF, 0, 0, 0, 0x88, Z, 0x00, 6, -1},
    {"eim idx", {0x65, 0x01, 0x08}, 0, 0, 0x88, 0, 0x80, 0, 0, 0, 0x88, N, 0x81, 7, -1},
    {"tim idx leaves memory", {0x6B, 0x80, 0x08}, 0, 0, 0x88, V, 0x80, 0, 0, 0, 0x88, N, 0x80, 5, -1},
    {"tim dir", {0x7B, 0x01, 0x90}, 0, 0, 0x88, 0, 0x80, 0, 0, 0, 0x88, Z, 0x80, 4, -1},
    {"addd imm", {0xC3, 0x00, 0x01}, 0x7F, 0xFF, 0x88, 0, 0, 0, 0x80, 0x00, 0x88, N | V, 0, 3, -1},
    {"addd ext carry", {0xF3, 0x00, 0x90}, 0xFF, 0xFF, 0x88, 0, 0x00, 0x01, 0x00, 0x00, 0x88, Z | C, 0, 5, -1},
    {"subd dir", {0x93, 0x90}, 0, 0, 0x88, 0, 0x00, 0x01, 0xFF, 0xFF, 0x88, N | C, 0, 4, -1},
    {"subd idx", {0xA3, 0x08}, 0x80, 0x00, 0x88, 0, 0x00, 0x01, 0x7F, 0xFF, 0x88, V, 0, 5, -1},
    {"ldd ext", {0xFC, 0x00, 0x90}, 0, 0, 0x88, V, 0x80, 0x00, 0x80, 0x00, 0x88, N, 0x80, 5, -1},
    {"ldd imm", {0xCC, 0x00, 0x00}, 1, 1, 0x88, 0, 0, 0, 0, 0, 0x88, Z, 0, 3, -1},
    {"std idx", {0xED, 0x08}, 0x12, 0x34, 0x88, 0, 0, 0, 0x12, 0x34, 0x88, 0, 0x12, 5, -1},
    {"std dir", {0xDD, 0x90}, 0x80, 0x00, 0x88, 0, 0, 0, 0x80, 0x00, 0x88, N, 0x80, 4, -1},
    {"ldx imm", {0xCE, 0x92, 0x34}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x9234, N, 0, 3, -1},
    {"ldx dir", {0xDE, 0x90}, 0, 0, 0x88, 0, 0x00, 0x00, 0, 0, 0x0000, Z, 0, 4, -1},
    {"stx ext", {0xFF, 0x00, 0x90}, 0, 0, 0x4321, 0, 0, 0, 0, 0, 0x4321, 0, 0x43, 5, -1},
    {"cpx imm: 16 bits with carry", {0x8C, 0x00, 0x01}, 0, 0, 0x0000, 0, 0, 0, 0, 0, 0x0000, N | C, 0, 3, -1},
    {"cpx dir equal", {0x9C, 0x90}, 0, 0, 0x1234, 0, 0x12, 0x34, 0, 0, 0x1234, Z, 0x12, 4, -1},
    {"cpx idx", {0xAC, 0x08}, 0, 0, 0x0088, 0, 0x00, 0x00, 0, 0, 0x0088, 0, 0, 5, -1},
    {"mul: C is bit 7 of the low byte", {0x3D}, 0x0C, 0x0C, 0x88, 0, 0, 0, 0x00, 0x90, 0x88, C, 0, 7, -1},
    {"daa after a half carry", {0x19}, 0x41, 0, 0x88, H, 0, 0, 0x47, 0, 0x88, H, 0, 2, -1},
    {"daa past 99", {0x19}, 0x9A, 0, 0x88, 0, 0, 0, 0x00, 0, 0x88, Z | C, 0, 2, -1},
    {"xgdx", {0x18}, 0x12, 0x34, 0x5678, N, 0, 0, 0x56, 0x78, 0x1234, N, 0, 2, -1},
    {"abx: no flags", {0x3A}, 0, 0x01, 0x00FF, Z, 0, 0, 0, 0x01, 0x0100, Z, 0, 1, -1},
    {"tap", {0x06}, 0xFF, 0, 0x88, 0, 0, 0, 0xFF, 0, 0x88, 0x3F, 0, 1, -1},
    {"tpa sets bits 6 and 7", {0x07}, 0, 0, 0x88, C, 0, 0, 0xC1, 0, 0x88, C, 0, 1, -1},
    {"inx only Z", {0x08}, 0, 0, 0xFFFF, N | V | C, 0, 0, 0, 0, 0x0000, N | Z | V | C, 0, 1, -1},
    {"dex", {0x09}, 0, 0, 0x0001, 0, 0, 0, 0, 0, 0x0000, Z, 0, 1, -1},
    {"lsrd", {0x04}, 0x00, 0x01, 0x88, N, 0, 0, 0, 0, 0x88, Z | V | C, 0, 1, -1},
    {"asld", {0x05}, 0x80, 0x00, 0x88, 0, 0, 0, 0, 0, 0x88, Z | V | C, 0, 1, -1},
    {"sba", {0x10}, 0x00, 0x01, 0x88, 0, 0, 0, 0xFF, 0x01, 0x88, N | C, 0, 1, -1},
    {"cba leaves A", {0x11}, 0x05, 0x05, 0x88, 0, 0, 0, 0x05, 0x05, 0x88, Z, 0, 1, -1},
    {"aba", {0x1B}, 0x08, 0x08, 0x88, 0, 0, 0, 0x10, 0x08, 0x88, H, 0, 1, -1},
    {"tab", {0x16}, 0x00, 0x55, 0x88, V, 0, 0, 0x00, 0x00, 0x88, Z, 0, 1, -1},
    {"tba", {0x17}, 0x00, 0x80, 0x88, 0, 0, 0, 0x80, 0x80, 0x88, N, 0, 1, -1},
    {"sec clc sev clv", {0x0D}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, C, 0, 1, -1},
    {"clv", {0x0A}, 0, 0, 0x88, V | C, 0, 0, 0, 0, 0x88, C, 0, 1, -1},
    {"cli", {0x0E}, 0, 0, 0x88, I, 0, 0, 0, 0, 0x88, 0, 0, 1, -1},
    {"nop $00", {0x00}, 1, 2, 0x88, C, 0, 0, 1, 2, 0x88, C, 0, 1, -1},
    {"wai does nothing", {0x3E}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, 0, 0, 9, -1},
    {"bhi taken", {0x22, 0x10}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, 0, 0, 3, 0x12},
    {"bhi not taken on C", {0x22, 0x10}, 0, 0, 0x88, C, 0, 0, 0, 0, 0x88, C, 0, 3, 0x02},
    {"bls backwards", {0x23, 0xFE}, 0, 0, 0x88, Z, 0, 0, 0, 0, 0x88, Z, 0, 3, 0x00},
    {"bge not taken when N != V", {0x2C, 0x10}, 0, 0, 0x88, N, 0, 0, 0, 0, 0x88, N, 0, 3, 0x02},
    {"blt taken when N != V", {0x2D, 0x10}, 0, 0, 0x88, V, 0, 0, 0, 0, 0x88, V, 0, 3, 0x12},
    {"bgt not taken on Z", {0x2E, 0x10}, 0, 0, 0x88, Z, 0, 0, 0, 0, 0x88, Z, 0, 3, 0x02},
    {"ble taken on Z", {0x2F, 0x10}, 0, 0, 0x88, Z, 0, 0, 0, 0, 0x88, Z, 0, 3, 0x12},
    {"brn never", {0x21, 0x10}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, 0, 0, 3, 0x02},
    {"bmi", {0x2B, 0x10}, 0, 0, 0x88, N, 0, 0, 0, 0, 0x88, N, 0, 3, 0x12},
    {"bvs", {0x29, 0x10}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, 0, 0, 3, 0x02},
    {"jmp idx", {0x6E, 0x08}, 0, 0, 0xF100, 0, 0, 0, 0, 0, 0xF100, 0, 0, 3, 0x108},
    {"jmp ext", {0x7E, 0xF2, 0x00}, 0, 0, 0x88, 0, 0, 0, 0, 0, 0x88, 0, 0, 3, 0x200},
};

// Joins the fixture with a row of the table, so that each row runs as a test of its own and a
// failing one does not hide the rest.
class Hd6301Ops : public Hd6301Test, public ::testing::WithParamInterface<OpCase> {};

// Puts the row's whole starting state in place, runs one instruction and compares everything the
// row describes. Nothing depends on what an earlier row left in the registers or at $90.
TEST_P(Hd6301Ops, ResultFlagsAndCycles) {
  const OpCase &c = GetParam();
  load(0xF000, c.code);
  HD6301_REGS &r = hd6301_regs;
  r.pc = 0xF000;
  r.a = c.a;
  r.b = c.b;
  r.x = c.x;
  r.ccr = c.ccr;
  // Both bytes are written for byte operands too; those rows give 0 for the second one.
  hd6301_mem[0x90] = c.m0;
  hd6301_mem[0x91] = c.m1;
  EXPECT_EQ(step(), c.cycles);
  EXPECT_EQ(r.a, c.ea);
  EXPECT_EQ(r.b, c.eb);
  EXPECT_EQ(r.x, c.ex);
  // Bits 6 and 7 are masked off because they are no flags: tap loads $FF from A, and the row
  // expects just $3F.
  EXPECT_EQ(r.ccr & 0x3F, c.eccr);
  EXPECT_EQ(hd6301_mem[0x90], c.em0);
  // Without an offset the instruction has to end right behind its own bytes, so a wrong
  // instruction length shows up here.
  EXPECT_EQ(r.pc, 0xF000 + (c.pc_offset < 0 ? int(c.code.size()) : c.pc_offset));
}

// Builds the test names from the rows. Googletest accepts letters, digits and underscores here and
// wants each name once, so two rows must not differ in punctuation alone: "nop $00" becomes
// nop__00.
INSTANTIATE_TEST_SUITE_P(Table, Hd6301Ops, ::testing::ValuesIn(op_cases), [](const auto &info) {
  std::string n;
  // The cast keeps isalnum defined for characters with the top bit set, which would be negative
  // where char is signed.
  for (const char *p = info.param.name; *p; p++) n += isalnum(uint8_t(*p)) ? *p : '_';
  return n;
});

// Follows the stack pointer through calls, pushes and pulls. The stack grows downwards and SP
// points at the next free byte, so a word pushed with SP = $FF fills $FE and $FF and leaves SP at
// $FD.
TEST_F(Hd6301Test, SubroutinesAndTheStack) {
  HD6301_REGS &r = hd6301_regs;
  load(0xF000, {0xBD, 0xF1, 0x00});  // jsr $F100
  load(0xF100, {0x3C, 0x38, 0x36, 0x33, 0x39});  // pshx pulx psha pulb rts
  r.pc = 0xF000;
  r.sp = 0xFF;
  r.x = 0xABCD;
  r.a = 0x42;
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(r.pc, 0xF100);
  EXPECT_EQ(r.sp, 0xFD);
  EXPECT_EQ(word(0xFE), 0xF003);  // the return address, low byte at the higher address
  EXPECT_EQ(step(), 5);           // pshx
  EXPECT_EQ(word(0xFC), 0xABCD);
  // Wiped so that the value seen after pulx can only have come from the stack.
  r.x = 0;
  EXPECT_EQ(step(), 4);  // pulx
  EXPECT_EQ(r.x, 0xABCD);
  // A is pushed and then pulled into B, which shows that both use the same byte.
  EXPECT_EQ(step(), 4);  // psha
  EXPECT_EQ(step(), 3);  // pulb
  EXPECT_EQ(r.b, 0x42);
  EXPECT_EQ(step(), 5);  // rts
  EXPECT_EQ(r.pc, 0xF003);
  EXPECT_EQ(r.sp, 0xFF);

  // The offset counts from the instruction after the bsr: $F005 + $7B = $F080. The bytes that
  // follow the bsr are the four stack pointer instructions stepped through below.
  load(0xF003, {0x8D, 0x7B, 0x30, 0x35, 0x31, 0x34});  // bsr +$7B; tsx txs ins des
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(r.pc, 0xF080);
  EXPECT_EQ(word(0xFE), 0xF005);
  // Nothing was loaded at $F080, so the return is done by hand: the program counter goes to the
  // stacked address and SP back to its value before the call.
  r.pc = 0xF005;
  r.sp = 0xFF;
  // The difference of one makes X point at the last byte pushed, while SP points at the free byte
  // below it.
  step();  // tsx: X = SP + 1
  EXPECT_EQ(r.x, 0x100);
  r.x = 0x90;
  step();  // txs: SP = X - 1
  EXPECT_EQ(r.sp, 0x8F);
  step();
  EXPECT_EQ(r.sp, 0x90);
  step();
  EXPECT_EQ(r.sp, 0x8F);
}

// SWI and the trap of an illegal opcode stack PC, X, A, B and CCR and run their handler
// to its RTI inside the one slice, which restores everything.
TEST_F(Hd6301Test, SoftwareInterruptAndRtiWithinOneSlice) {
  HD6301_REGS &r = hd6301_regs;
  // The word at $FFFC is the vector that SWI jumps through.
  set_word(0xFFFC, 0xF200);
  // The handler overwrites A, so finding $11 in it afterwards proves that RTI pulled the stacked
  // copy.
  load(0xF200, {0x86, 0x99, 0x3B});  // ldaa #$99, rti
  load(0xF000, {0x3F});
  r.pc = 0xF000;
  r.sp = 0xFF;
  r.a = 0x11;
  r.b = 0x22;
  r.x = 0x3344;
  r.ccr = C;
  // 12 cycles for the SWI with its stacking, 2 for ldaa and 10 for the RTI: one step() covers the
  // handler as well.
  EXPECT_EQ(step(), 12 + 2 + 10);
  EXPECT_EQ(hd6301_executing_int, 0);  // cleared at the end of the slice
  EXPECT_EQ(r.pc, 0xF001);
  EXPECT_EQ(r.a, 0x11);
  EXPECT_EQ(r.b, 0x22);
  EXPECT_EQ(r.x, 0x3344);
  EXPECT_EQ(r.ccr, C);
  EXPECT_EQ(r.sp, 0xFF);
  // The stacked frame: PC, X, A, B, then CCR with bits 6 and 7 set.
  const Bytes frame = {0xC0 | C, 0x22, 0x11, 0x33, 0x44, 0xF0, 0x01};
  // RTI moves SP but leaves the bytes in memory, so the frame can still be read. It is seven
  // bytes, $F9 to $FF, and CCR comes first because it was pushed last.
  EXPECT_EQ(Bytes(hd6301_mem + 0xF9, hd6301_mem + 0x100), frame);
}

// The opcode table marks an illegal opcode with 0 cycles. The count over all 256 entries matches
// the length of the list, and the loop shows that each listed opcode really traps, so the two
// checks together tie the list to the table.
TEST_F(Hd6301Test, EveryIllegalOpcodeTrapsInNoTime) {
  const uint8_t illegal[] = {0x02, 0x03, 0x12, 0x13, 0x14, 0x15, 0x1C, 0x1D, 0x1E, 0x1F, 0x41, 0x42, 0x45,
                             0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};
  int count = 0;
  for (int op = 0; op < 256; op++) count += hd6301_opcodetab[op].cycles == 0;
  EXPECT_EQ(count, 25);
  // The trap has a vector of its own at $FFEE, apart from that of SWI.
  set_word(0xFFEE, 0xF300);
  hd6301_mem[0xF300] = 0x3B;  // rti
  for (uint8_t op : illegal) {
    SCOPED_TRACE(op);
    // Set again in each round, so that one failing opcode does not upset the next.
    hd6301_regs.pc = 0xF000;
    hd6301_regs.sp = 0xFF;
    hd6301_mem[0xF000] = op;
    EXPECT_EQ(step(), 0 + 10);  // the trap, then the handler's RTI
    // The stacked address is already past the opcode, so RTI goes on with the next byte and does
    // not trap again.
    EXPECT_EQ(hd6301_regs.pc, 0xF001);
    EXPECT_EQ(hd6301_regs.sp, 0xFF);
  }
}

// Opcode $1A does not halt the core: it prints its name, costs 4 cycles and moves on by one byte.
// The capture has to start before the step, as the text goes to standard output.
TEST_F(Hd6301Test, SleepPrintsAndCarriesOn) {
  hd6301_mem[0xF000] = 0x1A;
  hd6301_regs.pc = 0xF000;
  testing::internal::CaptureStdout();
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "slp_inh\n");
  EXPECT_EQ(hd6301_regs.pc, 0xF001);
}

// A timer interrupt that falls due at the end of a slice runs to its RTI before the
// slice returns; the next interrupt waits for the handler to clear the flag.
TEST_F(Hd6301Test, TimerInterruptRunsToItsRtiInsideTheSlice) {
  HD6301_REGS &r = hd6301_regs;
  // The cli lets the interrupt in; the bra then jumps to itself at $F001 and burns cycles until it
  // comes.
  load(0xF000, {0x0E, 0x20, 0xFE});  // cli; bra *
  // The vector of the output compare interrupt.
  set_word(0xFFF4, 0xF100);
  // The handler: count in $80, clear OCF (status read, then compare write) 0x1000 cycles on, rti.
  load(0xF100, {0x7C, 0x00, 0x80, 0x96, 0x08, 0xDC, 0x09, 0xC3, 0x10, 0x00, 0xDD, 0x0B, 0x01, 0x01, 0x01,
                0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                0x01, 0x01, 0x3B});
  r.pc = 0xF000;
  // Only the output compare interrupt is enabled. The registers are set directly in the array
  // here, not by a program writing to them.
  hd6301_iram[HD6301_TCSR] = TCSR_EOCI;
  hd6301_iram[HD6301_OCR_HIGH] = 0x00;
  hd6301_iram[HD6301_OCR_LOW] = 60;  // the counter reaches it late in the first slice
  int got = hd6301_run_cycles(64);
  EXPECT_EQ(hd6301_mem[0x80], 1);
  EXPECT_GT(got, 64);  // the handler ran past the budget to its RTI
  // The interrupted loop lies within $F000 to $F00F, so the high digits are enough to show that
  // RTI went back to it.
  EXPECT_EQ(r.pc & 0xFFF0, 0xF000);
  EXPECT_EQ(hd6301_iram[HD6301_TCSR] & TCSR_OCF, 0);
  EXPECT_EQ(hd6301_executing_int, 0);
  // The cycles run beyond the budget are remembered, and later slices run shorter to make up for
  // them.
  EXPECT_EQ(hd6301_carry_over, got - 64);
  // 40 slices of 64 are 2560 cycles at most, short of the $1000 (4096) the handler put between two
  // compares. The next 40 bring the total to about 5120, past the second compare but well before a
  // third.
  for (int i = 0; i < 40; i++) hd6301_run_cycles(64);
  EXPECT_EQ(hd6301_mem[0x80], 1);  // not due again within 0x1000 cycles
  for (int i = 0; i < 40; i++) hd6301_run_cycles(64);
  EXPECT_EQ(hd6301_mem[0x80], 2);
}

// The serial receive interrupt needs RIE and a waiting byte; reading RDR ends it.
TEST_F(Hd6301Test, SerialReceiveInterrupt) {
  HD6301_REGS &r = hd6301_regs;
  load(0xF000, {0x0E, 0x20, 0xFE});
  // The vector of the serial interrupt.
  set_word(0xFFF0, 0xF100);
  load(0xF100, {0x96, 0x12, 0x97, 0x81, 0x7C, 0x00, 0x80, 0x3B});  // ldaa RDR; staa $81; inc $80; rti
  r.pc = 0xF000;
  hd6301_iram[HD6301_TRCSR] = TRCSR_RE | TRCSR_RIE | TRCSR_TDRE;
  // The receiver and its interrupt are enabled but no byte has arrived, so the handler must not
  // run yet.
  hd6301_run_cycles(64);
  EXPECT_EQ(hd6301_mem[0x80], 0);
  // Hands the byte to the core's receiver, which raises the request.
  hd6301_transmit_byte(0x80);
  hd6301_run_cycles(64);
  // A second slice gives a request that was still pending the chance to run the handler again; a
  // count of 1 shows that reading RDR ended it.
  hd6301_run_cycles(64);
  EXPECT_EQ(hd6301_mem[0x80], 1);
  EXPECT_EQ(hd6301_mem[0x81], 0x80);
}

TEST_F(Hd6301Test, SliceBudgetTakesTheCarryOverInSteps) {
  // The fill stops at $FFEF, so the vectors from $FFF0 up keep their values.
  memset(hd6301_mem + 0xF000, 0x01, 0xFF0);  // nops, 1 cycle each
  hd6301_regs.pc = 0xF000;
  // A debt of 30 cycles is not paid at once: the first slice gives up 20 and runs 64 - 20 = 44,
  // the second gives up the remaining 10 and runs 54.
  hd6301_carry_over = 30;
  EXPECT_EQ(hd6301_run_cycles(64), 44);
  EXPECT_EQ(hd6301_carry_over, 10);
  EXPECT_EQ(hd6301_run_cycles(64), 54);
  EXPECT_EQ(hd6301_carry_over, 0);
  // An overshoot: a 3-cycle instruction at the end of a 64-cycle budget.
  hd6301_regs.pc = 0xF000;
  // The 63 nops from $F000 to $F03E leave one cycle of the budget. The brn still starts and runs
  // to its end, so the slice takes 63 + 3 = 66 and carries 2 over.
  hd6301_mem[0xF03F] = 0x21;  // brn: 3 cycles at cycle 63
  EXPECT_EQ(hd6301_run_cycles(64), 66);
  EXPECT_EQ(hd6301_carry_over, 2);
  // Both counters add up the cycles really run, not the budgets: three budgets of 64, less the 30
  // owed at the start, plus the 2 overrun, make 164.
  EXPECT_EQ(hd6301_vbl_cycles, 44 + 54 + 66);
  EXPECT_EQ(hd6301_cpu.total_cycles, uint32_t(44 + 54 + 66));
}

// The crash is sticky: a further slice returns -1 as well, and it takes hd6301_reset to clear the
// flag and put the program counter at $F000.
TEST_F(Hd6301Test, InstructionAtFFFFCrashes) {
  hd6301_regs.pc = 0xFFFF;
  EXPECT_EQ(hd6301_run_cycles(64), -1);
  EXPECT_TRUE(hd6301_crashed);
  EXPECT_EQ(hd6301_run_cycles(64), -1);
  hd6301_reset(0);
  EXPECT_FALSE(hd6301_crashed);
  EXPECT_EQ(hd6301_regs.pc, 0xF000);
}

TEST_F(Hd6301Test, JumpBelowRamCrashesInsideTheSlice) {
  load(0xF000, {0x01, 0x7E, 0x00, 0x50});  // nop; jmp $0050
  hd6301_regs.pc = 0xF000;
  EXPECT_EQ(hd6301_run_cycles(64), -1);
  // The nop and the jmp took 1 + 3 cycles before the crash. The balance of the slice is stored
  // even then, and is negative because most of the budget was left.
  EXPECT_EQ(hd6301_carry_over, 4 - 64);
}

// Unlike the jump to $0050 in the test above, a slice that begins at $1234 is no crash. The core
// starts over at $F000 with interrupts masked, and the restart costs no cycles: a budget of 8 runs
// 8 nops.
TEST_F(Hd6301Test, ProgramCounterOutsideRomAndRamRestartsTheProgram) {
  memset(hd6301_mem + 0xF000, 0x01, 0x100);
  hd6301_regs.pc = 0x1234;
  hd6301_regs.ccr = 0;
  EXPECT_EQ(hd6301_run_cycles(8), 8);
  EXPECT_EQ(hd6301_regs.pc, 0xF008);
  EXPECT_TRUE(hd6301_regs.ccr & I);
  EXPECT_FALSE(hd6301_crashed);
}

// A handler that never reaches its RTI, or a trap vector that points at an illegal
// opcode (each trap takes no time), still ends the slice.
TEST_F(Hd6301Test, RunawayHandlersAreBounded) {
  load(0xF000, {0x3F});  // swi
  set_word(0xFFFC, 0xF100);
  load(0xF100, {0x20, 0xFE});  // bra *
  hd6301_regs.pc = 0xF000;
  int got = hd6301_run_cycles(64);
  // Inside a handler the slice goes on past its budget in wait of the RTI, so the result exceeds
  // 64; the upper limit shows that this wait ends.
  EXPECT_GT(got, 64);
  EXPECT_LT(got, 64 + 4096);

  hd6301_regs.pc = 0xF000;
  hd6301_mem[0xF000] = 0x02;  // illegal
  // The handler's first instruction is the illegal opcode itself, so the cycle count stands still
  // and cannot by itself end the loop.
  set_word(0xFFEE, 0xF000);  // the trap lands on it again
  // The endless handler above left an overrun behind, which would shorten this slice.
  hd6301_carry_over = 0;
  got = hd6301_run_cycles(64);
  EXPECT_LE(got, 64 + 4096);
}

// Saves a known state, wipes it and loads it back. Passing 1 saves into the block and 0 loads from
// it; both return the block's size.
TEST_F(Hd6301Test, StateBlockRestoresRegistersRamAndOnChipRegisters) {
  HD6301_REGS &r = hd6301_regs;
  r.a = 1, r.b = 2, r.x = 0x3456, r.sp = 0xC0, r.pc = 0xF123, r.ccr = 0x15;
  hd6301_cpu.total_cycles = 123456;
  // A pattern that differs from byte to byte, so that shifted RAM would be noticed. The 128 bytes
  // from $80 fill offsets 28 to 155 of the block, and the first one is $80 * 3 cut to 8 bits, $80
  // again.
  for (int i = 0x80; i < 0x100; i++) hd6301_mem[i] = uint8_t(i * 3);
  for (int i = 0; i < HD6301_IREG_COUNT; i++) hd6301_iram[i] = uint8_t(0xA0 + i);
  uint8_t block[HD6301_STATE_SIZE];
  EXPECT_EQ(hd6301_load_save(1, block), HD6301_STATE_SIZE);
  EXPECT_EQ(block[28], 0x80);  // RAM from $80 at offset 28, on-chip registers at 156
  EXPECT_EQ(block[156], 0xA0);
  HD6301_REGS saved = r;
  // All four parts are wiped first, so what is compared below can only come from the block.
  memset(&r, 0, sizeof r);
  hd6301_cpu.total_cycles = 0;
  memset(hd6301_mem + 0x80, 0, 0x80);
  memset(hd6301_iram, 0, sizeof hd6301_iram);
  EXPECT_EQ(hd6301_load_save(0, block), HD6301_STATE_SIZE);
  EXPECT_EQ(memcmp(&r, &saved, sizeof r), 0);
  EXPECT_EQ(hd6301_cpu.total_cycles, 123456u);
  EXPECT_EQ(hd6301_mem[0xFF], uint8_t(0xFF * 3));
  EXPECT_EQ(hd6301_iram[20], 0xA0 + 20);
}

TEST_F(Hd6301Test, AccessPastTheTopOfMemoryIsReportedAndDropped) {
  testing::internal::CaptureStdout();
  // The high byte comes from $FFFF. The low byte would be at $10000, which is reported and read as
  // 0.
  EXPECT_EQ(hd6301_getw(0xFFFF), 0x0000 | hd6301_mem[0xFFFF] << 8);
  // Of the two bytes only the high one, $12, has a place; $34 is reported and dropped, and does
  // not wrap round to address 0.
  hd6301_putw(0xFFFF, 0x1234);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mem_getb: addr=10000\nmem_putb: addr=10000\n");
  EXPECT_EQ(hd6301_mem[0xFFFF], 0x12);
}

}  // namespace
