// The sound chip's generators: tone pitch, envelope shapes and periods, noise, fixed levels,
// the register write rules and the sampled-volume table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "machine/shell_services.h"
#include "sound_fixture.h"

namespace {

constexpr int RATE = 50066;

// The documented 32-step decay of the envelope; the attack is the same reversed.
const int decay[32] = {15360, 12917, 10859, 9062, 7833, 6451, 5437, 4454, 3840, 3225, 2734,
                       2288,  1920,  1689,  1536, 1351, 1228, 1075, 998,  844,  768,  460,
                       307,   153,   76,    46,   30,   15,   0,    0,    0,    0};

// Frequency of a square wave from its rising edges: whole periods between the first and the
// last rising edge.
double measured_frequency(const std::vector<int> &s) {
  long first = -1, last = -1, edges = 0;
  for (size_t i = 1; i < s.size(); i++) {
    if (s[i] > s[i - 1]) {
      if (first < 0) first = long(i);
      last = long(i);
      edges++;
    }
  }
  if (edges < 2) return 0;
  return double(edges - 1) * RATE / double(last - first);
}

class PsgTest : public SoundTest {};

TEST_F(PsgTest, ToneOnChannelAHasThePitchOfItsPeriod) {
  psg_reg[PSGR_MIXER] = 0x3E;  // tone A only
  psg_reg[PSGR_VOLUME_A] = 15;
  for (int period : {10, 11, 31, 100, 284, 1000, 2500, 4095}) {
    SCOPED_TRACE(period);
    psg_reg[0] = uint8_t(period & 0xFF);
    psg_reg[1] = uint8_t(period >> 8);
    std::vector<int> s = Render(2 * RATE);
    double expected = 125000.0 / period;
    EXPECT_NEAR(measured_frequency(s), expected, expected * 0.005);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 15360);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
  }
  for (int period : {0, 1, 5, 9}) {
    SCOPED_TRACE(period);
    psg_reg[0] = uint8_t(period);
    psg_reg[1] = 0;
    std::vector<int> s = Render(RATE / 10);
    EXPECT_EQ(std::count(s.begin(), s.end(), 15360), long(s.size())) << "a constant level";
  }
}

TEST_F(PsgTest, FixedVolumesGiveTheDocumentedLevels) {
  const int levels[16] = {0,    61,   122,  184,  261,  368,  537,  737,
                          1059, 1459, 2135, 2933, 4408, 6251, 9953, 15360};
  psg_reg[PSGR_MIXER] = 0x3F;  // tones and noise off: every channel is on
  for (int v = 0; v < 16; v++) {
    psg_reg[PSGR_VOLUME_A] = uint8_t(v);
    psg_reg[PSGR_VOLUME_A + 1] = uint8_t(15 - v);
    psg_reg[PSGR_VOLUME_A + 2] = 0;
    std::vector<int> s = Render(100);
    EXPECT_EQ(s.front(), levels[v] + levels[15 - v]);
    EXPECT_EQ(s.back(), levels[v] + levels[15 - v]);
  }
}

// The level of envelope step k for each shape, from the shapes' documented forms.
int expected_envelope(int shape, int k) {
  int ramp = k / 32, i = k % 32;
  auto down = [&] { return decay[i]; };
  auto up = [&] { return decay[31 - i]; };
  if (shape < 4 || shape == 9) return ramp == 0 ? down() : 0;               // \___
  if (shape < 8 || shape == 15) return ramp == 0 ? up() : 0;                // /___
  switch (shape) {
    case 8: return down();                                                  // \\\\ .
    case 10: return ramp % 2 == 0 ? down() : up();                          // \/\/
    case 11: return ramp == 0 ? down() : 15360;                             // \---
    case 12: return up();                                                   // ////
    case 13: return ramp == 0 ? up() : 15360;                               // /---
    default: return ramp % 2 == 0 ? up() : down();                          // /\/\ .
  }
}

TEST_F(PsgTest, TheSixteenEnvelopeShapesHaveTheirFormsAndPeriods) {
  const int period = 100;  // 250000 / 100 steps per second
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 0x10;
  psg_reg[PSGR_ENVELOPE_PERIOD_LOW] = period;
  const double step = double(period) * RATE / 250000.0;  // samples per step
  const int steps = 4 * 32;
  for (int shape = 0; shape < 16; shape++) {
    SCOPED_TRACE(shape);
    psg_reg[PSGR_ENVELOPE_SHAPE] = uint8_t(shape);
    psg_envelope_start_time = 0;
    std::vector<int> s = Render(int(steps * step) + 10);
    for (int k = 0; k < steps; k++)
      ASSERT_EQ(s[size_t((k + 0.5) * step)], expected_envelope(shape, k)) << "step " << k;
  }
}

