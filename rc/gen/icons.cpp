// The icons of the user interface, drawn in code: one look throughout (black
// outlines, flat fills from the fixed palette, a light top-left edge).
#include "icons.h"

#include <cmath>

#include "font5x7.h"

// Indexed by Col, so the entries must stay in the order of that enum, from T to SB; a colour added
// to one needs its place in the other.
const uint32_t kPalette[NUM_COLS] = {
    0xFFC080, 0x000000, 0xFFFFFF, 0xC0C0C0, 0xE0E0E0, 0x808080, 0xFF0000, 0x800000, 0x00FF00, 0x008000,
    0x0000FF, 0x000080, 0xFFFF00, 0x808000, 0x00FFFF, 0x008080, 0xFF00FF, 0x800080, 0x0000C0};

// Each glyph is 5 by 7 blocks and the pen moves 6, leaving a one-block gap. At scale 2 a text at x
// 20 puts its first letter on columns 20 to 29 and the second from 32. A character without a glyph
// still takes its space.
void Canvas::text(int x, int y, const std::string& s, uint8_t c, int scale) {
  for (char ch : s) {
    const uint8_t* g = font5x7((unsigned char)ch);
    if (g) {
      for (int r = 0; r < 7; r++)
        for (int b = 0; b < 5; b++)
          if (g[r] & (0x10 >> b)) fill(x + b * scale, y + r * scale, scale, scale, c);
    }
    x += 6 * scale;
  }
}

