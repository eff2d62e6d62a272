// Instruction results and cycle charges, one row per case: the instruction
// runs at 0x1000 in supervisor mode (SSP 0x8000, USP 0x7000) unless the row's
// setup says otherwise. Cycles are the charge of the step, before the next
// instruction's first bus access rounds the time to the 4-cycle grain.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

// The code sits apart from the vectors at the bottom of memory, the handlers from 0x2000, the
// operands most rows keep at 0x3000, and the two stacks. Expected program counters and return
// addresses are written as offsets from it, so CODE + 2 means just past a one-word instruction.
const uint32_t CODE = 0x1000;

// One row of a table. Both hooks are plain function pointers, so a lambda given for them cannot
// capture anything: whatever a row needs has to go through the machine passed in or the global
// registers.
struct InstructionCase {
  const char* source;
  // The opcode followed by its extension words, stored from CODE upwards in this order.
  std::vector<uint16_t> words;
  // Runs after the machine has started and before the step, so what it puts in registers, flags,
  // memory or vectors is what the instruction sees.
  void (*setup)(TestMachine&);
  int cycles; // -1: not checked
  // Runs once the step is over, and after the cycle check.
  void (*check)(TestMachine&);
};

// Setup for rows that need nothing beyond the starting state.
void none(TestMachine&) {}

// Lays out the instruction and the vectors, starts the machine, applies the row's setup, runs a
// single step and then compares. The order matters: setup changes the state that start leaves
// behind, and it must be complete before the step.
void run_case(const InstructionCase& c)
{
  // Rows with no setup count on registers and flags being zero after the start: DBF with d0
  // untouched expects the count to go from 0 to 0xFFFF, and BCHG on d0 expects exactly 8.
  TestMachine m;
  uint32_t at = CODE;
  for (uint16_t w : c.words) {
    m.dpoke(at, w);
    at += 2;
  }
  // 0x4E71 is NOP. Eight of them follow the instruction, so words fetched beyond its end are a
  // valid opcode. For a one-word case they fill 0x1002 to 0x1011.
  for (int i = 0; i < 8; i++, at += 2)
    m.dpoke(at, 0x4E71);
  // A vector's address is its number times 4: illegal instruction is number 4, hence 0x10. The
  // handlers have different addresses, so the program counter after the step tells which exception
  // was taken.
  m.lpoke(0x10, 0x2000); // illegal instruction handler
  m.lpoke(0x0C, 0x2100); // address error handler
  m.lpoke(0x20, 0x2200); // privilege violation handler
  m.lpoke(0x14, 0x2300); // division by zero handler
  m.lpoke(0x18, 0x2400); // CHK handler
  m.start(CODE);
  c.setup(m);
  // The step includes the processing of an exception that the instruction raises. That is why the
  // CHK row that traps expects 52 cycles and finds the program counter already at the handler.
  int cycles = m.step();
  if (c.cycles >= 0) {
    // A wrong charge is recorded without ending the test, so the row's results are still checked.
    EXPECT_EQ(cycles, c.cycles) << c.source;
  }
  c.check(m);
}

// Check shared by the rows whose opcode must go to vector 4. The exception pushes six bytes on a
// stack that starts at 0x8000: the status register lands at 0x7FFA and the program counter at
// 0x7FFC.
void expect_illegal(TestMachine& m)
{
  // An ASSERT leaves this function at once, so the fault's details are not compared when no fault
  // took place.
  ASSERT_TRUE(m.faulted);
  EXPECT_EQ(m.fault.number, 4);
  EXPECT_EQ(pc, 0x2000u);
  EXPECT_EQ(m.lpeek(0x8000 - 4), CODE); // the stacked address is the opcode's
}

// Check for rows that run a privileged instruction with user_mode as their setup. The frame is
// looked for below 0x8000, not below the user stack at 0x7000, because exceptions push on the
// supervisor stack.
void expect_privilege_violation(TestMachine& m)
{
  ASSERT_TRUE(m.faulted);
  EXPECT_EQ(m.fault.number, 8);
  EXPECT_EQ(pc, 0x2200u);
  EXPECT_EQ(m.dpeek(0x8000 - 6) & SR_SUPER, 0); // stacked SR: user mode
}

// Setup that leaves the machine in user mode with the whole status register zero. The second
// assignment makes that hold whatever the mode change itself leaves in sr.
void user_mode(TestMachine&)
{
  sr = 0;
  change_to_user_mode();
  sr = 0;
}

// The five condition codes X, N, Z, V and C without the mode and interrupt bits, so a row can
// compare all flags at once and also catch one that should have stayed clear.
uint16_t ccr() { return sr & 0x1F; }

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the rest is
// replaced: "tas (a0) of 0" becomes "tas__a0__of_0". Names must also be unique within a table, so
// two sources there must differ in more than punctuation.
std::string case_name(const ::testing::TestParamInfo<InstructionCase>& info)
{
  std::string n;
  // The cast keeps the argument of isalnum in its valid range where char is signed.
  for (const char* p = info.param.source; *p; p++)
    n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
}

// A single fixture serves all the tables; the prefix given when a table is instantiated keeps
// their tests apart.
class Instructions : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(Instructions, ResultAndCycles) { run_case(GetParam()); }

