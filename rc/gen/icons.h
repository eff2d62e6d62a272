#pragma once
#include "canvas.h"
// Each draws icon n into the canvas cell set by Canvas::cell.
void draw_icon16(Canvas& c, int n);
void draw_icon32(Canvas& c, int n);
void draw_icon64(Canvas& c, int n);
void draw_flag(Canvas& c, int n);
