// WAV recording, sound-chip register capture and the console speaker.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sound/internal_speaker.h"
#include "sound/psg_capture.h"
#include "sound_fixture.h"

namespace {

// The process id in the name keeps test runs going on at the same time from sharing a file.
std::string temp_path(const char *name) {
  return std::string(::testing::TempDir()) + "/" + name + std::to_string(getpid());
}

// A file that cannot be opened gives an empty vector, which the callers' size checks then catch.
std::vector<uint8_t> read_file(const std::string &path) {
  std::vector<uint8_t> data;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return data;
  // The character stays an int until it is compared, so a 0xFF byte is not taken for EOF.
  for (int c; (c = fgetc(f)) != EOF;) data.push_back(uint8_t(c));
  fclose(f);
  return data;
}

// Reads a little-endian number by starting at its highest byte: 0x49, 0x21 gives 0x2149. Nothing
// checks the range, so callers assert the size of the data first.
uint32_t le(const std::vector<uint8_t> &d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = v << 8 | d[at + size_t(i)];
  return v;
}

class RecordTest : public SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    path = temp_path("rec.wav");
    WAVOutputFile = path.c_str();
  }
  void TearDown() override {
    // The base class stops the sound first, so a recording still running ends before its file is
    // removed.
    SoundTest::TearDown();
    unlink(path.c_str());
  }
  std::string path;
};

TEST_F(RecordTest, TheWavFileHoldsWhatIsPlayedWithItsHeader) {
  psg_reg[PSGR_MIXER] = 0x3E;
  psg_reg[0] = 200;
  psg_reg[PSGR_VOLUME_A] = 12;
  struct Case { int bits, channels, block; };
  for (Case c : {Case{8, 1, 1}, Case{8, 2, 2}, Case{16, 1, 2}, Case{16, 2, 4}}) {
    SCOPED_TRACE(c.bits * 10 + c.channels);
    sound_set_format(c.bits, c.channels);
    // Stopping clears this flag, so each format has to set it again before its stream starts.
    sound_record = true;
    StartSound();
    sound_record_start_time = timer = 0;  // from the first mixed frame on
    std::vector<uint8_t> played;
    for (int f = 0; f < 20; f++) Frame(&played);
    // The position is taken before the stop; it gives the number of samples the file must hold.
    uint32_t recorded_to = psg_time_of_last_vbl_for_writing;
    Sound_Stop(false);
    EXPECT_FALSE(sound_record);

    std::vector<uint8_t> d = read_file(path);
    ASSERT_GE(d.size(), 44u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length, while the data size below leaves
    // out the whole 44-byte header.
    EXPECT_EQ(le(d, 4, 4), d.size() - 8);
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(d, 16, 4), 16u);
    EXPECT_EQ(le(d, 20, 2), 1u);
    EXPECT_EQ(le(d, 22, 2), unsigned(c.channels));
    EXPECT_EQ(le(d, 24, 4), 50066u);
    EXPECT_EQ(le(d, 28, 4), 50066u * unsigned(c.block));
    EXPECT_EQ(le(d, 32, 2), unsigned(c.block));
    EXPECT_EQ(le(d, 34, 2), unsigned(c.bits));
    EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
    EXPECT_EQ(le(d, 40, 4), d.size() - 44);
    // Every sample from the stream's start to the last frame's write end. The first mixed
    // frame comes a frame after the player started; from its write end on, every sample is
    // written before it is played, and the recording holds what was played.
    ASSERT_EQ(d.size() - 44, size_t(recorded_to) * size_t(c.block));
    // The fixture mixes 10 frames ahead and the first mixed frame comes one frame late, which
    // makes 11. At 50066 Hz and 50 frames a second a frame is 1001 samples, so comparing starts at
    // sample 11011 of the 20020 played.
    const size_t steady = size_t(SamplesPerFrame() * 11) * size_t(c.block);
    // Without this check a short run would leave the loop below with nothing to compare, and it
    // would pass.
    ASSERT_GT(played.size(), steady + 1000);
    for (size_t i = steady; i < played.size(); i++) ASSERT_EQ(d[44 + i], played[i]) << "byte " << i;
  }
}

TEST_F(RecordTest, ARecordingStoppedBeforeItsStartHoldsTheHeaderOnly) {
  psg_reg[PSGR_MIXER] = 0x3F;
  psg_reg[PSGR_VOLUME_A] = 15;
  sound_record = true;
  StartSound();
  // StartSound has set the start time by now; putting the timer 100 before it keeps the five
  // frames out of the file, though the header is still written with its sizes filled in.
  timer = sound_record_start_time - 100;
  for (int f = 0; f < 5; f++) Frame();
  Sound_Stop(false);
  std::vector<uint8_t> d = read_file(path);
  ASSERT_EQ(d.size(), 44u);
  EXPECT_EQ(le(d, 40, 4), 0u);
  EXPECT_EQ(le(d, 4, 4), 36u);
}

