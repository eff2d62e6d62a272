/*
 * Defines the shell's shared X handles and colours, all empty at first.
 */
#include "video/host/xshell.h"

_XDisplay *XD = nullptr;
unsigned long VemrWin = 0;
_XGC *DispGC = nullptr;
unsigned long BkCol = 0, BlackCol = 0, WhiteCol = 0, BorderLightCol = 0, BorderDarkCol = 0;
unsigned long EmptyCursor = 0;
