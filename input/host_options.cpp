/*
 * Holds the two port switches, both on at start.
 */
#include "input/host_options.h"

bool AllowLPT = true, AllowCOM = true;
