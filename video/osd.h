// The on-screen display's scrolling message.
#pragma once

#include "support/easystr.h"

extern EasyStr osd_scroller; // text of the current scroller, upper case

void osd_start_scroller(const char* text);
