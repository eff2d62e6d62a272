// The built-in pictures: BMP file images of the icon strips, the country
// flags and the ST character set, and the glyph block of the on-screen display.
#pragma once

const unsigned char* Get_icon16_bmp();      // 1056 x 16, 8 bits: 66 icons of 16 x 16
const unsigned char* Get_icon32_bmp();      // 352 x 32, 8 bits: 11 icons of 32 x 32
const unsigned char* Get_icon64_bmp();      // 192 x 64, 8 bits: 3 icons of 64 x 64
const unsigned char* Get_tos_flags_bmp();   // 160 x 12, 8 bits: 10 flags of 16 x 12
const unsigned char* Get_st_charset_bmp();  // 640 x 98, 1 bit: characters 32-255 in 16 x 16 cells
const unsigned char* Get_charset_blk();     // 120 glyphs of 32 rows x (dark, colour) words

// The transparent colour of the strips, as 0x00BBGGRR (red 255, green 192, blue 128).
#define RC_TRANSPARENT 0x80C0FF
