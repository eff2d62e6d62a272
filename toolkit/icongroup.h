// IconGroup: a strip of equal icons cut from a BMP picture, held as an X image
// of the pixels and one of the transparency mask.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The 40-byte BMP info header.
struct BMPINFOHEADER40 {
  unsigned int biSize;
  int biWidth;
  int biHeight;
  unsigned short biPlanes;
  unsigned short biBitCount;
  unsigned int biCompression;
  unsigned int biSizeImage;
  int biXPelsPerMeter;
  int biYPelsPerMeter;
  unsigned int biClrUsed;
  unsigned int biClrImportant;
};

// One entry of a fixed colour table: the X pixel to use for a 0x00RRGGBB colour.
struct ICONCOLOURPAIR {
  unsigned long pixel;
  unsigned long colour;
};

class IconGroup {
 public:
  XImage* Image;
  XImage* MaskImage;
  BMPINFOHEADER40 InfoHeader;
  Display* XD;
  int NumIcons;
  int IconWidth;
  int IconHeight;
  int IconsPerRow;

  static ICONCOLOURPAIR* ColList;
  static int ColListLen;

  IconGroup();

  int LoadIconsFromMemory(Display* d, const unsigned char* bmp, int icon_width,
                          unsigned long transparent);
  int LoadIcons(Display* d, const char* path, int icon_width, unsigned long transparent);
  int CreateImages(const unsigned char* pixels, long length, int bits,
                   const unsigned char* colour_table, unsigned long transparent);
  XImage* NewIconImage(Display* d, int width, int height);
  bool DrawIcon(int n, Drawable dr, GC gc, int x, int y);
  int DrawIconMask(int n, Drawable dr, GC gc, int x, int y);
  Pixmap CreateIconPixmap(int n, GC gc);
  Pixmap CreateMaskBitmap(int n);
  void FreeIcons();

 private:
  bool in_range(int n) const { return n >= 0 && n < NumIcons; }
  void icon_origin(int n, int& ix, int& iy) const;
  XImage* make_image(int width, int height);
};

// Result codes of the loaders.
#define ICO_LOADED 0
#define ICO_BAD_DEPTH 1
#define ICO_COMPRESSED 2
#define ICO_SHORT_HEADER 3
#define ICO_NO_FILE 4
#define ICO_NO_IMAGE 5
