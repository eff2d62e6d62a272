// A small palette canvas for drawing the built-in pictures at build time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Palette indices. The colours are the ones a private 8-bit colour map keeps
// fixed, so the pictures look the same on every display depth.
enum Col : uint8_t {
  T = 0,  // transparent: red 255, green 192, blue 128
  K,      // black
  W,      // white
  G,      // grey C0
  L,      // light grey E0
  D,      // dark grey 80
  R,      // red
  DR,     // dark red
  GR,     // green
  DG,     // dark green
  B,      // blue
  NV,     // navy
  Y,      // yellow
  OL,     // olive
  CY,     // cyan
  TE,     // teal
  MG,     // magenta
  PU,     // purple
  SB,     // selection blue 0000C0
  NUM_COLS
};

extern const uint32_t kPalette[NUM_COLS];  // 0x00RRGGBB

struct Canvas {
  int w, h;
  int ox = 0, oy = 0;  // origin of the cell being drawn
  std::vector<uint8_t> px;

  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_), T) {}

  void cell(int x0, int y0) {
    ox = x0;
    oy = y0;
  }
  void set(int x, int y, uint8_t c) {
    x += ox;
    y += oy;
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
  uint8_t get(int x, int y) const {
    x += ox;
    y += oy;
    if (x < 0 || y < 0 || x >= w || y >= h) return T;
    return px[size_t(y) * size_t(w) + size_t(x)];
  }
  void hline(int x0, int x1, int y, uint8_t c) {
    for (int x = x0; x <= x1; x++) set(x, y, c);
  }
  void vline(int x, int y0, int y1, uint8_t c) {
    for (int y = y0; y <= y1; y++) set(x, y, c);
  }
  void fill(int x, int y, int fw, int fh, uint8_t c) {
    for (int j = 0; j < fh; j++) hline(x, x + fw - 1, y + j, c);
  }
  void frame(int x, int y, int fw, int fh, uint8_t c) {
    hline(x, x + fw - 1, y, c);
    hline(x, x + fw - 1, y + fh - 1, c);
    vline(x, y, y + fh - 1, c);
    vline(x + fw - 1, y, y + fh - 1, c);
  }
  // A filled box with a one-pixel outline.
  void box(int x, int y, int fw, int fh, uint8_t inside, uint8_t outline) {
    fill(x, y, fw, fh, inside);
    frame(x, y, fw, fh, outline);
  }
  void line(int x0, int y0, int x1, int y1, uint8_t c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // Disc and ring centred on (cx + 0.5, cy + 0.5) when "half" is set, else on (cx, cy).
  void disc(double cx, double cy, double r, uint8_t c) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); y++)
      for (int x = int(cx - r - 1); x <= int(cx + r + 1); x++) {
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) set(x, y, c);
      }
  }
  void ring(double cx, double cy, double r, double thick, uint8_t c) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); y++)
      for (int x = int(cx - r - 1); x <= int(cx + r + 1); x++) {
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d2 = dx * dx + dy * dy;
        if (d2 <= r * r && d2 >= (r - thick) * (r - thick)) set(x, y, c);
      }
  }
  // Filled triangle (pixel centres inside the three edges).
  void tri(double x0, double y0, double x1, double y1, double x2, double y2, uint8_t c) {
    auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    double minx = std::min(x0, std::min(x1, x2)), maxx = std::max(x0, std::max(x1, x2));
    double miny = std::min(y0, std::min(y1, y2)), maxy = std::max(y0, std::max(y1, y2));
    for (int y = int(miny) - 1; y <= int(maxy) + 1; y++)
      for (int x = int(minx) - 1; x <= int(maxx) + 1; x++) {
        double px_ = x + 0.5, py_ = y + 0.5;
        double a = edge(x0, y0, x1, y1, px_, py_), b = edge(x1, y1, x2, y2, px_, py_),
               d = edge(x2, y2, x0, y0, px_, py_);
        if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) set(x, y, c);
      }
  }
  // Outline every opaque pixel that touches a transparent one with colour c.
  void outline(int x, int y, int fw, int fh, uint8_t c) {
    std::vector<uint8_t> copy;
    for (int j = 0; j < fh; j++)
      for (int i = 0; i < fw; i++) copy.push_back(get(x + i, y + j));
    auto at = [&](int i, int j) -> uint8_t {
      if (i < 0 || j < 0 || i >= fw || j >= fh) return T;
      return copy[size_t(j * fw + i)];
    };
    for (int j = 0; j < fh; j++)
      for (int i = 0; i < fw; i++)
        if (at(i, j) != T && (at(i - 1, j) == T || at(i + 1, j) == T ||
                              at(i, j - 1) == T || at(i, j + 1) == T))
          set(x + i, y + j, c);
  }
  // Text in the 3 x 5 mini font, each pixel drawn as a scale x scale block.
  void text(int x, int y, const std::string& s, uint8_t c, int scale = 1);
};

// BMP file images (bottom-up rows, widths that need no row padding).
std::vector<uint8_t> bmp8(const Canvas& c);
std::vector<uint8_t> bmp1(const std::vector<uint8_t>& bits_rows, int w, int h);
