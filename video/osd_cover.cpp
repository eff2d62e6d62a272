#include "video/osd_cover.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/line_cache.h"

namespace {

struct Cover {
  const uint8_t *image = nullptr;  // the image the rows are kept from
  int line_length = 0, height = 0;
  std::vector<uint8_t> rows;  // height rows of line_length bytes, made on first use
  std::vector<uint8_t> kept;  // per row: rows holds it
  int count = 0;              // rows kept
  uint8_t *open = nullptr;    // the image of the frame being drawn, null between frames
};
Cover cover;

}  // namespace

void osd_cover_forget() {
  if (cover.count) std::fill(cover.kept.begin(), cover.kept.end(), uint8_t(0));
  cover.count = 0;
}

void osd_cover_begin(uint8_t *image, int line_length, int height, bool put_back) {
  cover.open = nullptr;
  if (image == nullptr || line_length <= 0 || height <= 0) return;
  cover.open = image;
  if (image != cover.image || line_length != cover.line_length || height != cover.height) {
    osd_cover_forget();
    cover.image = image;
    cover.line_length = line_length;
    cover.height = height;
    cover.rows.clear();
    cover.kept.assign(size_t(height), 0);
    return;
  }
  if (!put_back || cover.count == 0) return;
  const size_t n = size_t(line_length);
  for (size_t y = 0; y < size_t(height); y++) {
    if (cover.kept[y]) memcpy(image + y * n, &cover.rows[y * n], n);
  }
  osd_cover_forget();
}

void osd_cover_end() { cover.open = nullptr; }

void osd_cover_rows(const uint8_t *base, int first, int end) {
  uint8_t *image = cover.open;
  if (image == nullptr || base < image || first >= end) return;
  const size_t n = size_t(cover.line_length);
  long a = long(size_t(base - image) / n) + first, b = a + (end - first);
  if (a < 0) a = 0;
  if (b > cover.height) b = cover.height;
  if (a >= b) return;
  // The lines drawn into those rows are drawn again by the next frame.
  line_cache_rows_drawn_over(int(a), int(b - a));
  if (cover.rows.empty()) cover.rows.resize(size_t(cover.height) * n);
  for (size_t y = size_t(a); y < size_t(b); y++) {
    if (cover.kept[y]) continue;
    memcpy(&cover.rows[y * n], image + y * n, n);
    cover.kept[y] = 1;
    cover.count++;
  }
}

const uint8_t *osd_covered_row(const uint8_t *image, int line_length, int y) {
  if (cover.count == 0 || image != cover.image || line_length != cover.line_length || y < 0 ||
      y >= cover.height || !cover.kept[size_t(y)]) {
    return nullptr;
  }
  return &cover.rows[size_t(y) * size_t(line_length)];
}
