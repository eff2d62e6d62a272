// The CPU's view of the ST address space: the read map, the destination rule,
// the direct and guarded write paths, and staged against immediate I/O writes.
#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/iodecoder.h"
#include "machine/mfp.h"
#include "test_machine.h"

namespace {

// How one guarded access ended. The last three fields are copied from ExceptionObject only when
// faulted is true; otherwise they stay 0 and say nothing.
struct Outcome {
  bool faulted;
  int number;
  int action;
  uint32_t address;
};

// Runs f with a recovery point, as the run loop provides one.
Outcome attempt(const std::function<void()>& f)
{
  // The jump buffer lives in this frame, so pJmpBuf is cleared before returning. It is set to null
  // and not to its earlier value, so calls of attempt must not be nested.
  jmp_buf recovery;
  pJmpBuf = &recovery;
  // Set before setjmp and not changed until a jump has come back, so its value is still defined on
  // both paths. A fault leaves f by a jump, so f should hold no object that needs a destructor.
  Outcome o{false, 0, 0, 0};
  if (setjmp(recovery) == 0)
    f();
  else
    o = {true, ExceptionObject.number, ExceptionObject.action, ExceptionObject.address};
  pJmpBuf = nullptr;
  return o;
}

enum Expect { VALUE, BUS_ERROR, ADDRESS_ERROR };

// One read and its expected end. The value field counts only with VALUE; the rows that expect an
// error leave it 0.
struct ReadCase {
  const char* what;
  int size;
  uint32_t address;
  bool supervisor;
  Expect expect;
  uint32_t value;
};

const uint32_t RAM = 0x100000; // 1 MB fitted

class ReadMap : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadMap, Reads)
{
  const ReadCase& c = GetParam();
  TestMachine m(RAM, MEM_TOS_LOW_BASE);
  m.start(0x1000, c.supervisor);
  // The pokes of TestMachine go straight to the host bytes, so they also work in the cases that
  // start in user mode, where a CPU access to address 4 would fault.
  m.lpoke(4, 0x11223344);
  m.dpoke(RAM - 2, 0xBEEF);
  m.rom_dpoke(0xE00100, 0x6004);
  mfp_reg[MFPR_DDR] = 0x5A; // a plain register of the MFP at 0xFFFA05
  uint32_t value = 0;
  Outcome o = attempt([&] {
    value = c.size == 1 ? m68k_peek(c.address) : c.size == 2 ? m68k_dpeek(c.address) : m68k_lpeek(c.address);
  });
  switch (c.expect) {
  case VALUE:
    EXPECT_FALSE(o.faulted) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    break;
  case BUS_ERROR:
  case ADDRESS_ERROR:
    // Without a fault the record holds only zeros, so the test stops here instead of comparing
    // them.
    ASSERT_TRUE(o.faulted) << c.what;
    // 2 and 3 are the 68000's vector numbers for bus error and address error.
    EXPECT_EQ(o.number, c.expect == BUS_ERROR ? 2 : 3) << c.what;
    EXPECT_EQ(o.action, EA_READ) << c.what;
    EXPECT_EQ(o.address, c.address & 0xFFFFFF) << c.what;
    break;
  }
}

// Many rows sit in pairs on either side of a border, such as 0x7FF and 0x800 in user mode. The ROM
// block is 0x40000 bytes, so at 0xE00000 it ends at 0xE3FFFF: the long at 0xE3FFFE has one word
// inside and one past it.
const ReadCase read_cases[] = {
  {"word at the odd top byte of RAM", 2, RAM - 1, true, ADDRESS_ERROR, 0},
  {"long at the top word of RAM reads the filler", 4, RAM - 2, true, VALUE, 0xBEEFFFFF},
  {"supervisor reads RAM at 4", 4, 4, true, VALUE, 0x11223344},
  {"user read below 0x800", 1, 0x7FF, false, BUS_ERROR, 0},
  {"user read at 0x800", 1, 0x800, false, VALUE, 0},
  {"address masked to 24 bits", 4, 0xAB000004, true, VALUE, 0x11223344},
  {"ROM at 0xE00000", 2, 0xE00100, true, VALUE, 0x6004},
  {"the gap after a ROM at 0xE00000", 2, 0xE80000, true, VALUE, 0xFFFF},
  {"a long that runs past a ROM at 0xE00000", 4, 0xE3FFFE, true, VALUE, 0xFFFFFFFF},
  {"0xF00000 is empty", 2, 0xF00000, true, BUS_ERROR, 0},
  {"0xFE0100 reads 0 without a TOS at 0xFC0000", 2, 0xFE0100, true, VALUE, 0},
  {"0xFC0010 without a TOS there", 2, 0xFC0010, true, BUS_ERROR, 0},
  {"the cartridge window without a cartridge", 4, 0xFA0000, true, VALUE, 0xFFFFFFFF},
  {"memory not fitted", 2, 0x200000, true, VALUE, 0xFFFF},
  {"above 4 MB", 1, 0x400000, true, BUS_ERROR, 0},
  {"0xD00000 reads ones", 4, 0xD00000, true, VALUE, 0xFFFFFFFF},
  {"the sound chip in user mode", 1, 0xFF8801, false, BUS_ERROR, 0},
  {"I/O in user mode", 1, 0xFFFA05, false, BUS_ERROR, 0},
  {"I/O in supervisor mode", 1, 0xFFFA05, true, VALUE, 0x5A},
};
INSTANTIATE_TEST_SUITE_P(Edges, ReadMap, ::testing::ValuesIn(read_cases));

