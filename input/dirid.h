// Display names of host inputs (DirIDs), as the joystick configuration, the
// shortcuts and the input picker show them.
#ifndef VEMRA_INPUT_DIRID_H
#define VEMRA_INPUT_DIRID_H

#include "support/easystr.h"

extern EasyStr KeyboardButtonName[256];
extern const char *AxisToName;

void init_DirID_to_text();
EasyStr DirID_to_text(int dirid, bool st_key_names);

#endif
