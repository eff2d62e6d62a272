// A sound path with the test output in place of a sound card: fresh chip registers, 8-bit
// mono at 50066 Hz, no filter, the emulated clock at a chosen cycle, and helpers that render
// the chip's channels or run frames of the mixer with the play position moving as a stream's.
#ifndef VEMRA_TESTS_SOUND_FIXTURE_H
#define VEMRA_TESTS_SOUND_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/shell_services.h"
#include "cpu/registers.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/dma_sound.h"
#include "sound/output_ring.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_record.h"
#include "sound/test_output.h"
#include "video/shifter.h"

inline void set_cpu_time(int t) {
  cpu_timer = t;
  cpu_cycles = 0;
}

class SoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    KVLOption.Init();
    KVLOption.STType = STE;
    psg_reset();
    psg_reg_select = 0;
    dma_sound_reset();
    dma_sound_on_this_screen = false;
    dma_sound_channel_buf_last_write_t = 0;
    YM2149.FreeFixedVolTable();
    sound_set_format(8, 1);
    sound_chosen_freq = 50066;
    sound_freq = 50066;
    sound_mode = SOUND_MODE_NOFILTER;
    psg_write_n_screens_ahead = 10;
    sound_record = false;
    rt_unsigned_8bit = true;
    sound_test_play_frames = false;
    sound_test_fail_start = false;
    shifter_freq = 50;
    n_cpu_cycles_per_second = 8000000;
    n_millions_cycles_per_sec = 8;
    cpu_time_of_last_vbl = 0;
    set_cpu_time(0);
    fast_forward = slow_motion = 0;
    runstate = RUNSTATE_RUNNING;
    SoundUseTestOutput();
    psg_sound_start_reset();
  }

  void TearDown() override {
    Sound_Stop(false);
    SoundRelease();
    runstate = RUNSTATE_STOPPED;
  }

  // Starts the stream and runs the first frame, which only clears the start flag.
  void StartSound() {
    ASSERT_EQ(Sound_Start(), 0);
    ASSERT_TRUE(SoundActive());
    Sound_VBL();
  }

  int SamplesPerFrame() const { return sound_freq / shifter_freq; }

  // One frame: the stream plays a frame's samples (kept in `played`), then the mixer runs.
  void Frame(std::vector<uint8_t> *played = nullptr) {
    int n = SamplesPerFrame();
    std::vector<uint8_t> out(size_t(n) * size_t(sound_bytes_per_sample));
    SoundTestPlay(unsigned(n), out.data());
    if (played) played->insert(played->end(), out.begin(), out.end());
    Sound_VBL();
  }

  // The chip's summed channel levels for `samples` samples from sample 0, rendered straight
  // into the channel buffer a buffer at a time, as the mixer would consume them.
  static std::vector<int> Render(int samples) {
    std::vector<int> out;
    psg_time_of_last_vbl_for_writing = 0;
    while (int(out.size()) < samples) {
      uint32_t last = psg_time_of_last_vbl_for_writing;
      for (int c = 2; c >= 0; c--) psg_write_buffer(c, last + PSG_CHANNEL_BUF_LENGTH);
      out.insert(out.end(), psg_channels_buf, psg_channels_buf + PSG_CHANNEL_BUF_LENGTH);
      memset(psg_channels_buf, 0, sizeof psg_channels_buf);
      for (int &p : psg_buf_pointer) p = 0;
      psg_time_of_last_vbl_for_writing = last + PSG_CHANNEL_BUF_LENGTH;
    }
    out.resize(size_t(samples));
    return out;
  }
};

// Writes one sound-chip register through the chip's own write path (masking, rendering).
inline void psg_write(int reg, uint8_t value) {
  uint8_t v = value;
  psg_set_reg(reg, psg_reg[reg], v);
  psg_reg[reg] = v;
}

#endif
