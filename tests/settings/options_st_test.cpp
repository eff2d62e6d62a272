// The options dialog acting on a running ST, as its programs see it: EmuTOS finding the memory
// and model chosen on the Machine page after the cold reset, an ST program of ours whose
// results follow two accuracy switches, the frames drawn under the Display page's frame skip,
// and a tone recorded from the Sound page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../app/dialog_fixture.h"
#include "../sound/st_machine.h"
#include "../support/tempdir.h"
#include "headless.h"
#include "machine/agenda.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "settings/option_page_util.h"
#include "settings/optionbox.h"
#include "video/display.h"
#include "video/line_cache.h"

namespace {

std::string emutos() { return VEMRA_EMUTOS; }

const uint32_t PHYSTOP = 0x42E, COOKIE_JAR = 0x5A0;
const uint32_t RESULTS = 0x200, RESULTS_MAGIC = 0x47444F53;

// The value of an ST cookie, -1 when the jar has none of that name.
long long cookie(uint32_t name) {
  uint32_t jar = headless_lpeek(COOKIE_JAR);
  for (int i = 0; jar && i < 64; i++, jar += 8) {
    uint32_t n = headless_lpeek(jar);
    if (n == 0) break;
    if (n == name) return headless_lpeek(jar + 4);
  }
  return -1;
}

void press(qvk_button *b) {
  ASSERT_NE(b, nullptr);
  if (b->flags & BUTTON_TOGGLE) b->check_state = !b->check_state;
  TOptionBox::button_notify_proc(b, BN_CLICKED, nullptr);
}

void choose(qvk_dropdown *d, int index) {
  ASSERT_NE(d, nullptr);
  d->changesel(index);
  TOptionBox::dd_notify_proc(d, DDN_SELCHANGE, index);
}

class OptionsOnEmuTos : public ::testing::Test {
protected:
  GuiSession gui;
  TempDir dir;
  void SetUp() override {
    struct stat st;
    if (stat(emutos().c_str(), &st) != 0) GTEST_SKIP() << "no TOS image at " << emutos();
    if (!gui.open()) GTEST_SKIP() << "no X server";
  }
  void TearDown() override {
    OptionBox.Hide();
    gui.close();
  }
  void start(HeadlessOptions o) {
    o.tos = emutos();
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
  }
  void open(int page) {
    OptionBox.Hide();
    OptionBox.Page = page;
    OptionBox.Show();
    ASSERT_TRUE(OptionBox.IsVisible());
  }
  static qvk_button *button(int id) { return opt_find_button(OptionBox.page_window, id); }
  static void set(int id, bool on) {
    qvk_button *b = button(id);
    ASSERT_NE(b, nullptr);
    if (b->check_state != on) press(b);
  }
};

TEST_F(OptionsOnEmuTos, MemoryAndModelChosenOnTheMachinePageAreWhatTosFindsAfterTheColdReset) {
  start(HeadlessOptions());
  headless_run_frames(200);
  ASSERT_EQ(headless_lpeek(PHYSTOP), 0x100000u);
  ASSERT_EQ(cookie(0x5F4D4348), 0x10000) << "_MCH: an STE";
  open(OPT_PAGE_MACHINE);
  choose(opt_find_dd(OptionBox.page_window, 910), 3);  // 4 MB
  choose(opt_find_dd(OptionBox.page_window, 4005), STF);
  ASSERT_TRUE(OptionBox.NeedReset());
  headless_run_frames(20);
  EXPECT_EQ(headless_lpeek(PHYSTOP), 0x100000u) << "the running TOS keeps its memory";
  press(button(1000));  // "Perform Cold Reset Now"
  EXPECT_FALSE(OptionBox.NeedReset());
  headless_run_frames(250);
  EXPECT_EQ(headless_lpeek(PHYSTOP), 0x400000u);
  EXPECT_EQ(cookie(0x5F4D4348), 0) << "_MCH: an ST";
  // The page built again shows the memory now running.
  open(OPT_PAGE_MACHINE);
  EXPECT_EQ(opt_find_dd(OptionBox.page_window, 910)->selection, 3);
}

TEST_F(OptionsOnEmuTos, TheMachinePageFollowsASnapshotLoadedWhileItIsOpen) {
  start(HeadlessOptions());
  headless_run_frames(200);
  std::string snapshot = dir / "ste1mb.sts", error;
  ASSERT_TRUE(headless_save_snapshot(snapshot, error)) << error;
  open(OPT_PAGE_MACHINE);
  choose(opt_find_dd(OptionBox.page_window, 910), 3);  // 4 MB
  choose(opt_find_dd(OptionBox.page_window, 4005), STF);
  press(button(1000));  // "Perform Cold Reset Now"
  headless_run_frames(100);
  ASSERT_EQ(headless_lpeek(PHYSTOP), 0x400000u);
  ASSERT_TRUE(LoadSnapShot(snapshot.c_str(), false, false, false));
  EXPECT_EQ(opt_find_dd(OptionBox.page_window, 4005)->selection, 0) << "STE";
  EXPECT_EQ(opt_find_dd(OptionBox.page_window, 910)->selection, 1) << "1 MB";
}

TEST_F(OptionsOnEmuTos, AnStProgramSeesTheDetectionAndHacksSwitches) {
  struct Case {
    bool detect, hacks;
  } const cases[] = {{true, false}, {false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detect * 10 + c.hacks);
    std::string drive = dir / (c.detect ? "c1" : "c2");
    std::filesystem::create_directories(drive + "/AUTO");
    std::filesystem::copy_file(VEMRA_BINARY_DIR "/tests/settings/accuracy.prg", drive + "/AUTO/ACCURACY.PRG");
    HeadlessOptions o;
    o.model = STF;
    o.drives.push_back({2, drive});
    start(o);
    open(OPT_PAGE_KVL);
    set(4004, c.detect);  // "Emu detect"
    set(4003, c.hacks);   // "Hacks"
    ASSERT_EQ(KVLOption.StealthMode, !c.detect);
    ASSERT_EQ(KVLOption.SpecificHacks, c.hacks);
    for (int f = 0; f < 3000 && headless_lpeek(RESULTS) != RESULTS_MAGIC; f += 50) headless_run_frames(50);
    ASSERT_EQ(headless_lpeek(RESULTS), RESULTS_MAGIC);
    EXPECT_EQ(headless_lpeek(RESULTS + 4), c.detect ? 0x56454D72u : 0x456D753Fu);  // "VEMr" or "Emu?"
    if (c.hacks) {
      EXPECT_NE(headless_lpeek(RESULTS + 8), 0u);
    } else {
      EXPECT_EQ(headless_lpeek(RESULTS + 8), 0u);
    }
  }
  KVLOption.StealthMode = 0;
  KVLOption.SpecificHacks = 1;
}

// Counts the frames drawn into the host image: one row of the image is cleared to a colour the
// ST's picture never has at every frame's start (and said to be drawn over, so that a frame
// drawn draws it again) and looked at when the frame has ended.
int frames_drawn = 0, vbl_seen = 0;
const int WATCHED_ROW = 100;

bool watched_row_drawn_and_cleared() {
  uint8_t *row = Disp.ImageData() + size_t(Disp.ImageLineLength()) * WATCHED_ROW;
  bool drawn = false;
  for (int i = 0; i < Disp.ImageLineLength(); i++) drawn |= row[i] != 0x5A;
  memset(row, 0x5A, size_t(Disp.ImageLineLength()));
  line_cache_rows_drawn_over(WATCHED_ROW, 1);
  return drawn;
}

void agenda_watch_frames(int) {
  if (cpu_time_of_last_vbl != vbl_seen) {
    vbl_seen = cpu_time_of_last_vbl;
    frames_drawn += watched_row_drawn_and_cleared();
  }
  agenda_add(agenda_watch_frames, 1, 0);
}

TEST_F(OptionsOnEmuTos, FrameSkipChosenOnTheDisplayPageDrawsOnlyEveryNthFrame) {
  HeadlessOptions o;
  o.draw = true;
  start(o);
  headless_run_frames(100);
  ASSERT_NE(Disp.ImageData(), nullptr);
  open(OPT_PAGE_DISPLAY);
  for (int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    choose(&OptionBox.frameskip_dd, n - 1);
    ASSERT_EQ(frameskip, n);
    vbl_seen = cpu_time_of_last_vbl;
    watched_row_drawn_and_cleared();
    frames_drawn = 0;
    agenda_add(agenda_watch_frames, 1, 0);
    headless_run_frames(48);
    agenda_delete(agenda_watch_frames);
    EXPECT_NEAR(frames_drawn, 48 / n, 1) << "a run draws its first frame, then every nth";
  }
  frameskip = 1;
}

class SoundPageRecording : public StSoundTest {
protected:
  GuiSession gui;
  void SetUp() override {
    StSoundTest::SetUp();
    if (!gui.open()) GTEST_SKIP() << "no X server";
  }
  void TearDown() override {
    OptionBox.Hide();
    gui.close();
    StSoundTest::TearDown();
  }
};

TEST_F(SoundPageRecording, TheRecordButtonRecordsTheTonePlayedAtItsPitch) {
  const int period = 284;  // 440 Hz
  Load("tone");
  Poke(0x600, uint8_t(period));
  Poke(0x601, uint8_t(period >> 8));
  unlink(wav_path.c_str());
  OptionBox.Page = OPT_PAGE_SOUND;
  OptionBox.Show();
  qvk_button *record = opt_find_button(OptionBox.page_window, 5100);
  ASSERT_NE(record, nullptr);
  TOptionBox::button_notify_proc(record, BN_CLICKED, nullptr);
  ASSERT_TRUE(sound_record);
  EXPECT_TRUE(record->check_state);
  // In real time: the recording starts a moment after the run, and ends with it, as when the
  // user stops the emulation; the button follows.
  disable_speed_limiting = false;
  headless_run_frames(75);
  disable_speed_limiting = true;
  EXPECT_FALSE(sound_record);
  EXPECT_FALSE(record->check_state);
  std::string wav = TempDir::Read(wav_path);
  ASSERT_GT(wav.size(), 44u + 2 * 50066);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const uint8_t *h = reinterpret_cast<const uint8_t *>(wav.data());
  EXPECT_EQ(h[24] | h[25] << 8 | h[26] << 16, 50066) << "the rate in the header";
  std::vector<uint8_t> data(wav.begin() + 44, wav.end());
  std::vector<int> s = Levels(data, 1, 0);
  s.erase(s.begin(), s.begin() + 5000);  // past the first frame's samples
  const double want = 125000.0 / period;
  EXPECT_NEAR(tone_pitch(s, 50066), want, want * 0.005);
}

}  // namespace
