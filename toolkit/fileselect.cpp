#include "toolkit/fileselect.h"

qvk_fileselect fileselect;

qvk_fileselect::qvk_fileselect() : chose_option(0), corner_ig(nullptr), corner_icon(0) {}

void qvk_fileselect::set_corner_icon(IconGroup* group, int index) {
  corner_ig = group;
  corner_icon = index;
}

// The chooser's window is not part of the toolkit yet: every choice is
// answered as cancelled.
EasyStr qvk_fileselect::choose(Display*, const char*, const char*, const char*, int,
                               LPFILESELECTFILTER, const char*) {
  chose_option = 0;
  return EasyStr();
}
