// The shell's state that the machine reads and sets, with the values that hold while no
// shell has changed them.
#include "machine/shell_services.h"

#include <cstdio>
#include <cstring>

EasyStr RunDir, WriteDir;

char vemr_version_text[32] = "";
const char *vemr_version_date_text = __DATE__ " " __TIME__;

// Puts a dot before every digit but the first: 370 is printed as "370", then grows as "3", "3.7",
// "3.7.0". The text is empty until this runs. Any int fits, since 11 characters with 10 dots and
// the end mark need 22 of the 32 bytes.
void build_version_text() {
  char digits[16];
  snprintf(digits, sizeof digits, "%d", VEMRA_VERSION);
  vemr_version_text[0] = 0;
  for (int i = 0; digits[i]; i++) {
    size_t n = strlen(vemr_version_text);
    if (i) vemr_version_text[n++] = '.';
    vemr_version_text[n++] = digits[i];
    vemr_version_text[n] = 0;
  }
}

uint8_t RunWhenStop = 0;
bool Quitting = false;
uint8_t bAppMinimized = 0;
bool bAppActive = false;
int fast_forward = 0, slow_motion = 0;
bool FSDoVsync = false;
uint8_t flashlight_flag = 0;

int vemr_mousemode = 0;
int no_set_cursor_pos = 0;
int window_mouse_centre_x = 164, window_mouse_centre_y = 124;

uint8_t CutDisableKey[256];
int CutModDown = 0;
uint8_t CutButtonDown[2];
// Here a set bit lets a button through, while in the disable tables a zero does.
uint32_t CutButtonMask[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
uint8_t CutDisableAxis[8][20];
uint8_t CutDisablePOV[8][9];
int MouseWheelMove = 0;
uint32_t CutPauseUntilSysEx_Time = 0;
