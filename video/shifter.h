// The video Shifter: the state the CPU's memory writers consult.
#pragma once

#include <cstdint>

class TShifter {
public:
  uint16_t lines_508; // 508-cycle lines in the current 50 Hz frame

  TShifter() : lines_508(0) {}
  bool FetchingLine();
  void Render(int cycle, int code);
};

extern TShifter Shifter;

extern uint32_t shifter_draw_pointer;                  // next byte the line conversion reads
extern uint32_t shifter_draw_pointer_at_start_of_line; // video counter at the start of the line
extern uint32_t xbios2;                                // screen base
