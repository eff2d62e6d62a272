// The keyboard processor's frame input: host input read once a frame.
#ifndef VEMRA_INPUT_INPUT_FRAME_H
#define VEMRA_INPUT_INPUT_FRAME_H

extern int disable_input_vbl_count;  // frames during which host input is ignored
// Host mouse motion gathered for the next report to the ST.
extern int mouse_move_since_last_interrupt_x, mouse_move_since_last_interrupt_y;

#endif
