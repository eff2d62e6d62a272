#include "video/osd.h"

#include <cctype>

char osd_scroller[256];

void osd_start_scroller(const char* text)
{
  unsigned n = 0;
  for (; text[n] != 0 && n + 1 < sizeof(osd_scroller); n++)
    osd_scroller[n] = (char)toupper((unsigned char)text[n]);
  osd_scroller[n] = 0;
}
