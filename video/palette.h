// Colour tables: the ST palette in host pixel values.
#ifndef VEMRA_VIDEO_PALETTE_H
#define VEMRA_VIDEO_PALETTE_H

void palette_convert_all();

#endif
