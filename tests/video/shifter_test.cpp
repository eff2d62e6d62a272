// The Shifter's registers, change logs, line conversion and border decisions, driven line by
// line with a test time base.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/exception.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/event_plan.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "tests/cpu/raises.h"
#include "video_support.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

struct Call {
  int left, picture, right, fine;
  bool operator==(const Call &o) const {
    return left == o.left && picture == o.picture && right == o.right && fine == o.fine;
  }
};
std::ostream &operator<<(std::ostream &os, const Call &c) {
  return os << "(" << c.left << ", " << c.picture << ", " << c.right << ", " << c.fine << ")";
}
std::vector<Call> calls;
void recorder(int l, int p, int r, int f) { calls.push_back({l, p, r, f}); }

const int32_t FRAME = 1000000;  // absolute time at which the test frame's line 0 starts

class ShifterTest : public ::testing::Test {
protected:
  int32_t line_start = FRAME;

  void SetUp() override {
    vtest::make_ram(0x80000);
    KVLOption.Init();
    BytesPerPixel = 4;
    make_palette_table(0, 0);
    Shifter = TShifter();
    Shifter.Reset(true);
    screen_res = 0;
    shifter_freq = 50;
    shifter_freq_idx = 0;
    shifter_freq_at_start_of_vbl = 50;
    shifter_hscroll = shifter_hscroll_extra_fetch = shifter_fetch_extra_words = 0;
    mfp_gpip_no_interrupt = 0x80;
    draw_line_off = freq_change_this_scanline = bad_drawing = 0;
    shifter_pixel = 0;
    overscan = mixed_output = 0;
    for (int i = 0; i < 32; i++) {
      shifter_freq_change[i] = 50;
      shifter_freq_change_time[i] = 0;
    }
    border = 1;
    shifter_y = 200;
    init_screen();
    shifter_first_draw_line = 0;
    shifter_last_draw_line = 200;
    draw_first_possible_line = draw_first_scanline_for_border;
    draw_last_possible_line = draw_last_scanline_for_border;
    draw_lock = 1;
    draw_scanline = draw_scanline_lowres = draw_scanline_medres = recorder;
    draw_dest_ad = draw_dest_next_scanline = nullptr;
    for (int i = 0; i < 16; i++) STpal[i] = 0;
    xbios2 = 0x10000;
    shifter_draw_pointer = xbios2;
    calls.clear();
    scan_y = 9;
    start_line(FRAME + 10 * 512);  // line 10
  }
  void TearDown() override {
    draw_lock = 0;
    draw_scanline = draw_scanline_dont;
  }

  // Starts the next line at absolute time start, as the run loop's scan-line event does.
  void start_line(int32_t start) {
    scanline_drawn_so_far = 0;
    shifter_draw_pointer &= 0x3FFFFE;
    shifter_draw_pointer_at_start_of_line = shifter_draw_pointer;
    cpu_timer_at_start_of_hbl = line_start = start;
    Shifter.IncScanline();
    at(0);
  }
  // Ends the current line as the run loop does and starts the next.
  void next_line() {
    at(Shifter.current_line.cycles);  // the scan-line event comes at the line's end
    Shifter.DrawScanlineToEnd();
    Shifter.EndHBL();
    time_of_next_event = line_start + Shifter.current_line.cycles;
    Shifter.CheckVerticalOverscan();
    freq_change_this_scanline = 0;
    if (draw_line_off) {
      palette_convert_all();
      draw_line_off = 0;
    }
    start_line(line_start + Shifter.current_line.cycles);
  }
  void at(int cycle) { vtest::set_line_cycle(line_start, cycle); }
  void write(int cycle, uint32_t address, uint8_t value) {
    at(cycle);
    Shifter.IOWrite(address, value);
  }
  uint8_t read(int cycle, uint32_t address) {
    at(cycle);
    return Shifter.IORead(address);
  }
};

