/*
 * Turns an uncompressed BMP of 1, 8 or 24 bits into two X images of equal size, one with the
 * colours and one with the transparency, and draws single icons from them. Both loaders check the
 * header, free the old images and pass the raw pixels to CreateImages, which takes the size from
 * InfoHeader and the display from XD, so these are set first. Drawing relies on a transparent
 * pixel being 0 in Image and an opaque one being 0 in MaskImage.
 */
#include "toolkit/icongroup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/byteorder.h"

// Shared by all groups. While it is set, CreateImages looks pixels up here instead of computing
// them from the channel masks.
ICONCOLOURPAIR* IconGroup::ColList = nullptr;
int IconGroup::ColListLen = 0;

namespace {

void parse_info_header(const unsigned char* p, BMPINFOHEADER40& h) {
  h.biSize = le32(p);
  h.biWidth = int(le32(p + 4));
  h.biHeight = int(le32(p + 8));
  h.biPlanes = le16(p + 12);
  h.biBitCount = le16(p + 14);
  h.biCompression = le32(p + 16);
  h.biSizeImage = le32(p + 20);
  h.biXPelsPerMeter = int(le32(p + 24));
  h.biYPelsPerMeter = int(le32(p + 28));
  h.biClrUsed = le32(p + 32);
  h.biClrImportant = le32(p + 36);
}

// Bytes of pixel data of a picture: rows follow each other without padding.
long pixel_bytes(const BMPINFOHEADER40& h) {
  // A negative height counts by its size. The result is rounded up to whole bytes: 10 x 3 pixels
  // of 1 bit are 30 bits, (30 + 7) / 8 = 4 bytes.
  long w = h.biWidth, ht = h.biHeight < 0 ? -long(h.biHeight) : h.biHeight;
  if (w <= 0 || ht <= 0) return 0;
  return (w * ht * h.biBitCount + 7) / 8;
}

int header_check(const BMPINFOHEADER40& h) {
  if (h.biCompression != 0) return ICO_COMPRESSED;
  if (h.biBitCount != 1 && h.biBitCount != 8 && h.biBitCount != 24) return ICO_BAD_DEPTH;
  return ICO_LOADED;
}

// Splits a channel mask into position and number of bits: 0xF800 gives shift 11 and width 5. A
// mask of 0 must leave early, since the first loop would never meet a set bit.
void mask_shift_width(unsigned long mask, int& shift, int& width) {
  shift = 0;
  width = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  while (mask & 1) {
    mask >>= 1;
    width++;
  }
}

}  // namespace

IconGroup::IconGroup()
    : Image(nullptr), MaskImage(nullptr), InfoHeader(), XD(nullptr), NumIcons(0), IconWidth(0),
      IconHeight(0), IconsPerRow(0) {}

// No length is passed in, so the whole picture must be in memory. It may be freed afterwards, as
// the pixels are copied and no pointer to it is kept. A picture refused by the checks leaves the
// icons loaded before untouched.
int IconGroup::LoadIconsFromMemory(Display* d, const unsigned char* bmp, int icon_width,
                                   unsigned long transparent) {
  if (!bmp) return ICO_NO_IMAGE;
  BMPINFOHEADER40 h;
  parse_info_header(bmp + 14, h);
  int code = header_check(h);
  if (code) return code;
  long len = pixel_bytes(h);
  if (len <= 0) return ICO_NO_IMAGE;
  std::vector<unsigned char> pixels(bmp + le32(bmp + 10), bmp + le32(bmp + 10) + len);
  InfoHeader = h;
  XD = d;
  IconWidth = icon_width;
  FreeIcons();
  return CreateImages(pixels.data(), len, h.biBitCount, h.biBitCount == 8 ? bmp + 54 : nullptr,
                      transparent);
}

int IconGroup::LoadIcons(Display* d, const char* path, int icon_width, unsigned long transparent) {
  FILE* f = fopen(path, "rb");
  if (!f) return ICO_NO_FILE;
  unsigned char head[54];
  if (fread(head, 1, 54, f) != 54) {
    fclose(f);
    return ICO_SHORT_HEADER;
  }
  BMPINFOHEADER40 h;
  parse_info_header(head + 14, h);
  int code = header_check(h);
  if (code) {
    fclose(f);
    return code;
  }
  // 256 entries of 4 bytes. They are read straight after the 54 header bytes, so this must come
  // before the seek to the pixels.
  unsigned char table[1024];
  if (h.biBitCount == 8 && fread(table, 1, 1024, f) != 1024) {
    fclose(f);
    return ICO_SHORT_HEADER;
  }
  long len = pixel_bytes(h);
  if (len <= 0) {
    fclose(f);
    return ICO_NO_IMAGE;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(len));
  if (fseek(f, long(le32(head + 10)), SEEK_SET) != 0 ||
      fread(pixels.data(), 1, size_t(len), f) != size_t(len)) {
    fclose(f);
    return ICO_NO_FILE;
  }
  fclose(f);
  InfoHeader = h;
  XD = d;
  IconWidth = icon_width;
  FreeIcons();
  return CreateImages(pixels.data(), len, h.biBitCount, h.biBitCount == 8 ? table : nullptr,
                      transparent);
}

