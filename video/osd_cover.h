// What the on-screen display drew over. Before a display drawer first writes into a row of the
// host image, that row is kept as the picture left it. A screenshot takes those rows in place
// of the image's, so the display is never in a screenshot, not even in one taken while the
// emulation stands with the display and the stop mark on the picture; and every frame start
// but the stop mark's puts them back, so the image holds the picture alone again before the
// frame's lines are drawn over it (rows the frame does not draw keep no display of the last).
#ifndef VEMRA_VIDEO_OSD_COVER_H
#define VEMRA_VIDEO_OSD_COVER_H

#include <cstdint>

// A frame opens on the image (height rows of line_length bytes); with put_back the kept rows
// go back into it first.
void osd_cover_begin(uint8_t *image, int line_length, int height, bool put_back);
void osd_cover_end();
// A drawer is about to write into rows first to end - 1, counted from the row that base lies
// in; rows outside the image are left out. The line cache is told of them too.
void osd_cover_rows(const uint8_t *base, int first, int end);
// The picture's row y where the display drew over it in that image, else null.
const uint8_t *osd_covered_row(const uint8_t *image, int line_length, int y);
// A new image: nothing kept belongs to it.
void osd_cover_forget();

#endif