namespace {

// ---- shared shapes, drawn in a 16 x 16 cell

void folder(Canvas& c, int x, int y, uint8_t body = Y) {
  // The tab comes first because the body overlaps its bottom row and closes the join with the
  // body's own outline.
  c.box(x + 0, y + 3, 7, 3, body, K);
  c.box(x + 0, y + 5, 15, 9, body, K);
  c.hline(x + 1, x + 13, y + 6, W);
}

// The page covers columns 3 to 12 and rows 1 to 14 of the cell. The file icons draw it first and
// then put their mark on top.
void document(Canvas& c, int x, int y, uint8_t paper = W) {
  c.box(x + 3, y + 1, 10, 14, paper, K);
  c.line(x + 9, y + 1, x + 12, y + 4, K);
  c.fill(x + 10, y + 2, 2, 2, T);
  c.set(x + 11, y + 2, T);
  c.hline(x + 9, x + 12, y + 4, K);
  c.vline(x + 9, y + 1, y + 4, K);
}

// Later boxes overwrite earlier ones, so the order is body, shutter, then label. The slot in the
// shutter is painted in the body colour and follows it when a caller asks for another disk colour.
void floppy(Canvas& c, int x, int y, uint8_t body = B) {
  c.box(x + 1, y + 1, 14, 14, body, K);
  c.box(x + 4, y + 1, 8, 5, G, K);
  c.fill(x + 9, y + 2, 2, 3, body);
  c.box(x + 3, y + 8, 10, 7, W, K);
  c.hline(x + 5, x + 10, y + 10, D);
  c.hline(x + 5, x + 10, y + 12, D);
}

// Covers columns 0 to 6 and rows 9 to 15 with an opaque box, so it must be drawn after the icon it
// marks.
void link_arrow(Canvas& c) {
  c.box(0, 9, 7, 7, W, K);
  c.line(2, 13, 5, 10, K);
  c.hline(3, 5, 10, K);
  c.vline(5, 10, 12, K);
}

// The 5 by 7 letter at (6, 4) fills columns 6 to 10 and rows 4 to 10, which suits a single
// character only.
void badge(Canvas& c, uint8_t fill, const char* ch, uint8_t ink) {
  c.disc(8, 8, 7.5, fill);
  c.ring(8, 8, 7.5, 1, K);
  c.text(6, 4, ch, ink);
}

void warning16(Canvas& c) {
  // No outline pass is needed: the smaller yellow triangle leaves the rim of the black one
  // showing.
  c.tri(8, 0.5, 15.5, 15, 0.5, 15, K);
  c.tri(8, 2.5, 14, 14, 2, 14, Y);
  c.vline(8, 5, 10, K);
  c.vline(7, 5, 10, K);
  c.fill(7, 12, 2, 2, K);
}

// A black triangle with a smaller coloured one inset, so the border comes from the difference.
// Dividing by 2.0 keeps the tip at mid-height for odd sizes, 6.5 when s is 13.
void play(Canvas& c, int x, int y, int s, uint8_t col) {
  c.tri(x + 0, y + 0, x + s, y + s / 2.0, x + 0, y + s, K);
  c.tri(x + 1.5, y + 2.5, x + s - 2.5, y + s / 2.0, x + 1.5, y + s - 2.5, col);
}

void gear(Canvas& c, double cx, double cy, double r, uint8_t col) {
  for (int i = 0; i < 8; i++) {
    // Eight 3 by 3 teeth, one every 45 degrees at distance r. With centre 8 and r 5.5 the first
    // lands on columns 12 to 14. The disc drawn next hides their inner parts, so the teeth have to
    // come first.
    double a = i * M_PI / 4;
    c.fill(int(cx + std::cos(a) * r - 1.5), int(cy + std::sin(a) * r - 1.5), 3, 3, col);
  }
  c.disc(cx, cy, r - 0.5, col);
  c.ring(cx, cy, r - 0.5, 1, K);
  c.disc(cx, cy, r / 2.5, W);
}

void monitor(Canvas& c, uint8_t screen) {
  c.box(1, 1, 14, 11, G, K);
  c.box(3, 3, 10, 7, screen, K);
  c.fill(6, 12, 4, 2, D);
  c.box(3, 13, 10, 3, G, K);
}

void keycap(Canvas& c, int x, int y, const char* ch) {
  c.box(x, y, 9, 9, L, K);
  // The shade lies on the same row as the bottom of the letter, so the letter must be drawn after
  // it.
  c.hline(x + 1, x + 7, y + 7, D);
  c.text(x + 2, y + 1, ch, K);
}

void arrow_right(Canvas& c, uint8_t col) {
  c.tri(8, 1, 15, 8, 8, 15, col);
  c.fill(1, 5, 8, 6, col);
  // The outline recolours the outermost opaque pixels and adds none, so the shape must be complete
  // before this call. Pixels on the cell's edge count as touching a transparent one.
  c.outline(0, 0, 16, 16, K);
}

void house(Canvas& c, uint8_t roof) {
  c.tri(8, 0.5, 15.5, 7.5, 0.5, 7.5, roof);
  c.fill(3, 7, 10, 8, W);
  c.outline(0, 0, 16, 16, K);
  // The door brings its own frame and is added once the silhouette has been outlined.
  c.box(7, 10, 3, 5, DR, K);
}

void chip(Canvas& c, int x, int y, int w, int h, const char* label) {
  // The pins sit one pixel above and below the box, so the caller must leave a free row on both
  // sides.
  for (int i = x + 2; i < x + w - 1; i += 2) {
    c.vline(i, y - 1, y - 1, D);
    c.vline(i, y + h, y + h, D);
  }
  c.box(x, y, w, h, K, K);
  // A label of n letters is 6n - 1 pixels wide because the last gap is not seen; the + 1 allows
  // for that when centring. An empty label leaves a plain black body for the caller to decorate.
  c.text(x + (w - 6 * int(std::string(label).size()) + 1) / 2, y + (h - 7) / 2, label, W);
}

void eject(Canvas& c, uint8_t col) {
  // The triangle ends at row 8 and the bar starts at row 11, so the empty rows between them let
  // the outline pass give each its own border.
  c.tri(8, 2, 15, 9, 1, 9, col);
  c.fill(1, 11, 14, 3, col);
  c.outline(0, 0, 16, 16, K);
}

void check_box(Canvas& c, bool ticked) {
  c.box(1, 1, 14, 14, W, K);
  c.hline(2, 13, 2, D);
  c.vline(2, 2, 13, D);
  if (ticked) {
    // The tick is drawn twice, one row apart, to make its strokes thicker.
    for (int i = 0; i < 2; i++) {
      c.line(4, 7 + i, 6, 9 + i, K);
      c.line(6, 9 + i, 11, 4 + i, K);
    }
  }
}

void camera(Canvas& c) {
  c.box(1, 4, 14, 10, D, K);
  c.box(4, 2, 5, 3, D, K);
  c.disc(8, 9, 3.5, K);
  c.disc(8, 9, 2.5, CY);
  c.set(7, 8, W);
  c.fill(12, 6, 2, 1, Y);
}

void speaker(Canvas& c) {
  c.box(1, 5, 4, 6, G, K);
  c.tri(4, 5, 9, 1, 9, 15, G);
  c.line(4, 5, 9, 1, K);
  c.line(4, 10, 9, 15, K);
  c.vline(9, 1, 15, K);
  c.ring(9, 8, 5, 1, T);
  c.line(11, 5, 12, 8, K);
  c.line(12, 8, 11, 11, K);
  c.line(13, 3, 15, 8, K);
  c.line(15, 8, 13, 13, K);
}

void zip(Canvas& c) {
  c.box(1, 3, 14, 12, OL, K);
  c.hline(1, 14, 6, K);
  // The teeth run the full height on every second row; the slider drawn afterwards covers those in
  // the middle.
  for (int y = 3; y < 15; y += 2) c.fill(7, y, 2, 1, Y);
  c.box(6, 8, 4, 4, Y, K);
}

void magnifier(Canvas& c) {
  c.disc(6, 6, 5, K);
  c.disc(6, 6, 4, CY);
  c.set(4, 4, W);
  for (int i = 0; i < 3; i++) c.line(9 + i, 10, 14 + i, 15, K);
}

void plug(Canvas& c) {
  c.box(3, 5, 10, 7, G, K);
  c.fill(5, 1, 2, 4, D);
  c.fill(9, 1, 2, 4, D);
  c.fill(7, 12, 2, 3, K);
}

}  // namespace

