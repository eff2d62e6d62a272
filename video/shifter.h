// The ST and STE video chip (the Shifter with the GLUE's video timing): its registers at
// FF8200-FF827F, the palette, the logs of sync and shift-mode changes with the queries the
// border logic asks of them, the line records, and the video state that the run loop, the
// I/O decoder, the CPU's memory writers, the frame set-up and the line drawers share.
// All cycles are 8 MHz CPU cycles; a line cycle is an absolute time minus
// cpu_timer_at_start_of_hbl.
#ifndef VEMRA_VIDEO_SHIFTER_H
#define VEMRA_VIDEO_SHIFTER_H

#include <cstddef>
#include <cstdint>

#include "machine/option.h"

// What a program did to a line (the same bits mark tricks_applied).
enum {
  LT_LEFT_OFF = 0x00001,
  LT_START_60HZ = 0x00002,
  LT_HIRES_STOP = 0x00004,
  LT_END_60HZ = 0x00008,
  LT_RIGHT_OFF = 0x00010,
  LT_MEDRES_SHIFT = 0x00020,
  LT_LOWRES_SHIFT = 0x00040,
  LT_BLACK_LINE = 0x00080,
  LT_TOP_OFF = 0x00100,
  LT_BOTTOM_OFF = 0x00200,
  LT_BOTTOM_60HZ = 0x00400,
  LT_LEFT_OFF_STE = 0x00800,
  LT_EMPTY_LINE = 0x01000,
  LT_END_PULSE = 0x02000,
  LT_COUNTER_WRITTEN = 0x04000,
  LT_COUNTER_WRITTEN_LATE = 0x08000,
  LT_PRELOAD = 0x10000,
  LT_LEFT_OFF_60HZ = 0x20000,
  LT_ALL = 2 * LT_LEFT_OFF_60HZ - 1,  // every bit above
};

struct LineRecord {
  int32_t start_cycle;  // line cycle at which display starts
  int32_t end_cycle;    // line cycle at which display ends
  int32_t bytes;        // bytes of video memory the line fetches
  int32_t cycles;       // length of the line: 512, 508 or 224
  int32_t tricks;       // LT_ bits detected on the line
};

// Snapshots store this object as a raw 328-byte little-endian image: its layout is a file
// format (checked below the class).
class TShifter {
public:
  int32_t counter_mid_byte;  // video counter middle byte written this line (999 none)
  LineRecord previous_line;
  LineRecord current_line;
  LineRecord next_line;      // only bytes (0) and tricks are used
  int32_t extra_added;       // end-of-line pointer additions done this line
  int32_t medres_hscroll;    // fine scroll copied at the end of the previous line
  int32_t pixel_shift;       // pixel-shift correction of the line in low-resolution pixels
  uint8_t shift_mode;        // shift-mode register as last written (& 3)
  uint8_t sync_mode;         // sync register as last written (& 3)
  uint8_t padding1[2];
  uint32_t tricks_applied;   // trick bits whose effect is already applied to the line
  uint8_t preload;           // STE preload state: low two bits preloaded words
  uint8_t padding2[3];
  uint32_t ram_save[58];     // video memory a line changes for a while
  int32_t preload_save_address;
  uint16_t lines_508;        // 508-cycle lines in the current 50 Hz frame
  uint8_t padding3[2];

  TShifter();

  // Registers (the I/O decoder adds the access time).
  uint8_t IORead(uint32_t address);
  void IOWrite(uint32_t address, uint8_t value);
  void SetPal(int index, uint16_t value);
  void SetSyncMode(uint8_t value);
  void SetShiftMode(uint8_t value);

  // Change logs and their queries; x is a line cycle.
  void AddFreqChange(int value);
  void AddShiftModeChange(int value);
  int FreqAtCycle(int x);
  int ShiftModeAtCycle(int x);
  int FreqChangeAtCycle(int x);
  int ShiftModeChangeAtCycle(int x);
  int NextShiftModeChange(int x, int value = -1);
  int PreviousFreqChange(int x);
  int PreviousShiftModeChange(int x);
  int CycleOfLastChangeToShiftMode(int value);

  inline bool FetchingLine();
  bool Line508Confusion();
  void Reset(bool cold);
  void Vbl();

  // Border and overscan decisions.
  void CheckSideOverscan();
  // The top and bottom border decisions, at the end of the two lines where they fall.
  inline void CheckVerticalOverscan();
  void CheckVerticalOverscanAt(bool top, bool bottom);

