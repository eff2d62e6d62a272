// ST programs that play sound, recorded to WAV files: a tone's pitch, and the STE's DMA
// sound with its rates, frame ends on timer A, looping and Microwire volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "machine/tos.h"
#include "sound/dma_sound.h"
#include "st_machine.h"

namespace {

constexpr int RATE = 50066;
// The first mixed frame writes only its first samples; from its write end on the recording
// is continuous.
constexpr size_t STEADY = 11 * (RATE / 50) + 100;  // at most, whatever the frame rate

class StToneTest : public StSoundTest {};

TEST_F(StToneTest, TheRecordedToneHasThePitchOfItsPeriod) {
  for (int period : {10, 31, 100, 284, 1000, 4095, 9, 1}) {
    SCOPED_TRACE(period);
    SetUp();
    Load("tone");
    Poke(0x600, uint8_t(period));
    Poke(0x601, uint8_t(period >> 8));
    std::vector<int> s = Levels(RunRecorded(100), 1, 0);
    ASSERT_GT(s.size(), STEADY + RATE);
    s.erase(s.begin(), s.begin() + STEADY);
    if (period <= 9) {
      EXPECT_EQ(std::count(s.begin(), s.end(), 15360), long(s.size())) << "a constant level";
      continue;
    }
    double want = 125000.0 / period;
    EXPECT_NEAR(tone_pitch(s, RATE), want, want * 0.005);
  }
}

class StDmaTest : public StSoundTest {
protected:
  static constexpr uint32_t FRAME = 0x20000;
  static constexpr int LENGTH = 250;