// Opcodes that lie close to another instruction's pattern. A decoder that tests too few bits would
// run the neighbour instead of taking vector 4, as with 0xE8D0, which differs from the memory
// shift 0xE0D0 in bit 11 alone.
const InstructionCase decode_cases[] = {
  {"link a6,#-4 through line 4 stuff", {0x4E56, 0xFFFC}, [](TestMachine&) { r[14] = 0x1234; }, 16,
   [](TestMachine& m) {
     // LINK pushes a6 at 0x8000 - 4, copies that address to a6 and then adds the displacement:
     // 0x7FFC - 4 = 0x7FF8.
     EXPECT_EQ(m.lpeek(0x7FFC), 0x1234u);
     EXPECT_EQ((uint32_t)r[14], 0x7FFCu);
     EXPECT_EQ((uint32_t)r[15], 0x7FF8u);
   }},
  {"unlk a6 through line 4 stuff", {0x4E5E},
   [](TestMachine& m) {
     // UNLK loads a7 from a6 and pops a6 from there, so a7 ends 4 above 0x7000.
     r[14] = 0x7000;
     m.lpoke(0x7000, 0xABCD);
   },
   12, [](TestMachine&) { EXPECT_EQ((uint32_t)r[14], 0xABCDu); EXPECT_EQ((uint32_t)r[15], 0x7004u); }},
  {"0x4e7c is illegal", {0x4E7C}, none, -1, expect_illegal},
  {"0x4e7f is illegal", {0x4E7F}, none, -1, expect_illegal},
  {"movec (0x4e7a) is illegal", {0x4E7A, 0x0801}, none, -1, expect_illegal},
  {"rtd (0x4e74) is illegal", {0x4E74, 0x0000}, none, -1, expect_illegal},
  {"memory shift with mode 0 (0xe0c0) is illegal", {0xE0C0}, none, -1, expect_illegal},
  {"memory shift with mode 1 (0xe1c8) is illegal", {0xE1C8}, none, -1, expect_illegal},
  {"memory shift with bit 11 set (0xe8d0) is illegal", {0xE8D0}, none, -1, expect_illegal},
  {"asr.w (a0) is the memory shift", {0xE0D0},
   [](TestMachine& m) {
     // The sign bit is copied as the word moves right, so 0x8003 becomes 0xC001. The 1 that falls
     // out at the bottom goes to both C and X.
     r[8] = 0x3000;
     m.dpoke(0x3000, 0x8003);
   },
   12, [](TestMachine& m) { EXPECT_EQ(m.dpeek(0x3000), 0xC001); EXPECT_EQ(ccr(), SR_X | SR_N | SR_C); }},
  {"moveq with bit 8 set (0x7100) is illegal", {0x7100}, none, -1, expect_illegal},
  {"moveq #-1,d0", {0x70FF}, none, 4, [](TestMachine&) { EXPECT_EQ(r[0], -1); EXPECT_EQ(ccr(), SR_N); }},
  {"illegal (0x4afc)", {0x4AFC}, none, -1, expect_illegal},
  {"move ccr,d0 (0x42c0) is illegal on the 68000", {0x42C0}, none, -1, expect_illegal},
  {"tst.w a0 is illegal", {0x4A48}, none, -1, expect_illegal},
  {"tst.w d16(pc) is illegal", {0x4A7A, 0x0010}, none, -1, expect_illegal},
  {"btst #1,#imm is illegal", {0x083C, 0x0001, 0x0005}, none, -1, expect_illegal},
  {"ori.l #x,sr is illegal", {0x00BC, 0x0000, 0x0700}, none, -1, expect_illegal},
  {"cmpi.w #0,d16(pc) is illegal", {0x0C7A, 0x0000, 0x0010}, none, -1, expect_illegal},
  {"addq.b #1,a0 is illegal", {0x5208}, none, -1, expect_illegal},
  {"exg with the 0xc180 encoding is illegal", {0xC180}, none, -1, expect_illegal},
  {"movem.w d0,(a0)+ is illegal", {0x4898, 0x0001}, none, -1, expect_illegal},
  {"movem.w -(a0),d0 is illegal", {0x4CA0, 0x0001}, none, -1, expect_illegal},
};
INSTANTIATE_TEST_SUITE_P(Decode, Instructions, ::testing::ValuesIn(decode_cases), case_name);

