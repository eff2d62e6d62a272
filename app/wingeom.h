// The main window's size: a few fixed picture sizes per ST resolution, with and
// without borders, the largest chosen one that fits the screen, and what a new
// window size changes in the drawing.
#ifndef VEMRA_APP_WINGEOM_H
#define VEMRA_APP_WINGEOM_H

struct WinSizeEntry {
  int x, y;  // picture width and height; -1 ends a row
};
const int WIN_SIZE_ROWS = 4, WIN_SIZE_ENTRIES = 5;
extern const WinSizeEntry WinSize[WIN_SIZE_ROWS][WIN_SIZE_ENTRIES];        // borders off
extern const WinSizeEntry WinSizeBorder[WIN_SIZE_ROWS][WIN_SIZE_ENTRIES];  // borders on
// The chosen entry per ST resolution (settings "WinSizeLowRes", "WinSizeMedRes", "WinSizeHighRes").
extern int WinSizeForRes[3];

// The picture size for resolution row res and entry index on a screen screen_width wide:
// the entry, or the largest one below it that is no wider than the screen (the first one
// when none is).
WinSizeEntry WinSizeFor(int res, int index, bool borders, int screen_width);
// Sizes the main window for a picture of width x height.
void SetVemrWinSize(int width, int height);
// The main window is now width x height: whether the picture can be shown at double size,
// and a redraw when that changed.
void VemrWinSizeChanged(int width, int height);

#endif
