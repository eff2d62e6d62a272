// The keyboard processor's frame input: once a frame the host's mouse, joysticks
// and modifier keys are gathered into what the keyboard processor reports.
#ifndef VEMRA_INPUT_INPUT_FRAME_H
#define VEMRA_INPUT_INPUT_FRAME_H

#include <cstdint>

extern int disable_input_vbl_count;  // frames during which host input is ignored
extern int ikbd_joy_poll_line;       // scan lines until this frame's joystick event reports
extern int mouse_move_since_last_interrupt_x, mouse_move_since_last_interrupt_y;
extern uint8_t mouse_change_since_last_interrupt;
extern int mouse_speed;              // 10 = unscaled

void IKBD_VBL();

// The ST's Shift, Control and Alternate keys follow the host's (and those a shortcut holds):
// the make or break code of each that differs goes out now. IKBD_VBL calls it once a frame;
// the main window calls it as soon as a host modifier key changes, so that the modifier
// reaches the ST before a key pressed with it in the same frame.
void ikbd_sync_modifier_keys();

// The host pointer moved by (dx, dy) pixels while captured: the motion is scaled
// and added to what the next mouse report carries. IKBD_VBL calls it with the
// captured pointer's motion; the headless driver calls it in its place.
void ikbd_pointer_moved(int dx, int dy);

#endif