// Makes an empty image in the depth of the default screen. The data comes from calloc because
// XDestroyImage releases it with free, and because CreateImages relies on zeros in the pixels it
// does not write.
XImage* IconGroup::make_image(int width, int height) {
  int scr = DefaultScreen(XD);
  int depth = DefaultDepth(XD, scr);
  int bpp = depth >= 24 ? 4 : (depth + 7) / 8;
  int pad = bpp * 8;
  if (pad != 8 && pad != 16 && pad != 32) pad = 32;
  XImage* img = XCreateImage(XD, DefaultVisual(XD, scr), unsigned(depth), ZPixmap, 0, nullptr,
                             unsigned(width), unsigned(height), pad, 0);
  if (!img) return nullptr;
  img->data = static_cast<char*>(calloc(size_t(img->bytes_per_line) * size_t(height), 1));
  if (!img->data) {
    XDestroyImage(img);
    return nullptr;
  }
  return img;
}

// Overwrites both image pointers without freeing them, so FreeIcons must run first. If one image
// cannot be made, the other goes too.
int IconGroup::CreateImages(const unsigned char* pixels, long length, int bits,
                            const unsigned char* colour_table, unsigned long transparent) {
  // Swaps red and blue: the argument comes as 0x00BBGGRR, but the pixels below are compared as
  // 0x00RRGGBB. 0x0000FF becomes 0xFF0000.
  transparent = ((transparent & 0xFF) << 16) | (transparent & 0xFF00) | ((transparent >> 16) & 0xFF);
  int width = InfoHeader.biWidth;
  int height = InfoHeader.biHeight < 0 ? -InfoHeader.biHeight : InfoHeader.biHeight;
  if (!XD || !pixels || length <= 0 || width <= 0 || height <= 0) return ICO_NO_IMAGE;
  Image = make_image(width, height);
  MaskImage = make_image(width, height);
  if (!Image || !MaskImage) {
    FreeIcons();
    return ICO_NO_IMAGE;
  }
  IconsPerRow = NumIcons = IconWidth > 0 ? width / IconWidth : 0;
  IconHeight = height;

  unsigned long set_value;
  int rs = 0, rw = 0, gs = 0, gw = 0, bs = 0, bw = 0;
  if (DefaultDepth(XD, DefaultScreen(XD)) == 8) {
    set_value = 255;
  } else {
    set_value = Image->red_mask | Image->green_mask | Image->blue_mask;
    mask_shift_width(Image->red_mask, rs, rw);
    mask_shift_width(Image->green_mask, gs, gw);
    mask_shift_width(Image->blue_mask, bs, bw);
  }
  // Scales an 8-bit value to the width of the channel: with width 5 and shift 11, 0xFF becomes 31
  // and then 0xF800.
  auto channel = [](unsigned long v, int shift, int width) -> unsigned long {
    if (width <= 0) return 0;
    return width <= 8 ? (v >> (8 - width)) << shift : (v << (width - 8)) << shift;
  };

  const unsigned char* p = pixels;
  const unsigned char* end = pixels + length;
  int x = 0, y = height - 1;
  int bit = 7;
  while (p < end && y >= 0) {
    unsigned long colour;
    if (bits == 8) {
      const unsigned char* e = colour_table + 4 * *p++;
      colour = (unsigned long)e[2] << 16 | (unsigned long)e[1] << 8 | e[0];
    } else if (bits == 24) {
      if (end - p < 3) break;
      colour = (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0];
      p += 3;
    } else {
      colour = (*p >> bit) & 1 ? 0xFFFFFF : 0;
      if (--bit < 0) {
        bit = 7;
        p++;
      }
    }
    // The pixel in Image stays 0 here, so the OR pass of DrawIcon leaves the background as it is.
    if (colour == transparent) {
      XPutPixel(MaskImage, x, y, set_value);
    } else if (ColList) {
      unsigned long pix = 0;
      // The last matching entry wins, and a colour that is not in the table becomes pixel 0.
      for (int i = 0; i < ColListLen; i++) {
        if (ColList[i].colour == colour) pix = ColList[i].pixel;
      }
      XPutPixel(Image, x, y, pix);
    } else {
      unsigned long pix = channel((colour >> 16) & 0xFF, rs, rw) |
                          channel((colour >> 8) & 0xFF, gs, gw) | channel(colour & 0xFF, bs, bw);
      XPutPixel(Image, x, y, pix);
    }
    if (++x >= width) {
      x = 0;
      y--;
    }
  }
  return ICO_LOADED;
}

