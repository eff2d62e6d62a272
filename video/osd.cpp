#include "video/osd.h"

EasyStr osd_scroller;

void osd_start_scroller(const char* text) { osd_scroller = EasyStr(text).UpperCase(); }
