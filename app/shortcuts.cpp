#include "app/shortcuts.h"

uint8_t CutDisableKey[256];
int CutModDown = 0;
uint8_t CutButtonDown[2];
uint32_t CutButtonMask[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
uint8_t CutDisableAxis[8][20];
uint8_t CutDisablePOV[8][9];
int MouseWheelMove = 0;