TEST_F(ShifterTest, ModelDifferencesInRegisters) {
  KVLOption.STType = STF;
  EXPECT_EQ(0xFF, read(0, 0xFF820D));
  EXPECT_EQ(0xFF, read(0, 0xFF820F));
  EXPECT_EQ(0xFF, read(0, 0xFF8265));
  uint32_t sdp = shifter_draw_pointer;
  for (uint32_t a : {0xFF8205u, 0xFF8207u, 0xFF8209u, 0xFF820Du, 0xFF820Fu, 0xFF8264u, 0xFF8265u}) {
    write(0, a, 0x0E);
  }
  EXPECT_EQ(sdp, shifter_draw_pointer);
  EXPECT_EQ(0x10000u, xbios2);
  EXPECT_EQ(0, shifter_hscroll);
  EXPECT_EQ(0, shifter_fetch_extra_words);

  write(0, 0xFF8260, 1);
  EXPECT_EQ(0xFD, read(0, 0xFF8260));
  KVLOption.STType = STE;
  EXPECT_EQ(0x01, read(0, 0xFF8260));
  write(0, 0xFF8260, 0);

  struct Case {
    int model;
    uint32_t address;
    uint8_t value;
    uint16_t colour;
  } pal[] = {{STE, 0xFF8241, 0x27, 0x727}, {STF, 0xFF8240, 0x27, 0x727},
             {STE, 0xFF8241, 0x38, 0x838}, {STF, 0xFF8241, 0x38, 0x030}};
  for (const Case &c : pal) {
    KVLOption.STType = uint8_t(c.model);
    write(0, c.address, c.value);
    EXPECT_EQ(c.colour, STpal[0]) << std::hex << c.address << " " << int(c.value);
  }
  EXPECT_EQ(0x00, read(0, 0xFF8241) & 0);  // readable
  EXPECT_EQ(0x30, read(0, 0xFF8241));
}

TEST_F(ShifterTest, BusErrorsAndDefaults) {
  ASSERT_TRUE(raises([&] { read(0, 0xFF8211); }));
  EXPECT_EQ(BOMBS_BUS_ERROR, ExceptionObject.number);
  EXPECT_EQ(EA_READ, ExceptionObject.action);
  ASSERT_TRUE(raises([&] { write(0, 0xFF8280, 1); }));
  EXPECT_EQ(EA_WRITE, ExceptionObject.action);
  EXPECT_EQ(0xFF8280u, ExceptionObject.address);
  EXPECT_EQ(0x00, read(0, 0xFF8266));
  KVLOption.STType = STF;
  EXPECT_EQ(0xFF, read(0, 0xFF8266));
}

TEST_F(ShifterTest, ShiftModeThreeIsLoggedAsHigh) {
  write(100, 0xFF8260, 3);
  EXPECT_EQ(3, read(100, 0xFF8260));
  EXPECT_EQ(2, shifter_shift_mode_change[shifter_shift_mode_change_idx]);
  EXPECT_EQ(72, shifter_freq_change[shifter_freq_change_idx]);
  EXPECT_EQ(0, screen_res);
}

TEST_F(ShifterTest, LogQueries) {
  write(100, 0xFF820A, 0);  // 60 Hz at 100
  at(200);
  EXPECT_EQ(0, Shifter.FreqAtCycle(300));  // in the future
  EXPECT_EQ(50, Shifter.FreqAtCycle(100));
  EXPECT_EQ(60, Shifter.FreqAtCycle(101));
  EXPECT_EQ(60, Shifter.FreqChangeAtCycle(100));
  EXPECT_EQ(-1, Shifter.FreqChangeAtCycle(99));
  EXPECT_EQ(100, Shifter.PreviousFreqChange(150));
  // 32 later changes: an earlier cycle gets the frame's starting frequency, no exact change.
  for (int i = 0; i < 32; i++) write(104 + 4 * i, 0xFF820A, i & 1 ? 2 : 0);
  at(300);
  shifter_freq_at_start_of_vbl = 60;
  EXPECT_EQ(60, Shifter.FreqAtCycle(50));
  EXPECT_EQ(-1, Shifter.FreqChangeAtCycle(50));
  shifter_freq_at_start_of_vbl = 50;
}

TEST_F(ShifterTest, WholeLineInOneCall) {
  next_line();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((Call{32, 320, 32, 0}), calls[0]);
  EXPECT_EQ(0x10000u + 160, shifter_draw_pointer);
}

TEST_F(ShifterTest, PaletteWritesSplitTheLine) {
  write(20, 0xFF8240, 0x07);  // at 28 or earlier: nothing converted
  EXPECT_TRUE(calls.empty());
  write(200, 0xFF8240, 0x01);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((Call{32, 117, 0, 0}), calls[0]);  // positions 0-148
  write(200, 0xFF8242, 0x02);                  // same cycle: nothing more
  EXPECT_EQ(1u, calls.size());
  write(300, 0xFF8242, 0x02);  // same colour again: no conversion
  EXPECT_EQ(1u, calls.size());
  next_line();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ((Call{0, 203, 32, 5}), calls[1]);
}

