#include "video/shifter.h"

TShifter Shifter;

uint32_t shifter_draw_pointer;
uint32_t shifter_draw_pointer_at_start_of_line;
uint32_t xbios2;

// No line is fetched until the video timing exists.
bool TShifter::FetchingLine() { return false; }

void TShifter::Render(int, int) {}
