// bmp2png: turns a 24-bit BMP screenshot into a PNG file, so a picture can be looked at.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads four bytes, lowest first: 40 01 00 00 gives 0x140 = 320. The caller makes sure that at + 3
// lies inside b.
static uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}

static void put_be32(std::string &out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += char(v >> s);
}

static void chunk(FILE *f, const char *type, const std::string &data) {
  std::string c;
  put_be32(c, uint32_t(data.size()));
  c += type;
  c += data;
  // The checksum covers the type and the data but not the length, so the first 4 bytes are
  // skipped.
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(c.data() + 4), uInt(c.size() - 4)));
  put_be32(c, crc);
  fwrite(c.data(), 1, c.size(), f);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bmp2png IN.bmp OUT.png\n");
    return 2;
  }
  FILE *in = fopen(argv[1], "rb");
  if (!in) {
    fprintf(stderr, "bmp2png: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> b;
  int c;
  while ((c = fgetc(in)) != EOF) b.push_back(uint8_t(c));
  fclose(in);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | (b[29] << 8)) != 24) {
    fprintf(stderr, "bmp2png: %s is not a 24-bit BMP\n", argv[1]);
    return 1;
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
  uint32_t w = le32(b, 18), h = le32(b, 22), off = le32(b, 10), row = (w * 3 + 3) & ~3u;
  // The limits on w and h come first, so a width large enough to wrap row never reaches the size
  // check. A top-down BMP, whose height is negative, reads as a huge h and is refused too.
  if (w == 0 || h == 0 || w > 16384 || h > 16384 || off + size_t(row) * h > b.size()) {
    fprintf(stderr, "bmp2png: %s is cut short\n", argv[1]);
    return 1;
  }
  std::string raw;
  for (uint32_t y = 0; y < h; y++) {
    // BMP stores the bottom row first, PNG the top one.
    const uint8_t *src = &b[off + size_t(h - 1 - y) * row];
    // Each PNG row starts with its filter type; 0 means unfiltered.
    raw += char(0);
    for (uint32_t x = 0; x < w; x++) {
      // BMP pixels are blue, green, red.
      raw += char(src[3 * x + 2]);
      raw += char(src[3 * x + 1]);
      raw += char(src[3 * x]);
    }
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  std::string z(zlen, '\0');
  compress(reinterpret_cast<Bytef *>(&z[0]), &zlen, reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size()));
  // compress has set zlen to the real length, which is usually below the bound.
  z.resize(zlen);
  FILE *out = fopen(argv[2], "wb");
  if (!out) {
    fprintf(stderr, "bmp2png: cannot write %s\n", argv[2]);
    return 1;
  }
  fwrite("\x89PNG\r\n\x1a\n", 1, 8, out);
  std::string ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  // 8 bits per channel, colour type 2 (RGB). The explicit length keeps the zero bytes.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return fclose(out) == 0 ? 0 : 1;
}
