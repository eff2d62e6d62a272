#include "machine/shell_services.h"

#include <cstring>

// No shortcut sets are defined yet, so nothing is withheld or held.
void ShortcutsCheck() {
  memset(CutDisableKey, 0, sizeof CutDisableKey);
  CutModDown = 0;
  MouseWheelMove = 0;
}
