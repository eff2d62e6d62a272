#include "input/input_frame.h"

int disable_input_vbl_count = 0;
