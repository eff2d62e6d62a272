// The Blitter against a plain model of the chip written out word by word, on the same
// memory; its registers; and its turns on the bus with the CPU.
#include <vector>

#include "cpu/dispatch.h"
#include "machine/blitter.h"
#include "machine/iodecoder.h"
#include "machine_fixture.h"

namespace {

// A blit as a program sets it up; counts as written (0 = 65536).
struct BlitSetup {
  uint32_t src = 0x10000, dest = 0x40000;
  int16_t src_x_inc = 2, src_y_inc = 2, dest_x_inc = 2, dest_y_inc = 2;
  uint16_t x_count = 4, y_count = 3;
  uint16_t end_mask[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  int hop = 2, op = 3, line = 0, skew = 0;
  bool smudge = false, nfsr = false, fxsr = false;
};

uint16_t halftone_pattern(int i) { return uint16_t(0x1111 * (i + 1) ^ (i << 9)); }

// The chip as its manual describes it, one word at a time, on a copy of ST RAM.
class Model {
public:
  std::vector<uint16_t> ram;  // words; what lies above reads as all ones
  uint32_t src = 0, dest = 0;
  int line = 0;
  unsigned accesses = 0;  // bus accesses of the blit, each 4 cycles; the extra first read is free

  explicit Model(uint32_t ram_bytes) : ram(ram_bytes / 2) {}

  uint16_t read(uint32_t a) {
    accesses++;
    a &= 0xFFFFFE;
    return a / 2 < ram.size() ? ram[a / 2] : 0xFFFF;
  }
  void write(uint32_t a, uint16_t v) {
    accesses++;
    a &= 0xFFFFFE;
    if (a >= 8 && a / 2 < ram.size()) ram[a / 2] = v;
  }

  // Bit by bit from the operation's truth table: bit (NOT s)*2 + (NOT d) of op.
  static uint16_t combine(int op, uint16_t s, uint16_t d) {
    uint16_t r = 0;
    for (int b = 0; b < 16; b++) {
      int sb = s >> b & 1, db = d >> b & 1;
      r |= uint16_t((op >> ((1 - sb) * 2 + (1 - db)) & 1) << b);
    }
    return r;
  }

  // buffer: the 32 bits of source the chip holds when the blit starts.
  void blit(const BlitSetup &s, uint32_t buffer = 0) {
    const long words = s.x_count ? s.x_count : 65536, lines = s.y_count ? s.y_count : 65536;
    const bool uses_source = s.op % 5 != 0 && (s.hop >= 2 || (s.hop == 1 && s.smudge));
    const bool backwards = s.src_x_inc < 0;
    // The two source words the chip holds; the newer is in the low half when reading forwards.
    uint16_t older = uint16_t(backwards ? buffer : buffer >> 16), newer = uint16_t(backwards ? buffer >> 16 : buffer);
    auto take = [&](uint16_t w) { older = newer, newer = w; };
    src = s.src, dest = s.dest, line = s.line;
    for (long y = 0; y < lines; y++) {
      // The line's source words lie at consecutive steps from src; after its last read
      // the source moves on by the line step.
      const long reads = (s.fxsr ? 1 : 0) + (uses_source ? words - (s.nfsr ? 1 : 0) : 0);
      const uint32_t line_src = src;
      long next = 0;
      auto read_next = [&] { return read(line_src + uint32_t(next++ * s.src_x_inc)); };
      if (s.fxsr) {
        take(read_next());
        accesses--;
      }
      for (long x = 0; x < words; x++) {
        const bool first = x == 0, last = x == words - 1;
        if (uses_source) take(s.nfsr && last ? 0 : read_next());
        uint32_t window = backwards ? uint32_t(newer) << 16 | older : uint32_t(older) << 16 | newer;
        uint16_t shifted = uint16_t(window >> s.skew);
        uint16_t pattern = halftone_pattern(s.smudge ? shifted & 15 : line);
        uint16_t value = s.hop == 0 ? 0xFFFF : s.hop == 1 ? pattern : s.hop == 2 ? shifted : uint16_t(shifted & pattern);
        uint16_t mask = first ? s.end_mask[0] : last ? s.end_mask[2] : s.end_mask[1];
        bool reads_dest = mask != 0xFFFF || !(s.op == 0 || s.op == 3 || s.op == 12 || s.op == 15);
        uint16_t d = reads_dest ? read(dest) : 0;
        write(dest, uint16_t((d & ~mask) | (combine(s.op, value, d) & mask)));
        dest = (dest + uint32_t(last ? s.dest_y_inc : s.dest_x_inc)) & 0xFFFFFE;
      }
      src = (line_src + uint32_t((reads ? reads - 1 : 0) * s.src_x_inc + s.src_y_inc)) & 0xFFFFFE;
      line = (line + (s.dest_y_inc < 0 ? 15 : 1)) & 15;
    }
  }
};

class BlitterTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    Blitter_Reset();
    disable_speed_limiting = true;
    init_timings();
    uint32_t seed = 12345;
    for (uint32_t a = 0; a < mem_len; a += 2) {
      seed = seed * 1103515245 + 12345;
      host_wr16(Mem_End_minus_2 - a, uint16_t(seed >> 16));
    }
  }
  void TearDown() override { runstate = RUNSTATE_STOPPED; }

