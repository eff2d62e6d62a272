// The colour map of 8-bit displays: the entries the frame's palette took, stored in the
// shell's private colormap.
#include <X11/Xlib.h>

#include "machine/shell_services.h"
#include "video/host/xshell.h"
#include "video/palette.h"

void palette_store_colours(int first, int count) {
  if (XD == nullptr || colormap == 0 || count <= 0) return;
  XColor cols[257];
  for (int i = 0; i < count; i++) {
    const TPalColour &c = new_pal[first + i];
    cols[i].pixel = unsigned(first + i);
    cols[i].red = c.red;
    cols[i].green = c.green;
    cols[i].blue = c.blue;
    cols[i].flags = DoRed | DoGreen | DoBlue;
  }
  XStoreColors(XD, colormap, cols, count);
}