TEST_F(RecordTest, AFileThatCannotBeCreatedIsReported) {
  WAVOutputFile = (path + "/no/such/folder/x.wav").c_str();
  sound_record = true;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sound_record_open_file());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WAV Recording Error: Could not open WAV file for writing"), std::string::npos) << out;
  // A failed open also switches recording off and leaves no file handle behind.
  EXPECT_FALSE(sound_record);
  EXPECT_EQ(wav_file, nullptr);
}

TEST_F(RecordTest, RegisterWritesAreCapturedWithTheirTimes) {
  std::string cap = temp_path("test.stym");
  psg_reg[7] = 0x3F;
  psg_reg[13] = 9;
  // Capture starts at a cycle other than zero, so the times below prove to be relative to its
  // start.
  set_cpu_time(5000);
  psg_capture(true, cap.c_str());
  set_cpu_time(5000 + 1234);
  psg_write(0, 0x55);
  psg_write(0, 0x55);  // the value it holds: no record
  psg_write(13, 9);    // the same shape is written all the same
  set_cpu_time(5000 + 8000000 + 16);
  psg_write(1, 0xF3);  // a new second began: marked first
  // Both clock settings change together. The 16000 cycles that follow are recorded as 8000, since
  // times are kept in 8 MHz cycles whatever the processor's speed.
  n_millions_cycles_per_sec = 16;
  n_cpu_cycles_per_second = 16000000;
  set_cpu_time(5000 + 8000000 + 16000);
  psg_write(2, 7);
  psg_capture(false, "");
  std::vector<uint8_t> d = read_file(cap);
  unlink(cap.c_str());
  // The header is 8 bytes plus the 14 registers as they stood at the start, 22 in all. Each record
  // is a 4-byte time, a register and a value.
  ASSERT_EQ(d.size(), 22u + 5 * 6);
  EXPECT_EQ(le(d, 0, 2), 0x2149u);
  EXPECT_EQ(le(d, 2, 4), 22u);
  EXPECT_EQ(le(d, 6, 2), 1u);
  EXPECT_EQ(d[8 + 7], 0x3F);
  EXPECT_EQ(d[8 + 13], 9);
  struct Rec { uint32_t time; uint8_t reg, value; };
  // The record with 255 in both bytes marks a new second, and times after it count from there:
  // 8000016 cycles becomes 16. The value 0xF3 is stored masked, as 0x03.
  const Rec want[5] = {{1234, 0, 0x55}, {1234, 13, 9}, {0, 255, 255}, {16, 1, 0x03}, {8000, 2, 7}};
  for (int i = 0; i < 5; i++) {
    size_t at = 22 + size_t(i) * 6;
    EXPECT_EQ(le(d, at, 4), want[i].time) << i;
    EXPECT_EQ(d[at + 4], want[i].reg) << i;
    EXPECT_EQ(d[at + 5], want[i].value) << i;
  }
}

TEST_F(RecordTest, TheSpeakerFollowsTheLoudestToneAndOpensItsDeviceOnce) {
  std::string missing = temp_path("no_console") + "/x";
  internal_speaker_device = missing.c_str();
  sound_internal_speaker = true;
  testing::internal::CaptureStdout();
  internal_speaker_start();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't open console for internal speaker output\n");
  EXPECT_FALSE(sound_internal_speaker);

  std::string console = temp_path("console");
  fclose(fopen(console.c_str(), "wb"));
  internal_speaker_device = console.c_str();
  sound_internal_speaker = true;
  internal_speaker_start();
  EXPECT_TRUE(sound_internal_speaker);
  // With the path gone, another open would fail and print the error, so the silence of the next
  // start proves that the device was kept.
  unlink(console.c_str());
  testing::internal::CaptureStdout();
  internal_speaker_start();  // a later start keeps the device it has
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sound_internal_speaker);

  // A clear mixer bit switches a tone on, and 0x3C has bits 0 and 1 clear.
  psg_reg[PSGR_MIXER] = 0x3C;  // tones A and B
  psg_reg[0] = 284 & 0xFF;
  psg_reg[1] = 284 >> 8;
  psg_reg[2] = 100;
  psg_reg[PSGR_VOLUME_A] = 9;
  psg_reg[PSGR_VOLUME_A + 1] = 9;  // equal: the first keeps it
  psg_reg[PSGR_VOLUME_A + 2] = 15;  // tone C is off
  internal_speaker_vbl();
  // The value grows with the tone period, about 9.54 for each unit: period 284 gives 2710, and
  // period 100 gives 954 once channel B is louder.
  EXPECT_EQ(int(internal_speaker_last_value), 2710);
  psg_reg[PSGR_VOLUME_A + 1] = 10;
  internal_speaker_vbl();
  EXPECT_EQ(int(internal_speaker_last_value), 954);
  // Channel C still has volume 15 but its tone is off, so no channel is left to follow.
  psg_reg[PSGR_VOLUME_A] = psg_reg[PSGR_VOLUME_A + 1] = 0;
  internal_speaker_vbl();
  EXPECT_EQ(internal_speaker_last_value, 0) << "volume 0 never counts";
  sound_internal_speaker = false;
}

}  // namespace
