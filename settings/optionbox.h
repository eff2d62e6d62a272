// The options dialog as the machine sees it: the machine changes it holds for
// the next cold reset.
#ifndef VEMRA_SETTINGS_OPTIONBOX_H
#define VEMRA_SETTINGS_OPTIONBOX_H

#include "support/easystr.h"

class TOptionBox {
public:
  int NewMemConf0 = -1, NewMemConf1 = -1;
  int NewMonitorSel = -1;
  EasyStr NewROMFile;
  void MachineUpdateIfVisible() {}
  void UpdateRecordBut() {}  // the record button shows sound_record
  // The country-flag icon for the TOS header's country byte (offset 0x1D), -1 for none.
  static int TOSLangToFlagIdx(int country);
  // A machine change waits for the next cold reset.
  bool NeedReset() const {
    return NewMemConf0 >= 0 || NewMemConf1 >= 0 || NewMonitorSel >= 0 || NewROMFile.NotEmpty();
  }
};
extern TOptionBox OptionBox;

#endif
