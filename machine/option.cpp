#include "machine/option.h"

TOption KVLOption;

void TOption::Init()
{
  STType = 0;
  unused1 = 0;
  WakeUpState = 0;
  SpecificHacks = 1;
  HD6301Emu = 0;
  unused3 = 0;
  for (uint8_t& b : unused4)
    b = 0;
}