// ---- the 16-pixel strip

void draw_icon16(Canvas& c, int n) {
  // Coordinates are relative to the origin set by Canvas::cell, which the caller must set first.
  // The cell should start out transparent, because the outline pass looks for transparent
  // neighbours. Canvas clips at the edge of the whole picture and not of the cell. A number
  // outside 0 to 65 draws nothing.
  switch (n) {
    case 0: folder(c, 0, 0); break;
    case 1:  // parent folder
      folder(c, 0, 0);
      c.tri(8, 6.5, 12, 10.5, 4, 10.5, K);
      c.fill(7, 10, 2, 3, K);
      break;
    case 2: warning16(c); break;
    case 3: badge(c, R, "X", W); break;
    case 4: badge(c, W, "?", B); break;
    case 5: badge(c, W, "i", B); break;
    case 6:  // fast forward
      play(c, 0, 2, 8, GR);
      // Starts at column 7, so it overlaps the tip of the first triangle and must follow it.
      play(c, 7, 2, 8, GR);
      break;
    case 7: arrow_right(c, GR); break;
    case 8:  // hard drive
      c.box(0, 4, 16, 9, G, K);
      c.hline(1, 14, 5, W);
      c.fill(11, 9, 3, 2, GR);
      c.hline(2, 8, 9, D);
      break;
    case 9: house(c, R); break;
    case 10: badge(c, B, "i", W); break;
    case 11:  // joystick
      c.box(2, 11, 12, 4, D, K);
      c.fill(7, 4, 2, 8, K);
      c.disc(8, 4, 3.5, R);
      c.ring(8, 4, 3.5, 1, K);
      c.fill(10, 9, 3, 2, R);
      break;
    case 12: plug(c); break;
    // The empty label gives a bare chip, and the grey fill then leaves a black border two pixels
    // wide around it.
    case 13: chip(c, 1, 4, 14, 8, ""); c.fill(3, 6, 10, 4, D); break;
    case 14:  // the program: an ST monitor with a green screen
      monitor(c, TE);
      c.text(4, 3, "V", W);
      break;
    case 15:  // insert disk
      floppy(c, 0, 0);
      c.tri(12, 0, 16, 4, 12, 8, GR);
      break;
    case 16:  // reset
      c.ring(8, 8.5, 7, 2.5, GR);
      // Clears the upper right quarter of the ring to open a gap for the arrowhead. The head is
      // drawn into it next, and the outline comes last so that it runs round ring and head as one
      // shape.
      c.fill(8, 0, 8, 8, T);
      c.tri(9, 0, 15, 4.5, 9, 8, GR);
      c.outline(0, 0, 16, 16, K);
      break;
    case 17: play(c, 2, 1, 13, GR); break;
    case 18:  // set home
      house(c, B);
      c.disc(13, 3, 2.5, Y);
      break;
    case 19:  // shortcuts: two key caps
      keycap(c, 0, 0, "A");
      keycap(c, 7, 7, "B");
      break;
    case 20:  // snapshot: memory chip with a camera lens
      chip(c, 1, 3, 14, 10, "");
      c.disc(8, 8, 3.5, CY);
      c.ring(8, 8, 3.5, 1, W);
      break;
    case 21: eject(c, G); break;
    case 22: gear(c, 8, 8, 5.5, G); break;
    case 23:  // back
      arrow_right(c, GR);
      // Mirrors the finished right arrow by swapping column x with 15 - x. Stopping at column 7
      // matters: going on to 15 would swap each pair back again.
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
          uint8_t a = c.get(x, y), b = c.get(15 - x, y);
          c.set(x, y, b);
          c.set(15 - x, y, a);
        }
      break;
    case 24: chip(c, 0, 3, 16, 10, "TOS"); break;
    case 25:  // sound file
      document(c, 0, 0);
      // Plots one pixel per column from 5 to 11. Column 5 lands on row 7 and column 8 on row 11,
      // so the wave stays between those rows and inside the page.
      for (int x = 5; x < 12; x++) c.set(x, 9 + int(std::lround(std::sin(x) * 2.5)), B);
      break;
    case 26: floppy(c, 0, 0); break;
    case 27: zip(c); break;
    case 28: floppy(c, 0, 0, D); break;  // blank disk
    case 29:  // patch: a plaster
      // The two triangles share the edge from (1, 10) to (15, 6) and together form a slanted
      // strip. The pad follows the outline pass and keeps its grey frame.
      c.tri(1, 10, 10, 1, 15, 6, L);
      c.tri(1, 10, 6, 15, 15, 6, L);
      c.outline(0, 0, 16, 16, K);
      c.fill(6, 6, 4, 4, W);
      c.frame(6, 6, 4, 4, D);
      break;
    case 30:  // text file
      document(c, 0, 0);
      for (int y = 6; y < 14; y += 2) c.hline(5, 10, y, D);
      break;
    case 31: floppy(c, 0, 0, PU); break;  // compressed disk image
    case 32:  // program file
      document(c, 0, 0, L);
      c.text(5, 6, "P", B);
      break;
    case 33:  // cartridge
      c.box(2, 1, 12, 10, D, K);
      c.fill(4, 3, 8, 5, R);
      c.box(4, 10, 8, 5, Y, K);
      break;
    case 34:  // MIDI socket
      c.disc(8, 8, 7.5, K);
      c.disc(8, 8, 6, G);
      for (int i = 0; i < 5; i++) {
        // The angles run from 135 to 405 degrees in steps of 67.5. Since y is subtracted, the five
        // pins go from the upper left round the bottom to the upper right, leaving the gap at the
        // top.
        double a = M_PI * (0.75 + i * 0.375);
        c.fill(int(8 + std::cos(a) * 3.5 - 0.5), int(8 - std::sin(a) * 3.5 - 0.5), 2, 2, K);
      }
      break;
    case 35:  // printer
      c.box(3, 1, 10, 6, W, K);
      c.box(0, 6, 16, 7, G, K);
      c.box(3, 11, 10, 5, W, K);
      c.fill(12, 8, 2, 1, GR);
      break;
    case 36:  // serial plug
      // Two triangles sharing an edge make a body that narrows towards the bottom. The pin rows
      // hold five and four dots, staggered by one column.
      c.tri(1, 4, 15, 4, 12, 12, G);
      c.tri(1, 4, 4, 12, 12, 12, G);
      c.outline(0, 0, 16, 16, K);
      for (int x = 4; x < 13; x += 2) c.set(x, 7, K);
      for (int x = 5; x < 12; x += 2) c.set(x, 9, K);
      break;
    case 37:  // paste: clipboard
      c.box(2, 2, 12, 14, OL, K);
      c.box(4, 4, 8, 10, W, K);
      c.box(5, 0, 6, 4, G, K);
      for (int y = 7; y < 13; y += 2) c.hline(5, 10, y, D);
      break;
    case 38: speaker(c); break;
    case 39: monitor(c, NV); break;
    case 40:  // keyboard
      c.box(0, 4, 16, 9, G, K);
      for (int y = 6; y < 11; y += 2)
        for (int x = 2; x < 14; x += 2) c.set(x, y, K);
      c.hline(4, 11, 11, K);
      break;
    case 41:  // shortcut set
      document(c, 0, 0);
      keycap(c, 4, 6, "S");
      break;
    case 42:  // active shortcut set
      document(c, 0, 0);
      keycap(c, 4, 6, "S");
      // The tick is drawn on two neighbouring rows for thickness, and after the key cap because it
      // crosses it.
      c.line(9, 12, 11, 14, GR);
      c.line(11, 14, 15, 9, GR);
      c.line(9, 11, 11, 13, GR);
      c.line(11, 13, 15, 8, GR);
      break;
    case 43:  // mouse
      c.disc(8, 9, 6, L);
      c.fill(2, 5, 12, 5, L);
      c.outline(0, 0, 16, 16, K);
      // The button lines come after the outline pass, which would not have traced them inside the
      // solid body.
      c.vline(8, 3, 8, K);
      c.hline(3, 13, 8, K);
      break;
    case 44:  // reset needed
      // Same geometry as the reset icon in case 16, in red; a change to that shape is needed in
      // both. The exclamation mark follows the outline so that it stays on top.
      c.ring(8, 8.5, 7, 2.5, R);
      c.fill(8, 0, 8, 8, T);
      c.tri(9, 0, 15, 4.5, 9, 8, R);
      c.outline(0, 0, 16, 16, K);
      c.fill(7, 5, 2, 5, K);
      c.fill(7, 11, 2, 2, K);
      break;
    case 45:  // profile
      document(c, 0, 0);
      c.disc(8, 7, 2, B);
      c.fill(5, 10, 6, 3, B);
      break;
    case 46: document(c, 0, 0); break;
    case 47:  // macro file
      document(c, 0, 0);
      c.disc(8, 9, 3, R);
      break;
    case 48: check_box(c, true); break;
    case 49:  // chosen item
      c.disc(8, 8, 5, W);
      c.ring(8, 8, 5, 1, K);
      c.disc(8, 8, 2.5, K);
      break;
    case 50: gear(c, 8, 8, 5, L); break;  // small options
    // Cases 51, 55, 59 and 60 repeat the drawings of 0, 41, 45 and 47 and then add the link arrow,
    // so a change to one of those icons has to be made twice.
    case 51: folder(c, 0, 0); link_arrow(c); break;
    case 52: magnifier(c); break;
    case 53:  // new folder
      folder(c, 0, 0);
      c.fill(11, 0, 5, 1, GR);
      c.fill(13, 0, 1, 5, GR);
      c.fill(11, 2, 5, 1, GR);
      break;
    case 54:  // delete
      // Three parallel lines per stroke, each moved one column, make the cross three pixels wide.
      for (int i = 0; i < 3; i++) {
        c.line(2 + i, 2, 13 + i, 13, R);
        c.line(13 + i, 2, 2 + i, 13, R);
      }
      break;
    case 55: document(c, 0, 0); keycap(c, 4, 6, "S"); link_arrow(c); break;
    case 56: document(c, 0, 0); keycap(c, 4, 6, "S"); c.set(14, 14, GR); link_arrow(c); break;
    case 57:  // extract disk from an archive
      zip(c);
      c.tri(12, 9, 16, 13, 8, 13, GR);
      break;
    case 58: link_arrow(c); break;
    case 59: document(c, 0, 0); c.disc(8, 7, 2, B); c.fill(5, 10, 6, 3, B); link_arrow(c); break;
    case 60: document(c, 0, 0); c.disc(8, 9, 3, R); link_arrow(c); break;
    case 61: check_box(c, false); break;
    case 62:  // full screen
      // The screen frame fills rows 2 to 13; each white triangle has its right angle at one inner
      // corner and so points outwards.
      c.box(0, 2, 16, 12, NV, K);
      c.tri(1, 3, 5, 3, 1, 7, W);
      c.tri(15, 3, 11, 3, 15, 7, W);
      c.tri(1, 13, 5, 13, 1, 9, W);
      c.tri(15, 13, 11, 13, 15, 9, W);
      break;
    case 63: camera(c); break;
    // Matches case 49 without the inner dot, so both states line up when one replaces the other.
    case 64:  // item not chosen
      c.disc(8, 8, 5, W);
      c.ring(8, 8, 5, 1, K);
      break;
    case 65: c.disc(8, 8, 6, R); c.ring(8, 8, 6, 1, K); break;  // record
  }
}

