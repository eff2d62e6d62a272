// Draws the built-in pictures and writes them as a C++ source of byte blocks:
//   vemra_rc_gen OUTPUT.cpp [PREVIEW_FOLDER]
// With a preview folder the BMP files are written there too.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font5x7.h"
#include "icons.h"
#include "support/byteorder.h"

namespace {

// Builds the 54 bytes that open a BMP: a 14-byte file header and a 40-byte information header. The
// caller appends the palette next and must count it in offset: 54 + 256 * 4 = 1078 at 8 bits, 54 +
// 2 * 4 = 62 at 1 bit. The height is written positive, which tells readers that the bottom row
// comes first.
std::vector<uint8_t> bmp_header(int w, int h, int bits, unsigned offset, unsigned image_size) {
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  append_le32(v, offset + image_size);
  append_le32(v, 0);
  append_le32(v, offset);
  append_le32(v, 40);
  append_le32(v, unsigned(w));
  append_le32(v, unsigned(h));
  append_le16(v, 1);
  append_le16(v, unsigned(bits));
  append_le32(v, 0);
  append_le32(v, image_size);
  append_le32(v, 2835);
  append_le32(v, 2835);
  // Zero stands for the full number of colours of the depth, which is two at 1 bit.
  append_le32(v, bits == 8 ? 256 : 0);
  append_le32(v, 0);
  return v;
}

}  // namespace

// Expects one palette index per canvas pixel. BMP rows must fill a multiple of 4 bytes and no
// padding is added here, so the canvas width must be such a multiple, as 1056, 352, 192 and 160
// are.
std::vector<uint8_t> bmp8(const Canvas& c) {
  unsigned image = unsigned(c.w * c.h);
  std::vector<uint8_t> v = bmp_header(c.w, c.h, 8, 1078, image);
  for (int i = 0; i < 256; i++) {
    // Entries past NUM_COLS are written as black, because the pixels must start at offset 1078
    // however few colours are in use.
    uint32_t col = i < NUM_COLS ? kPalette[i] : 0;
    append_le32(v, col & 0xFFFFFF);  // blue, green, red, 0
  }
  for (int y = c.h - 1; y >= 0; y--)
    for (int x = 0; x < c.w; x++) v.push_back(c.px[size_t(y * c.w + x)]);
  return v;
}

// Takes rows packed 8 pixels to a byte, top row first, and copies them from the last row up. The
// width must be a multiple of 32 to need no padding: 640 gives 80 bytes a row.
std::vector<uint8_t> bmp1(const std::vector<uint8_t>& rows, int w, int h) {
  int row_bytes = w / 8;
  std::vector<uint8_t> v = bmp_header(w, h, 1, 62, unsigned(row_bytes * h));
  append_le32(v, 0x000000);
  append_le32(v, 0xFFFFFF);
  for (int y = h - 1; y >= 0; y--)
    v.insert(v.end(), rows.begin() + y * row_bytes, rows.begin() + (y + 1) * row_bytes);
  return v;
}

