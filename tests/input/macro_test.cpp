// Input macros: a recording plays back what the ST saw, frame for frame; idle
// stretches shrink by the event delay; damaged files are refused or clamped.
#include <sys/stat.h>

#include "../storage/disk_fixtures.h"
#include "host_keyboards.h"
#include "input/macro.h"
#include "input_fixture.h"
#include "support/byteorder.h"

namespace {

typedef std::vector<Bytes> Frames;

struct Input {
  int dx = 0, dy = 0;
  int key = 0;  // host key code pressed (positive) or released (negative) this frame
};

class MacroTest : public InputTest {
protected:
  ScratchFolder dir;
  std::string path;

  void SetUp() override {
    InputTest::SetUp();
    build_key_table("us", KEYLANG_US);
    memset(CutDisableKey, 0, sizeof CutDisableKey);
    CutModDown = 0;
    path = dir / "test.stmac";
    macro_record_file = macro_play_file = path.c_str();
  }
  void TearDown() override { macro_end(3); }

  // One frame: the host input, then the frame's work; what it queued for the ST.
  Bytes frame(const Input &in = Input()) {
    clear_queue();
    if (in.key > 0) HandleKeyPress(unsigned(in.key), false, 0);
    if (in.key < 0) HandleKeyPress(unsigned(-in.key), true, 0);
    if (in.dx || in.dy) ikbd_pointer_moved(in.dx, in.dy);
    IKBD_VBL();
    return queued();
  }
  // The mouse reset's packets are read by the ACIA before macro input starts.
  void drain_reset() {
    EXPECT_GT(macro_start_after_ikbd_read_count, 0);
    lines(keyboard_buffer_length * 20 + 40);
    EXPECT_EQ(macro_start_after_ikbd_read_count, 0);
  }
  static void write_header(Bytes &f, int32_t version, int32_t record_size, int32_t header_size, int32_t count,
                           int32_t speed = 15, int32_t delay = 0) {
    for (int32_t v : {version, record_size, header_size, count, 1, speed, delay}) append_le32(f, uint32_t(v));
  }
  static void append_record(Bytes &f, const MACROVBLINFO &r, int size = 60) {
    Bytes b(60);
    put_le32(&b[0], uint32_t(r.xdiff));
    put_le32(&b[4], uint32_t(r.ydiff));
    memcpy(&b[8], r.stick, 8);
    memcpy(&b[16], r.keycode, 32);
    put_le32(&b[48], uint32_t(r.nkeys));
    put_le32(&b[52], uint32_t(r.jagpad[0]));
    put_le32(&b[56], uint32_t(r.jagpad[1]));
    b.resize(size_t(size), 0xEE);
    f.insert(f.end(), b.begin(), b.end());
  }
  static MACROVBLINFO rec(int dx, int key = 0, uint8_t stick1 = 0) {
    MACROVBLINFO r;
    memset(&r, 0, sizeof r);
    r.xdiff = dx;
    r.stick[1] = stick1;
    if (key) r.keycode[r.nkeys++] = uint8_t(key);
    return r;
  }
};

TEST_F(MacroTest, RecordedMacroPlaysBackTheSameInputFrameForFrame) {
  std::vector<Input> script(40);
  script[3].key = xkey(30);  // A down
  script[5].key = -xkey(30);
  for (int i = 6; i < 20; i++) script[i].dx = i - 10, script[i].dy = 20 - i;  // both signs
  script[8].key = xkey(48);  // B down with motion in the same frame
  script[9].key = -xkey(48);
  script[25].dx = 90;  // more than one packet's worth
  macro_advance(1);
  drain_reset();
  Frames live;
  for (const Input &in : script) live.push_back(frame(in));
  for (int i = 0; i < 5; i++) frame();  // idle frames at the end are not kept
  macro_end(1);
  while (!live.empty() && live.front().empty()) live.erase(live.begin());
  while (!live.empty() && live.back().empty()) live.pop_back();
  ASSERT_EQ(live.size(), 23u);  // frames 3 to 25 of the script
  ASSERT_EQ(live.front(), (Bytes{0x1E}));

  MACROFILEOPTIONS o = {1, 0, 15};  // event delay 0: every frame as recorded
  macro_file_options(1, path.c_str(), &o, nullptr);
  macro_advance(2);
  ASSERT_TRUE(macro_play);
  drain_reset();
  Frames played;
  for (int i = 0; i < 60 && macro_play; i++) played.push_back(frame());
  EXPECT_EQ(macro_play, 0);  // it stops after its last record
  while (!played.empty() && played.back().empty()) played.pop_back();
  EXPECT_EQ(played, live);
}

TEST_F(MacroTest, RecordingKeepsNoLeadingOrTrailingIdleFramesAndAtMost32Keys) {
  macro_advance(1);
  drain_reset();
  for (int i = 0; i < 10; i++) frame();
  clear_queue();
  for (int k = 0; k < 33; k++) keyboard_buffer_write_n_record(uint8_t(k + 1));
  IKBD_VBL();
  for (int i = 0; i < 10; i++) frame();
  macro_end(1);
  Bytes f = read_file(path);
  ASSERT_EQ(f.size(), 28u + 60u);
  EXPECT_EQ(le32(&f[0]), 2u);
  EXPECT_EQ(le32(&f[4]), 60u);
  EXPECT_EQ(le32(&f[8]), 28u);
  EXPECT_EQ(le32(&f[12]), 1u);
  EXPECT_EQ(le32(&f[28 + 48]), 32u);
  EXPECT_EQ(f[28 + 16], 1);
  EXPECT_EQ(f[28 + 16 + 31], 32);

  // A recording that stays blank writes no file.
  std::string blank = dir / "blank.stmac";
  macro_record_file = blank.c_str();
  macro_advance(1);
  drain_reset();
  for (int i = 0; i < 5; i++) frame();
  macro_end(1);
  struct stat st;
  EXPECT_NE(stat(blank.c_str(), &st), 0);
}

// With event delay 1: A, 100 frames that only move the mouse by 1, then B play back
// as A, one frame moving by 100, then B. With delay 0 every frame plays.
TEST_F(MacroTest, EventDelayShrinksIdleStretches) {
  for (int delay : {1, 0, 3}) {
    SCOPED_TRACE(delay);
    Bytes f;
    write_header(f, 2, 60, 28, 102, 15, delay);
    append_record(f, rec(0, 0x1E));
    for (int i = 0; i < 100; i++) append_record(f, rec(1));
    append_record(f, rec(0, 0x30));
    write_file(path, f);
    ASSERT_TRUE(macro_play_start());
    const MACROVBLINFO *s = macro_play_store;
    if (delay == 0) {
      EXPECT_EQ(macro_play_until, 102);
      continue;
    }
    if (delay == 1) {
      ASSERT_EQ(macro_play_until, 3);
      EXPECT_EQ(s[1].xdiff, 100);
    } else {  // two quiet frames kept as they are, then the rest of the stretch in three
      ASSERT_EQ(macro_play_until, 1 + 2 + 3 + 1);
      EXPECT_EQ(s[1].xdiff, 1);
      EXPECT_EQ(s[3].xdiff, 98);
      EXPECT_EQ(s[4].xdiff, 0);
    }
    EXPECT_EQ(s[0].keycode[0], 0x1E);
    EXPECT_EQ(s[macro_play_until - 1].keycode[0], 0x30);
    EXPECT_TRUE(macro_play_has_mouse);
    EXPECT_TRUE(macro_play_has_keys);
    EXPECT_FALSE(macro_play_has_joys);
  }
}

TEST_F(MacroTest, DamagedFilesAreRefusedOrClamped) {
  MACROVBLINFO many_keys = rec(2, 0x10, 0x04);
  many_keys.nkeys = 1000;
  struct Case {
    const char *what;
    int32_t version, record_size, header_size, count, speed;
    int records, record_bytes;
    bool plays;
    int until, nkeys, speed_used;
  } cases[] = {
      {"record size 0", 2, 0, 28, 1, 15, 1, 60, false, 0, 0, 15},
      {"header size 0", 2, 60, 0, 1, 15, 1, 60, false, 0, 0, 15},
      {"version 0", 0, 60, 28, 1, 15, 1, 60, false, 0, 0, 15},
      {"negative record size", 2, -60, 28, 1, 15, 1, 60, false, 0, 0, 15},
      {"count past the end", 2, 60, 28, 1000000, 15, 2, 60, true, 2, 32, 15},
      {"negative count", 2, 60, 28, -5, 15, 2, 60, true, 0, 0, 15},
      {"key count above 32", 2, 60, 28, 1, 15, 1, 60, true, 1, 32, 15},
      {"record size 40: no keys", 2, 40, 28, 1, 15, 1, 40, true, 1, 0, 15},
      {"record size 100", 2, 100, 28, 2, 15, 2, 100, true, 2, 32, 15},
      {"mouse speed 0", 2, 60, 28, 1, 0, 1, 60, true, 1, 32, 15},
      {"mouse speed -3", 2, 60, 28, 1, -3, 1, 60, true, 1, 32, 15},
      {"header past the end", 2, 60, 5000, 1, 15, 1, 60, true, 0, 0, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes f;
    write_header(f, c.version, c.record_size, c.header_size, c.count, c.speed);
    for (int i = 0; i < c.records; i++) append_record(f, many_keys, c.record_bytes);
    write_file(path, f);
    EXPECT_EQ(macro_play_start(), c.plays);
    if (!c.plays) continue;
    EXPECT_EQ(macro_play_until, c.until);
    EXPECT_EQ(macro_play_max_mouse_speed, c.speed_used);
    if (c.until == 0) continue;
    const MACROVBLINFO &r = macro_play_store[0];
    EXPECT_EQ(r.nkeys, c.nkeys);
    EXPECT_EQ(r.xdiff, 2);
    EXPECT_EQ(r.stick[1], 0x04);
    EXPECT_EQ(r.jagpad[0], 0);
  }
  // A file of the options page before anything was recorded, and an empty file.
  for (size_t size : {size_t(0), size_t(16)}) {
    Bytes f;
    write_header(f, 2, 0, 0, 0);
    f.resize(size);
    write_file(path, f);
    EXPECT_FALSE(macro_play_start());
    macro_advance(2);
    EXPECT_EQ(macro_play, 0);
  }
}

TEST_F(MacroTest, OptionsAreWrittenInPlaceAndKeepTheRecords) {
  Bytes f;
  write_header(f, 2, 60, 28, 2, 32, 5);
  append_record(f, rec(1, 0x1E));
  append_record(f, rec(2));
  write_file(path, f);
  MACROFILEOPTIONS o;
  macro_file_options(0, path.c_str(), &o, nullptr);
  EXPECT_EQ(o.max_mouse_speed, 32);
  EXPECT_EQ(o.event_delay, 5);
  o.max_mouse_speed = 127;
  o.event_delay = 0;
  macro_file_options(1, path.c_str(), &o, nullptr);
  Bytes g = read_file(path);
  ASSERT_EQ(g.size(), f.size());
  EXPECT_EQ(le32(&g[20]), 127u);  // file order: first option, mouse speed, delay
  EXPECT_EQ(le32(&g[24]), 0u);
  EXPECT_TRUE(std::equal(f.begin() + 28, f.end(), g.begin() + 28));

  // A new file gets a header first; an old version keeps the defaults.
  std::string fresh = dir / "new.stmac";
  macro_file_options(1, fresh.c_str(), &o, nullptr);
  Bytes n = read_file(fresh);
  ASSERT_EQ(n.size(), 28u);
  EXPECT_EQ(le32(&n[0]), 2u);
  EXPECT_EQ(le32(&n[4]), 0u);
  EXPECT_EQ(le32(&n[20]), 127u);
  Bytes old;
  write_header(old, 1, 60, 28, 0, 99, 9);
  write_file(fresh, old);
  macro_file_options(0, fresh.c_str(), &o, nullptr);
  EXPECT_EQ(o.max_mouse_speed, 15);
  EXPECT_EQ(o.event_delay, 1);
}

}  // namespace