  // Conversion of the current line up to a cycle, and the line's end.
  void Render(int cycle, int code);
  void DrawScanlineToEnd();
  inline void EndHBL();
  void IncScanline();
  inline void AddExtraToShifterDrawPointerAtEndOfLine(uint32_t &pointer);
  uint32_t ReadSDP(int cycle);
  void WriteSDP(uint32_t address, uint8_t value);
  void ShiftSDP(int n);
  int RoundCycles(int x);

private:
  void EndHBL60Hz();
  void EndHBLPreload();
  void RenderStretch(int cycle, int code, int target, int drawn);
};
static_assert(sizeof(TShifter) == 328, "TShifter is a 328-byte snapshot record");
static_assert(offsetof(TShifter, current_line) == 24 && offsetof(TShifter, extra_added) == 64 &&
                  offsetof(TShifter, shift_mode) == 76 && offsetof(TShifter, tricks_applied) == 80 &&
                  offsetof(TShifter, preload) == 84 && offsetof(TShifter, ram_save) == 88 &&
                  offsetof(TShifter, preload_save_address) == 320 &&
                  offsetof(TShifter, lines_508) == 324,
              "TShifter fields at their snapshot offsets");

extern TShifter Shifter;

// Render codes: who asks for the line to be converted up to a cycle.
enum {
  RENDER_CPU_WRITE = 1,
  RENDER_LINE_OFFSET = 2,
  RENDER_COUNTER_WRITE = 3,
  RENDER_SHIFT_MODE = 4,
  RENDER_PALETTE = 6,
  RENDER_LINE_END = 7,
};

// Wake-up-state table: rows WU, WS, shift_adjust, sync_adjust, columns states 0-5.
enum { MMU_WU = 0, MMU_WS = 1, MMU_SHIFT_ADJUST = 2, MMU_SYNC_ADJUST = 3 };
extern int8_t MMU[4][6];
// The wake-up state setting as a column of MMU: 0 when the setting is out of range.
int shifter_wake_up_state();

// Change logs: the newest entry is at the index; times are absolute.
extern uint8_t shifter_freq_change[32];
extern int32_t shifter_freq_change_time[32];
extern uint8_t shifter_freq_change_idx;
extern uint8_t shifter_shift_mode_change[32];
extern int32_t shifter_shift_mode_change_time[32];
extern uint8_t shifter_shift_mode_change_idx;

// Video state.
extern int screen_res;    // 0 low, 1 medium, 2 high resolution in effect
extern int shifter_freq;  // 50, 60 or 72
extern int scan_y;        // current scan line; the first picture line is 0
extern const int scanlines_above_screen[4];
extern uint32_t xbios2;   // screen base
extern uint32_t shifter_draw_pointer;  // video counter
extern uint32_t shifter_draw_pointer_at_start_of_line;
extern int shifter_pixel;
extern uint8_t shifter_hscroll;
extern uint8_t shifter_hscroll_extra_fetch;
extern uint8_t shifter_skip_raster_for_hscroll;
extern uint8_t shifter_fetch_extra_words;
extern uint16_t STpal[16];
extern int shifter_first_draw_line, shifter_last_draw_line;
extern int shifter_x, shifter_y;
extern int left_border, right_border;
extern int overscan_add_extra;
extern int overscan;
extern int scanline_drawn_so_far;
extern uint8_t freq_change_this_scanline;
extern uint8_t draw_line_off;
extern int mixed_output;
extern int cpu_timer_at_res_change;
extern uint8_t bad_drawing;
extern uint8_t border;  // bit 0 borders shown, bit 1 automatic
extern uint8_t border_last_chosen;  // the border mode last chosen, 0 to 2 (settings "BorderLastChosen")

// The current line cycle.
int shifter_line_cycle();

inline bool TShifter::FetchingLine() {
  return shifter_first_draw_line <= scan_y && scan_y < shifter_last_draw_line;
}

// The end-of-line additions to the video counter, once a line: the STE's line offset, the
// extra fetch of a fine-scrolled line, and what the border tricks added.
inline void TShifter::AddExtraToShifterDrawPointerAtEndOfLine(uint32_t &p) {
  if (extra_added) return;
  p += 2u * shifter_fetch_extra_words;
  if (shifter_skip_raster_for_hscroll) p += left_border == 0 ? 2 : screen_res == 1 ? 4 : 8;
  p += uint32_t(overscan_add_extra);
  overscan_add_extra = 0;
  extra_added++;
}

// The end of a line: the 60 Hz start or end that did not last to the line's end is undone,
// and with a wake-up state the preload is decided.
inline void TShifter::EndHBL() {
  if (current_line.tricks & (LT_START_60HZ | LT_END_60HZ)) EndHBL60Hz();
  if (KVLOption.WakeUpState) EndHBLPreload();
}

inline void TShifter::CheckVerticalOverscan() {
  bool top = scan_y == -30;
  bool bottom = scan_y == shifter_last_draw_line - 1 && scan_y <= 244;
  if (top || bottom) CheckVerticalOverscanAt(top, bottom);
}

#endif