namespace {

// Moves the canvas cell before each draw call, since draw is told only the picture's number. A
// cell_h of 0 means square cells; the flags pass 12 and give a canvas of 160 x 12.
Canvas strip(int size, int count, void (*draw)(Canvas&, int), int cell_h = 0) {
  if (!cell_h) cell_h = size;
  Canvas c(size * count, cell_h);
  for (int n = 0; n < count; n++) {
    c.cell(n * size, 0);
    draw(c, n);
  }
  return c;
}

// ---- on-screen display glyphs: 120 glyphs of 32 rows, each row a dark mask
// and a colour mask (bit 31 the leftmost pixel).

struct Glyph {
  // Indexed row first, then column; true marks a colour pixel.
  bool col[32][32] = {};
  // Clips to the 32 x 32 grid, so that tri_right and text can draw through it without checking
  // bounds.
  void rect(int x, int y, int w, int h) {
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
        if (i >= 0 && j >= 0 && i < 32 && j < 32) col[j][i] = true;
  }
  // Measures each row's length at the row's centre, longest in the middle. With w 18 and h 22, row
  // 0 is 10.5 from the middle and gets int(0.82 + 0.5) = 1 pixel, while row 10 is 0.5 away and
  // gets 17.
  void tri_right(int x, int y, int w, int h) {
    for (int j = 0; j < h; j++) {
      double half = h / 2.0, d = std::fabs(j + 0.5 - half);
      int len = int(w * (1 - d / half) + 0.5);
      rect(x, y + j, len, 1);
    }
  }
  // Tests pixel centres, not corners: centre 12 and radius 9.5 fill columns 3 to 20 in the middle
  // rows.
  void disc(double cx, double cy, double r) {
    for (int j = 0; j < 32; j++)
      for (int i = 0; i < 32; i++)
        if ((i + 0.5 - cx) * (i + 0.5 - cx) + (j + 0.5 - cy) * (j + 0.5 - cy) <= r * r) col[j][i] = true;
  }
  // Bit 0x10 of a font row is its leftmost pixel. At scale 3 a character covers 15 x 21 pixels;
  // one without a font picture leaves the glyph as it was.
  void text(int x, int y, int ch, int scale) {
    const uint8_t* g = font5x7(ch);
    if (!g) return;
    for (int r = 0; r < 7; r++)
      for (int b = 0; b < 5; b++)
        if (g[r] & (0x10 >> b)) rect(x + b * scale, y + r * scale, scale, scale);
  }
  // Rows of (dark, colour); dark outlines the colour pixels.
  void emit(std::vector<uint8_t>& out, bool outline = true) const {
    // Appends 256 bytes, 32 rows of two words. A pixel is dark when it isn't coloured itself but
    // one of its eight neighbours is, so the two masks never overlap.
    for (int j = 0; j < 32; j++) {
      uint32_t dark = 0, colour = 0;
      for (int i = 0; i < 32; i++) {
        uint32_t bit = 0x80000000u >> i;
        if (col[j][i]) colour |= bit;
        bool near = false;
        for (int dj = -1; dj <= 1; dj++)
          for (int di = -1; di <= 1; di++) {
            int y = j + dj, x = i + di;
            if (x >= 0 && y >= 0 && x < 32 && y < 32 && col[y][x]) near = true;
          }
        if (outline && near && !col[j][i]) dark |= bit;
      }
      uint8_t b[8];
      // The words are stored in the byte order of the machine running the generator, so they must
      // be read back as whole words in that same order.
      memcpy(b, &dark, 4);
      memcpy(b + 4, &colour, 4);
      out.insert(out.end(), b, b + 8);
    }
  }
};

// Each number emits a glyph, even a blank one, so glyph n starts at byte n * 256.
std::vector<uint8_t> osd_glyphs() {
  std::vector<uint8_t> out;
  for (int n = 0; n < 120; n++) {
    Glyph g;
    if (n <= 14) {
      // Fade levels of the logo band: a 32-pixel pattern (least significant
      // bit leftmost when read by the logo) whose density grows with the level.
      for (int j = 0; j < 26; j++)
        for (int i = 0; i < 32; i++) {
          // The thresholds run from 0 to 14, and as 7 shares no factor with 15, any 15
          // neighbouring pixels in a row hold each of them once. Level n therefore lights n + 1 in
          // 15, and level 14 is solid.
          int threshold = ((i * 7 + j * 13) % 15);
          bool inside = j >= 2 && j < 24;
          if (inside && threshold < n + 1) g.col[j][i] = true;
        }
      std::vector<uint8_t> tmp;
      // Only the solid level gets an outline, dark lines on rows 1 and 24; in the sparser levels
      // it would fill the gaps between the dots.
      g.emit(tmp, n == 14);
      out.insert(out.end(), tmp.begin(), tmp.end());
      continue;
    }
    switch (n) {
      case 32: g.rect(2, 2, 10, 5); break;          // small drive light
      case 33: g.tri_right(4, 1, 18, 22); break;    // play
      case 34: g.tri_right(1, 2, 11, 20); g.tri_right(11, 2, 11, 20); break;  // fast forward
      case 35: g.rect(3, 3, 18, 18); break;         // stop
      case 36: g.disc(12, 12, 9.5); break;          // recording
      case 37: g.rect(2, 2, 16, 8); break;          // large drive light
      case 38:                                      // can't write: a disk
        g.rect(2, 2, 20, 20);
        for (int j = 2; j < 9; j++)
          for (int i = 7; i < 17; i++) g.col[j][i] = false;
        break;
      case 39:                                      // its flashing cross
        // Both strokes cover rows 2 to 21, the rows of the disk in glyph 38.
        for (int k = 0; k < 20; k++) {
          g.rect(2 + k, 2 + k, 3, 1);
          g.rect(19 - k, 2 + k, 3, 1);
        }
        break;
      case 40:
      case 41:                                      // CPU speed: an up arrow
        // The head widens from 2 to 16 pixels over rows 1 to 8. The two glyphs differ only in the
        // shaft, which ends at row 16 for 40 and row 18 for 41.
        for (int j = 0; j < 8; j++) g.rect(8 - j, 1 + j, 2 * j + 2, 1);
        g.rect(5, 9, 8, n == 40 ? 8 : 10);
        break;
      default:
        // Character c is glyph c + 27: '!' (33) is 60 and 'A' (65) is 92. Other numbers without a
        // case stay blank.
        if (n >= 60) g.text(2, 2, n - 27, 3);
        break;
    }
    g.emit(out);
  }
  return out;
}

// ---- the ST character set: 16 x 16 cells for characters 32 to 255, 40 a row.
// 1 bits are white (transparent), 0 bits black.

struct Accent {
  int code;
  char base;
  char mark;  // ':' diaeresis, '\'' acute, '`' grave, '^' circumflex, 'o' ring, '~' tilde, ',' cedilla
};

// Codes listed here are drawn as the base letter plus a mark; other codes are looked up in the
// font directly.
const Accent kAccents[] = {
    {128, 'C', ','}, {129, 'u', ':'}, {130, 'e', '\''}, {131, 'a', '^'}, {132, 'a', ':'},
    {133, 'a', '`'}, {134, 'a', 'o'}, {135, 'c', ','}, {136, 'e', '^'}, {137, 'e', ':'},
    {138, 'e', '`'}, {139, 'i', ':'}, {140, 'i', '^'}, {141, 'i', '`'}, {142, 'A', ':'},
    {143, 'A', 'o'}, {144, 'E', '\''}, {147, 'o', '^'}, {148, 'o', ':'}, {149, 'o', '`'},
    {150, 'u', '^'}, {151, 'u', '`'}, {152, 'y', ':'}, {153, 'O', ':'}, {154, 'U', ':'},
    {160, 'a', '\''}, {161, 'i', '\''}, {162, 'o', '\''}, {163, 'u', '\''}, {164, 'n', '~'},
    {165, 'N', '~'},
};

std::vector<uint8_t> st_charset() {
  // The 224 characters need six lines of 16 rows, 96 in all; the last two rows stay white.
  const int W_ = 640, H_ = 98;
  std::vector<bool> black(size_t(W_ * H_), false);
  auto dot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < W_ && y < H_) black[size_t(y * W_ + x)] = true;
  };
  for (int ch = 32; ch < 256; ch++) {
    // For example, character 132 is number 100, so its cell is at x 320, y 32.
    int i = ch - 32, cx = (i % 40) * 16, cy = (i / 40) * 16;
    int base = ch;
    char mark = 0;
    for (const Accent& a : kAccents)
      if (a.code == ch) {
        base = a.base;
        mark = a.mark;
      }
    const uint8_t* g = font5x7(base);
    if (!g) {
      // Characters without a picture of their own show as a small hollow box.
      for (int k = 0; k < 8; k++) {
        dot(cx + 4 + k, cy + 4);
        dot(cx + 4 + k, cy + 11);
        dot(cx + 4, cy + 4 + k);
        dot(cx + 11, cy + 4 + k);
      }
      continue;
    }
    bool upper = base >= 'A' && base <= 'Z';
    // Both layouts end at row 14 of the cell: seven double rows from row 1, or six from row 3.
    int top = mark && upper ? cy + 3 : cy + 1;
    int rows = mark && upper ? 6 : 7;  // accented capitals lose one row to make room
    for (int r = 0; r < 7; r++) {
      if (base == 'i' && mark && r == 0) continue;  // dotless under an accent
      // Squeezes seven font rows into six: rows 0 and 1 both land on 0, and row 6 on 5. Merged
      // rows add their pixels together, so no stroke is lost.
      int rr = mark && upper ? (r * rows) / 7 : r;
      for (int b = 0; b < 5; b++)
        if (g[r] & (0x10 >> b)) {
          dot(cx + 3 + b * 2, top + rr * 2);
          dot(cx + 4 + b * 2, top + rr * 2);
          dot(cx + 3 + b * 2, top + rr * 2 + 1);
          dot(cx + 4 + b * 2, top + rr * 2 + 1);
        }
    }
    // A capital's mark sits in the space freed above it; a small letter's mark shares the letter's
    // own top rows.
    int ay = upper ? cy : cy + 1;
    switch (mark) {
      case ':': dot(cx + 5, ay); dot(cx + 6, ay); dot(cx + 10, ay); dot(cx + 11, ay); break;
      case '\'': dot(cx + 9, ay); dot(cx + 10, ay); dot(cx + 8, ay + 1); break;
      case '`': dot(cx + 6, ay); dot(cx + 7, ay); dot(cx + 8, ay + 1); break;
      case '^': dot(cx + 8, ay); dot(cx + 7, ay + 1); dot(cx + 9, ay + 1); break;
      case 'o': dot(cx + 7, ay); dot(cx + 8, ay); dot(cx + 7, ay + 1); dot(cx + 8, ay + 1); break;
      case '~': dot(cx + 5, ay + 1); dot(cx + 6, ay); dot(cx + 8, ay + 1); dot(cx + 9, ay); break;
      // Row 15 is the one just below the letter.
      case ',': dot(cx + 8, cy + 15); dot(cx + 7, cy + 15); break;
    }
  }
  // Starts all white and clears one bit for each black dot: x 10 is bit 0x20 of the row's second
  // byte.
  std::vector<uint8_t> rows(size_t(W_ / 8 * H_), 0xFF);
  for (int y = 0; y < H_; y++)
    for (int x = 0; x < W_; x++)
      if (black[size_t(y * W_ + x)]) rows[size_t(y * (W_ / 8) + x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
  return bmp1(rows, W_, H_);
}

// The extern line comes first because a const array at namespace scope is otherwise private to its
// source file in C++, and rc/pictures.cpp must link to it by name.
void emit(FILE* f, const char* name, const std::vector<uint8_t>& data) {
  fprintf(f, "extern const unsigned char %s[%zu];\n", name, data.size());
  fprintf(f, "const unsigned char %s[%zu] = {", name, data.size());
  for (size_t i = 0; i < data.size(); i++) fprintf(f, "%s%u,", i % 24 ? "" : "\n", data[i]);
  fprintf(f, "\n};\n\n");
}

// Previews are optional: a file that can't be opened is skipped and doesn't change the exit
// status.
void preview(const std::string& folder, const char* name, const std::vector<uint8_t>& data) {
  if (folder.empty()) return;
  FILE* f = fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vemra_rc_gen OUTPUT.cpp [PREVIEW_FOLDER]\n");
    return 1;
  }
  std::string pv = argc > 2 ? argv[2] : "";
  // The counts and cell sizes here must agree with those that rc/pictures.h gives to its users.
  std::vector<uint8_t> i16 = bmp8(strip(16, 66, draw_icon16));
  std::vector<uint8_t> i32 = bmp8(strip(32, 11, draw_icon32));
  std::vector<uint8_t> i64 = bmp8(strip(64, 3, draw_icon64));
  std::vector<uint8_t> flags = bmp8(strip(16, 10, draw_flag, 12));
  std::vector<uint8_t> charset = st_charset();
  std::vector<uint8_t> glyphs = osd_glyphs();
  preview(pv, "icon16.bmp", i16);
  preview(pv, "icon32.bmp", i32);
  preview(pv, "icon64.bmp", i64);
  preview(pv, "flags.bmp", flags);
  preview(pv, "st_charset.bmp", charset);

  // Writing goes to a side file that is renamed at the end, so a run that stops early leaves an
  // existing OUTPUT.cpp untouched.
  std::string tmp = std::string(argv[1]) + ".part";
  FILE* f = fopen(tmp.c_str(), "w");
  if (!f) {
    perror(tmp.c_str());
    return 1;
  }
  fprintf(f, "// Generated by vemra_rc_gen: the built-in pictures.\n\n");
  emit(f, "icon16_bmp", i16);
  emit(f, "icon32_bmp", i32);
  emit(f, "icon64_bmp", i64);
  emit(f, "flags_bmp", flags);
  emit(f, "st_charset_bmp", charset);
  emit(f, "charset_blk", glyphs);
  // Closing flushes the last buffered data and can fail, so it is checked first, and the rename
  // happens only if it succeeds.
  if (fclose(f) != 0 || rename(tmp.c_str(), argv[1]) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
