// The options dialog as the machine sees it: the machine changes it holds for
// the next cold reset.
#ifndef VEMRA_SETTINGS_OPTIONBOX_H
#define VEMRA_SETTINGS_OPTIONBOX_H

#include "machine/shell_services.h"

// The machine changes it holds (TOptionChanges) wait for the next cold reset.
class TOptionBox : public TOptionChanges {
public:
  void MachineUpdateIfVisible() {}
  void UpdateRecordBut() {}  // the record button shows sound_record
  // The country-flag icon for the TOS header's country byte (offset 0x1D), -1 for none.
  static int TOSLangToFlagIdx(int country);
};
extern TOptionBox OptionBox;

#endif