// Branch displacements count from the address after the opcode word: 0xFE is -2, and 0x1002 - 2 is
// the branch itself. DBcc does the same from its displacement word. It counts in the low 16 bits,
// so 0x50001 becomes 0x50000 and still branches; the loop ends when the count passes from 0 to
// 0xFFFF.
const InstructionCase flow_cases[] = {
  {"bra.s on itself", {0x60FE}, none, 12, [](TestMachine&) { EXPECT_EQ(pc, CODE); }},
  {"bne.s not taken", {0x6608}, [](TestMachine&) { sr |= SR_Z; }, 8,
   [](TestMachine&) { EXPECT_EQ(pc, CODE + 2); }},
  {"bne.w not taken", {0x6600, 0x0062}, [](TestMachine&) { sr |= SR_Z; }, 12,
   [](TestMachine&) { EXPECT_EQ(pc, CODE + 4); }},
  {"dbf d0 falls through at 0", {0x51C8, 0xFFFE}, none, 16,
   [](TestMachine&) { EXPECT_EQ(r[0] & 0xFFFF, 0xFFFF); EXPECT_EQ(pc, CODE + 4); }},
  {"dbf d0 branches at 1", {0x51C8, 0xFFFE}, [](TestMachine&) { r[0] = 0x50001; }, 12,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x50000); EXPECT_EQ(pc, CODE); }},
  {"dbeq with z set leaves d0", {0x57C8, 0xFFFE},
   [](TestMachine&) {
     // A true condition ends the loop before the count is touched, which is why 7 must survive.
     sr |= SR_Z;
     r[0] = 7;
   },
   12, [](TestMachine&) { EXPECT_EQ(r[0], 7); EXPECT_EQ(pc, CODE + 4); }},
  {"jsr (a0) to an odd address pushes nothing", {0x4E90}, [](TestMachine&) { r[8] = 0x3001; }, -1,
   [](TestMachine& m) {
     ASSERT_TRUE(m.faulted);
     EXPECT_EQ(m.fault.number, 3);
     // The frame of an address error takes 14 bytes. A return address pushed before the fault
     // would have moved a7 down by another 4.
     EXPECT_EQ((uint32_t)r[15], 0x8000u - 14); // only the address-error frame
   }},
  {"trapv with v clear", {0x4E76}, none, 8, [](TestMachine&) { EXPECT_EQ(pc, CODE + 2); }},
  {"chk d1,d0 within bounds", {0x4181},
   [](TestMachine&) {
     // The value must lie from 0 to the bound inclusive; 5 against 9 passes and execution goes on.
     r[0] = 5;
     r[1] = 9;
   },
   10, [](TestMachine&) { EXPECT_EQ(pc, CODE + 2); }},
  {"chk d1,d0 above the bound traps", {0x4181},
   [](TestMachine&) {
     // 10 is above the bound of 9. N is set beforehand because CHK clears it in this case, and the
     // copy of the status register in the frame has to show that.
     r[0] = 10;
     r[1] = 9;
     sr |= SR_N;
   },
   52, [](TestMachine& m) {
     EXPECT_EQ(pc, 0x2400u);
     // The stacked address is that of the next instruction, unlike an illegal opcode, which stacks
     // its own.
     EXPECT_EQ(m.lpeek(0x7FFC), CODE + 2);
     EXPECT_FALSE(m.dpeek(0x7FFA) & SR_N);
   }},
  {"rte in user mode", {0x4E73}, user_mode, -1, expect_privilege_violation},
  {"reset in user mode", {0x4E70}, user_mode, -1, expect_privilege_violation},
  {"reset", {0x4E70}, none, 132, [](TestMachine&) { EXPECT_EQ(pc, CODE + 2); }},
  {"link a7,#-8", {0x4E57, 0xFFF8}, none, 16,
   [](TestMachine& m) {
     EXPECT_EQ(m.lpeek(0x7FFC), 0x7FFCu); // A7 after its decrement
     // 4 bytes for the pushed register and 8 for the displacement.
     EXPECT_EQ((uint32_t)r[15], 0x8000u - 12);
   }},
  {"unlk a7", {0x4E5F}, [](TestMachine& m) { m.lpoke(0x8000, 0x4444); }, 12,
   [](TestMachine&) { EXPECT_EQ((uint32_t)r[15], 0x4444u); }},
  {"bsr to an odd address", {0x6101}, none, -1,
   [](TestMachine& m) {
     // The displacement of 1 gives 0x1002 + 1 = 0x1003. Unlike JSR, BSR has pushed its return
     // address by the time the odd target faults, so the 14-byte frame starts 4 bytes lower.
     ASSERT_TRUE(m.faulted);
     EXPECT_EQ(m.fault.number, 3);
     EXPECT_EQ(m.lpeek(0x8000 - 4), CODE + 2); // the return address was pushed first
     EXPECT_EQ(m.dpeek(0x8000 - 4 - 14) & 0x17, 0x16); // read, supervisor program
   }},
  {"line a stacks its own address", {0xA123}, [](TestMachine& m) { m.lpoke(0x28, 0x2800); }, 36,
   [](TestMachine& m) { EXPECT_EQ(pc, 0x2800u); EXPECT_EQ(m.lpeek(0x7FFC), CODE); }},
  {"jsr keeps pc_high_byte in the return address", {0x4E90}, [](TestMachine&) { r[8] = 0x3000; }, 16,
   [](TestMachine& m) { EXPECT_EQ(pc, 0x3000u); EXPECT_EQ(m.lpeek(0x7FFC), CODE + 2); }},
};
INSTANTIATE_TEST_SUITE_P(Flow, Instructions, ::testing::ValuesIn(flow_cases), case_name);

// The register mask runs in opposite directions. With -(An) the top bit stands for d0, so 0xFF00
// is d0-d7 and 0x0003 is a6-a7; in the other modes bit 0 is d0, so 0x7FFF is d0-a6.
const InstructionCase movem_cases[] = {
  {"movem.l d0-d7,-(a7)", {0x48E7, 0xFF00},
   [](TestMachine&) {
     // Different values, 0x11 to 0x88, so that a register stored in the wrong place shows.
     for (int i = 0; i < 8; i++)
       r[i] = 0x11 * (i + 1);
   },
   72, [](TestMachine& m) {
     // Registers are stored downwards from a7 to d0, which leaves d0 at the lowest address,
     // 0x7FE0, and d7 at 0x7FFC.
     EXPECT_EQ((uint32_t)r[15], 0x8000u - 32);
     for (uint32_t i = 0; i < 8; i++)
       EXPECT_EQ(m.lpeek(0x8000 - 32 + 4 * i), 0x11 * (i + 1));
   }},
  {"movem.l a6-a7,-(a7) stores a7 as it was", {0x48E7, 0x0003}, none, 24,
   [](TestMachine& m) { EXPECT_EQ(m.lpeek(0x7FFC), 0x8000u); }},
  {"movem.l (a7)+,d0-a6", {0x4CDF, 0x7FFF}, none, -1,
   [](TestMachine&) { EXPECT_EQ((uint32_t)r[15], 0x8000u + 15 * 4); }},
  {"movem.w (a0)+,d0-d1 sign-extends", {0x4C98, 0x0003},
   [](TestMachine& m) {
     // A word load fills the whole register: 0x8000 arrives as 0xFFFF8000, while 0x0123 gets a
     // zero upper half. a0 moves by 2 for each of the two words.
     r[8] = 0x3000;
     m.dpoke(0x3000, 0x8000);
     m.dpoke(0x3002, 0x0123);
   },
   20, [](TestMachine&) {
     EXPECT_EQ((uint32_t)r[0], 0xFFFF8000u);
     EXPECT_EQ((uint32_t)r[1], 0x123u);
     EXPECT_EQ((uint32_t)r[8], 0x3004u);
   }},
  {"movem.w d0-d2,-(a0) keeps a0's top byte and stores at 24-bit addresses", {0x48A0, 0xE000},
   [](TestMachine&) {
     // The address bus has 24 bits, so 0x01008006 refers to 0x8006 in memory while the register
     // keeps its top byte. Three words take it down by 6, with d0 at 0x8000 and d2 at 0x8004.
     r[8] = 0x01008006;
     r[0] = 0x1111;
     r[2] = 0x2222;
   },
   20, [](TestMachine& m) {
     EXPECT_EQ((uint32_t)r[8], 0x01008000u);
     EXPECT_EQ(m.dpeek(0x8000), 0x1111);
     EXPECT_EQ(m.dpeek(0x8004), 0x2222);
   }},
};
INSTANTIATE_TEST_SUITE_P(Movem, Instructions, ::testing::ValuesIn(movem_cases), case_name);

