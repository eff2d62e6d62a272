#include "video/osd.h"

EasyStr osd_scroller;
EasyStringList osd_scroller_array(eslNoSort, eslNoSort);

void osd_start_scroller(const char *text) { osd_scroller = EasyStr(text).UpperCase(); }

void osd_routines_init() {}
void osd_draw_begin() {}
void osd_draw_end() {}
void osd_draw() {}
void osd_init_draw_static() {}
void osd_draw_reset_info(int, int, int, int) {}
void osd_free_logo() {}
void osd_init_run(bool) {}
void osd_draw_full_stop() {}
