#include "video/line_cache.h"

#include <cstring>
#include <vector>

#include "cpu/stmemory.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/drawers.h"
#include "video/shifter.h"

namespace {

const int MAX_PIECES = 8;
// The bytes a row's pieces may read together: a whole line with both borders open, and a
// group more for each piece that starts inside a group.
const int MAX_SOURCE = 256 + 8 * MAX_PIECES;

struct Piece {
  LPPIXELWISEPROC drawer;
  int left, picture, right, fine;
  uint8_t *dest, *dest_after;
  int source_bytes;
  int ink;  // monochrome: the bit of palette entry 0 that chooses ink and paper
  uint32_t palette[16];
};

// What the pieces of one host row drew, in order, and the video memory they read, one piece's
// bytes after the other.
struct RowRecord {
  uint32_t generation = 0;  // valid while equal to the current generation
  int pieces = 0;
  Piece piece[MAX_PIECES];
  uint8_t source[MAX_SOURCE];
};

std::vector<RowRecord> rows;
uint32_t generation = 1;

// The image the records describe, and its end (null when there is none).
const uint8_t *image = nullptr, *image_end = nullptr;
long image_rows = 0;
int image_line_length = 0;

// The line being drawn: the row end it is drawn up to (null: none yet this frame), the drawer
// and its layout, its row and record (null: its pieces are drawn past the records), whether
// its pieces are still kept, the next piece's number, the pieces of the record still to
// compare with (none after the first difference), the next piece's place in the record's
// source bytes, and the end of what the line's pieces wrote so far.
struct {
  uint8_t *row_end = nullptr;
  LPPIXELWISEPROC drawer = nullptr;
  DrawerLayout layout = {0, false};
  long row = 0;
  RowRecord *rec = nullptr;
  bool recording = false;
  int piece = 0;
  int comparable = 0;
  int source = 0;
  uint8_t *written_to = nullptr;
} line;

void draw_uncached(int left, int picture, int right, int fine) { draw_scanline(left, picture, right, fine); }

// The row below a double-height line holds the line's pixels, whatever its record says.
inline void drop_row_below() {
  if (line.layout.tall && line.rec && line.row + 1 < image_rows) rows[size_t(line.row + 1)].generation = 0;
}

// A drawer other than the line's last: its layout, and whether the line's pieces can still be
// kept. False when the pieces are not kept.
__attribute__((noinline)) bool new_drawer() {
  line.drawer = draw_scanline;
  line.layout = drawer_layout(draw_scanline);
  const DrawerLayout lay = line.layout;
  if (lay.planes == 0 || (lay.tall && draw_dest_increase_y < 2 * draw_line_length)) {
    // Not a drawer of the table, or one whose second row is the next line's: what the rows
    // hold is not known.
    if (draw_scanline != draw_scanline_dont) line_cache_forget();
    line.recording = false;
    line.drawer = nullptr;  // and the next piece looks again
    return false;
  }
  drop_row_below();
  return true;
}

// A piece of a new line, drawn up to row_end: whether its pieces can be kept, and what its
// record holds to compare with.
inline void new_line(uint8_t *row_end) {
  line.row_end = row_end;
  line.piece = 0;
  line.source = 0;
  line.written_to = nullptr;
  RowRecord *rec = nullptr;
  int comparable = 0;
  if (image_end == nullptr || draw_image_end != image_end || draw_line_length != image_line_length) {
    // Not the image the records describe.
    line_cache_forget();
  } else if (row_end > image && row_end <= image_end) {  // else the drawer writes nothing
    line.row = (row_end - 1 - image) / image_line_length;
    rec = &rows[size_t(line.row)];
    comparable = rec->generation == generation ? rec->pieces : 0;
    rec->generation = generation;
    rec->pieces = 0;
  }
  line.rec = rec;
  line.comparable = comparable;
  line.recording = rec != nullptr;
  drop_row_below();
}

}  // namespace

void line_cache_forget() { generation++; }

void line_cache_frame_start() {
  line.row_end = nullptr;
  line.rec = nullptr;
  line.recording = false;
  const uint8_t *data = Disp.ImageData();
  int length = Disp.ImageLineLength();
  long height = Disp.SurfaceHeight;
  if (data != image || length != image_line_length || height != image_rows) {
    image = data;
    image_line_length = length;
    image_rows = data ? height : 0;
    image_end = data ? image + image_rows * image_line_length : nullptr;
    rows.assign(size_t(image_rows), RowRecord());
    line_cache_forget();
  }
}

void line_cache_rows_drawn_over(int first_row, int n) {
  // A line drawn on two rows keeps its record on the first.
  for (long r = long(first_row) - 1; r < long(first_row) + n; r++) {
    if (r >= 0 && r < image_rows) rows[size_t(r)].generation = 0;
  }
}

