// The keyboard processor's frame input: host input read once a frame.
#ifndef VEMRA_INPUT_INPUT_FRAME_H
#define VEMRA_INPUT_INPUT_FRAME_H

extern int disable_input_vbl_count;  // frames during which host input is ignored

#endif
