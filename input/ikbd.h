// The keyboard processor as the rest of the machine sees it: the choice between
// its two forms (the directly emulated command protocol, or the HD6301 running
// its own program), the byte path to and from the keyboard ACIA through the
// keyboard buffer, its resets, and the state of the directly emulated form.
#ifndef VEMRA_INPUT_IKBD_H
#define VEMRA_INPUT_IKBD_H

#include <cstdint>

const int MAX_KEYBOARD_BUFFER_SIZE = 1024;

extern uint8_t keyboard_buffer[MAX_KEYBOARD_BUFFER_SIZE];  // newest at 0, next out at length - 1
extern int keyboard_buffer_length;
extern int mousek;  // host mouse buttons as the keyboard processor sees them: bit 1 left, bit 0 right

void keyboard_buffer_write(uint8_t b);
void keyboard_buffer_write_n_record(uint8_t b);
void keyboard_buffer_write_string(const int *values);  // ended by -1
void keyboard_buffer_write_key(uint8_t scan);  // the key pressed and released at once

// The wrapper of the simulated keyboard processor.
class THD6301 {
public:
  uint8_t rom_loaded = 0;
  uint8_t crashed = 0;
  int16_t mouse_dx = 0, mouse_dy = 0;  // this frame's mouse motion in ST mouse units
  uint8_t mouse_steps_x = 0, mouse_steps_y = 0;

  ~THD6301();
  void Init();
  void ReceiveByte(uint8_t b);
  void ResetChip(int cold);
  void Vbl();
};
extern THD6301 HD6301;

// The state of the directly emulated keyboard processor, stored raw in snapshots.
struct IKBD_STATE {
  int32_t params_expected;
  int32_t params_received;
  uint8_t command;
  uint8_t params[8];
  uint8_t mouse_button_action;
  int32_t mouse_mode;
  int32_t joy_mode;
  int32_t abs_max_x, abs_max_y;
  int32_t keycode_dx, keycode_dy;
  int32_t threshold_x, threshold_y;
  int32_t scale_x, scale_y;
  int32_t abs_x, abs_y;
  uint8_t y_at_bottom;
  uint8_t output_paused;
  int32_t monitor_rate;
  uint8_t clock_bcd[6];
  int32_t joy_key_params[6];
  int32_t joy_key_start[2];
  int32_t joy_key_last[2];
  uint8_t port0_is_joystick;
  int32_t abs_button_events;
  uint8_t reset_pending;
  int32_t seq_mouse_rel;
  int32_t clock_frames;
  uint16_t load_address;
  uint8_t ram_image[128];
  int32_t seq_joy_off;
  int32_t seq_mouse_joy;
  int32_t seq_off_joy;
  int32_t joy_msg_index;
  int32_t abs_msg_index;
};
static_assert(sizeof(IKBD_STATE) == 296, "IKBD_STATE is stored raw in snapshots");
extern IKBD_STATE ikbd;

enum {
  IKBD_MOUSE_MODE_RELATIVE = 8, IKBD_MOUSE_MODE_ABSOLUTE = 9, IKBD_MOUSE_MODE_KEYCODE = 10,
  IKBD_MOUSE_MODE_OFF = 18
};
enum {
  IKBD_JOY_MODE_EVENT = 20, IKBD_JOY_MODE_INTERROGATION = 21, IKBD_JOY_MODE_KEYCODE = 25,
  IKBD_JOY_MODE_OFF = 26, IKBD_JOY_MODE_MONITOR = 100, IKBD_JOY_MODE_FIRE_MONITOR = 101
};

// Agenda jobs (they belong to the agenda's routine table).
void agenda_keyboard_replace(int);
void agenda_ikbd_process(int byte);
void agenda_keyboard_reset(int reply);
void ikbd_send_joystick_message(int port);  // -1: interrogation reply
void ikbd_report_abs_mouse(int events);     // -1: the accumulated button events

// A byte from the ST reaches the directly emulated keyboard processor.
void ikbd_command_byte(uint8_t b);

void ikbd_reset(bool cold);
void ikbd_run_start(bool at_reset);
void ikbd_mouse_move(int dx, int dy, int buttons, int limit);
bool ikbd_keys_disabled();
void ikbd_set_clock_to_correct_time();
void ikbd_clock_tick();
void ikbd_inc_hack(int32_t &counter, int step);

#endif
