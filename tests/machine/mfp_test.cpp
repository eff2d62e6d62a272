#include "machine_fixture.h"

namespace {

// Distinct, even handler addresses by vector number.
uint32_t handler(int vector) { return 0x10000u + 2 * uint32_t(vector); }

class MfpTest : public MachineTest {
protected:
  void enable(int ch) {
    mfp_write_reg(mfp_bank_reg(MFPR_IERA, ch), uint8_t(mfp_reg[mfp_bank_reg(MFPR_IERA, ch)] | mfp_channel_bit(ch)));
    mfp_write_reg(mfp_bank_reg(MFPR_IMRA, ch), uint8_t(mfp_reg[mfp_bank_reg(MFPR_IMRA, ch)] | mfp_channel_bit(ch)));
  }
  bool pending(int ch) { return mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)] & mfp_channel_bit(ch); }
  // Vector table entries pointing at distinct handlers.
  void set_vectors() {
    for (int v = 24; v < 0x60; v++) host_wr32(Mem_End_minus_4 - uint32_t(v * 4), handler(v));
  }
};

struct PeriodCase {
  int model, control, data, period;
};

TEST_F(MfpTest, DelayModePeriodsByPrescalerAndData) {
  const PeriodCase cases[] = {
      {STF, 1, 0, 3342},     // prescaler 4, data 0 counts 256
      {STF, 7, 192, 125331}, // prescaler 200
      {STF, 5, 192, 40106},  // the 200 Hz system timer
      {STF, 3, 1, 52},
      {STE, 5, 192, 40105},  // the STE's clock is a little slower
  };
  for (const PeriodCase &c : cases) {
    SwitchSTType(c.model);
    mfp_reset(true);
    enable(MFP_INT_TIMER_A);
    mfp_write_reg(MFPR_TADR, uint8_t(c.data));
    mfp_write_reg(MFPR_TACR, uint8_t(c.control));
    EXPECT_EQ(mfp_timer_period[MFP_TIMER_A], c.period) << "control " << c.control << " data " << c.data;
    EXPECT_TRUE(mfp_timer_enabled[MFP_TIMER_A]);
  }
}

TEST_F(MfpTest, FractionalPeriodsAddUpOverManyTimeouts) {
  SwitchSTType(STF);
  mfp_reset(true);
  enable(MFP_INT_TIMER_C);
  mfp_write_reg(MFPR_TCDR, 192);
  mfp_write_reg(MFPR_TCDCR, 0x50);  // timer C, prescaler 64: 40106.235 cycles
  int first = mfp_timer_timeout[MFP_TIMER_C];
  for (int i = 0; i < 1000; i++) {
    set_now(mfp_timer_timeout[MFP_TIMER_C]);
    handle_timeout(MFP_TIMER_C);
  }
  EXPECT_NEAR(mfp_timer_timeout[MFP_TIMER_C] - first, 40106235, 1);
  EXPECT_TRUE(pending(MFP_INT_TIMER_C));

  KVLOption.MC68901 = 0;  // without exact timing the fraction is dropped
  mfp_write_reg(MFPR_TCDCR, 0);
  mfp_write_reg(MFPR_TCDCR, 0x50);
  first = mfp_timer_timeout[MFP_TIMER_C];
  for (int i = 0; i < 1000; i++) {
    set_now(mfp_timer_timeout[MFP_TIMER_C]);
    handle_timeout(MFP_TIMER_C);
  }
  EXPECT_EQ(mfp_timer_timeout[MFP_TIMER_C] - first, 40106000);
}

TEST_F(MfpTest, TimerArithmeticHoldsAtTheFastestClock) {
  SwitchSTType(STF);
  n_cpu_cycles_per_second = 128000000;
  prepare_cpu_boosted_event_plans();
  mfp_reset(true);
  enable(MFP_INT_TIMER_A);
  cpu_time_of_last_vbl = 0;
  set_now(2500000);  // late in a long frame
  mfp_write_reg(MFPR_TADR, 0);
  mfp_write_reg(MFPR_TACR, 7);  // prescaler 200 x 16: 2.67 million cycles
  int expected = mfp_timer_period[MFP_TIMER_A];
  EXPECT_EQ(expected, int(3200 * 256 * CpuMfpRatio));
  EXPECT_NEAR(mfp_timer_timeout[MFP_TIMER_A] - (2500000 + 12), expected, 8);
}