// Rows with an empty check are there for the charge alone. Multiplication depends on its operand:
// MULU by an immediate takes 42 cycles plus 2 for each set bit, so 0 costs 42 and 0xFFFF costs 42
// + 32 = 74.
const InstructionCase arithmetic_cases[] = {
  {"addq.w #1,a0 changes all 32 bits, no flags", {0x5248},
   [](TestMachine&) {
     // An address register takes the full 32-bit sum even for a word operation; a 16-bit add would
     // give 0 here. Z is set first to show that it survives a nonzero result.
     r[8] = 0xFFFF;
     sr |= SR_Z;
   },
   8, [](TestMachine&) { EXPECT_EQ(r[8], 0x10000); EXPECT_EQ(ccr(), SR_Z); }},
  {"addq #8 is encoded with 0", {0x5080}, none, 8, [](TestMachine&) { EXPECT_EQ(r[0], 8); }},
  {"sne (a0) stores 0 when z is set", {0x56D0},
   [](TestMachine& m) {
     // Z makes the "not equal" condition false, so a zero byte is stored. The 0x55 put there first
     // proves that the store happens.
     r[8] = 0x3000;
     m.poke(0x3000, 0x55);
     sr |= SR_Z;
   },
   12, [](TestMachine& m) { EXPECT_EQ(m.peek(0x3000), 0); }},
  {"add.l d0,d1", {0xD280}, none, 8, [](TestMachine&) {}},
  {"add.l (a0),d1", {0xD290}, [](TestMachine& m) { r[8] = 0x3000; m.lpoke(0x3000, 5); }, 14,
   [](TestMachine&) { EXPECT_EQ(r[1], 5); }},
  {"add.l #1,d1", {0xD2BC, 0x0000, 0x0001}, none, 16, [](TestMachine&) { EXPECT_EQ(r[1], 1); }},
  {"suba.w #1,a0 from 0", {0x90FC, 0x0001}, none, 12, [](TestMachine&) { EXPECT_EQ((uint32_t)r[8], 0xFFFFFFFFu); }},
  {"cmpa.w #-1,a0 compares all 32 bits", {0xB0FC, 0xFFFF}, [](TestMachine&) { r[8] = -1; }, 10,
   [](TestMachine&) { EXPECT_EQ(ccr(), SR_Z); }},
  {"eor.b d0,d1", {0xB101}, [](TestMachine&) { r[0] = 0xF0; r[1] = 0x3C; }, 4,
   [](TestMachine&) { EXPECT_EQ(r[1], 0xCC); }},
  {"eor.l d0,d1", {0xB181}, none, 8, [](TestMachine&) {}},
  {"addx.b -(a7),-(a7) steps a7 by 2", {0xDF0F},
   [](TestMachine& m) {
     // Byte steps on a7 are 2, which keeps the stack pointer even. The source is taken at 0x7FFE,
     // then the destination at 0x7FFC: 0x10 + 0x20 = 0x30.
     m.poke(0x7FFE, 0x10);
     m.poke(0x7FFC, 0x20);
   },
   20, [](TestMachine& m) { EXPECT_EQ((uint32_t)r[15], 0x7FFCu); EXPECT_EQ(m.peek(0x7FFC), 0x30); }},
  {"addx.b -(a0),-(a0) reads one below then two below", {0xD108},
   [](TestMachine& m) {
     // The same instruction on another address register steps by 1, so the operands are
     // neighbouring bytes.
     r[8] = 0x3002;
     m.poke(0x3001, 0x01);
     m.poke(0x3000, 0x02);
   },
   20, [](TestMachine& m) { EXPECT_EQ((uint32_t)r[8], 0x3000u); EXPECT_EQ(m.peek(0x3000), 0x03); }},
  {"abcd d0,d1: 0x01 + 0x99", {0xC300},
   [](TestMachine&) {
     // In decimal 1 + 99 is 100: the byte becomes 0 and the carry goes to C and X. Z has to be set
     // beforehand, because a zero result leaves it as it was instead of setting it.
     r[0] = 0x01;
     r[1] = 0x99;
     sr |= SR_Z;
   },
   6, [](TestMachine&) { EXPECT_EQ(r[1] & 0xFF, 0); EXPECT_EQ(ccr() & (SR_X | SR_Z | SR_C), SR_X | SR_Z | SR_C); }},
  {"abcd with a non-zero result clears z", {0xC300},
   [](TestMachine&) {
     // The other half of the Z rule: a nonzero result clears it.
     r[0] = 0x01;
     r[1] = 0x01;
     sr |= SR_Z;
   },
   6, [](TestMachine&) { EXPECT_EQ(r[1] & 0xFF, 2); EXPECT_FALSE(sr & SR_Z); }},
  {"sbcd d0,d1: 0x00 - 0x01", {0x8300}, [](TestMachine&) { r[0] = 0x01; }, 6,
   [](TestMachine&) {
     // 0 - 1 borrows from the next digit pair, which leaves decimal 99 with C and X set.
     EXPECT_EQ(r[1] & 0xFF, 0x99);
     EXPECT_EQ(ccr() & (SR_X | SR_N | SR_C), SR_X | SR_N | SR_C);
   }},
  {"mulu #0xffff,d0", {0xC0FC, 0xFFFF}, [](TestMachine&) { r[0] = 2; }, 74,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x1FFFE); }},
  {"muls #0x5555,d0", {0xC1FC, 0x5555}, [](TestMachine&) { r[0] = -1; }, 74,
   [](TestMachine&) { EXPECT_EQ(r[0], -0x5555); EXPECT_EQ(ccr(), SR_N); }},
  {"mulu #0,d0", {0xC0FC, 0x0000}, [](TestMachine&) { r[0] = 7; }, 42,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_Z); }},
  {"exg d0,a0", {0xC188}, [](TestMachine&) { r[0] = 1; r[8] = 2; }, 6,
   [](TestMachine&) { EXPECT_EQ(r[0], 2); EXPECT_EQ(r[8], 1); }},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, Instructions, ::testing::ValuesIn(arithmetic_cases), case_name);