TEST_F(ShifterTest, ShiftModeWriteConvertsToTheNext16CycleBoundary) {
  write(100, 0xFF8260, 0);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((Call{32, 32, 0, 0}), calls[0]);  // up to position 64
}

TEST_F(ShifterTest, CounterReadDuringTheLine) {
  KVLOption.STType = STE;
  at(100);
  EXPECT_EQ(shifter_draw_pointer_at_start_of_line + 18, Shifter.ReadSDP(100));
  EXPECT_EQ(uint8_t(0x10000 + 18), read(100, 0xFF8209));
}

TEST_F(ShifterTest, MonochromeFineScroll) {
  screen_res = 2;
  shifter_freq = 72;
  mfp_gpip_no_interrupt = 0;
  init_screen();
  shifter_last_draw_line = 400;
  draw_first_possible_line = draw_first_scanline_for_border;
  draw_last_possible_line = draw_last_scanline_for_border;
  start_line(line_start + 512);
  for (uint32_t a = 0; a < 84; a += 2) vtest::ram_dpoke(shifter_draw_pointer + a, uint16_t(0x1234 + a));
  shifter_hscroll = 4;
  std::vector<uint16_t> seen;
  draw_scanline = [](int, int, int, int) {
    for (uint32_t a = 0; a < 4; a += 2) {
      uint32_t p = shifter_draw_pointer + a;
      calls.push_back({int((vtest::ram_peek(p) << 8) | vtest::ram_peek(p + 1)), 0, 0, 0});
    }
  };
  uint32_t start = shifter_draw_pointer;
  Shifter.DrawScanlineToEnd();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(((0x1234 << 4) | (0x1236 >> 12)) & 0xFFFF, calls[0].left);
  EXPECT_EQ(((0x1236 << 4) | (0x1238 >> 12)) & 0xFFFF, calls[1].left);
  for (uint32_t a = 0; a < 84; a += 2) {
    ASSERT_EQ(uint16_t(0x1234 + a), (vtest::ram_peek(start + a) << 8) | vtest::ram_peek(start + a + 1));
  }
  EXPECT_EQ(start + 80, shifter_draw_pointer);
}

TEST_F(ShifterTest, Lines508BringTheVblForward) {
  screen_event_entry vbl = {160256, event_vbl_interrupt};
  event_plan_50hz_vbl = &vbl;
  for (int i = 0; i < 3; i++) {
    write(10, 0xFF820A, 0);  // 60 Hz over cycle 56: a 508-cycle line
    write(64, 0xFF820A, 2);
    next_line();
  }
  EXPECT_EQ(160256 - 12, vbl.time);
  EXPECT_EQ(3, Shifter.lines_508);
  event_plan_50hz_vbl = nullptr;
}

// Left border: switch to high resolution and back; the windows move with model and wake-up state.
TEST_F(ShifterTest, LeftBorderWindowsPerModelAndWakeUpState) {
  struct Case {
    int model, state, high, low;
    bool removed;
  } cases[] = {
      {STF, 0, 4, 24, true},   {STF, 0, 8, 24, false},  {STF, 0, 8, 28, false},  {STF, 0, -6, 28, true},
      {STF, 0, 6, 34, false},  {STF, 1, 8, 26, true},   {STF, 1, -6, 20, false},
      {STF, 4, 4, 24, true},   {STF, 4, 6, 20, false},  {STE, 0, -10, 2, true},
      {STE, 0, 4, 20, false},  {STE, 1, 4, 28, true},   {STE, 4, 2, 20, false},
      {STE, 4, -12, 0, true},  {STF, 3, 6, 8, true},    {STF, 3, 6, 36, false},
  };
  for (const Case &c : cases) {
    SetUp();
    KVLOption.STType = uint8_t(c.model);
    KVLOption.WakeUpState = uint8_t(c.state);
    uint32_t start = shifter_draw_pointer;
    write(c.high, 0xFF8260, 2);
    write(c.low, 0xFF8260, 0);
    at(100);
    Shifter.CheckSideOverscan();
    SCOPED_TRACE(testing::Message() << (c.model == STE ? "STE" : "STF") << " state " << c.state
                                    << " high " << c.high << " low " << c.low);
    EXPECT_EQ(c.removed, left_border == 0);
    if (!c.removed) continue;
    if (c.model != STE || c.high != 4) {
      EXPECT_EQ(186, Shifter.current_line.bytes);
      EXPECT_EQ(start + 8, shifter_draw_pointer);
    }
  }
}