TEST_F(PsgTest, NoiseIsNoiseAtItsPeriod) {
  psg_reg[PSGR_MIXER] = 0x37;  // noise A only
  psg_reg[PSGR_VOLUME_A] = 15;
  struct Case { uint8_t reg6; int period; };
  for (Case c : {Case{0x00, 1}, Case{0x01, 1}, Case{0x08, 9}, Case{0x1F, 31}}) {
    SCOPED_TRACE(int(c.reg6));
    psg_reg[PSGR_NOISE_PERIOD] = c.reg6;
    std::vector<int> s = Render(RATE);
    long on = std::count(s.begin(), s.end(), 15360);
    EXPECT_EQ(on + std::count(s.begin(), s.end(), 0), long(s.size()));
    EXPECT_NEAR(double(on) / double(s.size()), 0.5, 0.05);
    // A new random bit every period: about half of them change the level.
    long changes = 0, longest = 0, run = 0;
    for (size_t i = 1; i < s.size(); i++) {
      if (s[i] != s[i - 1]) changes++, run = 0;
      longest = std::max(longest, ++run);
    }
    double steps_per_second = std::min(125000.0 / c.period, double(RATE));
    EXPECT_NEAR(changes, steps_per_second / 2, steps_per_second / 2 * 0.1);
    // Runs of many unchanged steps happen, as they do in random bits.
    EXPECT_GT(longest, 8 * RATE * c.period / 125000);
  }
}

TEST_F(PsgTest, WritesAreMaskedAndOnlyChangesRender) {
  StartSound();
  struct Case { int reg; uint8_t written, stored; };
  for (Case c : {Case{1, 0xFF, 0x0F}, Case{6, 0xFF, 0x1F}, Case{7, 0xFF, 0xFF}, Case{8, 0xFF, 0x1F},
                 Case{13, 0xFF, 0x0F}, Case{14, 0xA5, 0xA5}, Case{15, 0x5A, 0x5A}}) {
    uint8_t v = c.written;
    psg_set_reg(c.reg, 0, v);
    EXPECT_EQ(v, c.stored) << "register " << c.reg;
  }
  psg_reset();
  psg_n_samples_this_vbl = 1000;  // 160000 cycles a frame: a sample every 160 cycles
  set_cpu_time(160 * 500);
  psg_write(0, 0);  // the value it holds: nothing happens
  EXPECT_EQ(psg_buf_pointer[0], 0);
  psg_write(0, 50);
  EXPECT_EQ(psg_buf_pointer[0], 500);
  EXPECT_EQ(psg_buf_pointer[1], 0);

  set_cpu_time(160 * 600);
  psg_envelope_start_time = 7;
  psg_write(PSGR_ENVELOPE_SHAPE, 0);  // the same shape again still restarts the envelope
  EXPECT_EQ(psg_envelope_start_time, 600u);
  EXPECT_EQ(psg_buf_pointer[2], 600);
}

TEST_F(PsgTest, ChangingPeriodsKeepsThePhase) {
  StartSound();
  psg_n_samples_this_vbl = 1000;
  // Envelope: 25.5 steps into period 100, it stays 25.5 steps into period 300.
  psg_write(PSGR_ENVELOPE_PERIOD_LOW, 100);
  psg_envelope_start_time = 0;
  set_cpu_time(160 * 510);  // sample 510, step 510 / (100 × 50066 / 250000)
  psg_write(PSGR_ENVELOPE_PERIOD_LOW, 44);
  psg_write(PSGR_ENVELOPE_PERIOD_HIGH, 1);  // 256 + 44
  EXPECT_EQ(uint32_t(510 - psg_envelope_start_time), 510u * 44 / 100 * 300 / 44);
  psg_envelope_start_time = 0;
  psg_reg[PSGR_ENVELOPE_PERIOD_HIGH] = 0;
  psg_reg[PSGR_ENVELOPE_PERIOD_LOW] = 100;
  psg_write(PSGR_ENVELOPE_PERIOD_LOW, 250);
  EXPECT_EQ(uint32_t(510 - psg_envelope_start_time), 510u * 250 / 100);
  // Tone: a new period starts from the last whole period of the old one.
  psg_reg[0] = 100;
  psg_tone_start_time[0] = 0;
  set_cpu_time(160 * 1000);
  psg_write(0, 200);
  EXPECT_EQ(psg_tone_start_time[0], uint32_t(24 * 100.0 * RATE / 125000));
}

