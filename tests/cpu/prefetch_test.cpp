// The prefetch queue, the fetch regions chosen by SetPC, the E-clock, and the
// division and bit-count timing functions.
#include <gtest/gtest.h>

#include <csetjmp>

#include "cpu/divide.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "machine/blitter.h"
#include "machine/option.h"
#include "machine/run.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

const uint16_t NOP = 0x4E71;

TEST(Prefetch, MoveFromMemoryOntoTheNextOpcodeExecutesTheNewOpcode)
{
  TestMachine m;
  m.put_words(0x1000, {0x33D0, 0x0000, 0x1006, NOP, NOP}); // move.w (a0),$1006.l
  m.start(0x1000);
  r[8] = 0x3000;
  m.dpoke(0x3000, 0x7005); // moveq #5,d0
  m.step();
  m.step();
  EXPECT_EQ(r[0], 5);
}

TEST(Prefetch, MoveOfAnImmediateOntoTheNextOpcodeDoesNot)
{
  TestMachine m;
  m.put_words(0x1000, {0x33FC, 0x7005, 0x0000, 0x1008, NOP, NOP}); // move.w #$7005,$1008.l
  m.start(0x1000);
  m.step();
  EXPECT_EQ(m.dpeek(0x1008), 0x7005);
  m.step();
  EXPECT_EQ(r[0], 0); // the queued NOP ran
}

TEST(Prefetch, JsrRunsTheTargetsFirstWordAsItWasBeforeThePush)
{
  TestMachine m;
  m.put_words(0x1000, {0x4EB9, 0x0000, 0x2000}); // jsr $2000.l
  m.put_words(0x2000, {0x7207, NOP, NOP});       // moveq #7,d1
  m.start(0x1000, true, 0x2004);                  // the push lands on the routine
  m.step();
  EXPECT_EQ(m.lpeek(0x2000), 0x1006u);
  EXPECT_FALSE(M68000.UseSavedIrd);
  m.step();
  EXPECT_EQ(r[1], 7);
}

TEST(Prefetch, CodeAtTheTopOfRamRunsIntoTheFillerAsLineF)
{
  const uint32_t ram = 0x80000;
  TestMachine m(ram);
  m.lpoke(0x2C, 0x5000);
  m.dpoke(ram - 2, NOP);
  m.start(ram - 2);
  m.step();
  EXPECT_EQ(pc, ram);
  m.step();
  EXPECT_FALSE(m.faulted);
  EXPECT_EQ(pc, 0x5000u); // line F
}

TEST(Prefetch, TheStreamEndsWithABusErrorPastTheFiller)
{
  const uint32_t ram = 0x80000;
  TestMachine m(ram);
  m.start(ram - 2);
  jmp_buf recovery;
  pJmpBuf = &recovery;
  uint32_t fetched = 0;
  if (setjmp(recovery) == 0) {
    for (;;) {
      uint16_t w;
      M68000.FetchWord(w);
      pc += 2;
      fetched++;
    }
  }
  pJmpBuf = nullptr;
  EXPECT_EQ(ExceptionObject.number, 2);
  EXPECT_EQ(ExceptionObject.action, EA_FETCH);
  // The first word fetched is the one at ram - 2; the fetch pointer, a word
  // ahead of pc, reaches ram + 160 on the fetch at ram + 156.
  EXPECT_EQ(ExceptionObject.address, ram + 156);
  EXPECT_EQ(fetched, (158u + 2) / 2 - 1);
}

TEST(Prefetch, CodeRunsFromThePaletteImageAndJumpsBackToRam)
{
  TestMachine m;
  m.put_words(0x2000, {0x7407, NOP, NOP}); // moveq #7,d2
  m.start(0x1000);
  r[8] = 0x2000;
  // Palette register n (0xFF8240 + 2n) lies at byte offset 78 - 2n.
  host_wr16(palette_exec_mem + 78, 0x7005); // moveq #5,d0
  host_wr16(palette_exec_mem + 76, 0x7206); // moveq #6,d1
  host_wr16(palette_exec_mem + 74, 0x4ED0); // jmp (a0)
  M68000.SetPC(0xFF8240);
  m.step();
  m.step();
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[1], 6);
  EXPECT_EQ(pc, 0xFF8244u);
  m.step(); // the RAM block the stream came from is not taken for the palette's
  EXPECT_EQ(pc, 0x2000u);
  m.step();
  EXPECT_EQ(r[2], 7);
}

