// Frame drawing set-up: the drawer table and the current drawer, where in the host image the
// picture lies and how far apart its lines are, which ST lines are drawn, and the frame
// bracket (lock the image, draw the lines, draw the on-screen display, save a pending
// screenshot, unlock, present). The same start-up routine lays out the run loop's three
// frame event plans.
#ifndef VEMRA_VIDEO_DRAW_H
#define VEMRA_VIDEO_DRAW_H

#include <cstdint>

#include "video/drawers.h"

// [size mode: 0 window, 1 400 lines, 2 double width][bytes per pixel - 1][ST resolution]
extern LPPIXELWISEPROC jump_draw_scanline[3][4][3];
extern LPPIXELWISEPROC draw_scanline, draw_scanline_lowres, draw_scanline_medres;
void draw_scanline_dont(int, int, int, int);

struct RECT {
  int left, top, right, bottom;
};

extern uint8_t draw_lock;               // a frame is being drawn into the locked host image
extern uint8_t *draw_mem;               // the picture's top left pixel in the host image
extern int draw_line_length;            // bytes per host image row
extern uint8_t *draw_dest_ad;           // where the next drawer call writes
extern uint8_t *draw_dest_next_scanline;  // where the next ST line starts
extern int draw_dest_increase_y;        // bytes from one ST line's start to the next
// End of the host row that draw_dest_ad lies in, and end of the host image: the drawers
// write nothing at or beyond either.
extern uint8_t *draw_dest_row_end;
extern uint8_t *draw_image_end;
extern RECT draw_blit_source_rect;
extern int draw_first_possible_line, draw_last_possible_line;
extern int draw_first_scanline_for_border, draw_last_scanline_for_border;
extern int res_vertical_scale;
extern uint8_t draw_grille_black;
extern int x_draw_surround_count;
extern uint8_t CanUse_400;
extern uint8_t draw_fs_fx;
extern uint8_t ResChangeResize;

// Moves the destination to the start of the next ST line.
void draw_next_scanline();
// Points the destination at a host row start; the row end follows from the image width.
void draw_set_dest(uint8_t *row_start);

bool draw_routines_init();
void init_screen();
void res_change();
void draw_set_jumps_and_source();
int draw_begin();
void draw_end();
bool draw_blit();
void draw(bool osd);

#endif