  static uint16_t st_word(uint32_t a) { return ram_dpeek(a); }
  static void put_words(uint32_t a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) host_wr16(Mem_End_minus_2 - a, w), a += 2;
  }

  // The registers as a program writes them, the control word last.
  static void program(const BlitSetup &s, uint8_t control) {
    for (int i = 0; i < 16; i++) io_write_w(0xFF8A00 + 2 * uint32_t(i), halftone_pattern(i));
    io_write_w(0xFF8A20, uint16_t(s.src_x_inc));
    io_write_w(0xFF8A22, uint16_t(s.src_y_inc));
    io_write_l(0xFF8A24, s.src);
    for (int i = 0; i < 3; i++) io_write_w(0xFF8A28 + 2 * uint32_t(i), s.end_mask[i]);
    io_write_w(0xFF8A2E, uint16_t(s.dest_x_inc));
    io_write_w(0xFF8A30, uint16_t(s.dest_y_inc));
    io_write_l(0xFF8A32, s.dest);
    io_write_w(0xFF8A36, s.x_count);
    io_write_w(0xFF8A38, s.y_count);
    io_write_w(0xFF8A3A, uint16_t(s.hop << 8 | s.op));
    io_write_w(0xFF8A3C, uint16_t((control | (s.smudge ? 0x20 : 0) | s.line) << 8 | s.skew |
                                  (s.nfsr ? 0x40 : 0) | (s.fxsr ? 0x80 : 0)));
  }

  // Runs the blit in HOG mode as the CPU would start it after the writing instruction.
  static void run_blit(const BlitSetup &s) {
    program(s, 0xC0);
    ASSERT_TRUE(ioaccess & IOACCESS_FLAG_DO_BLIT);
    runstate = RUNSTATE_RUNNING;
    Blitter_Start_Now();
    runstate = RUNSTATE_STOPPED;
  }

  // Blits on the chip and on the model from the same memory and compares the outcome.
  void check(const BlitSetup &s, const std::string &what) {
    Model m(mem_len);
    for (uint32_t a = 0; a < mem_len; a += 2) m.ram[a / 2] = st_word(a);
    m.blit(s, Blit.src_buffer);
    int32_t before = cpu_time_now();
    run_blit(s);
    EXPECT_FALSE(Blit.busy) << what;
    // 8 cycles to start, then only the reads the operation needs and the writes.
    EXPECT_EQ(int64_t(8) + 4 * int64_t(m.accesses), time_diff(cpu_time_now(), before)) << what;
    EXPECT_EQ(0u, Blit.y_count) << what;
    EXPECT_EQ(m.dest, Blit.dest_address) << what;
    EXPECT_EQ(m.line, Blit.line_number) << what;
    bool source_counts = s.op % 5 != 0 && (s.hop >= 2 || (s.hop == 1 && s.smudge)) &&
                         !(s.x_count == 1 && s.nfsr && s.fxsr);
    if (source_counts) {
      EXPECT_EQ(m.src, Blit.src_address) << what;
    }
    int wrong = 0;
    for (uint32_t a = 0; a < mem_len && wrong < 3; a += 2) {
      if (m.ram[a / 2] != st_word(a)) {
        ADD_FAILURE() << what << ": word at " << std::hex << a << " is " << st_word(a) << ", the model has "
                      << m.ram[a / 2];
        wrong++;
      }
    }
  }
};

