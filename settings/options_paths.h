// The command lines of the external programs the links start.
#ifndef VEMRA_SETTINGS_OPTIONS_PATHS_H
#define VEMRA_SETTINGS_OPTIONS_PATHS_H

#include "support/easystr.h"

// 0 web browser, 1 FTP client, 2 e-mail program, 3 file manager, 4 file search.
extern EasyStr Comlines[5];

#endif
