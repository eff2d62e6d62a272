// The on-screen display's scrolling message.
#pragma once

extern char osd_scroller[256];

void osd_start_scroller(const char* text);
