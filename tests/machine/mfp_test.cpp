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
