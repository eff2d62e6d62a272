// An STE with 1 MB and no operating system that runs one of the test programs of st/ from
// 0x10000 in supervisor mode, with sound going to the test output at 50066 Hz (the player
// taking a frame's samples each frame) and recorded to a WAV file from the first frame on.
#ifndef VEMRA_TESTS_SOUND_ST_MACHINE_H
#define VEMRA_TESTS_SOUND_ST_MACHINE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/agenda.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "sound/output_ring.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_record.h"
#include "sound/test_output.h"
#include "video/draw.h"
#include "video/shifter.h"

inline void agenda_record_from_now(int) { sound_record_start_time = timer; }

class StSoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    KVLOption.Init();
    KVLOption.STType = STE;
    ASSERT_TRUE(make_Rom());
    ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_512), 0u);
    cpu_routines_init();
    SwitchSTType(STE);
    prepare_cpu_boosted_event_plans();
    bad_drawing = 1;
    disable_speed_limiting = true;
    power_on();
    SoundUseTestOutput();
    sound_set_format(16, 1);
    sound_chosen_freq = 50066;
    sound_mode = SOUND_MODE_NOFILTER;
    sound_test_play_frames = true;
    wav_path = std::string(::testing::TempDir()) + "/st_sound" + std::to_string(getpid()) + ".wav";
    WAVOutputFile = wav_path.c_str();
  }

  void TearDown() override {
    SoundRelease();
    sound_test_play_frames = false;
    unlink(wav_path.c_str());
  }

  static void Poke(uint32_t a, uint8_t v) { *(Mem_End_minus_1 - a) = v; }
  static void PokeW(uint32_t a, uint16_t v) { Poke(a, uint8_t(v >> 8)), Poke(a + 1, uint8_t(v)); }
  static void PokeL(uint32_t a, uint32_t v) { PokeW(a, uint16_t(v >> 16)), PokeW(a + 2, uint16_t(v)); }
  static uint32_t PeekL(uint32_t a) { return ram_lpeek(a); }

  void Load(const char *program, const char *folder = "sound") {
    std::string path = std::string(VEMRA_BINARY_DIR) + "/tests/" + folder + "/" + program + ".bin";
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f) << path;
    uint32_t a = 0x10000;
    for (int c; (c = fgetc(f)) != EOF;) Poke(a++, uint8_t(c));
    fclose(f);
    M68000.SetPC(0x10000);
    r[15] = 0x8000;
  }

  // Runs the program for `frames` frames with the recording on; returns the recorded bytes
  // after the header, the header itself in `header`.
  std::vector<uint8_t> RunRecorded(int frames, std::vector<uint8_t> *header = nullptr) {
    sound_record = true;
    agenda_add(agenda_record_from_now, 0, 0);
    headless_run_frames(frames);
    std::vector<uint8_t> d;
    FILE *f = fopen(wav_path.c_str(), "rb");
    if (!f) return d;
    for (int c; (c = fgetc(f)) != EOF;) d.push_back(uint8_t(c));
    fclose(f);
    if (d.size() < 44) return {};
    if (header) header->assign(d.begin(), d.begin() + 44);
    return std::vector<uint8_t>(d.begin() + 44, d.end());
  }

  // 16-bit samples as output levels (0 to 65280).
  static std::vector<int> Levels(const std::vector<uint8_t> &d, int channels, int channel) {
    std::vector<int> v;
    for (size_t i = size_t(channel) * 2; i + 1 < d.size(); i += size_t(channels) * 2)
      v.push_back(int16_t(d[i] | d[i + 1] << 8) + 0x8000);
    return v;
  }

  std::string wav_path;
};

// The pitch of a square tone in samples at rate Hz: from its rising edges, first to last.
inline double tone_pitch(const std::vector<int> &s, int rate) {
  long first = -1, last = -1, edges = 0;
  for (size_t i = 1; i < s.size(); i++) {
    if (s[i] > s[i - 1]) {
      if (first < 0) first = long(i);
      last = long(i), edges++;
    }
  }
  return edges < 2 ? 0 : double(edges - 1) * rate / double(last - first);
}

#endif