// ---- the 32-pixel strip

namespace {

// A disconnected drive keeps the same layout in paler colours and gets a red cross, drawn last so
// that it lies over the letter and the slot.
void drive(Canvas& c, const char* letter, bool connected) {
  uint8_t body = connected ? G : L;
  c.box(0, 6, 32, 20, body, K);
  c.hline(1, 30, 7, W);
  c.box(4, 12, 20, 4, K, K);
  c.hline(5, 22, 13, D);
  c.fill(26, 11, 3, 2, connected ? GR : D);
  c.text(4, 18, letter, connected ? K : D);
  if (!connected) {
    for (int i = 0; i < 3; i++) {
      c.line(6 + i, 4, 24 + i, 28, R);
      c.line(24 + i, 4, 6 + i, 28, R);
    }
  }
}

void big_badge(Canvas& c, uint8_t fill, const char* ch, uint8_t ink) {
  c.disc(16, 16, 15, fill);
  c.ring(16, 16, 15, 1.5, K);
  // At scale 2 the glyph is 10 by 14 pixels and covers columns 11 to 20 and rows 9 to 22.
  c.text(11, 9, ch, ink, 2);
}

}  // namespace

// Works like the 16-pixel strip in a 32 by 32 cell, with numbers 0 to 10; another number leaves
// the cell as it was.
void draw_icon32(Canvas& c, int n) {
  switch (n) {
    case 0:  // joystick
      c.box(4, 22, 24, 8, D, K);
      c.hline(5, 26, 23, G);
      c.fill(14, 8, 4, 15, K);
      c.disc(16, 8, 6.5, R);
      c.ring(16, 8, 6.5, 1, K);
      c.set(14, 6, W);
      c.box(21, 18, 6, 4, R, K);
      break;
    case 1: c.disc(16, 16, 12, R); c.ring(16, 16, 12, 1.5, K); c.disc(12, 12, 2, W); break;
    case 2: drive(c, "A", true); break;
    case 3: drive(c, "B", true); break;
    case 4:  // hard disk
      c.box(0, 8, 32, 16, G, K);
      c.hline(1, 30, 9, W);
      c.fill(24, 18, 4, 3, GR);
      c.hline(3, 18, 18, D);
      c.hline(3, 18, 20, D);
      break;
    case 5: play(c, 6, 4, 24, GR); break;
    case 6: drive(c, "B", false); break;
    case 7:  // exclamation
      // The border is the part of the black triangle left uncovered by the yellow one, as in the
      // small warning icon.
      c.tri(16, 1, 31, 30, 1, 30, K);
      c.tri(16, 5, 28, 28, 4, 28, Y);
      c.fill(14, 11, 4, 10, K);
      c.fill(14, 23, 4, 3, K);
      break;
    case 8: big_badge(c, W, "?", B); break;
    case 9:  // stop
      c.disc(16, 16, 15, R);
      c.ring(16, 16, 15, 1.5, K);
      for (int i = -1; i <= 1; i++) {
        c.line(9 + i, 9, 22 + i, 22, W);
        c.line(22 + i, 9, 9 + i, 22, W);
      }
      break;
    case 10: big_badge(c, B, "i", W); break;
  }
}

