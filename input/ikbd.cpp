#include "input/ikbd.h"

#include <cstring>

#include "machine/acia.h"
#include "machine/agenda.h"

uint8_t keyboard_buffer[MAX_KEYBOARD_BUFFER_SIZE];
int keyboard_buffer_length = 0;
THD6301 HD6301;

static bool reset_command_started = false;

void keyboard_buffer_write(uint8_t b) {
  if (keyboard_buffer_length >= MAX_KEYBOARD_BUFFER_SIZE) return;
  if (keyboard_buffer_length == 0)
    agenda_add(agenda_keyboard_replace, ACIAClockToHBLS(acia[ACIA_IKBD].clock_divide) + 1, 0);
  memmove(keyboard_buffer + 1, keyboard_buffer, size_t(keyboard_buffer_length));
  keyboard_buffer[0] = b;
  keyboard_buffer_length++;
}

void keyboard_buffer_write_n_record(uint8_t b) { keyboard_buffer_write(b); }

// One byte from the keyboard processor lands in the keyboard ACIA's receive register.
void agenda_keyboard_replace(int) {
  if (keyboard_buffer_length == 0) return;
  uint8_t b = keyboard_buffer[--keyboard_buffer_length];
  ACIA_STRUCT &a = acia[ACIA_IKBD];
  if (!a.rx_not_read) {
    a.data = b;
    a.rx_not_read = 1;
  } else if (a.overrun != ACIA_OVERRUN_YES) {
    a.overrun = ACIA_OVERRUN_COMING;
  }
  if (a.rx_irq_enabled) a.irq = 1;
  ACIA_drive_irq_line();
  if (keyboard_buffer_length)
    agenda_add(agenda_keyboard_replace, ACIAClockToHBLS(a.clock_divide), 0);
}

// A byte from the ST: only the reset command (0x80 0x01) is answered here.
void agenda_ikbd_process(int byte) {
  if (reset_command_started && byte == 0x01) {
    reset_command_started = false;
    agenda_delete(agenda_keyboard_reset);
    agenda_add(agenda_keyboard_reset, int(MILLISECONDS_TO_HBLS(50)), 1);
    return;
  }
  reset_command_started = byte == 0x80;
}

void agenda_keyboard_reset(int reply) {
  if (reply) keyboard_buffer_write(0xF1);
}

void ikbd_send_joystick_message(int) {}
void ikbd_report_abs_mouse(int) {}

void ikbd_reset(bool cold) {
  agenda_delete(agenda_keyboard_reset);
  reset_command_started = false;
  if (cold) {
    agenda_delete(agenda_keyboard_replace);
    keyboard_buffer_length = 0;
    keyboard_buffer[0] = 0;
  } else {
    agenda_add(agenda_keyboard_reset, int(MILLISECONDS_TO_HBLS(50)), 1);
  }
}

void ikbd_run_start(bool at_reset) {
  if (at_reset) keyboard_buffer_length = 0;
}

void IKBD_VBL() {}

int hd6301_run_cycles(int) { return 0; }

void THD6301::Init() { rom_loaded = 0; }
void THD6301::ReceiveByte(uint8_t b) { agenda_add(agenda_ikbd_process, 21, b); }
void THD6301::ResetChip(int) { crashed = 0; }
void THD6301::Vbl() {}