TEST_F(MfpTest, EventCountModeCountsDrawnLines) {
  enable(MFP_INT_TIMER_B);
  mfp_write_reg(MFPR_TBDR, 3);
  mfp_write_reg(MFPR_TBCR, 8);
  EXPECT_FALSE(mfp_timer_enabled[MFP_TIMER_B]);  // no delay-mode time-outs
  scan_y = 10;
  for (int line = 1; line <= 6; line++) {
    mfp_reg[MFPR_IPRA] = 0;
    event_timer_b();
    EXPECT_EQ(pending(MFP_INT_TIMER_B), line % 3 == 0) << "line " << line;
  }
  scan_y = -5;  // above the picture nothing counts
  event_timer_b();
  EXPECT_EQ(mfp_timer_counter[MFP_TIMER_B], 3 * 64);
}

TEST_F(MfpTest, EventCountReadShowsTheOverdueCount) {
  mfp_write_reg(MFPR_TBDR, 5);
  mfp_write_reg(MFPR_TBCR, 8);
  time_of_next_timer_b = 2000;
  set_now(2003);
  EXPECT_EQ(mfp_read_reg(MFPR_TBDR), 5);
  set_now(2005);
  EXPECT_EQ(mfp_read_reg(MFPR_TBDR), 4);
}

struct EdgeCase {
  bool aer, ddr, from, to, pending;
};

TEST_F(MfpTest, GpipEdgesByActiveEdgeAndDirection) {
  const EdgeCase cases[] = {
      {false, false, true, false, true},   // falling edge, falling active
      {false, false, false, true, false},  // rising edge, falling active
      {true, false, false, true, true},    // rising edge, rising active
      {true, false, true, false, false},
      {false, true, true, false, false},   // an output line raises nothing
      {false, false, true, true, false},   // no change
  };
  const int line = MFP_GPIP_FDC_BIT, ch = MFP_INT_FDC;
  for (const EdgeCase &c : cases) {
    mfp_reset(true);
    enable(ch);
    mfp_reg[MFPR_AER] = c.aer ? uint8_t(1 << line) : 0;
    mfp_reg[MFPR_DDR] = c.ddr ? uint8_t(1 << line) : 0;
    mfp_gpip_set_bit(line, c.from);
    mfp_reg[MFPR_IPRB] = 0;
    ioaccess = 0;
    mfp_gpip_set_bit(line, c.to);
    EXPECT_EQ(pending(ch), c.pending) << c.aer << c.ddr << c.from << c.to;
    EXPECT_EQ((mfp_reg[MFPR_GPIP] >> line) & 1, c.to);
  }
}

TEST_F(MfpTest, ChangingTheActiveEdgeRaisesTheLineAtOnce) {
  enable(MFP_INT_FDC);
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, true);
  mfp_reg[MFPR_IPRB] = 0;
  mfp_write_reg(MFPR_AER, uint8_t(1 << MFP_GPIP_FDC_BIT));  // a high line is now active
  EXPECT_TRUE(pending(MFP_INT_FDC));
}

TEST_F(MfpTest, PendingAndInServiceRegistersClearOnlyWrittenZeroes) {
  mfp_reg[MFPR_IERA] = 0xFF;
  mfp_reg[MFPR_IPRA] = 0x03;
  mfp_write_reg(MFPR_IPRA, 0xFF);
  EXPECT_EQ(mfp_reg[MFPR_IPRA], 0x03);
  mfp_write_reg(MFPR_IPRA, 0xFE);
  EXPECT_EQ(mfp_reg[MFPR_IPRA], 0x02);
  mfp_reg[MFPR_ISRB] = 0x41;
  mfp_write_reg(MFPR_ISRB, 0xBF);
  EXPECT_EQ(mfp_reg[MFPR_ISRB], 0x01);
  mfp_write_reg(MFPR_IERA, 0x00);  // disabling drops what was pending
  EXPECT_EQ(mfp_reg[MFPR_IPRA], 0x00);
}

