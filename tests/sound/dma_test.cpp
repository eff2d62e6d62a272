// DMA sound at the scan-line level: frame ends, starting in the middle of a frame, fetching
// at the top of RAM, and the Microwire's tone and volume stages.
#include <gtest/gtest.h>

#include <cmath>

#include "cpu/stmemory.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/sound_regs.h"
#include "sound_fixture.h"

namespace {

class DmaTest : public SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_0), 0u);
    mfp_reset(true);
    for (int &t : mfp_time_of_start_of_last_interrupt) t = -1000000;
    scanline_time_in_cpu_cycles_at_start_of_vbl = 512;
    shifter_freq_at_start_of_vbl = 50;
    scan_y = -63;
    set_cpu_time(100000);
  }
  static void Poke(uint32_t a, uint8_t v) { *(Mem_End_minus_1 - a) = v; }
  static void Frame(uint32_t start, uint32_t end) {
    for (int shift = 16; shift >= 0; shift -= 8) {
      dma_sound_io_write(0xFF8907 - uint32_t(shift) / 4, uint8_t(start >> shift));
      dma_sound_io_write(0xFF8913 - uint32_t(shift) / 4, uint8_t(end >> shift));
    }
  }
  static void Lines(int n) {
    for (int i = 0; i < n; i++, scan_y++) dma_sound_fetch();
  }
};

TEST_F(DmaTest, AnEmptyFrameEndsAtTheFirstRefillAndCountsOnTimerA) {
  mfp_reg[MFPR_TACR] = 8;
  mfp_reg[MFPR_TADR] = 1;
  mfp_timer_counter[MFP_TIMER_A] = 64;
  mfp_reg[MFPR_IERA] = 0x20;
  mfp_interrupt_enabled[MFP_INT_TIMER_A] = true;
  Frame(0x1000, 0x1000);
  dma_sound_set_control(1);
  Lines(1);
  EXPECT_EQ(dma_sound_control & 1, 0) << "the frame ended without repeat";
  EXPECT_TRUE(mfp_reg[MFPR_IPRA] & 0x20) << "timer A's interrupt is pending";
  EXPECT_EQ(mfp_timer_counter[MFP_TIMER_A], 64) << "reloaded from its data register";
  EXPECT_EQ(dma_sound_internal_buf_len, 0);
  // With repeat it keeps ending, one count a refill, and keeps playing.
  mfp_reg[MFPR_IPRA] = 0;
  mfp_reg[MFPR_TADR] = 100;
  mfp_timer_counter[MFP_TIMER_A] = 100 * 64;
  dma_sound_set_control(3);
  Lines(5);
  EXPECT_EQ(dma_sound_control & 1, 1);
  EXPECT_EQ(mfp_timer_counter[MFP_TIMER_A], (100 - 5 * 4) * 64) << "four refills a line";
  EXPECT_FALSE(mfp_reg[MFPR_IPRA] & 0x20);
}

TEST_F(DmaTest, AStartInTheMiddleOfTheFrameKeepsItsPlace) {
  dma_sound_set_mode(0x83);  // mono 50066 Hz: one pair a sample
  for (int i = 0; i < 64; i++) Poke(0x2000 + uint32_t(i), uint8_t(0x10 + i));
  Frame(0x2000, 0x2040);
  dma_sound_on_this_screen = false;
  dma_sound_channel_buf_last_write_t = 0;
  scan_y = 37;  // 100 lines into the frame
  dma_sound_set_control(1);
  EXPECT_TRUE(dma_sound_on_this_screen);
  // The lines before hold the output level from before the start: 100 lines of 3.2 samples.
  const int before = dma_sound_channel_buf_last_write_t / 2;
  EXPECT_NEAR(before, 100 * 512.0 * 50066 / 8021500, 2);
  for (int i = 0; i < before; i++) ASSERT_EQ(dma_sound_channel_buf[i * 2], 0x80 * 64);
  Lines(20);
  // Then the samples in order, high byte first, both channels alike.
  int k = before;
  while (dma_sound_channel_buf[k * 2] == 0x80 * 64) k++;
  for (int i = 0; i < 30; i++, k++) {
    ASSERT_EQ(dma_sound_channel_buf[k * 2], ((0x10 + i) ^ 0x80) * 64) << i;
    ASSERT_EQ(dma_sound_channel_buf[k * 2 + 1], dma_sound_channel_buf[k * 2]);
  }
}

TEST_F(DmaTest, FetchingStopsAtTheTopOfRamAndTheLastWordSoundsOn) {
  sound_set_format(8, 2);
  dma_sound_set_mode(0x03);  // stereo
  Poke(mem_len - 2, 0x40);
  Poke(mem_len - 1, 0xC0);
  Frame(mem_len - 2, mem_len + 0x100);
  dma_sound_set_control(1);
  Lines(10);
  EXPECT_EQ(dma_sound_fetch_address, mem_len);
  EXPECT_EQ(dma_sound_control & 1, 1) << "still playing, but fetching nothing";
  int l, r;
  dma_sound_get_last_sample(&l, &r);
  EXPECT_EQ(l, (0x40 ^ 0x80) * 64);
  EXPECT_EQ(r, (0xC0 ^ 0x80) * 64);
}

TEST_F(DmaTest, MicrowireStagesAttenuateAndBoost) {
  KVLOption.Microwire = 1;
  SampleRate = 50066;
  struct Case { int master, left, right; double left_db, right_db; };
  for (Case c : {Case{40, 20, 20, 0, 0}, Case{34, 17, 20, -9, -6}, Case{20, 10, 0, -30, -40}}) {
    dma_sound_volume = c.master, dma_sound_l_volume = c.left, dma_sound_r_volume = c.right;
    int l = 30000, r = 30000;
    Microwire(0, l);
    Microwire(1, r);
    EXPECT_EQ(l, int(30000 * std::pow(10, c.left_db / 20)));
    EXPECT_EQ(r, int(30000 * std::pow(10, c.right_db / 20)));
  }
  // Bass at 12 lifts low frequencies by 6 dB: a steady level doubles, near enough.
  dma_sound_volume = 40, dma_sound_l_volume = dma_sound_r_volume = 20;
  dma_sound_bass = 12;
  int x = 0;
  for (int i = 0; i < 20000; i++) {
    x = 1000;
    Microwire(0, x);
  }
  EXPECT_NEAR(x, 1000 * std::pow(10, 6.0 / 20), 2);
  KVLOption.Microwire = 0;
  x = 1000;
  Microwire(0, x);
  EXPECT_EQ(x, 1000) << "off without the option";
}

}  // namespace