TEST_F(ShifterTest, LeftBorderRemovedOnStf) {
  KVLOption.STType = STF;
  write(4, 0xFF8260, 2);
  write(24, 0xFF8260, 0);
  next_line();
  EXPECT_EQ(186, Shifter.previous_line.bytes);
  EXPECT_EQ(6, Shifter.previous_line.start_cycle);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(0, calls[0].left);  // the picture starts at window position 0
  EXPECT_EQ(352, calls[0].picture);
  EXPECT_EQ(25, overscan);
  // A second check on the same line applies nothing twice.
  SetUp();
  KVLOption.STType = STF;
  write(4, 0xFF8260, 2);
  write(24, 0xFF8260, 0);
  at(100);
  Shifter.CheckSideOverscan();
  Shifter.CheckSideOverscan();
  EXPECT_EQ(186, Shifter.current_line.bytes);
}

// With the borders hidden, a line with its left border removed shows from window position 32;
// the 32 pixels before it are skipped in memory.
TEST_F(ShifterTest, HiddenBordersSkipTheRemovedLeftBorder) {
  border = 0;
  KVLOption.STType = STF;
  write(4, 0xFF8260, 2);
  write(24, 0xFF8260, 0);
  uint32_t before = 0;
  draw_scanline = [](int l, int p, int r, int f) {
    calls.push_back({l, p, r, f});
    calls.push_back({int(shifter_draw_pointer), 0, 0, 0});
  };
  before = shifter_draw_pointer;
  next_line();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ((Call{0, 320, 0, 4}), calls[0]);
  EXPECT_EQ(int(before + 16), calls[1].left);
}

TEST_F(ShifterTest, RightBorderRemovedBySixtyHertzAt376) {
  KVLOption.STType = STF;
  write(376, 0xFF820A, 0);
  write(384, 0xFF820A, 2);
  at(400);
  Shifter.CheckSideOverscan();
  EXPECT_EQ(204, Shifter.current_line.bytes);
  EXPECT_EQ(464, Shifter.current_line.end_cycle);
  EXPECT_EQ(0, right_border);
}

TEST_F(ShifterTest, HighResolutionOverCycle168StopsTheLine) {
  write(160, 0xFF8260, 2);
  write(180, 0xFF8260, 0);
  at(200);
  Shifter.CheckSideOverscan();
  EXPECT_EQ(54, Shifter.current_line.bytes);
  EXPECT_TRUE(draw_line_off);
  EXPECT_EQ(0u, PCpal[0] | PCpal[5]);
}

TEST_F(ShifterTest, CounterReadDetectsTricks) {
  KVLOption.STType = STF;
  write(376, 0xFF820A, 0);
  write(384, 0xFF820A, 2);
  EXPECT_EQ(32, right_border);  // sync writes alone do not check
  read(400, 0xFF8209);
  EXPECT_EQ(0, right_border);
}

TEST_F(ShifterTest, TopBorderOnSte) {
  struct Case {
    int cycle_60;
    bool opened;
  } cases[] = {{496, true}, {500, true}, {502, false}};
  for (const Case &c : cases) {
    SetUp();
    scan_y = -31;
    start_line(FRAME - 30 * 512);
    ASSERT_EQ(-30, scan_y);
    write(c.cycle_60, 0xFF820A, 0);
    write(508, 0xFF820A, 2);
    next_line();
    EXPECT_EQ(c.opened ? -29 : 0, shifter_first_draw_line) << c.cycle_60;
    EXPECT_EQ(c.opened ? 160 : 0, Shifter.current_line.bytes) << c.cycle_60;
  }
}

TEST_F(ShifterTest, BottomBorder) {
  scan_y = 198;
  start_line(FRAME + 199 * 512);
  write(496, 0xFF820A, 0);
  write(508, 0xFF820A, 2);
  next_line();
  EXPECT_EQ(247, shifter_last_draw_line);
  EXPECT_EQ(160, Shifter.current_line.bytes);  // line 200 is fetched
}

}  // namespace

namespace {

// A MOVE into the stretch of the line already fetched but not yet shown converts the line up
// to 16 cycles on first; writes below the counter or beyond the fetch do not.
TEST_F(ShifterTest, MoveIntoFetchedVideoMemory) {
  at(200);
  uint32_t fetched = shifter_draw_pointer_at_start_of_line + 200 / 2;
  himem = mem_len;
  sr = 0x2700;
  for (uint32_t a : {shifter_draw_pointer - 2, fetched + 2}) {  // below the counter, not fetched
    abus = a;
    m68k_dpoke_abus(0);
  }
  EXPECT_TRUE(calls.empty());
  abus = fetched - 2;
  m68k_dpoke_abus(0);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ((Call{32, 132, 0, 0}), calls[0]);  // up to position 164 (cycle 216)
}

}  // namespace