// A count in a register is taken modulo 64, and its full size is charged: LSR.L by 32 costs 8 + 2
// * 32 = 72. At 32 the last bit out is the old top bit, so C is 1; at 33 it is a zero. ASL sets V
// if the sign changes at any point in the shift, not just when the final sign differs.
const InstructionCase shift_cases[] = {
  {"lsr.l d1,d0 by 32", {0xE2A8}, [](TestMachine&) { r[0] = (int32_t)0x80000001; r[1] = 32; }, 72,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_X | SR_Z | SR_C); }},
  {"lsr.l d1,d0 by 33", {0xE2A8}, [](TestMachine&) { r[0] = (int32_t)0x80000001; r[1] = 33; }, 74,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_Z); }},
  {"asr.b d1,d0 by 40", {0xE220}, [](TestMachine&) { r[0] = 0x80; r[1] = 40; }, -1,
   [](TestMachine&) { EXPECT_EQ(r[0], 0xFF); EXPECT_EQ(ccr(), SR_X | SR_N | SR_C); }},
  {"asl.b #1 of 0x40 overflows", {0xE300}, [](TestMachine&) { r[0] = 0x40; }, 8,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x80); EXPECT_EQ(ccr(), SR_N | SR_V); }},
  {"asl.b #8 of 1", {0xE100}, [](TestMachine&) { r[0] = 1; }, 22,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_X | SR_Z | SR_V | SR_C); }},
  {"asl.w d1,d0 by 20", {0xE360}, [](TestMachine&) { r[0] = 1; r[1] = 20; }, -1,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_Z | SR_V); }},
  {"rol.w d1,d0 by 17", {0xE378}, [](TestMachine&) { r[0] = 0x8001; r[1] = 17; }, 40,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x0003); EXPECT_EQ(ccr(), SR_C); }},
  {"rol.w d1,d0 by 64 is by 0", {0xE378},
   [](TestMachine&) {
     // 64 modulo 64 is 0: the value stays, C is cleared and X is kept, while N still follows bit
     // 15 of the unchanged word.
     r[0] = 0x8001;
     r[1] = 64;
     sr |= SR_C | SR_X;
   },
   6, [](TestMachine&) { EXPECT_EQ(r[0], 0x8001); EXPECT_EQ(ccr(), SR_X | SR_N); }},
  {"roxr.b d1,d0 by 0 copies x to c", {0xE230}, [](TestMachine&) { sr |= SR_X; }, 6,
   [](TestMachine&) { EXPECT_EQ(ccr(), SR_X | SR_Z | SR_C); }},
  {"lsl.l #8,d0", {0xE188}, [](TestMachine&) { r[0] = 0x12345678; }, 24,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x34567800); }},
};
INSTANTIATE_TEST_SUITE_P(Shifts, Instructions, ::testing::ValuesIn(shift_cases), case_name);