TEST_F(BlitterTest, EveryLogicOperationWithEachHalftoneOperation) {
  for (int op = 0; op < 16; op++) {
    for (int hop = 0; hop < 4; hop++) {
      for (bool smudge : {false, true}) {
        BlitSetup s;
        s.op = op, s.hop = hop, s.smudge = smudge, s.skew = 5, s.fxsr = true, s.line = 3;
        s.x_count = 5, s.y_count = 18;  // the halftone line wraps
        s.end_mask[0] = 0x0FFF, s.end_mask[2] = 0xFF00, s.end_mask[1] = 0xFFFF;
        s.src_y_inc = 150, s.dest_y_inc = 160;
        check(s, "op " + std::to_string(op) + " hop " + std::to_string(hop) + (smudge ? " smudge" : ""));
      }
    }
  }
}

TEST_F(BlitterTest, SkewWithAndWithoutExtraAndFinalSourceReads) {
  for (int skew = 0; skew < 16; skew++) {
    for (int flags = 0; flags < 4; flags++) {
      for (bool backwards : {false, true}) {
        BlitSetup s;
        s.skew = skew, s.fxsr = flags & 1, s.nfsr = flags & 2;
        s.x_count = 6, s.y_count = 4, s.hop = 3, s.op = 6;
        if (backwards) {
          s.src = 0x12000, s.dest = 0x42000;
          s.src_x_inc = s.dest_x_inc = -2, s.src_y_inc = -100, s.dest_y_inc = -120;
        } else {
          s.src_y_inc = 100, s.dest_y_inc = 120;
        }
        check(s, "skew " + std::to_string(skew) + (s.fxsr ? " fxsr" : "") + (s.nfsr ? " nfsr" : "") +
                     (backwards ? " backwards" : ""));
      }
    }
  }
}

TEST_F(BlitterTest, EndMasksOnOneWordAndManyWordLines) {
  struct Case {
    uint16_t x_count;
    bool nfsr;
  };
  for (Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}, Case{3, false}, Case{9, true}}) {
    BlitSetup s;
    s.x_count = c.x_count, s.nfsr = c.nfsr, s.y_count = 5, s.op = 7, s.skew = 3;
    s.end_mask[0] = 0xF0F0, s.end_mask[1] = 0x3C3C, s.end_mask[2] = 0x0FF0;
    s.src_y_inc = 40, s.dest_y_inc = 50;
    check(s, "x count " + std::to_string(c.x_count) + (c.nfsr ? " nfsr" : ""));
  }
  // op 10 with a partial mask inverts only the masked bits.
  BlitSetup s;
  s.op = 10, s.hop = 0, s.x_count = 1, s.y_count = 1, s.end_mask[0] = 0x00FF;
  uint16_t before = st_word(s.dest);
  check(s, "op 10");
  EXPECT_EQ(uint16_t(before ^ 0x00FF), st_word(s.dest));
}

TEST_F(BlitterTest, SmudgeAndLineNumberBothWays) {
  for (int16_t dy : {int16_t(8), int16_t(-8)}) {
    for (bool smudge : {false, true}) {
      BlitSetup s;
      s.hop = 1, s.op = 3, s.smudge = smudge, s.line = 1, s.x_count = 2, s.y_count = 21;
      s.dest = 0x44000, s.dest_y_inc = dy, s.src_y_inc = 6;
      check(s, std::string(dy < 0 ? "upwards" : "downwards") + (smudge ? " smudge" : ""));
    }
  }
  // Walking backwards, line 0 is followed by 15.
  BlitSetup s;
  s.hop = 1, s.line = 0, s.x_count = 1, s.y_count = 1, s.dest_y_inc = -2;
  run_blit(s);
  EXPECT_EQ(15, Blit.line_number);
}

TEST_F(BlitterTest, LargestCountsOverlapAndTheTopOfRam) {
  struct Case {
    const char *what;
    BlitSetup s;
  };
  std::vector<Case> cases;
  BlitSetup wide;  // x count 0: one line of 65536 words
  wide.x_count = 0, wide.y_count = 1, wide.src = 0x00100, wide.dest = 0x20100, wide.op = 6, wide.skew = 7;
  wide.end_mask[0] = 0x7FFF, wide.end_mask[2] = 0x0FF0;
  cases.push_back({"x count 65536", wide});
  BlitSetup tall;  // y count 0: 65536 lines of one word
  tall.x_count = 1, tall.y_count = 0, tall.src = 0x00100, tall.dest = 0x20100, tall.op = 9, tall.hop = 3;
  cases.push_back({"y count 65536", tall});
  BlitSetup scroll;  // source and destination overlap: a scroll by one word and four bits
  scroll.src = 0x30002, scroll.dest = 0x30000, scroll.x_count = 40, scroll.y_count = 10, scroll.skew = 4;
  scroll.fxsr = true, scroll.src_y_inc = 2, scroll.dest_y_inc = 2;
  cases.push_back({"overlapping forwards", scroll});
  BlitSetup back = scroll;
  back.src = 0x30100, back.dest = 0x30104, back.src_x_inc = back.dest_x_inc = -2;
  back.src_y_inc = back.dest_y_inc = -2, back.fxsr = false, back.nfsr = true;
  cases.push_back({"overlapping backwards", back});
  BlitSetup top;  // the destination runs past the top of RAM, the source past it and round to 0
  top.dest = mem_len - 6, top.src = 0xFFFFF8, top.x_count = 8, top.y_count = 2, top.src_y_inc = 2;
  top.dest_y_inc = 0x10, top.op = 6;
  cases.push_back({"across the top of RAM", top});
  for (const Case &c : cases) check(c.s, c.what);
}

