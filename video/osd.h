// The on-screen display drawn over the picture at the end of every frame. This form draws
// nothing: it gives the frame bracket, the back-end and the crash path the calls they make.
#ifndef VEMRA_VIDEO_OSD_H
#define VEMRA_VIDEO_OSD_H

#include "support/easystr.h"
#include "support/easystringlist.h"

extern EasyStr osd_scroller;  // text of the current scroller, upper case
// The texts a random scroller is picked from ("vemra.new"), unsorted.
extern EasyStringList osd_scroller_array;
void osd_start_scroller(const char *text);

void osd_routines_init();
void osd_draw_begin();
void osd_draw_end();
void osd_draw();
void osd_init_draw_static();
void osd_draw_reset_info(int x, int y, int w, int h);
void osd_free_logo();
void osd_init_run(bool run_start);  // restarts the display's timing at run start and power-on
void osd_draw_full_stop();          // the stop mark at the end of a run

#endif