namespace {

// A piece that differs from the record's: kept in the record, then drawn.
__attribute__((noinline)) void keep_and_draw(Piece &pc, RowRecord &rec, const uint8_t *src, int n, int left,
                                             int picture, int right, int fine) {
  line.comparable = line.piece;
  pc.drawer = draw_scanline;
  pc.left = left;
  pc.picture = picture;
  pc.right = right;
  pc.fine = fine;
  pc.dest = draw_dest_ad;
  pc.source_bytes = n;
  pc.ink = STpal[0] & 1;
  memcpy(pc.palette, pal, sizeof pc.palette);
  if (n > 0) memcpy(rec.source + line.source, src, size_t(n));
  draw_uncached(left, picture, right, fine);
  pc.dest_after = draw_dest_ad;
}

// Where a piece drawn from dest, which left draw_dest_ad at after, ends: the monochrome drawer
// leaves draw_dest_ad where it was, so its end is that of its units of 16.
inline uint8_t *piece_end(const DrawerLayout &lay, uint8_t *dest, uint8_t *after, uint8_t *row_end, int left,
                          int picture, int right) {
  if (lay.planes != 1) return after;
  long units = long(left > 0 ? left : 0) + (picture > 0 ? picture : 0) + (right > 0 ? right : 0);
  return units * 16 * BytesPerPixel < row_end - dest ? dest + units * 16 * BytesPerPixel : row_end;
}

// A piece drawn but not kept, nor are the line's later pieces.
__attribute__((noinline)) void draw_not_kept(uint8_t *dest, uint8_t *row_end, int left, int picture, int right,
                                             int fine) {
  line.recording = false;
  draw_uncached(left, picture, right, fine);
  uint8_t *end = piece_end(line.layout, dest, draw_dest_ad, row_end, left, picture, right);
  if (end > line.written_to) line.written_to = end;
}

// A piece of a line whose pieces are kept, from dest on its row: compared with the record's
// piece and drawn only when it differs. FIRST: the line's first piece, with nothing of the
// line written or kept before it.
template <bool FIRST>
inline void draw_kept_piece(uint8_t *dest, uint8_t *row_end, int left, int picture, int right, int fine) {
  // Where the piece reads, and whether the record can hold it.
  const DrawerLayout lay = line.layout;
  const int n = drawer_source_bytes(lay.planes, picture, fine);
  const int k = FIRST ? 0 : line.piece, at = FIRST ? 0 : line.source;
  uint32_t a = shifter_draw_pointer & 0xFFFFFF;
  while (a >= mem_len && mem_len > 0) a -= mem_len;
  if (k >= MAX_PIECES || at + n > MAX_SOURCE || (n > 0 && (Mem_End == nullptr || a + uint32_t(n) > mem_len + 320))) {
    draw_not_kept(dest, row_end, left, picture, right, fine);
    return;
  }
  const uint8_t *src = n > 0 ? Mem_End - a - n : nullptr;

  RowRecord &rec = *line.rec;
  Piece &pc = rec.piece[k];
  if (k < line.comparable && pc.drawer == draw_scanline && pc.dest == dest && pc.left == left &&
      pc.picture == picture && pc.right == right && pc.fine == fine && pc.source_bytes == n &&
      (lay.planes == 1 ? pc.ink == (STpal[0] & 1) : memcmp(pc.palette, pal, sizeof pc.palette) == 0) &&
      (n == 0 || memcmp(rec.source + at, src, size_t(n)) == 0)) {
    draw_dest_ad = pc.dest_after;
  } else {
    keep_and_draw(pc, rec, src, n, left, picture, right, fine);
  }
  uint8_t *end = piece_end(lay, dest, pc.dest_after, row_end, left, picture, right);
  if (FIRST || end > line.written_to) line.written_to = end;
  line.source = at + n;
  line.piece = k + 1;
  rec.pieces = k + 1;
}

}  // namespace

void draw_line_piece(int left, int picture, int right, int fine) {
  uint8_t *row_end = draw_dest_row_end;
  if (draw_scanline != line.drawer && !new_drawer()) {
    draw_uncached(left, picture, right, fine);
    return;
  }
  uint8_t *dest = draw_dest_ad;
  const bool first = row_end != line.row_end;
  if (first) new_line(row_end);
  if (line.rec == nullptr || dest == nullptr || dest >= row_end) {
    // A line not kept, or at the row's end where the drawer writes nothing.
    draw_uncached(left, picture, right, fine);
    return;
  }
  if (first) {
    draw_kept_piece<true>(dest, row_end, left, picture, right, fine);
    return;
  }
  if (dest < line.written_to) {
    // Drawn over the line's earlier pieces: none of them shows what its record says.
    line.rec->pieces = 0;
    line.recording = false;
  }
  if (line.recording) {
    draw_kept_piece<false>(dest, row_end, left, picture, right, fine);
  } else {
    draw_not_kept(dest, row_end, left, picture, right, fine);
  }
}