// ---------------------------------------------------------------- registers

TEST_F(BlitterTest, RegistersReadBackAsTheChipKeepsThem) {
  io_write_w(0xFF8A20, 0x1235);
  io_write_l(0xFF8A24, 0xAB123457);
  io_write_w(0xFF8A36, 0);
  io_write_w(0xFF8A38, 0);
  io_write_w(0xFF8A3A, 0xFFFF);
  struct Case {
    uint32_t address;
    uint8_t value;
  };
  for (Case c : {Case{0xFF8A20, 0x12}, Case{0xFF8A21, 0x34}, Case{0xFF8A24, 0}, Case{0xFF8A25, 0x12},
                 Case{0xFF8A27, 0x56}, Case{0xFF8A38, 0}, Case{0xFF8A39, 0}, Case{0xFF8A3A, 3},
                 Case{0xFF8A3B, 15}, Case{0xFF8A3E, 0}})
    EXPECT_EQ(c.value, io_read_b(c.address)) << std::hex << c.address;
  EXPECT_EQ(65536u, Blit.y_count);
  EXPECT_EQ(65536, Blit.words_left);
  EXPECT_FALSE(Blit.needs_dest_read);
  // A byte write below the line count changes nothing; from 0xFF8A3A on it counts.
  io_write_b(0xFF8A20, 0x77);
  io_write_b(0xFF8A3B, 0x14);
  EXPECT_EQ(0x12, io_read_b(0xFF8A20));
  EXPECT_EQ(4, io_read_b(0xFF8A3B));
  EXPECT_TRUE(Blit.needs_dest_read);
}

TEST_F(BlitterTest, OnlyTheSteAndMegaHaveTheRegisters) {
  auto bus_errors = [](auto access) {
    ioaccess = 0;
    return raises(access);
  };
  EXPECT_EQ(0, bus_errors([] { io_read_b(0xFF8A3F); }));
  EXPECT_EQ(1, bus_errors([] { io_read_b(0xFF8A40); }));
  EXPECT_EQ(1, bus_errors([] { io_write_b(0xFF8AFF, 0); }));
  SwitchSTType(MEGA_ST4);
  EXPECT_EQ(0, bus_errors([] { io_read_b(0xFF8A00); }));
  SwitchSTType(STF);
  EXPECT_EQ(1, bus_errors([] { io_read_b(0xFF8A00); }));
  EXPECT_EQ(1, bus_errors([] { io_write_w(0xFF8A3C, 0x8000); }));
  SwitchSTType(STE);
}

TEST_F(BlitterTest, FinishedBlitLeavesNoLinesAndBusyStartsNothing) {
  BlitSetup s;
  run_blit(s);
  EXPECT_EQ(0, io_read_b(0xFF8A38) | io_read_b(0xFF8A39));
  ioaccess = 0;
  io_write_b(0xFF8A3C, 0x80);
  EXPECT_FALSE(ioaccess & IOACCESS_FLAG_DO_BLIT);
}

TEST_F(BlitterTest, ControlWritesDuringABlit) {
  Blit.busy = true;
  mfp_gpip_set_bit(MFP_GPIP_BLITTER_BIT, true);
  Blit.bus_swap_time = 5000;
  EXPECT_EQ(0x80, io_read_b(0xFF8A3C) & 0x80);
  // With BUSY set the Blitter takes the bus back at once.
  io_write_b(0xFF8A3C, 0x80);
  EXPECT_TRUE(Blit.has_bus);
  EXPECT_EQ(5256, Blit.bus_swap_time);
  EXPECT_EQ(5064, Blit.irq_check_time);
  // With BUSY clear the blit stops and the interrupt line falls.
  io_write_b(0xFF8A3C, 0x00);
  EXPECT_FALSE(Blit.busy);
  EXPECT_EQ(0, mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_BLITTER_BIT));
}