// ---- the 64-pixel strip

void draw_icon64(Canvas& c, int n) {
  switch (n) {
    case 0: {  // an ST with its monitor
      c.box(10, 2, 44, 34, G, K);
      c.box(15, 6, 34, 24, TE, K);
      c.text(20, 10, "ST", W, 2);
      c.fill(27, 36, 10, 4, D);
      c.box(18, 39, 28, 4, G, K);
      c.box(2, 46, 60, 16, L, K);
      // Keys of 2 by 2 pixels at a pitch of 3 leave one-pixel gaps: three rows of fifteen, with
      // the long bar below them.
      for (int y = 49; y < 58; y += 3)
        for (int x = 6; x < 50; x += 3) c.fill(x, y, 2, 2, D);
      c.fill(18, 58, 24, 2, D);
      c.fill(52, 50, 6, 8, G);
      break;
    }
    case 1:
    case 2: {  // hard drives; the second reads "DD" (disque dur)
      // Two identical units 26 rows apart, at rows 8 and 34. Both cases share them, and only the
      // label on the upper unit depends on n.
      for (int k = 0; k < 2; k++) {
        int y = 8 + k * 26;
        c.box(2, y, 60, 22, G, K);
        c.hline(3, 60, y + 1, W);
        c.fill(50, y + 14, 6, 4, GR);
        c.hline(6, 40, y + 15, D);
        c.hline(6, 40, y + 17, D);
      }
      c.text(8, 12, n == 1 ? "HD" : "DD", K, 1);
      break;
    }
  }
}