TEST(Prefetch, CodeRunsFromTheBlittersHalftoneRegisters)
{
  TestMachine m;
  int saved_type = KVLOption.STType;
  KVLOption.STType = STE; // the STE's Blitter: I/O registers that read back as written
  uint16_t code[] = {0x7005, 0x7206, NOP, 0x7407, NOP, NOP}; // moveq #5,d0; moveq #6,d1; nop; moveq #7,d2
  for (int i = 0; i < 6; i++)
    Blit.halftone[i] = code[i];
  m.start(0x1000);
  M68000.SetPC(0xFF8A00);
  for (int i = 0; i < 4; i++)
    m.step();
  KVLOption.STType = saved_type;
  EXPECT_FALSE(m.faulted);
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[1], 6);
  EXPECT_EQ(r[2], 7);
  EXPECT_EQ(pc, 0xFF8A08u);
}

TEST(Prefetch, TheProgramCountersTopByteIsKeptAndStacked)
{
  TestMachine m(0x100000, MEM_TOS_HIGH_BASE);
  m.rom_dpoke(0xFC0100, 0x6102); // bsr.s *+4
  m.rom_dpoke(0xFC0104, NOP);
  m.start(0x1000);
  M68000.SetPC(0x12FC0100);
  EXPECT_EQ(pc, 0xFC0100u);
  EXPECT_EQ(pc_high_byte, 0x12000000u);
  m.step();
  EXPECT_EQ(pc, 0xFC0104u);
  EXPECT_EQ(m.lpeek((uint32_t)r[15]), 0x12FC0102u);
}

TEST(Prefetch, JsrIntoMemoryNotFittedRunsOnes)
{
  TestMachine m(0x80000);
  m.put_words(0x1000, {0x4EB9, 0x0010, 0x0000}); // jsr $100000.l
  m.lpoke(0x2C, 0x5000);
  m.start(0x1000);
  m.step();
  EXPECT_EQ(pc, 0x100000u);
  EXPECT_EQ(prefetch_buf[0], 0xFFFF);
  EXPECT_FALSE(M68000.UseSavedIrd);
  m.step();
  EXPECT_EQ(pc, 0x5000u);
}

TEST(EClock, WaitFollowsThePhaseAndIsTakenOncePerInstruction)
{
  TestMachine m;
  m.start(0x1000);
  Shifter.lines_508 = 0;
  const int expected[10] = {8, 0, 4, 0, 4, 0, 0, 0, 0, 0};
  for (int phase = 0; phase < 10; phase++) {
    cpu_timer = 1000 + phase;
    cpu_cycles = 0;
    M68000.EClockSynced = false;
    EXPECT_EQ(M68000.SyncEClock(ECLOCK_ACIA), expected[phase]) << phase;
    EXPECT_EQ(M68000.EClockWait[ECLOCK_ACIA], expected[phase]);
  }
  cpu_timer = 1002;
  M68000.EClockSynced = false;
  EXPECT_EQ(M68000.SyncEClock(ECLOCK_ACIA), 4);
  cpu_timer = 1000;
  EXPECT_EQ(M68000.SyncEClock(ECLOCK_ACIA), 0); // second access in the instruction
  EXPECT_EQ(M68000.EClockWait[ECLOCK_ACIA], 4);

  KVLOption.STType = 1;
  M68000.EClockSynced = false;
  EXPECT_EQ(M68000.SyncEClock(ECLOCK_HBL), 4); // STF acknowledge at phase 0 with hacks
  KVLOption.STType = 0;
  Shifter.lines_508 = 1; // each 508-cycle line moves the phase by 4
  cpu_timer = 1004;
  M68000.EClockSynced = false;
  EXPECT_EQ(M68000.SyncEClock(ECLOCK_VBL), 8);
  Shifter.lines_508 = 0;
}

