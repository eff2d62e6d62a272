// Frame drawing set-up: the line drawer, the picture geometry and the frame
// bracket, and the layout of the run loop's three frame event plans.
#ifndef VEMRA_VIDEO_DRAW_H
#define VEMRA_VIDEO_DRAW_H

extern int draw_first_scanline_for_border, draw_last_scanline_for_border;
extern int bad_drawing;  // bit 0 drawing off, bit 1 draw the whole frame at the VBL
extern int draw_lock;
extern int border;
extern bool FullScreen;
extern int BytesPerPixel;

bool draw_routines_init();
void init_screen();
void res_change();
int draw_begin();
void draw_end();
void draw(bool osd);
bool draw_blit();

#endif
