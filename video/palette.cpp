#include "video/palette.h"

void palette_convert_all() {}
