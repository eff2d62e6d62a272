// The emulation options record.
#pragma once

#include <cstdint>

struct TOption {
  uint8_t STType;        // 0 STE, 1 STF, 2 Mega ST4
  uint8_t unused1;
  uint8_t WakeUpState;
  uint8_t SpecificHacks : 1;
  uint8_t HD6301Emu : 1;
  uint8_t unused3 : 6;
  uint8_t unused4[4];

  TOption() { Init(); }
  void Init();
};

extern TOption KVLOption;
