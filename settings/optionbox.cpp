#include "settings/optionbox.h"

TOptionBox OptionBox;

TOptionChanges &GUIOptionChanges() { return OptionBox; }
void GUIUpdateRecordBut() { OptionBox.UpdateRecordBut(); }
