// Lines that need no drawing. The host image keeps the last frame's picture, so a drawer call
// whose inputs all equal those of the call that drew the same piece of the same host row in
// the last frame would only write the pixels that are already there, and is skipped. The
// inputs compared are the drawer, its counts and fine offset, its destination in the row, the
// host palette (or, for monochrome, the ink), and the bytes of video memory it reads; the
// image must be the same one and its row must hold what that call left there.
//
// So whatever else writes into the host image says which rows it covered (the on-screen
// display does, drawn over the picture at every frame's end), and whatever leaves the image's
// contents unknown forgets everything (a new image). A line drawn in pieces (a palette,
// resolution, counter or video memory change during it) is compared piece by piece; after the
// first piece that differs, the rest of the line is drawn.
#ifndef VEMRA_VIDEO_LINE_CACHE_H
#define VEMRA_VIDEO_LINE_CACHE_H

#include <cstdint>

// Draws a piece of the current line with the current drawer (draw_scanline), unless the
// pixels it would draw are there already; either way draw_dest_ad moves on as the drawer
// moves it.
void draw_line_piece(int left, int picture, int right, int fine);

// A frame starts drawing into the locked image (draw_begin, after the destination is set).
void line_cache_frame_start();
// Nothing the image holds is known any more: the next frame draws every line.
void line_cache_forget();
// Rows first_row ... first_row + rows - 1 of the host image were drawn over by something
// other than the line drawers: the lines that own them are drawn again.
void line_cache_rows_drawn_over(int first_row, int rows);

#endif