// With this base TestMachine maps 0x30000 bytes, and 0xFC0000 + 0x30000 = 0xFF0000. The word at
// 0xFEFFFE is the last one; a long there needs two bytes more and faults.
TEST(ReadMapRom, TosAt0xFC0000EndsAt0xFEFFFF)
{
  TestMachine m(RAM, MEM_TOS_HIGH_BASE);
  m.start(0x1000);
  m.rom_dpoke(0xFEFFFE, 0x1234);
  EXPECT_EQ(m68k_dpeek(0xFEFFFE), 0x1234);
  EXPECT_TRUE(attempt([] { m68k_lpeek(0xFEFFFE); }).faulted);
  EXPECT_TRUE(attempt([] { m68k_dpeek(0xE00000); }).faulted);
}

TEST(ReadMapCartridge, ReadsTheBlockAndNothingPastIt)
{
  TestMachine m(RAM);
  std::vector<uint8_t> block(0x20000, 0xFF);
  // The cartridge pointers are set after the machine is built, because its constructor sets cart
  // to null. The block is stored reversed like RAM, so address 0xFA0000 is its last host byte.
  cart = block.data();
  Cart_End_minus_1 = cart + 0x1FFFF;
  Cart_End_minus_2 = cart + 0x1FFFE;
  Cart_End_minus_4 = cart + 0x1FFFC;
  *(Cart_End_minus_1 - 0) = 0xAB; // 0xFA0000
  *(Cart_End_minus_1 - 0x1FFFF) = 0xCD; // 0xFBFFFF
  m.start(0x1000);
  EXPECT_EQ(m68k_peek(0xFA0000), 0xAB);
  EXPECT_EQ(m68k_dpeek(0xFBFFFE), 0xFFCD);
  // The first word of this long lies in the block and reads 0xFFCD by itself, so the result shows
  // that the whole long reads as ones and is not put together from two halves.
  EXPECT_EQ(m68k_lpeek(0xFBFFFE), 0xFFFFFFFFu); // a long that leaves the window
  cart = nullptr;
}

TEST(ReadMapAbus, LongAtTheEndOfTheOnesRangeFaults)
{
  TestMachine m(RAM);
  m.start(0x1000);
  // The function takes its address from abus. The long at 0xD7FFFE would need bytes up to
  // 0xD80001, while the one at 0xD7FFFC ends on 0xD7FFFF, the last address of the range.
  abus = 0xD7FFFE;
  EXPECT_TRUE(attempt([] { TM68000::m68kReadLFromAddr(); }).faulted);
  abus = 0xD7FFFC;
  EXPECT_FALSE(attempt([] { TM68000::m68kReadLFromAddr(); }).faulted);
}

// DESTINATION_RULE first chooses the target from the address and then stores through it, DIRECT
// passes the address with the value, and GUARDED takes the address from abus.
enum WritePath { DESTINATION_RULE, DIRECT, GUARDED };
// DROPPED means that the write raises nothing and leaves no trace in RAM.
enum WriteResult { WRITTEN, DROPPED, FAULT_BUS, FAULT_ADDRESS };

struct WriteCase {
  const char* what;
  WritePath path;
  int size;
  uint32_t address;
  bool supervisor;
  uint16_t opcode; // ir while the write happens
  WriteResult expect;
};

