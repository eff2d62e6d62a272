#include "app/shortcuts.h"

#include <cstring>

uint8_t CutDisableKey[256];
int CutModDown = 0;
uint8_t CutButtonDown[2];
uint32_t CutButtonMask[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
uint8_t CutDisableAxis[8][20];
uint8_t CutDisablePOV[8][9];
int MouseWheelMove = 0;
uint32_t CutPauseUntilSysEx_Time = 0;

// No shortcut sets are defined yet, so nothing is withheld or held.
void ShortcutsCheck() {
  memset(CutDisableKey, 0, sizeof CutDisableKey);
  CutModDown = 0;
  MouseWheelMove = 0;
}
