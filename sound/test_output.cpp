/*
 * Provides a function table that acts as a device but has no thread or clock of its own.
 * SoundUseTestOutput installs it, SoundStartBuffer then opens it through Test_StartBuffer, and
 * SoundTestPlay moves the play position by playing samples from the ring. test_started gates the
 * playing and is what Test_Active reports.
 */
#include "sound/test_output.h"

#include <cstddef>
#include <vector>

#include "sound/output_ring.h"
#include "sound/sound_output.h"
#include "video/shifter.h"

bool sound_test_play_frames = false;
bool sound_test_fail_start = false;

static std::vector<unsigned> test_rates;
static bool test_started = false;

static void Test_FreeBuffer() { test_started = false; }

static int Test_StartBuffer(int left, int right) {
  test_started = false;
  if (sound_test_fail_start) {
    sound_report_no_output("test output refused to start");
    return 1;
  }
  // An empty list must not reach sound_choose_rate, which would answer 44100 instead of the wanted
  // rate.
  int freq = test_rates.empty() ? sound_chosen_freq : sound_choose_rate(test_rates, sound_chosen_freq);
  sound_stream_opened(freq, left, right);
  test_started = true;
  sound_stream_started();
  return 0;
}

static bool Test_Active() { return test_started; }

static void Test_BeforeGetTime() {
  // At 50066 Hz and 50 frames a second this plays 1001 samples; 50 also serves when shifter_freq
  // is zero.
  if (sound_test_play_frames) SoundTestPlay(unsigned(sound_freq / (shifter_freq ? shifter_freq : 50)));
}

static const TSoundLibrary test_sound_library = {
    SOUND_LIB_TEST, Test_FreeBuffer, Test_StartBuffer, Test_FreeBuffer, Test_Active,
    Test_BeforeGetTime};

void SoundUseTestOutput(const std::vector<unsigned> &rates) {
  SoundRelease();
  test_rates = rates;
  sound_use_library(&test_sound_library);
}

void SoundTestPlay(unsigned frames, uint8_t *out) {
  if (!test_started) return;
  std::vector<uint8_t> scratch;
  if (!out) {
    scratch.resize(size_t(frames) * unsigned(sound_bytes_per_sample));
    out = scratch.data();
  }
  sound_ring_play(out, frames, rt_unsigned_8bit);
}
