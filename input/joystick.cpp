#include "input/joystick.h"

uint16_t paddles_ReadMask = 0;
uint8_t stick[8];

uint8_t JoyReadSTEAddress(uint32_t address, bool *error) {
  if (address <= 0xFF9203) return 0xFF;
  if ((address >= 0xFF9210 && address <= 0xFF9217) || (address >= 0xFF9220 && address <= 0xFF9223)) return 0;
  *error = true;
  return 0xFF;
}

void JoyGetPoses() {}
