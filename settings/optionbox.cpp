#include "settings/optionbox.h"

TOptionBox OptionBox;

TOptionChanges &GUIOptionChanges() { return OptionBox; }
void GUIUpdateRecordBut() { OptionBox.UpdateRecordBut(); }

int TOptionBox::TOSLangToFlagIdx(int country) {
  static const struct {
    int country, flag;
  } flags[] = {{0, 1}, {3, 4}, {5, 2}, {7, 0}, {9, 3}, {11, 5}, {13, 6}, {17, 7}, {27, 8}, {39, 9}};
  for (const auto &f : flags) {
    if (f.country == country) return f.flag;
  }
  return -1;
}