// ---- the country flags, 16 x 12

namespace {
void stripes_h(Canvas& c, uint8_t a, uint8_t b, uint8_t d) {
  c.fill(0, 0, 16, 4, a);
  c.fill(0, 4, 16, 4, b);
  c.fill(0, 8, 16, 4, d);
}
// Sixteen columns do not divide by three, so the middle band takes 6 and the outer ones 5 each.
void stripes_v(Canvas& c, uint8_t a, uint8_t b, uint8_t d) {
  c.fill(0, 0, 5, 12, a);
  c.fill(5, 0, 6, 12, b);
  c.fill(11, 0, 5, 12, d);
}
// The upright of the cross stands on columns 4 to 7, left of the middle. A flag with a two-colour
// cross passes a separate inner colour; passing the cross colour again paints over itself and
// shows a plain cross.
void nordic(Canvas& c, uint8_t field, uint8_t cross, uint8_t inner) {
  c.fill(0, 0, 16, 12, field);
  c.fill(0, 4, 16, 4, cross);
  c.fill(4, 0, 4, 12, cross);
  if (inner != field) {
    c.fill(0, 5, 16, 2, inner);
    c.fill(5, 0, 2, 12, inner);
  }
}
}  // namespace

void draw_flag(Canvas& c, int n) {
  switch (n) {
    case 0:  // United Kingdom
      c.fill(0, 0, 16, 12, NV);
      // The layers go from back to front: white diagonals three lines wide, thin red ones on them,
      // then the upright white cross and the red one inside it. Another order would let the
      // diagonals cut through the cross.
      for (int i = -1; i <= 1; i++) {
        c.line(0, i, 15, 11 + i, W);
        c.line(0, 11 + i, 15, i, W);
      }
      c.line(0, 0, 15, 11, R);
      c.line(0, 11, 15, 0, R);
      c.fill(0, 4, 16, 4, W);
      c.fill(6, 0, 4, 12, W);
      c.fill(0, 5, 16, 2, R);
      c.fill(7, 0, 2, 12, R);
      break;
    case 1:  // United States
      // Twelve rows alternate from red at the top, giving six of each colour. The blue corner then
      // covers the first six rows, with nine dots at odd coordinates for the stars.
      for (int y = 0; y < 12; y++) c.hline(0, 15, y, (y / 1) % 2 ? W : R);
      c.fill(0, 0, 7, 6, NV);
      for (int y = 1; y < 6; y += 2)
        for (int x = 1; x < 7; x += 2) c.set(x, y, W);
      break;
    case 2: stripes_v(c, NV, W, R); break;       // France
    case 3:                                      // Spain
      c.fill(0, 0, 16, 12, R);
      c.fill(0, 3, 16, 6, Y);
      break;
    case 4: stripes_h(c, K, R, Y); break;        // Germany
    case 5: stripes_v(c, DG, W, R); break;       // Italy
    case 6: nordic(c, B, Y, Y); break;           // Sweden
    case 7:                                      // Switzerland
      c.fill(0, 0, 16, 12, R);
      // The two bars are centred in the 16 by 12 field: 4 wide with 6 columns either side, and 8
      // wide with 4 either side.
      c.fill(6, 2, 4, 8, W);
      c.fill(4, 4, 8, 4, W);
      break;
    case 8: nordic(c, R, W, NV); break;          // Norway
    case 9: nordic(c, R, W, W); break;           // Denmark
  }
}
