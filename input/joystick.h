// The STE's joypad, paddle and light-pen registers (page 0xFF9200). This first
// form reads them as idle.
#ifndef VEMRA_INPUT_JOYSTICK_H
#define VEMRA_INPUT_JOYSTICK_H

#include <cstdint>

extern uint16_t paddles_ReadMask;
extern uint8_t stick[8];

uint8_t JoyReadSTEAddress(uint32_t address, bool *error);
void JoyGetPoses();

#endif
