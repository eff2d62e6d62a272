// The shell's folders: where the program lives and where it writes its files.
#ifndef VEMRA_APP_FOLDERS_H
#define VEMRA_APP_FOLDERS_H

#include "support/easystr.h"

extern EasyStr RunDir;    // the program folder
extern EasyStr WriteDir;  // the folder written to (settings, temporary files)

#endif
