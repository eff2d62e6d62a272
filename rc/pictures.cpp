/*
 * Hands out the addresses of the picture arrays that rc/gen/main.cpp writes as a separate source.
 * The names must match those given to emit there, and callers get no length along with the
 * pointer.
 */
#include "rc/pictures.h"

extern const unsigned char icon16_bmp[];
extern const unsigned char icon32_bmp[];
extern const unsigned char icon64_bmp[];
extern const unsigned char flags_bmp[];
extern const unsigned char st_charset_bmp[];
extern const unsigned char charset_blk[];

const unsigned char* Get_icon16_bmp() { return icon16_bmp; }
const unsigned char* Get_icon32_bmp() { return icon32_bmp; }
const unsigned char* Get_icon64_bmp() { return icon64_bmp; }
const unsigned char* Get_tos_flags_bmp() { return flags_bmp; }
const unsigned char* Get_st_charset_bmp() { return st_charset_bmp; }
const unsigned char* Get_charset_blk() { return charset_blk; }