TEST_F(PsgTest, AChannelRenderedBeyondTheTargetRendersNothing) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;
  psg_time_of_last_vbl_for_writing = 1000;
  psg_buf_pointer[0] = 100;
  psg_write_buffer(0, 1050);
  EXPECT_EQ(psg_buf_pointer[0], 100);
  EXPECT_EQ(psg_channels_buf[99], 0);
  EXPECT_EQ(psg_channels_buf[100], 0);
  psg_write_buffer(0, 1000 + 200);
  EXPECT_EQ(psg_buf_pointer[0], 200);
  EXPECT_EQ(psg_channels_buf[99], 0) << "what was rendered stays";
  EXPECT_EQ(psg_channels_buf[100], 15360);
  psg_write_buffer(0, 1000 + 99999);
  EXPECT_EQ(psg_buf_pointer[0], PSG_CHANNEL_BUF_LENGTH) << "never past the channel buffer";
}

std::string temp_path(const char *name) {
  return std::string(::testing::TempDir()) + "/" + name + std::to_string(getpid());
}

void write_file(const std::string &path, size_t bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  for (size_t i = 0; i < bytes; i++) fputc(int((i & 1) ? i / 2 >> 8 : i / 2 & 0xFF), f);
  fclose(f);
}

TEST_F(PsgTest, TheVolumeTableLoadsOnlyAtItsExactSize) {
  std::string path = temp_path("fixed_vol");
  EXPECT_FALSE(YM2149.LoadFixedVolTableFrom(path.c_str())) << "missing";
  EXPECT_FALSE(YM2149.LoadFixedVolTableFrom(::testing::TempDir().c_str())) << "unreadable";
  for (size_t size : {size_t(0), size_t(100), size_t(8191), size_t(8193), size_t(16384)}) {
    write_file(path, size);
    EXPECT_FALSE(YM2149.LoadFixedVolTableFrom(path.c_str())) << size << " bytes";
    EXPECT_EQ(YM2149.FixedVolTable(), nullptr);
  }
  write_file(path, 8192);
  chmod(path.c_str(), 0444);  // never opened for writing
  ASSERT_TRUE(YM2149.LoadFixedVolTableFrom(path.c_str()));
  EXPECT_EQ(YM2149.FixedVolTable()[0], 0);
  EXPECT_EQ(YM2149.FixedVolTable()[0x123], 0x123) << "little-endian words";
  EXPECT_EQ(YM2149.FixedVolTable()[4095], 4095);
  unlink(path.c_str());

  KVLOption.PsgMod = 1;
  RunDir = ::testing::TempDir().c_str();  // no table there
  EXPECT_FALSE(YM2149.LoadFixedVolTable());
  EXPECT_EQ(KVLOption.PsgMod, 0) << "the sampled-volume mode switches itself off";
}

TEST_F(PsgTest, SampledVolumesLookUpAllThreeChannelsAtOnce) {
  std::string path = temp_path("fixed_vol");
  write_file(path, 8192);  // table[i] = i
  ASSERT_TRUE(YM2149.LoadFixedVolTableFrom(path.c_str()));
  unlink(path.c_str());
  KVLOption.PsgMod = 1;
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 5;
  psg_reg[PSGR_VOLUME_A + 1] = 3;
  psg_reg[PSGR_VOLUME_A + 2] = 1;
  std::vector<int> s = Render(10);
  EXPECT_EQ(s[0], 2 * 5 | (2 * 3) << 8 | (2 * 1) << 16) << "one code per channel byte";
  EXPECT_EQ(psg_sampled_volume_level(s[0]), 1 * 256 + 3 * 16 + 5);
  // An odd envelope step is a 4-bit level; an even one lies halfway down to the next.
  EXPECT_EQ(psg_sampled_volume_level(0x40 + 31), 15);
  EXPECT_EQ(psg_sampled_volume_level(0x40 + 30), int(std::sqrt(15.0 * 14.0)));
  EXPECT_EQ(psg_sampled_volume_level(0x40 + 0), 0);
  // Shape 13 holds at step 31 in this mode.
  psg_reg[PSGR_VOLUME_A] = 0x10;
  psg_reg[PSGR_ENVELOPE_SHAPE] = 13;
  psg_envelope_start_time = 0xFF000000;
  s = Render(10);
  EXPECT_EQ(s[0] & 0xFF, 0x40 + 31);
}

}  // namespace