// ---------------------------------------------------------------- the bus

class BlitterBusTest : public BlitterTest {
protected:
  void SetUp() override {
    BlitterTest::SetUp();
    cpu_routines_init();
  }
  // Runs the CPU and the run loop's events for the cycles given.
  static void run_for(int cycles) {
    runstate = RUNSTATE_RUNNING;
    const int32_t end = time_add(cpu_time_now(), cycles);
    while (time_diff(cpu_time_now(), end) < 0) {
      while (cpu_cycles > 0 && time_diff(cpu_time_now(), end) < 0) M68000.Process();
      while (cpu_cycles <= 0) {
        screen_event_vector();
        prepare_next_event();
        if (cpu_cycles > 0) check_for_interrupts_pending();
      }
    }
    runstate = RUNSTATE_STOPPED;
  }
  // A program at IDLE_PC that starts the blit with the control byte, then counts in D1
  // while BUSY reads set, ORing the MFP's input lines into D4; then D3 = D1.
  static void start_program(uint8_t control) {
    put_words(IDLE_PC, {0x13FC, control, 0x00FF, 0x8A3C,  // move.b #control,$FF8A3C
                        0x5281,                           // addq.l #1,d1
                        0x0839, 0x0007, 0x00FF, 0x8A3C,   // btst #7,$FF8A3C
                        0x6708,                           // beq.s done
                        0x8839, 0x00FF, 0xFA01,           // or.b $FFFA01,d4
                        0x60EC,                           // bra.s the addq
                        0x2601,                           // done: move.l d1,d3
                        0x60FE});                         // bra.s *
    for (int i = 0; i < 8; i++) r[i] = 0;
    M68000.SetPC(IDLE_PC);
  }
  static BlitSetup long_blit() {
    BlitSetup s;
    s.x_count = 40, s.y_count = 40, s.src_y_inc = 2, s.dest_y_inc = 2;
    return s;
  }
};

TEST_F(BlitterBusTest, HogBlitHoldsTheCpuForEveryBusAccess) {
  BlitSetup s = long_blit();
  Model m(mem_len);
  m.blit(s);
  program(s, 0x00);  // all but the start
  start_program(0xC0);
  int32_t before = cpu_time_now();
  runstate = RUNSTATE_RUNNING;
  M68000.Process();  // the MOVE, then the whole blit
  runstate = RUNSTATE_STOPPED;
  EXPECT_FALSE(Blit.busy);
  EXPECT_EQ(0, r[1]);  // the CPU did not run
  // 20 cycles of the MOVE, 8 to start, 4 for each bus access.
  EXPECT_EQ(int32_t(20 + 8 + 4 * m.accesses), time_diff(cpu_time_now(), before));
}

TEST_F(BlitterBusTest, SharedBlitLetsTheCpuRunBetweenItsTurns) {
  BlitSetup s = long_blit();
  Model m(mem_len);
  for (uint32_t a = 0; a < mem_len; a += 2) m.ram[a / 2] = st_word(a);
  m.blit(s);
  program(s, 0x00);
  mfp_write_reg(MFPR_IERB, 1 << MFP_INT_BLITTER);
  start_program(0x80);
  int32_t before = cpu_time_now();
  run_for(1);  // the MOVE: the blit runs to its end, with the CPU in its turns
  EXPECT_FALSE(Blit.busy);
  // The bus changes hands every 256 cycles: the blit takes about twice its own time.
  double own = 8 + 4.0 * m.accesses, taken = time_diff(cpu_time_now(), before);
  EXPECT_GT(taken, 1.8 * own);
  EXPECT_LT(taken, 2.2 * own);
  run_for(200);
  EXPECT_EQ(IDLE_PC + 0x1E, pc);  // the CPU saw BUSY clear and went on
  // The CPU counted while the Blitter worked, and saw the interrupt line high then.
  EXPECT_GT(r[3], 50);
  EXPECT_TRUE(r[4] & (1 << MFP_GPIP_BLITTER_BIT));
  // The line has fallen: the Blitter's interrupt is pending.
  EXPECT_EQ(0, mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_BLITTER_BIT));
  EXPECT_TRUE(mfp_reg[MFPR_IPRB] & (1 << MFP_INT_BLITTER));
  // The same picture as in HOG mode.
  for (uint32_t a = s.dest; a < m.dest; a += 2) ASSERT_EQ(m.ram[a / 2], st_word(a)) << std::hex << a;
}

}  // namespace
