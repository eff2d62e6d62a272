/*
 * Holds the two folder paths the shell shares as global strings.
 */
#include "app/folders.h"

EasyStr RunDir, WriteDir;
