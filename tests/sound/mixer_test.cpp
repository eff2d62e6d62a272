// The frame mixer: what it writes where in the output ring, its filters and formats, the
// Microwire mute, and a write-ahead that never overtakes the player.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace {

class MixerTest : public SoundTest {
protected:
  uint8_t RingByte(uint32_t sample) { return x_sound_buf[sample % uint32_t(sound_buffer_length)].load(); }
};

TEST_F(MixerTest, FramesWriteTheirSpanAheadOfThePlayer) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;  // 15360: ring byte 60
  StartSound();
  const uint8_t fill = 8192 >> 8;  // the DMA sound's silent output level
  EXPECT_EQ(RingByte(0), fill);

  // Play position 0, last 0: samples 0 to 1301 are written, last moves 10 frames ahead.
  Sound_VBL();
  EXPECT_EQ(RingByte(0), 60);
  EXPECT_EQ(RingByte(1301), 60);
  EXPECT_EQ(RingByte(1302), fill);
  EXPECT_EQ(psg_time_of_last_vbl_for_writing, 10010u);
  EXPECT_EQ(psg_time_of_next_vbl_for_writing, 11011u);
  EXPECT_EQ(psg_n_samples_this_vbl, 1001);

  // One frame later: samples 10010 to 11311.
  SoundTestPlay(1001);
  Sound_VBL();
  EXPECT_EQ(RingByte(10009), fill);
  EXPECT_EQ(RingByte(10010), 60);
  EXPECT_EQ(RingByte(11310), 60);
  EXPECT_NE(RingByte(11311), fill) << "written, beyond what the channels rendered";
  EXPECT_EQ(RingByte(11312), fill);
  EXPECT_EQ(psg_time_of_last_vbl_for_writing, 11011u);
  EXPECT_EQ(psg_time_of_next_vbl_for_writing, 12012u);
}

// The first frame renders the channels to the channel buffer's end but mixes only its span;
// a later frame whose span reaches that far, the player having run ahead, hears only its own
// rendering there.
TEST_F(MixerTest, WhatAFrameRenderedPastItsMixIsNotHeardLater) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;  // ring byte 60
  StartSound();
  Sound_VBL();
  ASSERT_EQ(RingByte(1301), 60);
  psg_reg[PSGR_VOLUME_A] = 0;
  const uint32_t last = psg_time_of_last_vbl_for_writing;
  SoundTestPlay(last + 4000);  // the next span: the 4000 samples the player is ahead, and more
  Sound_VBL();
  for (uint32_t s = last; s < last + 5000; s++) ASSERT_EQ(RingByte(s), 0) << "sample " << s;
}

TEST_F(MixerTest, MuteWritesNothingAndKeepsTheRing) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;
  StartSound();
  Frame();
  std::vector<uint8_t> before(SOUND_RING_BYTES);
  for (int i = 0; i < SOUND_RING_BYTES; i++) before[size_t(i)] = x_sound_buf[i].load();
  uint32_t last = psg_time_of_last_vbl_for_writing;
  sound_mode = SOUND_MODE_MUTE;
  psg_reg[PSGR_VOLUME_A] = 10;
  Frame();
  for (int i = 0; i < SOUND_RING_BYTES; i++) ASSERT_EQ(x_sound_buf[i].load(), before[size_t(i)]);
  EXPECT_EQ(psg_time_of_last_vbl_for_writing, last);
}

// The coaxial filter run over a target sequence from rest, its output clamped as stored.
std::vector<int> coaxial(const std::vector<int> &target) {
  std::vector<int> out;
  int v = 0, dv = 0;
  for (int t : target) {
    if (v != t || dv) {
      v += dv;
      dv = ((dv - ((v - t) >> 3)) * 13) >> 4;
    }
    out.push_back(std::max(0, std::min(65280, v)));
  }
  return out;
}

TEST_F(MixerTest, TheFilterCarriesOnAcrossFramesFromEachWriteEnd) {
  sound_set_format(16, 1);
  sound_mode = SOUND_MODE_CHIP;
  psg_reg[PSGR_MIXER] = 0x3F;
  StartSound();
  std::vector<uint8_t> played;
  Frame(&played);  // its write end lies beyond what it writes: the next starts from rest
  const uint32_t from = psg_time_of_last_vbl_for_writing;
  for (int f = 0; f < 30; f++) {
    // A step in the level at every fifth frame makes the filter ring across frame ends.
    psg_reg[PSGR_VOLUME_A] = uint8_t((f / 5) % 2 ? 15 : 4);
    Frame(&played);
  }
  // The player has reached the samples written from `from` on; compare them with one
  // continuous run of the filter over the same levels.
  std::vector<uint8_t> rest(size_t(40000) * 2);
  SoundTestPlay(40000, rest.data());
  played.insert(played.end(), rest.begin(), rest.end());
  std::vector<int> target, got;
  uint32_t at = from, end = psg_time_of_last_vbl_for_writing;
  const int n = SamplesPerFrame();
  for (int f = 0; at < end; f++) {
    uint32_t stop = std::min(end, from + uint32_t(n) * uint32_t(f + 1));
    for (; at < stop; at++) target.push_back(psg_flat_volume_level[(f / 5) % 2 ? 15 : 4]);
  }
  for (uint32_t s = from; s < end; s++) {
    size_t i = size_t(s) * 2;
    got.push_back(int16_t(played[i] | played[i + 1] << 8) + 0x8000);
  }
  std::vector<int> want = coaxial(target);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "sample " << from + i;
}

