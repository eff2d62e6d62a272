// The on-screen display's drawing primitives: glyphs of the built-in glyph block (whole or
// clipped to a rectangle), black outline boxes and bars darkened towards blue, one version
// per host pixel size. The versions in use are chosen at every frame start; between frames
// the current pointers lead to empty versions, so nothing is drawn into an unlocked image.
//
// Every drawer also keeps to the host image it was given at the frame start (its rows and
// its width), whatever position it is asked to draw at.
#ifndef VEMRA_VIDEO_OSD_DRAWERS_H
#define VEMRA_VIDEO_OSD_DRAWERS_H

#include <cstdint>

// A glyph is 32 rows of 8 bytes: a dark mask and a colour mask, 32-bit words in host order,
// bit 31 the leftmost pixel; a dark bit paints black, a colour bit the colour (the colour
// wins). rows points at the first row to draw.
typedef void (*OSDDRAWCHARPROC)(const uint8_t *rows, uint8_t *base, int x, int y,
                                int line_length, uint32_t colour, int n_rows);
// The same within a clip rectangle (right and bottom exclusive), in the coordinates of x, y.
typedef void (*OSDDRAWCHARCLIPPEDPROC)(const uint8_t *rows, uint8_t *base, int x, int y,
                                       int line_length, uint32_t colour, int n_rows, int left,
                                       int top, int right, int bottom);
typedef void (*OSDBLACKBOXPROC)(uint8_t *base, int x, int y, int w, int h, int line_length);
typedef void (*OSDBLUEIZEPROC)(int x, int y, int count);

// By bytes per pixel - 1.
extern OSDDRAWCHARPROC jump_osd_draw_char[4];
extern OSDDRAWCHARCLIPPEDPROC jump_osd_draw_char_clipped[4];
extern OSDBLACKBOXPROC jump_osd_black_box[4];

extern OSDDRAWCHARPROC osd_draw_char;
extern OSDDRAWCHARCLIPPEDPROC osd_draw_char_clipped;
extern OSDBLACKBOXPROC osd_black_box;
extern OSDBLUEIZEPROC osd_blueize_line;

void osd_draw_char_8(const uint8_t *, uint8_t *, int, int, int, uint32_t, int);
void osd_draw_char_16(const uint8_t *, uint8_t *, int, int, int, uint32_t, int);
void osd_draw_char_24(const uint8_t *, uint8_t *, int, int, int, uint32_t, int);
void osd_draw_char_32(const uint8_t *, uint8_t *, int, int, int, uint32_t, int);
void osd_draw_char_dont(const uint8_t *, uint8_t *, int, int, int, uint32_t, int);
void osd_draw_char_clipped_8(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int, int,
                             int, int);
void osd_draw_char_clipped_16(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int, int,
                              int, int);
void osd_draw_char_clipped_24(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int, int,
                              int, int);
void osd_draw_char_clipped_32(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int, int,
                              int, int);
void osd_draw_char_clipped_dont(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int,
                                int, int, int);
void osd_black_box_8(uint8_t *, int, int, int, int, int);
void osd_black_box_16(uint8_t *, int, int, int, int, int);
void osd_black_box_24(uint8_t *, int, int, int, int, int);
void osd_black_box_32(uint8_t *, int, int, int, int, int);
void osd_black_box_dont(uint8_t *, int, int, int, int, int);
// The bars draw into draw_mem with draw_line_length.
void osd_blueize_line_8(int, int, int);
void osd_blueize_line_16_555(int, int, int);
void osd_blueize_line_16_565(int, int, int);
void osd_blueize_line_24(int, int, int);
void osd_blueize_line_32(int, int, int);
void osd_blueize_line_dont(int, int, int);

// The display's colours as host pixel values, set at every frame start (all 0 at 1 byte a
// pixel).
extern uint32_t col_yellow[2], col_red, col_blue, col_green, col_white;
extern uint32_t col_fd_green[2], col_fd_red[2];

// The host image the drawers keep to: its first byte, bytes per row, and size in pixels.
// osd_draw_begin sets it from the display back-end's image.
void osd_set_bound(uint8_t *image, int line_length, int width, int height);
// The image as a rectangle in the coordinates of a drawer at base (x, y counted from base,
// right and bottom exclusive); false when base does not lie in the image.
bool osd_image_rect(const uint8_t *base, int line_length, int bytes_per_pixel, int &left, int &top,
                    int &right, int &bottom);
// Writes a host pixel value at a pixel address.
void osd_put_pixel(uint8_t *p, uint32_t value, int bytes_per_pixel);

void osd_routines_init();
void osd_draw_begin();
void osd_draw_end();

#endif