// NEGX and NBCD compute 0 - operand - X, and NBCD does so in decimal: 0x10 gives 0x90, and 0 with
// X set gives 0x99. Both can clear Z but not set it, so rows that expect Z set it first. TAS takes
// its flags from the byte as it was before bit 7 is set.
const InstructionCase single_operand_cases[] = {
  {"negx.b (a0)", {0x4010}, [](TestMachine& m) { r[8] = 0x3000; m.poke(0x3000, 1); }, 12,
   [](TestMachine& m) { EXPECT_EQ(m.peek(0x3000), 0xFF); }},
  {"negx.l d0", {0x4080}, none, 6, [](TestMachine&) {}},
  {"negx.w d0 of 0 with x", {0x4040}, [](TestMachine&) { sr |= SR_X | SR_Z; }, 4,
   [](TestMachine&) { EXPECT_EQ(r[0], 0xFFFF); EXPECT_EQ(ccr(), SR_X | SR_N | SR_C); }},
  {"negx.w d0 of 0 without x keeps z", {0x4040}, [](TestMachine&) { sr |= SR_Z; }, 4,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), SR_Z); }},
  {"nbcd d0 of 0 with x", {0x4800}, [](TestMachine&) { sr |= SR_X; }, 6,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x99); EXPECT_EQ(ccr() & (SR_X | SR_C), SR_X | SR_C); }},
  {"nbcd d0 of 0 without x", {0x4800}, [](TestMachine&) { sr |= SR_Z; }, 6,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr() & (SR_X | SR_Z | SR_C), SR_Z); }},
  {"nbcd d0 of 0x01", {0x4800}, [](TestMachine&) { r[0] = 0x01; }, 6,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x99); }},
  {"nbcd d0 of 0x10", {0x4800}, [](TestMachine&) { r[0] = 0x10; }, 6,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x90); }},
  {"tas (a0) of 0", {0x4AD0}, [](TestMachine&) { r[8] = 0x3000; sr |= SR_N; }, 16,
   [](TestMachine& m) { EXPECT_EQ(m.peek(0x3000), 0x80); EXPECT_EQ(ccr(), SR_Z); }},
  {"move #0,sr drops to user mode", {0x46FC, 0x0000}, none, 16,
   [](TestMachine&) {
     // Clearing the supervisor bit swaps the stack pointers: a7 becomes the user stack's and the
     // supervisor's value is kept in other_sp.
     EXPECT_EQ(sr, 0);
     EXPECT_EQ((uint32_t)r[15], 0x7000u);
     EXPECT_EQ((uint32_t)other_sp, 0x8000u);
   }},
  {"move #0,sr in user mode", {0x46FC, 0x0000}, user_mode, -1, expect_privilege_violation},
  {"move #0xffff,ccr keeps bits 5-7 clear", {0x44FC, 0xFFFF}, none, 16,
   [](TestMachine&) { EXPECT_EQ(sr & 0xFF, 0x1F); }},
  {"lea d8(a0,d0.w),a1", {0x43F0, 0x0010}, [](TestMachine&) { r[8] = 0x100; r[0] = 0x10002; }, 16,
   [](TestMachine&) { EXPECT_EQ(r[9], 0x112); }},
  {"pea d8(a0,d0.w)", {0x4870, 0x0010}, none, 24, [](TestMachine& m) { EXPECT_EQ(m.lpeek(0x7FFC), 0x10u); }},
  {"move.b (a7)+,d0 steps by 2", {0x101F}, none, 8, [](TestMachine&) { EXPECT_EQ((uint32_t)r[15], 0x8002u); }},
  {"clr.b -(a7) steps by 2", {0x4227}, none, 16, [](TestMachine&) { EXPECT_EQ((uint32_t)r[15], 0x7FFEu); }},
  {"move.w d8(a0,d1.w),d2", {0x3430, 0x1010},
   [](TestMachine& m) {
     // A word index uses the low half of d1, sign-extended: 0xFFFE is -2, so the address is 0x3000
     // + 0x10 - 2 = 0x300E. The other marker is where a full 32-bit index would read.
     r[8] = 0x1000 + 0x2000;
     r[1] = 0x0001FFFE;
     m.dpoke(0x300E, 0x1111);
     m.dpoke(0x2300E, 0x2222);
   },
   -1, [](TestMachine&) { EXPECT_EQ(r[2], 0x1111); }},
  {"move.w d8(a0,d1.l),d2", {0x3430, 0x1810},
   [](TestMachine& m) {
     // Bit 11 of the extension word selects the long index: 0x3000 + 0x10 + 0x1FFFE = 0x2300E.
     r[8] = 0x3000;
     r[1] = 0x0001FFFE;
     m.dpoke(0x300E, 0x1111);
     m.dpoke(0x2300E, 0x2222);
   },
   -1, [](TestMachine&) { EXPECT_EQ(r[2], 0x2222); }},
  {"movea.w #0x8000,a0 sign-extends and keeps the flags", {0x307C, 0x8000}, [](TestMachine&) { sr |= SR_Z; }, 8,
   [](TestMachine&) { EXPECT_EQ((uint32_t)r[8], 0xFFFF8000u); EXPECT_EQ(ccr(), SR_Z); }},
  {"move.b d0,-(a7) writes at a7 - 2", {0x1F00}, [](TestMachine&) { r[0] = 0x5A; }, 8,
   [](TestMachine& m) { EXPECT_EQ((uint32_t)r[15], 0x7FFEu); EXPECT_EQ(m.peek(0x7FFE), 0x5A); }},
  {"move.w d0,(a0)", {0x3080}, [](TestMachine&) { r[8] = 0x3000; }, 8, [](TestMachine&) {}},
  {"move.w d0,d8(a0,d1.w)", {0x3180, 0x1010}, [](TestMachine&) { r[8] = 0x3000; }, 16, [](TestMachine&) {}},
  {"move.l d0,abs.l", {0x23C0, 0x0000, 0x3000}, [](TestMachine&) { r[0] = 0x12345678; }, 20,
   [](TestMachine& m) { EXPECT_EQ(m.lpeek(0x3000), 0x12345678u); }},
};
INSTANTIATE_TEST_SUITE_P(SingleOperand, Instructions, ::testing::ValuesIn(single_operand_cases), case_name);

