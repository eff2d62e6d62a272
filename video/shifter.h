// The video Shifter's registers and the video state the run loop shares.
// This first form latches the registers TOS programs and tracks the scan line;
// picture conversion comes with the display code.
#ifndef VEMRA_VIDEO_SHIFTER_H
#define VEMRA_VIDEO_SHIFTER_H

#include <cstdint>

extern int screen_res;   // 0 low, 1 medium, 2 high
extern int shifter_freq; // 50, 60 or 72
extern int scan_y;
extern int shifter_y;    // displayed lines: 200, or 400 in high resolution
extern uint32_t shifter_draw_pointer, shifter_draw_pointer_at_start_of_line;
extern uint32_t xbios2;  // screen base
extern uint16_t STpal[16];
extern int shifter_first_draw_line, shifter_last_draw_line;
extern int shifter_hscroll, shifter_hscroll_extra_fetch, shifter_fetch_extra_words;
extern int shifter_pixel, left_border, right_border, overscan_add_extra;
extern int scanline_drawn_so_far;
extern int overscan;
extern int mixed_output;
extern bool freq_change_this_scanline;
extern bool draw_line_off;

// Lines above the first displayed line at 50, 60 and 72 Hz.
int shifter_lines_above_screen(int freq);

class TShifter {
public:
  uint8_t m_ShiftMode;
  uint8_t m_SyncMode;
  uint8_t Reg[256];  // latched bytes of page 0xFF8200
  int LastFreqChangeTime = 0, LastShiftModeChangeTime = 0;
  uint16_t lines_508 = 0;  // 508-cycle lines in the current 50 Hz frame

  TShifter();
  uint8_t IORead(uint32_t address);
  void IOWrite(uint32_t address, uint8_t value);
  void SetPal(int n, uint16_t value);
  void Reset(bool cold);
  void AddFreqChange(int freq);
  void DrawScanlineToEnd();
  void EndHBL();
  void CheckVerticalOverscan();
  void IncScanline();
  void Vbl();
  bool FetchingLine();
  void Render(int cycle, int code);
};
extern TShifter Shifter;

#endif