TEST_F(MixerTest, SamplesAreStoredInTheStreamFormat) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;
  psg_reg[PSGR_VOLUME_A + 1] = 15;
  psg_reg[PSGR_VOLUME_A + 2] = 15;  // 46080
  struct Case { int bits, channels; std::vector<uint8_t> sample; };
  for (const Case &c : {Case{8, 1, {180}}, Case{8, 2, {180, 180}}, Case{16, 1, {0x00, 0x34}},
                        Case{16, 2, {0x00, 0x34, 0x00, 0x34}}}) {
    SCOPED_TRACE(c.bits * 10 + c.channels);
    Sound_Stop(false);
    sound_set_format(c.bits, c.channels);
    StartSound();
    Sound_VBL();
    for (size_t b = 0; b < c.sample.size(); b++) EXPECT_EQ(x_sound_buf[b].load(), c.sample[b]);
    EXPECT_EQ(sound_buffer_length, SOUND_RING_BYTES / (c.bits / 8 * c.channels));
  }
  // 16-bit silence: the value 0x8000 is stored as 0; level 0 as -32768.
  Sound_Stop(false);
  sound_set_format(16, 1);
  psg_reg[PSGR_VOLUME_A + 1] = psg_reg[PSGR_VOLUME_A + 2] = 0;
  dma_sound_on_this_screen = true;
  for (int i = 0; i < DMA_SOUND_BUFFER_LENGTH; i++) dma_sound_channel_buf[i] = uint16_t(0x8000 - 15360);
  dma_sound_channel_buf_last_write_t = 2000;
  StartSound();
  Sound_VBL();
  EXPECT_EQ(x_sound_buf[0].load(), 0);
  EXPECT_EQ(x_sound_buf[1].load(), 0);
}

TEST_F(MixerTest, TheStartFillsTheRingWithTheCurrentLevel) {
  psg_reg[PSGR_VOLUME_A] = 0x10;
  psg_reg[PSGR_VOLUME_A + 2] = 0x10;
  psg_reg[PSGR_ENVELOPE_SHAPE] = 13;  // held at the top: 2 × 15360
  ASSERT_EQ(Sound_Start(), 0);
  // The DMA sound's silent output (8192) is part of the fill.
  EXPECT_EQ(x_sound_buf[0].load(), 120 + 32);
  EXPECT_EQ(x_sound_buf[SOUND_RING_BYTES - 1].load(), 120 + 32);
  EXPECT_EQ(psg_voltage, 30720);
  Sound_Stop(false);
  sound_set_format(16, 2);
  psg_reg[PSGR_ENVELOPE_SHAPE] = 0;
  ASSERT_EQ(Sound_Start(), 0);
  EXPECT_EQ(x_sound_buf[0].load(), 0x00);
  EXPECT_EQ(x_sound_buf[1].load(), 0xA0) << "8192 is -24576";
  EXPECT_EQ(x_sound_buf[3].load(), 0xA0);
}

TEST_F(MixerTest, StartIsRefusedWhenSoundCannotRun) {
  EXPECT_EQ(Sound_Start(), 0);
  EXPECT_EQ(Sound_Start(), 0) << "already running";
  Sound_Stop(false);
  fast_forward = 1;
  EXPECT_EQ(Sound_Start(), 1);
  fast_forward = 0;
  runstate = RUNSTATE_STOPPED;
  EXPECT_EQ(Sound_Start(), 1);
  runstate = RUNSTATE_RUNNING;
  sound_mode = SOUND_MODE_MUTE;
  EXPECT_EQ(Sound_Start(), 0);
  EXPECT_FALSE(SoundActive());
  sound_mode = SOUND_MODE_NOFILTER;
  SoundRelease();
  EXPECT_EQ(Sound_Start(), 1);
  EXPECT_EQ(Sound_VBL(), 0) << "the first frame after the last start";
  EXPECT_EQ(Sound_VBL(), 1);
}

TEST_F(MixerTest, WithTheMicrowireMixerAtZeroOnlyDmaSoundIsHeard) {
  KVLOption.Microwire = 1;
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;
  dma_sound_mixer = 0;
  StartSound();
  Sound_VBL();
  EXPECT_EQ(x_sound_buf[0].load(), 0) << "no sound chip";
  dma_sound_on_this_screen = true;
  for (int i = 0; i < 200; i++) dma_sound_channel_buf[i] = 200 * 64;
  dma_sound_channel_buf_last_write_t = 200;
  Frame();
  EXPECT_EQ(RingByte(psg_time_of_last_vbl_for_writing - 1), 200 * 64 >> 8);
  dma_sound_mixer = 1;
  Frame();
  EXPECT_EQ(RingByte(psg_time_of_last_vbl_for_writing - 1), (200 * 64 + 15360) >> 8);
}

TEST_F(MixerTest, AHugeWriteAheadNeverOvertakesThePlayer) {
  sound_set_format(16, 2);  // the shortest ring: 50000 samples
  psg_write_n_screens_ahead = 1000;
  psg_reg[PSGR_MIXER] = 0x3F;
  StartSound();
  for (int f = 0; f < 200; f++) {
    psg_reg[PSGR_VOLUME_A] = uint8_t(f % 16);
    Frame();
    uint32_t play = uint32_t(SoundGetTime());
    uint32_t ahead = psg_time_of_last_vbl_for_writing - play;
    // The next frame writes up to 301 samples past a frame beyond this point.
    ASSERT_LT(ahead + uint32_t(SamplesPerFrame()) + 301, uint32_t(sound_buffer_length)) << "frame " << f;
  }
  EXPECT_EQ(sound_write_ahead(SamplesPerFrame()), 46);
  psg_write_n_screens_ahead = -5;
  EXPECT_EQ(sound_write_ahead(SamplesPerFrame()), 0);
}

}  // namespace