// Whole instructions that read the keyboard ACIA, by the E-clock phase they start at:
// MOVE.B abs.w,Dn is 12 cycles plus the access's 6 and its E-clock wait, the MOVE.L 16 plus
// two accesses. With the keyboard processor simulated only the first access of an
// instruction waits, and each instruction waits afresh.
TEST(EClock, AciaReadsByStartPhaseInBothKeyboardModes)
{
  const struct {
    bool simulated;
    int move_b[10], move_l[10];
  } modes[] = {
      {false, {20, 20, 20, 28, 28, 28, 24, 24, 24, 24}, {32, 40, 40, 48, 48, 48, 36, 44, 44, 44}},
      {true, {24, 20, 20, 20, 20, 20, 28, 20, 24, 20}, {32, 28, 28, 28, 28, 28, 36, 28, 32, 28}},
  };
  TestMachine m;
  m.put_words(0x1000, {0x1038, 0xFC00,   // move.b $fffc00.w,d0
                       0x1038, 0xFC00,   // move.b $fffc00.w,d0
                       0x2038, 0xFC00}); // move.l $fffc00.w,d0
  shifter_cycle_base = 0;
  Shifter.lines_508 = 0;
  for (const auto& mode : modes) {
    KVLOption.HD6301Emu = mode.simulated;
    for (int phase = 0; phase < 10; phase++) {
      m.start(0x1000);
      cpu_timer = cpu_cycles + 1000 + phase;
      int first = m.step();
      EXPECT_EQ(first, mode.move_b[phase]) << "simulated " << mode.simulated << " phase " << phase;
      int at = phase + first;
      int second = m.step();
      EXPECT_EQ(second, mode.move_b[at % 10]) << "simulated " << mode.simulated << " phase " << phase;
      at += second;
      EXPECT_EQ(m.step(), mode.move_l[at % 10]) << "simulated " << mode.simulated << " phase " << phase;
    }
  }
  KVLOption.HD6301Emu = 0;
}

TEST(DivideTiming, ExactCycleCounts)
{
  struct {
    uint32_t dividend;
    uint16_t divisor;
    int cycles;
  } divu[] = {{8, 2, 134},          {0, 1, 136},           {0x10000, 1, 10},       {5, 0, 0},
               // counts measured on a 68000 (the single-instruction vectors)
               {0x0EF474F9, 0xDDC3, 124}, {0x02332E87, 0xE404, 118}, {0x3DE239B6, 0x081C, 10}, {0x1118D74A, 0xD74A, 120}};
  for (auto& c : divu)
    EXPECT_EQ(getDivu68kCycles(c.dividend, c.divisor), c.cycles) << c.dividend << "/" << c.divisor;
  struct {
    int32_t dividend;
    int16_t divisor;
    int cycles;
  } divs[] = {{-1, 1, 156},
               {1, 1, 150},
               {(int32_t)0x80000000, -1, 18},
               {5, 0, 0},
               // counts measured on a 68000 (the single-instruction vectors)
               {0x28BA69BD, 0x7C13, 142},
               {0x54CE5435, 0x1C30, 16},
               {(int32_t)0xAAF27A7C, 0x0B80, 18},
               {0x01B8D699, (int16_t)0xD9F7, 138}};
  for (auto& c : divs)
    EXPECT_EQ(getDivs68kCycles(c.dividend, c.divisor), c.cycles) << c.dividend << "/" << c.divisor;
}

TEST(DivideTiming, BitCount)
{
  EXPECT_EQ(count_bits_set_in_word(0x8001), 2);
  EXPECT_EQ(count_bits_set_in_word(0), 0);
  EXPECT_EQ(count_bits_set_in_word(0xFFFF), 16);
}

} // namespace