// Makes a group of one blank icon without a mask for the caller to fill. The image still belongs
// to the group, and FreeIcons destroys it.
XImage* IconGroup::NewIconImage(Display* d, int width, int height) {
  FreeIcons();
  XD = d;
  if (!d || width <= 0 || height <= 0) return nullptr;
  Image = make_image(width, height);
  if (!Image) return nullptr;
  InfoHeader = BMPINFOHEADER40();
  InfoHeader.biWidth = width;
  InfoHeader.biHeight = height;
  NumIcons = IconsPerRow = 1;
  IconWidth = width;
  IconHeight = height;
  return Image;
}

void IconGroup::icon_origin(int n, int& ix, int& iy) const {
  int per_row = IconsPerRow > 0 ? IconsPerRow : 1;
  ix = (n % per_row) * IconWidth;
  iy = (n / per_row) * IconHeight;
}

bool IconGroup::DrawIcon(int n, Drawable dr, GC gc, int x, int y) {
  if (!Image || !in_range(n)) return false;
  int ix, iy;
  icon_origin(n, ix, iy);
  if (MaskImage) {
    // The AND clears the icon's shape to 0 and the OR then adds its colours. Afterwards the
    // function is GXcopy, whatever it was before.
    XSetFunction(XD, gc, GXand);
    XPutImage(XD, dr, gc, MaskImage, ix, iy, x, y, unsigned(IconWidth), unsigned(IconHeight));
    XSetFunction(XD, gc, GXor);
    XPutImage(XD, dr, gc, Image, ix, iy, x, y, unsigned(IconWidth), unsigned(IconHeight));
    XSetFunction(XD, gc, GXcopy);
  } else {
    XPutImage(XD, dr, gc, Image, ix, iy, x, y, unsigned(IconWidth), unsigned(IconHeight));
  }
  return true;
}

int IconGroup::DrawIconMask(int n, Drawable dr, GC gc, int x, int y) {
  if (!MaskImage || !in_range(n)) return 0;
  int ix, iy;
  icon_origin(n, ix, iy);
  XSetFunction(XD, gc, GXand);
  XPutImage(XD, dr, gc, MaskImage, ix, iy, x, y, unsigned(IconWidth), unsigned(IconHeight));
  XSetFunction(XD, gc, GXcopy);
  return 1;
}

// The caller has to free the pixmap. The mask plays no part, so transparent pixels come out as 0.
Pixmap IconGroup::CreateIconPixmap(int n, GC gc) {
  if (!Image || !in_range(n)) return 0;
  int scr = DefaultScreen(XD);
  Pixmap pm = XCreatePixmap(XD, RootWindow(XD, scr), unsigned(IconWidth), unsigned(IconHeight),
                            unsigned(DefaultDepth(XD, scr)));
  int ix, iy;
  icon_origin(n, ix, iy);
  XPutImage(XD, pm, gc, Image, ix, iy, 0, 0, unsigned(IconWidth), unsigned(IconHeight));
  return pm;
}

Pixmap IconGroup::CreateMaskBitmap(int n) {
  if (!MaskImage || !in_range(n)) return 0;
  int ix, iy;
  icon_origin(n, ix, iy);
  int row_bytes = (IconWidth + 7) / 8;
  std::vector<char> bits(size_t(row_bytes) * size_t(IconHeight), 0);
  for (int y = 0; y < IconHeight; y++) {
    for (int x = 0; x < IconWidth; x++) {
      if (XGetPixel(MaskImage, ix + x, iy + y) == 0) {
        // The mask is inverted: a bit is set where the icon is opaque. The leftmost pixel is the
        // lowest bit, so x = 10 sets bit 2 of byte 1.
        bits[size_t(y * row_bytes + x / 8)] |= char(1 << (x % 8));
      }
    }
  }
  return XCreateBitmapFromData(XD, RootWindow(XD, DefaultScreen(XD)), bits.data(),
                               unsigned(IconWidth), unsigned(IconHeight));
}

// XDestroyImage frees the pixel data as well. NumIcons keeps its value, so the drawing methods
// depend on the null pointers to refuse.
void IconGroup::FreeIcons() {
  if (Image) XDestroyImage(Image);
  if (MaskImage) XDestroyImage(MaskImage);
  Image = MaskImage = nullptr;
}