// Bit numbers are taken modulo 32 in a data register and modulo 8 in memory, so bit 9 of a byte is
// bit 1. Z reports the bit before the change. Changing or clearing a register's bit 16 or above
// costs 2 cycles more: BCHG takes 10 for bit 3 and 12 for bit 19.
const InstructionCase line0_cases[] = {
  {"bchg #3,d0", {0x0840, 0x0003}, none, 10, [](TestMachine&) { EXPECT_EQ(r[0], 8); EXPECT_EQ(ccr(), SR_Z); }},
  {"bchg #19,d0", {0x0840, 0x0013}, none, 12, [](TestMachine&) { EXPECT_EQ(r[0], 0x80000); }},
  {"bclr #19,d0", {0x0880, 0x0013}, [](TestMachine&) { r[0] = 0x80000; }, 14,
   [](TestMachine&) { EXPECT_EQ(r[0], 0); EXPECT_EQ(ccr(), 0); }},
  {"btst #31,d0", {0x0800, 0x001F}, none, 10, [](TestMachine&) { EXPECT_EQ(ccr(), SR_Z); }},
  {"bset #9,(a0) sets bit 1", {0x08D0, 0x0009}, [](TestMachine&) { r[8] = 0x3000; }, 16,
   [](TestMachine& m) { EXPECT_EQ(m.peek(0x3000), 0x02); }},
  {"btst d1,#imm is legal", {0x033C, 0x0005}, [](TestMachine&) { r[1] = 2; }, 8,
   [](TestMachine&) { EXPECT_EQ(ccr(), 0); }},
  {"ori.b #0xff,ccr", {0x003C, 0x00FF}, none, 20, [](TestMachine&) { EXPECT_EQ(sr & 0xFF, 0x1F); }},
  {"ori.w #0x700,sr in user mode", {0x007C, 0x0700}, user_mode, -1, expect_privilege_violation},
  {"andi.w #0xdfff,sr drops to user mode", {0x027C, 0xDFFF}, none, 20,
   [](TestMachine&) { EXPECT_EQ(sr, 0x0700); EXPECT_EQ((uint32_t)r[15], 0x7000u); }},
  {"cmpi.l #0,d0", {0x0C80, 0x0000, 0x0000}, none, 14, [](TestMachine&) { EXPECT_EQ(ccr(), SR_Z); }},
  {"movep.w 0(a0),d0 keeps the high word", {0x0108, 0x0000},
   [](TestMachine& m) {
     // MOVEP reads alternate bytes, high byte first, from 0x3000 and 0x3002. The word form
     // replaces the low half of d0, and 0xAAAA must stay in the upper one.
     r[0] = (int32_t)0xAAAA0000;
     r[8] = 0x3000;
     m.poke(0x3000, 0x12);
     m.poke(0x3002, 0x34);
   },
   16, [](TestMachine&) { EXPECT_EQ((uint32_t)r[0], 0xAAAA1234u); }},
};
INSTANTIATE_TEST_SUITE_P(Line0, Instructions, ::testing::ValuesIn(line0_cases), case_name);

// The quotient goes to the low word and the remainder, with the dividend's sign, to the high word:
// -7 / -2 is 3 remainder -1, or 0xFFFF0003. A quotient that does not fit 16 bits sets V and leaves
// the register alone. 0x80000000 / -1 is such a case, and one that C++ int32_t division cannot
// compute either.
const InstructionCase divide_cases[] = {
  {"divu.w #2,d0 of 8", {0x80FC, 0x0002}, [](TestMachine&) { r[0] = 8; }, 138,
   [](TestMachine&) { EXPECT_EQ(r[0], 4); }},
  {"divu.w #1,d0 of 0x10000 overflows", {0x80FC, 0x0001}, [](TestMachine&) { r[0] = 0x10000; sr |= SR_C; }, 14,
   [](TestMachine&) { EXPECT_EQ(r[0], 0x10000); EXPECT_EQ(ccr() & (SR_N | SR_V | SR_C), SR_N | SR_V); }},
  {"divu.w #0,d0 traps through vector 5", {0x80FC, 0x0000}, [](TestMachine&) { sr |= SR_V | SR_C | SR_N; }, -1,
   [](TestMachine& m) {
     EXPECT_EQ(pc, 0x2300u);
     // The stacked address is past the immediate word as well as the opcode.
     EXPECT_EQ(m.lpeek(0x7FFC), CODE + 4);
     // All three flags were set before the step; the frame must show V and C cleared and N kept.
     EXPECT_EQ(m.dpeek(0x7FFA) & (SR_V | SR_C | SR_N), SR_N);
   }},
  {"divs.w #-1,d0 of 0x80000000 overflows", {0x81FC, 0xFFFF}, [](TestMachine&) { r[0] = (int32_t)0x80000000; }, 22,
   [](TestMachine&) { EXPECT_EQ((uint32_t)r[0], 0x80000000u); EXPECT_TRUE(sr & SR_V); }},
  {"divs.w #-2,d0 of -7", {0x81FC, 0xFFFE}, [](TestMachine&) { r[0] = -7; }, -1,
   [](TestMachine&) { EXPECT_EQ((uint32_t)r[0], 0xFFFF0003u); }},
};
INSTANTIATE_TEST_SUITE_P(Divide, Instructions, ::testing::ValuesIn(divide_cases), case_name);