  void SetUp() override {
    StSoundTest::SetUp();
    tos_version = 0x162;
    Load("dma");
    for (int i = 0; i < LENGTH; i++) Poke(FRAME + uint32_t(i), Byte(i));
    PokeL(0x600, FRAME);
    PokeL(0x604, FRAME + LENGTH);
    PokeW(0x60a, 0);
    PokeW(0x616, 0);
    PokeL(0x700, 0);
  }
  void Play(uint8_t mode, uint8_t control) {
    Poke(0x608, mode);
    Poke(0x609, control);
  }
  // The frame's bytes: every neighbour differs.
  static uint8_t Byte(int i) { return uint8_t(i * 7); }
  static int Level(int i) { return (Byte(i) ^ 0x80) * 64; }
};

// The runs of equal levels, one per DMA sample.
struct LevelRun { int level; int length; };
std::vector<LevelRun> runs(const std::vector<int> &s) {
  std::vector<LevelRun> out;
  for (int v : s) {
    if (out.empty() || out.back().level != v) out.push_back({v, 0});
    out.back().length++;
  }
  return out;
}

// Follows runs through the frame's bytes from the one the first run plays. The DMA output of
// a frame is aligned with the frame's host samples, so where a frame ends a sample or two
// may be cut short or dropped: at most `slips` such steps are allowed. Returns the number of
// DMA samples the runs cover.
int follow_waveform(const std::vector<LevelRun> &r, int length, int (*level)(int), int slips) {
  int at = -1;
  for (int i = 0; i < length; i++)
    if (level(i) == r[0].level) at = i;
  EXPECT_GE(at, 0);
  int covered = 1;
  for (size_t k = 1; k < r.size(); k++) {
    int step = 1;
    while (step <= 3 && level((at + step) % length) != r[k].level) step++;
    EXPECT_LE(step, 3) << "run " << k << " does not follow the waveform";
    if (step > 3) return covered;
    if (step > 1) slips--;
    at = (at + step) % length;
    covered += step;
  }
  EXPECT_GE(slips, 0) << "more slips than frame ends";
  return covered;
}

TEST_F(StDmaTest, EachRatePlaysTheWaveformAndEndsItsFramesOnTimerA) {
  const int frames = 100;
  for (int rate = 0; rate < 4; rate++) {
    SCOPED_TRACE(rate);
    SetUp();
    Play(uint8_t(0x80 | rate), 3);  // mono, repeating
    uint64_t cycles = headless_emulated_cycles();
    std::vector<int> s = Levels(RunRecorded(frames), 1, 0);
    const double seconds = double(headless_emulated_cycles() - cycles) / 8021500;
    ASSERT_GT(s.size(), STEADY + 10000);
    s.erase(s.begin(), s.begin() + STEADY);
    std::vector<LevelRun> r = runs(s);
    r.erase(r.begin());
    r.pop_back();  // runs cut by the ends of the span
    ASSERT_GT(r.size(), size_t(2 * LENGTH));
    long total = 0;
    for (const LevelRun &x : r) total += x.length;
    int covered = follow_waveform(r, LENGTH, Level, frames);
    const double dma_rate = dma_sound_mode_to_freq[rate];
    EXPECT_NEAR(double(total) / covered, RATE / dma_rate, RATE / dma_rate * 0.01);
    // Timer A counts the frame ends.
    double ends = dma_rate * seconds / LENGTH;
    EXPECT_NEAR(double(PeekL(0x700)), ends, ends * 0.01 + 1);
  }
}

TEST_F(StDmaTest, StereoPlaysHighBytesLeftAndLowBytesRight) {
  sound_set_format(16, 2);
  Play(0x02, 3);  // stereo, 25033 Hz
  std::vector<uint8_t> d = RunRecorded(60);
  std::vector<int> left = Levels(d, 2, 0), right = Levels(d, 2, 1);
  ASSERT_GT(left.size(), STEADY + 1000);
  for (size_t i = STEADY; i < left.size(); i++) {
    // Each left sample is an even byte of the frame, the right one the byte after it.
    int even = -1;
    for (int k = 0; k < LENGTH; k += 2)
      if (Level(k) == left[i]) even = k;
    ASSERT_GE(even, 0) << "sample " << i;
    ASSERT_EQ(right[i], Level(even + 1)) << "sample " << i;
  }
}

TEST_F(StDmaTest, WithoutRepeatOneFramePlaysThenTheDmaSoundLeavesTheMix) {
  PokeW(0x616, 3);  // start some 15 frames in, once the recording is steady
  Play(0x80 | 3, 1);
  std::vector<int> s = Levels(RunRecorded(60), 1, 0);
  EXPECT_EQ(PeekL(0x700), 1u) << "one frame end";
  EXPECT_EQ(dma_sound_control & 1, 0);
  ASSERT_GT(s.size(), STEADY);
  s.erase(s.begin(), s.begin() + STEADY);
  std::vector<LevelRun> r = runs(s);
  ASSERT_GE(r.size(), size_t(LENGTH));
  EXPECT_EQ(r.front().level, 0) << "nothing before the start";
  EXPECT_EQ(r.back().level, 0) << "nothing after the frame's last word";
  EXPECT_GT(r.back().length, 10000);
  // The frame in order; then, until the frame's video frame ends, its last word repeats:
  // in mono that is its two samples in turn.
  size_t k = 1;
  for (int i = 0; i < LENGTH; i++, k++) {
    if (r[k].level != Level(i) && r[k].level == Level(i + 1)) i++;  // a frame end's slip
    ASSERT_EQ(r[k].level, Level(i)) << "sample " << i;
  }
  for (int tail = LENGTH - 2; k + 1 < r.size(); k++, tail ^= 1) ASSERT_EQ(r[k].level, Level(tail)) << k;
}

TEST_F(StDmaTest, MicrowireVolumesAttenuateInDecibelSteps) {
  struct Case { int master, left, right; };
  for (Case c : {Case{40, 20, 20}, Case{34, 17, 20}, Case{40, 0, 20}, Case{0, 20, 20}, Case{39, 20, 19}}) {
    SCOPED_TRACE(c.master * 10000 + c.left * 100 + c.right);
    SetUp();
    KVLOption.Microwire = 1;
    sound_set_format(16, 2);
    for (int i = 0; i < LENGTH; i++) Poke(FRAME + uint32_t(i), 0x7F);  // the loudest level
    PokeW(0x60a, 3);
    PokeW(0x60c, uint16_t(0x4C0 | c.master));
    PokeW(0x60e, uint16_t(0x540 | c.left));
    PokeW(0x610, uint16_t(0x500 | c.right));
    Play(0x03, 3);
    std::vector<uint8_t> d = RunRecorded(30);
    EXPECT_EQ(dma_sound_volume, c.master);
    EXPECT_EQ(dma_sound_l_volume, c.left);
    EXPECT_EQ(dma_sound_r_volume, c.right);
    std::vector<int> left = Levels(d, 2, 0), right = Levels(d, 2, 1);
    ASSERT_GT(left.size(), STEADY);
    const double full = (0x7F ^ 0x80) * 64;
    EXPECT_NEAR(left.back(), full * std::pow(10.0, ((c.master - 40) + (c.left - 20)) / 20.0), 1.0);
    EXPECT_NEAR(right.back(), full * std::pow(10.0, ((c.master - 40) + (c.right - 20)) / 20.0), 1.0);
  }
}

}  // namespace