TEST_F(MfpTest, SoftwareEndOfInterruptHoldsLowerChannels) {
  set_vectors();
  KVLOption.MC68901 = 0;
  enable(MFP_INT_TIMER_A);
  enable(MFP_INT_TIMER_B);
  for (bool software_eoi : {false, true}) {
    set_now(software_eoi ? 100000 : 10000);
    mfp_write_reg(MFPR_VR, software_eoi ? 0x48 : 0x40);
    mfp_reg[MFPR_ISRA] = 0;
    sr = 0x2000;
    ioaccess = 0;
    mfp_set_pending(MFP_INT_TIMER_A, cpu_time_now() - 100);
    check_for_interrupts_pending();
    EXPECT_EQ(pc, handler(0x40 + MFP_INT_TIMER_A));
    EXPECT_EQ((sr >> 8) & 7, 6);
    EXPECT_EQ(mfp_reg[MFPR_ISRA] != 0, software_eoi);

    sr = 0x2000;  // the handler lowers the mask: a lower channel now asks
    M68000.SetPC(IDLE_PC);
    mfp_set_pending(MFP_INT_TIMER_B, cpu_time_now() - 100);
    check_for_interrupts_pending();
    EXPECT_EQ(pc != IDLE_PC, !software_eoi) << "software EOI " << software_eoi;
    mfp_write_reg(MFPR_ISRA, 0x00);  // the handler ends the interrupt
    ioaccess = 0;
    check_for_interrupts_pending();
    EXPECT_EQ(pc, handler(0x40 + MFP_INT_TIMER_B));
    mfp_reg[MFPR_ISRA] = 0;
  }
}

TEST_F(MfpTest, MfpBeforeVblBeforeHbl) {
  set_vectors();
  host_wr32(Mem_End_minus_4 - 0x68, 0x20068);
  host_wr32(Mem_End_minus_4 - 0x70, 0x20070);
  KVLOption.MC68901 = 0;
  mfp_write_reg(MFPR_VR, 0x40);
  enable(MFP_INT_ACIA);
  mfp_set_pending(MFP_INT_ACIA, cpu_time_now() - 100);
  vbl_pending = hbl_pending = true;
  cpu_timer_at_start_of_hbl = cpu_time_now() - 10;
  scanline_time_in_cpu_cycles_at_start_of_vbl = 512;
  sr = 0x2000;
  ioaccess = 0;
  check_for_interrupts_pending();
  EXPECT_EQ(pc, handler(0x40 + MFP_INT_ACIA));
  EXPECT_TRUE(vbl_pending && hbl_pending);

  sr = 0x2000;
  check_for_interrupts_pending();
  EXPECT_EQ(pc, 0x20070u);
  EXPECT_EQ((sr >> 8) & 7, 4);
  EXPECT_TRUE(hbl_pending);

  sr = 0x2100;
  check_for_interrupts_pending();
  EXPECT_EQ(pc, 0x20068u);
  EXPECT_FALSE(hbl_pending);

  hbl_pending = true;  // a line later the HBL is no longer taken
  cpu_timer_at_start_of_hbl = cpu_time_now() - 600;
  M68000.SetPC(IDLE_PC);
  sr = 0x2000;
  check_for_interrupts_pending();
  EXPECT_EQ(pc, IDLE_PC);
}

// The HBL and VBL acknowledges wait for the 10-cycle E clock before their 56 cycles. Plain
// keyboard mode: onto the 4-cycle grid, then up to the next E-clock edge. Simulated keyboard
// processor: the phase 28 cycles on (onto the grid first at the VBL) costs 8 at 0 (4 at the
// STF's HBL), 4 at 2 or 4, nothing otherwise.
TEST_F(MfpTest, HblAndVblAcknowledgesWaitForTheEClockInBothKeyboardModes) {
  const struct {
    bool simulated, vbl;
    int model;
    int off_grid;    // cycles the time lies past the 4-cycle grid
    int charge[10];  // by the phase of the time the acknowledge starts
  } cases[] = {
      {false, false, STE, 0, {56, 68, 64, 64, 64, 64, 60, 60, 60, 60}},
      {false, true, STE, 0, {56, 68, 64, 64, 64, 64, 60, 60, 60, 60}},
      {true, false, STE, 0, {56, 56, 64, 56, 60, 56, 60, 56, 56, 56}},
      {true, true, STE, 0, {56, 56, 64, 56, 60, 56, 60, 56, 56, 56}},
      {true, false, STF, 0, {56, 56, 60, 56, 60, 56, 60, 56, 56, 56}},
      {true, true, STF, 0, {56, 56, 64, 56, 60, 56, 60, 56, 56, 56}},
      {true, false, STE, 2, {58, 58, 66, 58, 62, 58, 62, 58, 58, 58}},
      {true, true, STE, 2, {66, 58, 62, 58, 62, 58, 58, 58, 58, 58}},
  };
  host_wr32(Mem_End_minus_4 - 0x68, 0x20068);
  host_wr32(Mem_End_minus_4 - 0x70, 0x20070);
  shifter_cycle_base = 0;
  Shifter.lines_508 = 0;
  for (const auto &c : cases) {
    SwitchSTType(c.model);
    KVLOption.HD6301Emu = c.simulated;
    for (int phase = 0; phase < 10; phase++) {
      cpu_timer = 1000 + phase + c.off_grid;
      cpu_cycles = c.off_grid;
      sr = 0x2000;
      r[15] = 0x7000;
      M68000.EClockSynced = false;
      if (c.vbl) VBLInterrupt();
      else HBLInterrupt();
      std::string where = std::string(c.vbl ? "VBL" : "HBL") + " simulated " + std::to_string(c.simulated) +
                          " model " + std::to_string(c.model) + " off grid " + std::to_string(c.off_grid) +
                          " phase " + std::to_string(phase);
      EXPECT_EQ(c.off_grid - cpu_cycles, c.charge[phase]) << where;
      EXPECT_EQ(pc, c.vbl ? 0x20070u : 0x20068u);
      EXPECT_EQ((sr >> 8) & 7, c.vbl ? 4 : 2);
      if (c.simulated) {  // the run loop's repeat windows take the wait from here
        EXPECT_EQ(M68000.EClockWait[c.vbl ? ECLOCK_VBL : ECLOCK_HBL], c.charge[phase] - 56 - c.off_grid) << where;
      }
    }
  }
}

