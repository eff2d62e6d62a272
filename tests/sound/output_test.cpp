// Host audio output: device and rate choice, the ring and the stream callback, and what
// happens without a sound device.
#include <gtest/gtest.h>

#include <string>

#include "sound/host/rtaudio_output.h"
#include "sound_fixture.h"

namespace {

// The fixture's SetUp installs the test output, so a test starts the stream itself and pulls bytes
// with SoundTestPlay, as a device callback would. The last two tests replace that output through
// InitSound.
class OutputTest : public SoundTest {};

TEST_F(OutputTest, TheRateIsTheNearestTheDeviceOffers) {
  struct Case { std::vector<unsigned> rates; int wanted, chosen; };
  // Wanting 50066, 48000 and 52132 are both 2066 away, and the tie goes to 48000. An empty list
  // gives 44100.
  for (const Case &c : {Case{{44100, 48000}, 50066, 48000}, Case{{32000}, 50066, 32000},
                        Case{{}, 50066, 44100}, Case{{48000, 52132}, 50066, 48000},
                        Case{{8000, 22050, 96000}, 25033, 22050}, Case{{50066}, 50066, 50066}})
    EXPECT_EQ(sound_choose_rate(c.rates, c.wanted), c.chosen) << c.wanted;
}

TEST_F(OutputTest, ALowRateOpensInLowQuality) {
  SoundUseTestOutput({32000});
  ASSERT_EQ(SoundStartBuffer(0x80, 0x80), 0);
  EXPECT_EQ(sound_freq, 32000);
  EXPECT_TRUE(sound_low_quality);
  // The rate and the quality flag are settled when the stream starts, so it is stopped before the
  // list of rates changes and is then started anew.
  SoundStopBuffer();
  SoundUseTestOutput({44100, 48000});
  ASSERT_EQ(SoundStartBuffer(0x80, 0x80), 0);
  EXPECT_EQ(sound_freq, 48000);
  EXPECT_FALSE(sound_low_quality);
}

TEST_F(OutputTest, TheDeviceIsFoundByNameIgnoringCase) {
  std::vector<EasyStr> names = {"default", "HDA Intel PCH: ALC892 Analog", "USB Audio"};
  EXPECT_EQ(sound_choose_device(names, "usb audio"), 2);
  EXPECT_EQ(sound_choose_device(names, "hda intel pch: alc892 analog"), 1);
  // A name that matches nothing falls back to index 0, so callers get a usable index and no error
  // value.
  EXPECT_EQ(sound_choose_device(names, "nothing like it"), 0);
  EXPECT_EQ(sound_choose_device(names, ""), 0);
}

TEST_F(OutputTest, TheCallbackPlaysTheRingAndMovesThePlayPosition) {
  sound_set_format(8, 1);
  ASSERT_EQ(SoundStartBuffer(0x80, 0x80), 0);
  EXPECT_EQ(sound_buffer_length, 200000);
  EXPECT_EQ(SoundGetTime(), 0);
  // The ring is filled after the start because starting writes its own fill over it.
  x_sound_buf[0] = 0x80;
  x_sound_buf[1] = 0xFF;
  x_sound_buf[2] = 0x00;
  uint8_t out[3];
  // The ring holds unsigned samples. For a signed device the callback flips the top bit: 0x80
  // becomes 0x00, 0xFF becomes 0x7F and 0x00 becomes 0x80.
  rt_unsigned_8bit = false;
  SoundTestPlay(3, out);
  EXPECT_EQ(out[0], 0x00) << "silence reaches the device as 0";
  EXPECT_EQ(out[1], 0x7F);
  EXPECT_EQ(out[2], 0x80);
  EXPECT_EQ(SoundGetTime(), 3);
  rt_unsigned_8bit = true;
  // Position 3 still holds the start fill 0x80, which an unsigned device gets unchanged.
  SoundTestPlay(1, out);
  EXPECT_EQ(out[0], 0x80);
  SoundStopBuffer();

  // 16-bit stereo: bytes pass as they are, and the position wraps at the ring's end.
  sound_set_format(16, 2);
  ASSERT_EQ(SoundStartBuffer(0x80, 0x80), 0);
  EXPECT_EQ(sound_buffer_length, 50000);
  EXPECT_EQ(x_sound_buf[1].load(), 0x80) << "fill: -128 × 256";
  // At 4 bytes a frame this leaves the position on the last frame, byte 199996 of 200000, so the
  // next two frames straddle the end.
  SoundTestPlay(49999);
  x_sound_buf[SOUND_RING_BYTES - 4] = 0x12;
  x_sound_buf[0] = 0x34;
  uint8_t pair[8];
  SoundTestPlay(2, pair);
  EXPECT_EQ(pair[0], 0x12);
  EXPECT_EQ(pair[4], 0x34);
  // The time counts on past the ring's 50000 frames; only the read offset wraps.
  EXPECT_EQ(SoundGetTime(), 50001);
}

TEST_F(OutputTest, TheLockSplitsAtTheRingsEnd) {
  ASSERT_EQ(SoundStartBuffer(0, 0), 0);
  std::atomic<uint8_t> *p1, *p2;
  int l1, l2;
  ASSERT_EQ(SoundLockBuffer(100, 50, &p1, &l1, &p2, &l2), 0);
  EXPECT_EQ(p1, x_sound_buf + 100);
  EXPECT_EQ(l1, 50);
  EXPECT_EQ(l2, 0);
  // Ten bytes fit before the end, so the other 20 come back as a second part at the ring's start.
  ASSERT_EQ(SoundLockBuffer(SOUND_RING_BYTES - 10, 30, &p1, &l1, &p2, &l2), 0);
  EXPECT_EQ(l1, 10);
  EXPECT_EQ(p2, x_sound_buf);
  EXPECT_EQ(l2, 20);
  SoundStopBuffer();
  EXPECT_EQ(SoundLockBuffer(0, 10, &p1, &l1, &p2, &l2), 1) << "no stream";
}

TEST_F(OutputTest, WithoutALibraryThereIsNoSound) {
  x_sound_lib = 1;  // the built-in default
  InitSound();
  EXPECT_EQ(UseSound, SOUND_LIB_NONE);
  EXPECT_EQ(Sound_Start(), 1);
  EXPECT_FALSE(SoundActive());
  EXPECT_EQ(SoundGetTime(), 0);
}

TEST_F(OutputTest, AFailingStreamSaysSoOnceAndTheEmulationRunsOnSilently) {
  sound_test_fail_start = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Sound_Start(), 1);
  EXPECT_EQ(Sound_Start(), 1);
  runstate = RUNSTATE_RUNNING;
  EXPECT_EQ(Sound_VBL(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // Equal first and last positions mean at most one message. Both are npos when there is none,
  // hence the next check.
  EXPECT_EQ(out.find("no sound output"), out.rfind("no sound output")) << out;
  EXPECT_NE(out.find("no sound output"), std::string::npos) << out;
  EXPECT_FALSE(SoundActive());
}

TEST_F(OutputTest, RtAudioWithoutADeviceSaysSoOnce) {
  x_sound_lib = SOUND_LIB_RTAUDIO;
  sound_device_name = "";
  testing::internal::CaptureStdout();
  InitSound();
  int started = 0;
  for (int i = 0; i < 3; i++) {
    started += Sound_Start() == 0;
    Sound_VBL();
    Sound_Stop(false);
  }
  // The capture ends before the branch, so the skip message is not swallowed.
  std::string out = testing::internal::GetCapturedStdout();
  if (started) {
    SoundRelease();
    GTEST_SKIP() << "this machine has a sound device";
  }
  EXPECT_EQ(UseSound, SOUND_LIB_RTAUDIO);
  size_t said = out.find("no sound output");
  EXPECT_NE(said, std::string::npos) << out;
  EXPECT_EQ(said, out.rfind("no sound output")) << out;
  EXPECT_FALSE(SoundActive());
  SoundRelease();
  EXPECT_EQ(UseSound, SOUND_LIB_NONE);
}

}  // namespace
