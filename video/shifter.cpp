#include "video/shifter.h"

#include <cstring>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/palette.h"

int screen_res = 0;
int shifter_freq = 50;
int scan_y = -63;
int shifter_y = 200;
uint32_t shifter_draw_pointer = 0, shifter_draw_pointer_at_start_of_line = 0;
uint32_t xbios2 = 0;
uint16_t STpal[16];
int shifter_first_draw_line = 0, shifter_last_draw_line = 200;
int shifter_hscroll = 0, shifter_hscroll_extra_fetch = 0, shifter_fetch_extra_words = 0;
int shifter_pixel = 0, left_border = 32, right_border = 32, overscan_add_extra = 0;
int scanline_drawn_so_far = 0;
int overscan = 0;
int mixed_output = 0;
bool freq_change_this_scanline = false;
bool draw_line_off = false;

TShifter Shifter;

int shifter_lines_above_screen(int freq) { return freq == 50 ? 63 : freq == 60 ? 34 : 61; }

TShifter::TShifter() : m_ShiftMode(0), m_SyncMode(0) { memset(Reg, 0, sizeof Reg); }

static void set_freq(int freq) {
  shifter_freq = freq;
  shifter_freq_idx = freq == 50 ? 0 : freq == 60 ? 1 : 2;
}

uint8_t TShifter::IORead(uint32_t address) {
  uint32_t off = address & 0xFF;
  bool ste = KVLOption.STType == STE;
  switch (off) {
    case 0x01: case 0x03: return Reg[off];
    case 0x05: return uint8_t(shifter_draw_pointer >> 16);
    case 0x07: return uint8_t(shifter_draw_pointer >> 8);
    case 0x09: return uint8_t(shifter_draw_pointer);
    case 0x0A: return uint8_t(m_SyncMode | 0xFC);
    case 0x0D: case 0x0F: case 0x65: return ste ? Reg[off] : 0xFF;
    case 0x60: return uint8_t(m_ShiftMode | 0xFC);
  }
  if (off >= 0x40 && off < 0x60) {
    uint16_t c = STpal[(off - 0x40) / 2];
    return (off & 1) ? uint8_t(c) : uint8_t(c >> 8);
  }
  return 0xFF;
}

void TShifter::IOWrite(uint32_t address, uint8_t value) {
  uint32_t off = address & 0xFF;
  bool ste = KVLOption.STType == STE;
  if (off >= 0x40 && off < 0x60) {
    int n = int(off - 0x40) / 2;
    uint16_t c = STpal[n];
    c = (off & 1) ? uint16_t((c & 0xFF00) | value) : uint16_t((c & 0x00FF) | (value << 8));
    SetPal(n, c);
    return;
  }
  switch (off) {
    case 0x01:
      Reg[off] = value;
      xbios2 = (xbios2 & 0x00FFFF) | (uint32_t(value) << 16);
      if (!ste) xbios2 &= 0xFFFF00;
      break;
    case 0x03:
      Reg[off] = value;
      xbios2 = (xbios2 & 0xFF00FF) | (uint32_t(value) << 8);
      if (!ste) xbios2 &= 0xFFFF00;
      break;
    case 0x0D:
      if (ste) {
        Reg[off] = value & 0xFE;
        xbios2 = (xbios2 & 0xFFFF00) | Reg[off];
      }
      break;
    case 0x0F: case 0x65:
      if (ste) Reg[off] = value;
      break;
    case 0x0A:
      m_SyncMode = value & 3;
      LastFreqChangeTime = cpu_time_now();
      if (screen_res < 2) set_freq((value & 2) ? 50 : 60);
      break;
    case 0x60:
      if ((value & 3) == 3) break;
      m_ShiftMode = value & 3;
      LastShiftModeChangeTime = cpu_time_now();
      screen_res = m_ShiftMode;
      break;
  }
}

void TShifter::SetPal(int n, uint16_t value) {
  STpal[n] = uint16_t(value & (KVLOption.STType == STE ? 0xFFF : 0x777));
  palette_exec_mem[78 - 2 * n] = uint8_t(STpal[n]);
  palette_exec_mem[79 - 2 * n] = uint8_t(STpal[n] >> 8);
}

void TShifter::Reset(bool) {
  m_SyncMode = 0;
  m_ShiftMode = uint8_t(screen_res);
  Reg[0x0F] = Reg[0x65] = 0;
}

void TShifter::AddFreqChange(int) {}
void TShifter::DrawScanlineToEnd() {}
void TShifter::EndHBL() {}
void TShifter::CheckVerticalOverscan() {}

void TShifter::IncScanline() {
  scan_y++;
  int line_bytes = screen_res == 2 ? 80 : 160;
  if (scan_y > shifter_first_draw_line && scan_y <= shifter_last_draw_line)
    shifter_draw_pointer += uint32_t(line_bytes);
}

void TShifter::Vbl() {}
bool TShifter::FetchingLine() { return false; }
void TShifter::Render(int, int) {}