TEST_F(MfpTest, ExactTimingSeesALineChangeFourCyclesLater) {
  set_vectors();
  mfp_write_reg(MFPR_VR, 0x40);
  enable(MFP_INT_FDC);
  set_now(5000);
  sr = 0x2000;
  ioaccess = 0;
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, false);
  EXPECT_TRUE(ioaccess & 0x40);
  check_for_interrupts_pending();
  EXPECT_EQ(pc, IDLE_PC);
  set_now(5004);
  check_for_interrupts_pending();
  EXPECT_EQ(pc, handler(0x40 + MFP_INT_FDC));
}

// Exact timing's rules in the arbitration: a timer due within 28 cycles takes the place of a
// lower pending channel, and its time-out then sets nothing; a timer interrupt withdrawn in
// the 4 cycles after the CPU cleared its mask bit, or its pending bit just before it fell due
// again, is taken through vector 24; and for 4 cycles after a write the old mask or pending
// bits still decide.
TEST_F(MfpTest, ExactTimingRules) {
  enum Kind { TIMER_DUE, MASK_CLEARED, TIMER_PENDING_CLEARED, UNMASKED, PENDING_CLEARED };
  const int RX_FULL = 12;  // the serial receiver's channel: neither a line nor a timer
  const int SPURIOUS = 24, NONE = -1;
  const struct {
    Kind kind;
    int cycles;  // until timer A's time-out, or since the register write
    int vector;
  } cases[] = {
      {TIMER_DUE, -8, 0x40 + MFP_INT_TIMER_A},  // overdue
      {TIMER_DUE, 0, 0x40 + MFP_INT_TIMER_A},
      {TIMER_DUE, 28, 0x40 + MFP_INT_TIMER_A},
      {TIMER_DUE, 29, 0x40 + MFP_INT_FDC},
      {MASK_CLEARED, 0, SPURIOUS},
      {MASK_CLEARED, 4, SPURIOUS},
      {MASK_CLEARED, 5, NONE},
      {TIMER_PENDING_CLEARED, 0, SPURIOUS},  // due 2 cycles after the write
      {TIMER_PENDING_CLEARED, 3, 0x40 + MFP_INT_TIMER_A},  // due 5 after: the old bit decides
      {TIMER_PENDING_CLEARED, 5, NONE},
      {UNMASKED, 0, NONE},
      {UNMASKED, 4, NONE},
      {UNMASKED, 5, 0x40 + RX_FULL},
      {PENDING_CLEARED, 0, 0x40 + RX_FULL},
      {PENDING_CLEARED, 4, 0x40 + RX_FULL},
      {PENDING_CLEARED, 5, NONE},
  };
  set_vectors();
  const int t = 20000;
  for (const auto &c : cases) {
    mfp_reset(true);
    MC68901.Init();
    set_now(10000);
    mfp_write_reg(MFPR_VR, 0x40);
    switch (c.kind) {
      case TIMER_DUE:
        enable(MFP_INT_TIMER_A);
        enable(MFP_INT_FDC);
        mfp_write_reg(MFPR_TADR, 100);
        mfp_write_reg(MFPR_TACR, 1);
        mfp_timer_timeout[MFP_TIMER_A] = t + c.cycles;
        mfp_reg[MFPR_IPRB] |= mfp_channel_bit(MFP_INT_FDC);
        break;
      case MASK_CLEARED:
        enable(MFP_INT_TIMER_A);
        mfp_reg[MFPR_IPRA] |= mfp_channel_bit(MFP_INT_TIMER_A);
        set_now(t - c.cycles);
        mfp_write_reg(MFPR_IMRA, 0);
        break;
      case TIMER_PENDING_CLEARED:
        enable(MFP_INT_TIMER_A);
        mfp_write_reg(MFPR_TADR, 100);
        mfp_write_reg(MFPR_TACR, 1);
        mfp_reg[MFPR_IPRA] |= mfp_channel_bit(MFP_INT_TIMER_A);
        set_now(t - c.cycles);
        mfp_write_reg(MFPR_IPRA, uint8_t(~mfp_channel_bit(MFP_INT_TIMER_A)));
        mfp_timer_timeout[MFP_TIMER_A] = t + 2;
        break;
      case UNMASKED:
        mfp_write_reg(MFPR_IERA, mfp_channel_bit(RX_FULL));
        mfp_reg[MFPR_IPRA] |= mfp_channel_bit(RX_FULL);
        set_now(t - c.cycles);
        mfp_write_reg(MFPR_IMRA, mfp_channel_bit(RX_FULL));
        break;
      case PENDING_CLEARED:
        enable(RX_FULL);
        mfp_reg[MFPR_IPRA] |= mfp_channel_bit(RX_FULL);
        set_now(t - c.cycles);
        mfp_write_reg(MFPR_IPRA, uint8_t(~mfp_channel_bit(RX_FULL)));
        break;
    }
    set_now(t);
    sr = 0x2000;
    r[15] = 0x7000;
    ioaccess = 0;
    M68000.SetPC(IDLE_PC);
    check_for_interrupts_pending();
    int charged = cpu_time_now() - t;
    const char *names[] = {"timer due", "mask cleared", "timer's pending bit cleared", "unmasked",
                           "pending bit cleared"};
    std::string where = std::string(names[c.kind]) + ", cycles " + std::to_string(c.cycles);
    if (c.vector == NONE) {
      EXPECT_EQ(pc, IDLE_PC) << where;
      EXPECT_EQ(charged, 0) << where;
    } else {
      EXPECT_EQ(pc, handler(c.vector)) << where;
      EXPECT_EQ(charged, c.vector == SPURIOUS ? 50 : 56) << where;
      EXPECT_EQ((sr >> 8) & 7, 6) << where;
    }
    bool window = (c.kind == UNMASKED || c.kind == PENDING_CLEARED) && c.cycles <= 4;
    if (window) {
      EXPECT_TRUE(ioaccess & 0x40) << where;  // looked at again after the instruction
    }
    if (c.kind == TIMER_DUE) {
      bool early = c.vector == 0x40 + MFP_INT_TIMER_A;
      EXPECT_EQ(MC68901.SkipTimeout[MFP_TIMER_A], early ? 1 : 0) << where;
      set_now(mfp_timer_timeout[MFP_TIMER_A]);
      handle_timeout(MFP_TIMER_A);
      EXPECT_EQ(pending(MFP_INT_TIMER_A), !early) << where;
    }
  }
}

TEST_F(MfpTest, WithoutExactTimingARepeatWithin19CyclesIsDropped) {
  KVLOption.MC68901 = 0;
  enable(MFP_INT_TIMER_D);
  mfp_time_of_start_of_last_interrupt[MFP_INT_TIMER_D] = 1000;
  EXPECT_FALSE(mfp_set_pending(MFP_INT_TIMER_D, 1019));
  EXPECT_TRUE(mfp_set_pending(MFP_INT_TIMER_D, 1020));
}

TEST_F(MfpTest, RegisterWriteDelaysTheInterruptCheck) {
  ioaccess = 0;
  mfp_write_reg(MFPR_IMRA, 0);
  EXPECT_EQ(ioaccess, 0x400u);
  ioaccess = 0x800;
  mfp_write_reg(MFPR_IMRA, 0);
  EXPECT_EQ(ioaccess, 0x800u);
}

}  // namespace
