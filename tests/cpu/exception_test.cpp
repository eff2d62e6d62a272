// Exception frames, the crash path, trace, and returns and jumps to odd addresses.
#include <gtest/gtest.h>

#include <string>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "test_machine.h"
#include "video/osd.h"

namespace {

const uint32_t CODE = 0x1000;

// A machine with handlers for the vectors that the tests reach.
struct Fixture {
  TestMachine m;
  explicit Fixture(std::initializer_list<uint16_t> code, bool supervisor = true, uint32_t ssp = 0x8000)
  {
    m.put_words(CODE, code);
    for (uint32_t v = 2; v < 48; v++) {
      m.lpoke(4 * v, 0x4000 + 0x10 * v);
      m.dpoke(0x4000 + 0x10 * v, 0x4E71);
    }
    m.start(CODE, supervisor, ssp);
  }
  uint32_t handler(int vector) const { return 0x4000 + 0x10 * (uint32_t)vector; }
};

// The 14-byte frame of a bus or address error at the stack pointer.
struct BusErrorFrame {
  uint16_t status, ir, sr;
  uint32_t address, pc;
  explicit BusErrorFrame(const TestMachine& m)
  {
    uint32_t sp = (uint32_t)r[15];
    status = m.dpeek(sp);
    address = m.lpeek(sp + 2);
    ir = m.dpeek(sp + 6);
    sr = m.dpeek(sp + 8);
    pc = m.lpeek(sp + 10);
  }
};

TEST(ExceptionFrames, IllegalInstructionFromUserMode)
{
  Fixture f({0x4AFC}, false);
  sr |= SR_TRACE | SR_C; // traced, but the exception is not followed by a trace
  int cycles = f.m.step();
  EXPECT_EQ(cycles, 36);
  EXPECT_EQ((uint32_t)r[15], 0x7FFAu);
  EXPECT_EQ(f.m.lpeek(0x7FFC), CODE);
  EXPECT_EQ(f.m.dpeek(0x7FFA), SR_TRACE | SR_C); // stacked SR: user mode
  EXPECT_EQ(sr & (SR_SUPER | SR_TRACE), SR_SUPER);
  EXPECT_EQ(pc, f.handler(4));
  f.m.step();
  EXPECT_EQ(pc, f.handler(4) + 2); // the handler's first instruction ran, no trace
}

TEST(ExceptionFrames, AddressErrorOfAWordWrite)
{
  for (bool supervisor : {true, false}) {
    Fixture f({0x3080}, supervisor); // move.w d0,(a0)
    r[8] = 0x1001;
    f.m.step();
    ASSERT_TRUE(f.m.faulted);
    EXPECT_EQ(pc, f.handler(3));
    BusErrorFrame frame(f.m);
    EXPECT_EQ((uint32_t)r[15], 0x8000u - 14);
    EXPECT_EQ(frame.status & 0x10, 0) << "a write";
    EXPECT_EQ(frame.status & 7, supervisor ? 5 : 1);
    EXPECT_EQ(frame.status & ~0x1F, 0x3080);
    EXPECT_EQ(frame.address, 0x1001u);
    EXPECT_EQ(frame.ir, 0x3080);
    EXPECT_EQ(frame.pc, CODE + 4); // MOVE stacks pc + 2
  }
}

TEST(ExceptionFrames, JumpToAnOddAddressIsAProgramFetch)
{
  for (bool supervisor : {true, false}) {
    Fixture f({0x4ED0}, supervisor); // jmp (a0)
    r[8] = 0x3001;
    f.m.step();
    ASSERT_TRUE(f.m.faulted);
    BusErrorFrame frame(f.m);
    EXPECT_EQ(frame.status & 0x17, supervisor ? 0x16 : 0x12);
    EXPECT_EQ(frame.address, 0x3001u);
  }
}

TEST(ExceptionFrames, StackedProgramCounterFollowsTheAddressingRules)
{
  struct Row {
    const char* what;
    std::initializer_list<uint16_t> code;
    uint32_t a0, a7;
    uint32_t stacked_pc;
  };
  const Row rows[] = {
    {"neg.w abs.l: read-modify-write over both address words", {0x4479, 0x0050, 0x0000}, 0, 0x8000, CODE + 6},
    {"and.b d0,(a0) is not read-modify-write", {0xC110}, 0x500000, 0x8000, CODE + 4},
    {"or.b d0,(a0) is read-modify-write", {0x8110}, 0x500000, 0x8000, CODE + 2},
    {"pea abs.w with a7 odd", {0x4878, 0x1234}, 0, 0x8001, CODE + 4},
    {"pea (a0) with a7 odd", {0x4850}, 0, 0x8001, CODE + 2},
  };
  for (const Row& row : rows) {
    Fixture f(row.code, true, row.a7);
    r[8] = (int32_t)row.a0;
    f.m.step();
    ASSERT_TRUE(f.m.faulted) << row.what;
    EXPECT_EQ(f.m.fault.number, row.a7 & 1 ? 3 : 2) << row.what;
    EXPECT_EQ(M68000.ExceptionPc, row.stacked_pc) << row.what;
  }
}

TEST(ExceptionFrames, ReadsFaultAsReadsAndDestinationsAsWrites)
{
  Fixture t({0x4A51}); // tst.w (a1)
  r[9] = 0x3001;
  t.m.step();
  EXPECT_EQ(t.m.fault.action, EA_READ);
  Fixture c({0x4251}); // clr.w (a1)
  r[9] = 0x3001;
  c.m.step();
  EXPECT_EQ(c.m.fault.action, EA_WRITE);
}

TEST(CrashPath, FrameThatDoesNotFitResetsTheST)
{
  for (uint32_t ssp : {0x0Au, 0x400100u}) {
    Fixture f({0x4AFC}, true, ssp);
    f.m.rom_dpoke(rom_addr + 2, 0x6000); // reset stack pointer 0x6000
    f.m.rom_dpoke(rom_addr + 6, 0x5000); // reset program counter 0x5000
    osd_scroller = "";
    f.m.step();
    EXPECT_EQ(sr, 0x2700) << ssp;
    EXPECT_EQ(f.m.lpeek(0), 0xFFFF6000u) << ssp; // reset vectors copied from the ROM
    EXPECT_EQ(f.m.lpeek(4), 0xFFFF5000u) << ssp;
    EXPECT_NE((uint32_t)r[15], ssp - 6) << "no frame";
    EXPECT_STREQ(osd_scroller.c_str(), "CRASH AND BURN - ST RESET");
  }
}

TEST(CrashPath, TrapsPushWithoutCheckingTheStack)
{
  Fixture f({0x4E41}, true, 0x400100); // trap #1 with the stack above 4 MB
  osd_scroller = "";
  f.m.step();
  ASSERT_TRUE(f.m.faulted); // the push itself faults ...
  EXPECT_EQ(f.m.fault.number, 2);
  EXPECT_EQ(f.m.fault.action, EA_WRITE);
  EXPECT_EQ(f.m.fault.address, 0x4000FCu);
  EXPECT_STREQ(osd_scroller.c_str(), "CRASH AND BURN - ST RESET"); // ... and its frame cannot be built
}

TEST(CrashPath, FaultWhilePushingTheFrameEntersTheHandlerWithA7At0xF000)
{
  Fixture f({0x3080}, true, 0x8001); // move.w d0,(a0) with an odd stack
  r[8] = 0x1001;
  f.m.step();
  EXPECT_EQ((uint32_t)r[15], 0xF000u);
  EXPECT_EQ(pc, f.handler(3));
}

TEST(CrashPath, OutsideARunTheFaultIsOnlyReported)
{
  TestMachine m;
  m.start(CODE);
  old_pc = 0x1234;
  pJmpBuf = nullptr;
  testing::internal::CaptureStdout();
  uint16_t v = m68k_dpeek(0x3001);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Unhandled exception! pc=001234 action=0 address involved=003001\n");
  EXPECT_EQ(v, 0xFFFF);
}

TEST(Trace, FollowsEachInstructionOnceTIsSet)
{
  Fixture f({0x46FC, 0xA700, 0x4E71}); // move.w #$a700,sr ; nop
  EXPECT_EQ(f.m.step(), 16);           // the instruction that sets T is not traced
  EXPECT_EQ(pc, CODE + 4);
  EXPECT_EQ(f.m.step(), 4 + 36); // the next one is
  EXPECT_EQ(pc, f.handler(9));
  EXPECT_EQ(f.m.lpeek((uint32_t)r[15] + 2), CODE + 6);
  EXPECT_FALSE(sr & SR_TRACE);
}

// In the instruction loop, the instruction after the one that gives SR its T is traced
// whichever instruction that is (ORI to SR asks for no interrupt check), and so is the
// first one when the loop starts with T set.
TEST(Trace, InTheInstructionLoop)
{
  struct Row {
    const char* what;
    std::initializer_list<uint16_t> code;
    void (*setup)(TestMachine&);
    uint32_t traced_to; // the address after the traced instruction
  };
  const Row rows[] = {
    {"ori #$8000,sr", {0x007C, 0x8000, 0x4E71, 0x4E71}, nullptr, CODE + 6},
    {"eori #$8000,sr", {0x0A7C, 0x8000, 0x4E71, 0x4E71}, nullptr, CODE + 6},
    {"move #$a700,sr", {0x46FC, 0xA700, 0x4E71, 0x4E71}, nullptr, CODE + 6},
    {"rte", {0x4E73}, [](TestMachine& m) { m.dpoke(0x8000, 0xA700); m.lpoke(0x8002, 0x1100); }, 0x1102},
    {"T set as the loop starts", {0x4E71, 0x4E71}, [](TestMachine&) { sr |= SR_TRACE; }, CODE + 2},
  };
  for (const Row& row : rows) {
    Fixture f(row.code);
    f.m.put_words(0x1100, {0x4E71, 0x4E71});
    f.m.put_words(f.handler(9), {0x4E72, 0x2700}); // the trace handler stops
    if (row.setup != nullptr)
      row.setup(f.m);
    f.m.run_loop(200);
    EXPECT_EQ(pc, f.handler(9)) << row.what;
    EXPECT_EQ(f.m.lpeek((uint32_t)r[15] + 2), row.traced_to) << row.what;
    EXPECT_TRUE(f.m.dpeek((uint32_t)r[15]) & SR_TRACE) << row.what;
  }
}

TEST(OddTargets, ReturnsAndVectorsToOddAddressesRaiseAddressErrors)
{
  struct Row {
    const char* what;
    std::initializer_list<uint16_t> code;
    void (*stack)(TestMachine&);
  };
  const Row rows[] = {
    {"rte", {0x4E73}, [](TestMachine& m) { m.dpoke(0x8000, 0x2700); m.lpoke(0x8002, 0x3001); }},
    {"rts", {0x4E75}, [](TestMachine& m) { m.lpoke(0x8000, 0x3001); }},
    {"rtr", {0x4E77}, [](TestMachine& m) { m.dpoke(0x8000, 0); m.lpoke(0x8002, 0x3001); }},
    {"trap #1 through an odd vector", {0x4E41}, [](TestMachine& m) { m.lpoke(0x84, 0x3001); }},
  };
  for (const Row& row : rows) {
    Fixture f(row.code);
    row.stack(f.m);
    f.m.step();
    ASSERT_TRUE(f.m.faulted) << row.what;
    EXPECT_EQ(f.m.fault.number, 3) << row.what;
    EXPECT_EQ(f.m.fault.address & 0xFFFFFF, 0x3001u) << row.what;
    EXPECT_EQ(pc, f.handler(3)) << row.what;
  }
}

TEST(OddTargets, InterruptToAnOddHandlerRaisesAnAddressError)
{
  Fixture f({0x4E71});
  jmp_buf recovery;
  pJmpBuf = &recovery;
  bool raised = false;
  if (setjmp(recovery) == 0)
    M68000.Interrupt(0x4001);
  else
    raised = true;
  pJmpBuf = nullptr;
  EXPECT_TRUE(raised);
  EXPECT_EQ(ExceptionObject.number, 3);
  EXPECT_EQ(ExceptionObject.action, EA_FETCH);
}

TEST(Stop, WaitsOnItsOwnOpcodeUntilAnInterrupt)
{
  Fixture f({0x4E72, 0x2300}); // stop #$2300
  f.m.step();
  EXPECT_TRUE(cpu_stopped);
  EXPECT_EQ(pc, CODE);
  EXPECT_EQ(sr, 0x2300);
  cpu_cycles = 100;
  f.m.step();
  EXPECT_EQ(cpu_cycles, 0); // the rest of the slice is spent at once
  EXPECT_EQ(pc, CODE);
  M68000.Interrupt(0x5000);
  EXPECT_FALSE(cpu_stopped);
  EXPECT_EQ(f.m.lpeek((uint32_t)r[15] + 2), CODE + 4);
}

TEST(Stop, ToUserModeSwapsTheStacks)
{
  Fixture f({0x4E72, 0x0000});
  f.m.step();
  EXPECT_EQ((uint32_t)r[15], 0x7000u);
  EXPECT_EQ((uint32_t)other_sp, 0x8000u);
  f.m.step(); // still waiting, with no privilege check
  EXPECT_FALSE(f.m.faulted);
  EXPECT_TRUE(cpu_stopped);
}

} // namespace