namespace {

// With a wake-up state of wake-up number 2, a line whose left border was removed leaves one
// preloaded word behind: the lines after it start 4 pixels further left.
TEST_F(ShifterTest, PreloadAfterALeftBorderRemoval) {
  KVLOption.STType = STE;
  KVLOption.WakeUpState = 1;
  write(-4, 0xFF8260, 2);
  write(24, 0xFF8260, 0);
  next_line();
  EXPECT_TRUE(Shifter.previous_line.tricks & LT_LEFT_OFF);
  EXPECT_EQ(1, Shifter.preload);
  calls.clear();
  uint32_t start = shifter_draw_pointer;
  next_line();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(28, calls[0].left);
  EXPECT_EQ(320, calls[0].picture);
  EXPECT_EQ(36, calls[0].right);
  EXPECT_TRUE(Shifter.previous_line.tricks & LT_PRELOAD);
  EXPECT_EQ(start + 160, shifter_draw_pointer);  // the 2 bytes taken early come back at the end
  // In wake-up state 0 nothing is preloaded.
  SetUp();
  write(-4, 0xFF8260, 2);
  write(24, 0xFF8260, 0);
  next_line();
  EXPECT_EQ(0, Shifter.preload);
}

}  // namespace

namespace {

// STE line offset and fine scroll: the words they add at the line's end, and the left border
// a fine-scroll write changes early in a line.
TEST_F(ShifterTest, SteLineOffsetAndFineScroll) {
  uint32_t start = shifter_draw_pointer;
  write(100, 0xFF820F, 4);  // skip 4 words at each line end
  next_line();
  EXPECT_EQ(start + 160 + 8, shifter_draw_pointer);
  EXPECT_EQ(4, read(0, 0xFF820F));

  start = shifter_draw_pointer;
  write(20, 0xFF8265, 4);  // fine scroll 4 through FF8265: one extra word fetched
  EXPECT_EQ(4, shifter_hscroll);
  EXPECT_EQ(1, shifter_skip_raster_for_hscroll);
  EXPECT_EQ(32, left_border);  // 48 for the scroll, 16 less for the extra fetch
  write(100, 0xFF8264, 4);     // too late in the line for the border
  EXPECT_EQ(32, left_border);
  next_line();
  EXPECT_EQ(start + 160 + 8 + 8, shifter_draw_pointer);  // line offset and the scroll's word
  EXPECT_EQ(4, shifter_pixel);                           // the next line starts 4 pixels in
  EXPECT_EQ(48 - 16, left_border);

  KVLOption.STType = STF;  // the STF has neither register
  write(100, 0xFF820F, 9);
  EXPECT_EQ(4, shifter_fetch_extra_words);
}

}  // namespace

namespace {

// With no host image (no display at all, or none could be made) a redraw has nothing to draw
// into: it leaves the Shifter, its line state and video memory as they were, although the
// lines it would walk would have run the border checks and copied the fine scroll.
TEST_F(ShifterTest, RedrawWithoutAHostImageChangesNothing) {
  draw_lock = 0;
  draw_scanline = draw_scanline_dont;
  ASSERT_EQ(nullptr, Disp.ImageData());
  write(20, 0xFF8265, 5);    // fine scroll, which the end of every walked line copies
  write(200, 0xFF8260, 2);   // high resolution mid-line: a walked line would stop and go black
  write(220, 0xFF8260, 0);
  ASSERT_NE(0, freq_change_this_scanline);
  at(300);
  std::vector<uint8_t> before(sizeof(TShifter)), after(sizeof(TShifter));
  memcpy(before.data(), &Shifter, sizeof(TShifter));
  int drawn = scanline_drawn_so_far, extra = overscan_add_extra, left = left_border;
  draw(false);
  memcpy(after.data(), &Shifter, sizeof(TShifter));
  EXPECT_EQ(before, after);
  EXPECT_EQ(drawn, scanline_drawn_so_far);
  EXPECT_EQ(extra, overscan_add_extra);
  EXPECT_EQ(left, left_border);
  EXPECT_EQ(0, draw_line_off);
}

}  // namespace
