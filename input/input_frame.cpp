#include "input/input_frame.h"

int disable_input_vbl_count = 0;
int mouse_move_since_last_interrupt_x = 0, mouse_move_since_last_interrupt_y = 0;