class WriteMap : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteMap, Writes)
{
  const WriteCase& c = GetParam();
  TestMachine m(RAM, MEM_TOS_HIGH_BASE);
  m.start(0x1000, c.supervisor);
  // No instruction is executed here, so ir is set by hand; the destination rule's answer at
  // address 0 depends on it.
  ir = c.opcode;
  uint32_t a = c.address & 0xFFFFFF;
  // Memory is looked at only for addresses inside the fitted RAM, since the others have no byte
  // there to compare.
  bool ram = a < RAM;
  Outcome o = attempt([&] {
    // All four bytes are equal, so the byte at the address must read 0xA5 after a write of any
    // size. RAM starts as zeros, so 0 there means that nothing was written.
    uint32_t v = 0xA5A5A5A5;
    if (c.path == DESTINATION_RULE) {
      if (c.size == 1)
        m68k_set_dest_b(c.address), set_dest_b((uint8_t)v);
      else if (c.size == 2)
        m68k_set_dest_w(c.address), set_dest_w((uint16_t)v);
      else
        m68k_set_dest_l(c.address), set_dest_l(v);
    } else if (c.path == DIRECT) {
      if (c.size == 1)
        m68k_poke(c.address, (uint8_t)v);
      else if (c.size == 2)
        m68k_dpoke(c.address, (uint16_t)v);
      else
        m68k_lpoke(c.address, v);
    } else {
      abus = c.address;
      if (c.size == 1)
        m68k_poke_abus((uint8_t)v);
      else if (c.size == 2)
        m68k_dpoke_abus((uint16_t)v);
      else
        m68k_lpoke_abus(v);
    }
  });
  switch (c.expect) {
  case WRITTEN:
    EXPECT_FALSE(o.faulted) << c.what;
    ASSERT_TRUE(ram) << c.what;
    EXPECT_EQ(m.peek(a), 0xA5) << c.what;
    break;
  case DROPPED:
    EXPECT_FALSE(o.faulted) << c.what;
    if (ram) {
      EXPECT_EQ(m.peek(a), 0) << c.what;
    }
    break;
  case FAULT_BUS:
  case FAULT_ADDRESS:
    ASSERT_TRUE(o.faulted) << c.what;
    EXPECT_EQ(o.number, c.expect == FAULT_BUS ? 2 : 3) << c.what;
    EXPECT_EQ(o.action, EA_WRITE) << c.what;
    EXPECT_EQ(o.address, a) << c.what;
    // A write that faults must not have changed memory before the exception was raised.
    if (ram) {
      EXPECT_EQ(m.peek(a), 0) << c.what;
    }
    break;
  }
}

const uint16_t NOP = 0x4E71, CLR_W_A1 = 0x4251;

// The two rows for a word at address 0 by the destination rule differ only in ir, which isolates
// the CLR.W case. The rows at 4 and 8 show that the protection in supervisor mode ends between
// them.
const WriteCase write_cases[] = {
  {"user write below 0x800", DESTINATION_RULE, 1, 0x7FF, false, NOP, FAULT_BUS},
  {"user write at 0x800", DESTINATION_RULE, 1, 0x800, false, NOP, WRITTEN},
  {"supervisor byte at 4 by the destination rule", DESTINATION_RULE, 1, 4, true, NOP, FAULT_BUS},
  {"supervisor byte at 8", DESTINATION_RULE, 1, 8, true, NOP, WRITTEN},
  {"CLR.W (A1) may write address 0", DESTINATION_RULE, 2, 0, true, CLR_W_A1, WRITTEN},
  {"another word at address 0", DESTINATION_RULE, 2, 0, true, NOP, FAULT_BUS},
  {"odd word", DESTINATION_RULE, 2, 0x1001, true, NOP, FAULT_ADDRESS},
  {"odd long", DIRECT, 4, 0x1001, true, NOP, FAULT_ADDRESS},
  {"odd byte is fine", DIRECT, 1, 0x1001, true, NOP, WRITTEN},
  {"ROM with a TOS mapped there", DESTINATION_RULE, 2, 0xFC0010, true, NOP, FAULT_BUS},
  {"ROM by MOVE", GUARDED, 2, 0xFC0010, true, NOP, FAULT_BUS},
  {"memory not fitted loses the write", DESTINATION_RULE, 4, 0x200000, true, NOP, DROPPED},
  {"above 4 MB", DIRECT, 1, 0x400000, true, NOP, FAULT_BUS},
  {"MOVE.B to address 0 is dropped", GUARDED, 1, 0, true, NOP, DROPPED},
  {"MOVE.W to address 0 faults", GUARDED, 2, 0, true, NOP, FAULT_BUS},
  {"MOVE.B to address 4 faults", GUARDED, 1, 4, true, NOP, FAULT_BUS},
  {"the direct path has no CLR.W exception", DIRECT, 2, 0, true, CLR_W_A1, FAULT_BUS},
  {"I/O in user mode", DESTINATION_RULE, 1, 0xFFFA0F, false, NOP, FAULT_BUS},
  {"I/O in user mode by MOVE", GUARDED, 2, 0xFF8240, false, NOP, FAULT_BUS},
};
INSTANTIATE_TEST_SUITE_P(Edges, WriteMap, ::testing::ValuesIn(write_cases));

