// The keyboard processor as the machine sees it: the byte path between it and
// the keyboard ACIA (the keyboard buffer and its agenda jobs), its resets and its
// frame work. This first form answers the reset command and queues bytes; the
// full command set and the simulated HD6301 come with the input code.
#ifndef VEMRA_INPUT_IKBD_H
#define VEMRA_INPUT_IKBD_H

#include <cstdint>

const int MAX_KEYBOARD_BUFFER_SIZE = 1024;

extern uint8_t keyboard_buffer[MAX_KEYBOARD_BUFFER_SIZE];  // newest at 0, next out at the end
extern int keyboard_buffer_length;

void keyboard_buffer_write(uint8_t b);
void keyboard_buffer_write_n_record(uint8_t b);

void agenda_keyboard_replace(int);
void agenda_ikbd_process(int byte);
void agenda_keyboard_reset(int reply);
void ikbd_send_joystick_message(int);
void ikbd_report_abs_mouse(int);

void ikbd_reset(bool cold);
void ikbd_run_start(bool at_reset);
void IKBD_VBL();

int hd6301_run_cycles(int cycles);  // -1 when the simulated processor crashed

class THD6301 {
public:
  uint8_t rom_loaded = 0;
  uint8_t crashed = 0;
  void Init();
  void ReceiveByte(uint8_t b);
  void ResetChip(int cold);
  void Vbl();
};
extern THD6301 HD6301;

#endif