// Plain RAM that the handlers built per mode take without calls, and the cases next to
// it that must go the full way from the start: the screen is at the top of RAM, as
// after power-on, so that MOVE's writes below it are plain.
void screen_at_the_top(TestMachine&) { shifter_draw_pointer = 0x400000; }
// The rows that fault also pin down how far an address register got: a source's step stays when
// the destination faults afterwards, but an odd (An)+ operand faults with An unchanged.
const InstructionCase plain_ram_cases[] = {
  {"move.w (a0)+,(a0)+ writes past its own source", {0x30D8},
   [](TestMachine& m) {
     // The source step comes before the destination is worked out: the read is at 0x3000, the
     // write at 0x3002, and a0 ends at 0x3004. Working out both addresses first would write the
     // word back onto itself.
     screen_at_the_top(m);
     r[8] = 0x3000;
     m.dpoke(0x3000, 0x8001);
   },
   12,
   [](TestMachine& m) {
     EXPECT_EQ(m.dpeek(0x3002), 0x8001);
     EXPECT_EQ((uint32_t)r[8], 0x3004u);
     EXPECT_EQ(ccr(), SR_N);
   }},
  {"move.l -(a0),-(a0) reads and writes below its own source", {0x2120},
   [](TestMachine& m) {
     // a0 goes to 0x3004 for the read and then to 0x3000 for the write.
     screen_at_the_top(m);
     r[8] = 0x3008;
     m.lpoke(0x3004, 0x12345678);
   },
   24,
   [](TestMachine& m) {
     EXPECT_EQ(m.lpeek(0x3000), 0x12345678u);
     EXPECT_EQ((uint32_t)r[8], 0x3000u);
   }},
  {"move.w (a0)+,(a1) to user mode's protected RAM faults after the source", {0x3298},
   [](TestMachine& m) {
     // The source at 0x3000 is open to user mode and the destination at 0x7FE is not, so the bus
     // error (number 2) comes after a0 has moved.
     user_mode(m);
     screen_at_the_top(m);
     r[8] = 0x3000;
     r[9] = 0x7FE;
   },
   -1,
   [](TestMachine& m) {
     ASSERT_TRUE(m.faulted && m.fault.number == 2 && m.fault.address == 0x7FE);
     EXPECT_EQ((uint32_t)r[8], 0x3002u);
   }},
  {"move.w d0,(a1) to the screen's RAM", {0x3280},
   [](TestMachine& m) {
     screen_at_the_top(m);
     // Replaces the value set one line above, so that the write hits the address where the screen
     // is drawn. Result and charge must match those of plain RAM.
     shifter_draw_pointer = 0x3000;
     r[0] = 0x1234;
     r[9] = 0x3000;
   },
   8, [](TestMachine& m) { EXPECT_EQ(m.dpeek(0x3000), 0x1234); }},
  {"sub.w 2(a0),d0 from user mode's protected RAM faults as a read", {0x9068, 0x0002},
   [](TestMachine& m) {
     // The operand is at 0x7F0 + 2 = 0x7F2. SUB to a data register only reads memory, so the fault
     // has to be reported as a read.
     user_mode(m);
     r[8] = 0x7F0;
   },
   -1, [](TestMachine& m) { EXPECT_TRUE(m.faulted && m.fault.number == 2 && m.fault.action == EA_READ); }},
  {"or.w d0,(a0)+ at an odd address faults before a0 moves", {0x8158},
   [](TestMachine&) { r[8] = 0x3001; }, -1,
   [](TestMachine& m) {
     // The expected action is a write, although OR has to read this operand before it can store
     // the result.
     ASSERT_TRUE(m.faulted && m.fault.number == 3 && m.fault.action == EA_WRITE);
     EXPECT_EQ((uint32_t)r[8], 0x3001u);
   }},
  {"add.w d0,-(a0)", {0xD160},
   [](TestMachine& m) {
     // 0xFFFF + 1 wraps to 0 in 16 bits, with the carry in C and X.
     r[0] = 1;
     r[8] = 0x3002;
     m.dpoke(0x3000, 0xFFFF);
   },
   16,
   [](TestMachine& m) {
     EXPECT_EQ(m.dpeek(0x3000), 0);
     EXPECT_EQ((uint32_t)r[8], 0x3000u);
     EXPECT_EQ(ccr(), SR_X | SR_Z | SR_C);
   }},
};
INSTANTIATE_TEST_SUITE_P(PlainRam, Instructions, ::testing::ValuesIn(plain_ram_cases), case_name);

// The condition codes are kept apart from the register and put together when it is read:
// every value comes back as it was written, and the conditions read the flags written.
TEST(StatusRegister, EveryConditionCodeComesBackAndTheConditionsReadIt)
{
  TestMachine m;
  m.start(CODE);
  // System bytes with the supervisor and trace bits clear, set alone and set together, each
  // combined with all 32 flag patterns. No instruction is run, so the stack pointers need not
  // match the mode written here.
  for (uint16_t system : {0x0000, 0x2700, 0xA300, 0x8000})
    for (uint16_t flags = 0; flags < 0x20; flags++) {
      sr = (uint16_t)(system | flags);
      // The cast makes this a read of the full 16-bit value.
      EXPECT_EQ((uint16_t)sr, system | flags);
      bool c = flags & SR_C, v = flags & SR_V, z = flags & SR_Z, n = flags & SR_N;
      // Indexed by the condition number that Bcc, Scc and DBcc carry in bits 8 to 11. An odd entry
      // is the opposite of the even one before it. With N and V both set and Z clear, for
      // instance, 12 and 14 hold (greater or equal, greater) while 13 and 15 do not.
      const bool expected[16] = {true,   false, !c && !z, c || z, !c,     c,      !z,          z,
                                 !v,     v,     !n,       n,      n == v, n != v, !z && n == v, z || n != v};
      for (int cc = 0; cc < 16; cc++)
        EXPECT_EQ(m68k_condition_holds(cc), expected[cc]) << cc << " " << flags;
    }
}

} // namespace