// 0xFFFA0F is the MFP's in-service register A, whose writes clear bits.
TEST(IoWrites, DestinationRuleStagesWhileMoveWritesAtOnce)
{
  TestMachine m;
  m.start(0x1000);
  mfp_reg[MFPR_ISRA] = 0x77;
  ir = 0x4239; // CLR.B abs.l
  m68k_set_dest_b(0xFFFA0F);
  EXPECT_EQ(ioaccess & IOACCESS_SIZE_MASK, 1u);
  EXPECT_EQ(ioad, 0xFFFA0Fu);
  EXPECT_EQ(m68k_dest, (uint8_t*)&iobuffer);
  EXPECT_EQ(iobuffer, 0x77u); // the register was read first
  // The store goes through m68k_dest, which points at iobuffer, so only the buffer changes.
  set_dest_b(0);
  EXPECT_EQ(mfp_reg[MFPR_ISRA], 0x77); // not yet written
  // Forgets the staged write, so that the check of ioaccess at the end speaks for the MOVE path
  // alone.
  ioaccess = 0;

  abus = 0xFFFA0F;
  m68k_poke_abus(0);
  EXPECT_EQ(mfp_reg[MFPR_ISRA], 0);
  EXPECT_EQ(ioaccess & IOACCESS_SIZE_MASK, 0u);
}

// Unlike the test above, this one executes the whole instruction through step, which must carry
// the staged byte to the register and leave no access pending.
TEST(IoWrites, ClrWritesTheRegisterAfterTheInstruction)
{
  TestMachine m;
  m.put_words(0x1000, {0x4239, 0x00FF, 0xFA0F}); // clr.b $fffa0f
  m.start(0x1000);
  mfp_reg[MFPR_ISRA] = 0x77;
  m.step();
  EXPECT_EQ(mfp_reg[MFPR_ISRA], 0);
  EXPECT_EQ(ioaccess & IOACCESS_SIZE_MASK, 0u);
}

TEST(IoWrites, UserModeReadModifyWriteFaultsAsAWrite)
{
  TestMachine m;
  m.put_words(0x1000, {0xD151}); // add.w d0,(a1)
  m.start(0x1000, false);
  // r[9] is A1. ADD to memory reads its operand before it writes, yet the fault must be recorded
  // as a write.
  r[9] = 0xFF8800;
  m.step();
  ASSERT_TRUE(m.faulted);
  EXPECT_EQ(m.fault.number, 2);
  EXPECT_EQ(m.fault.action, EA_WRITE);
}

TEST(IoWrites, AnExceptionDropsTheStagedWrite)
{
  TestMachine m;
  m.start(0x1000);
  // attempt does not touch ioaccess, so the zero checked below must come from raising the
  // exception, though its address has nothing to do with the staged word.
  Outcome o = attempt([] {
    m68k_set_dest_w(0xFF8240);
    exception(BOMBS_BUS_ERROR, EA_READ, 0x400000);
  });
  EXPECT_TRUE(o.faulted);
  EXPECT_EQ(ioaccess, 0u);
}

TEST(Charges, RoundingMovesTheTimeUpToTheBusGrain)
{
  TestMachine m;
  m.start(0x1000);
  cpu_timer = 1000;
  cpu_cycles = 500; // now = 500, aligned
  // 500 + 6 = 506, which is rounded up to the next multiple of 4, 508. Below, a charge of 0 at 502
  // still moves the time to 504.
  TM68000::InstructionTimeRound(6);
  EXPECT_EQ(cpu_time_now(), 508);
  cpu_cycles = 498; // now = 502
  TM68000::InstructionTimeRound(0);
  EXPECT_EQ(cpu_time_now(), 504);
  TM68000::InstructionTime(-4); // the I/O decoder gives cycles back
  EXPECT_EQ(cpu_time_now(), 500);
}

} // namespace
