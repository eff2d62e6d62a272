// The machine core set up for the keyboard processor's tests, with helpers that
// run scan lines and read what reaches the keyboard ACIA, as TOS would.
#ifndef VEMRA_TESTS_INPUT_FIXTURE_H
#define VEMRA_TESTS_INPUT_FIXTURE_H

#include <cstring>
#include <vector>

#include "../machine/machine_fixture.h"
#include "machine/shell_services.h"
#include "machine/shell_services.h"
#include "input/ikbd.h"
#include "input/input_frame.h"
#include "input/host/joydevice.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "machine/acia.h"

typedef std::vector<uint8_t> Bytes;

class InputTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    KVLOption.HD6301Emu = 0;
    shifter_freq = shifter_freq_at_start_of_vbl = 50;
    screen_res = 0;
    shifter_x = 320;
    shifter_y = 200;
    mfp_gpip_no_interrupt |= 0x80;  // colour monitor
    ACIA_Reset(ACIA_IKBD, true);
    ACIA_Reset(ACIA_MIDI, true);
    acia_io_write(0xFFFC00, 0x96);  // divide by 64, receive interrupt on
    memset(KeyState, 0, sizeof KeyState);
    memset(ST_Key_Down, 0, sizeof ST_Key_Down);
    ikbd_reset(true);
    disable_input_vbl_count = 0;
    bAppActive = true;
    vemr_mousemode = 0;
    memset(stick, 0, sizeof stick);
    mousek = 0;
    mouse_speed = 10;
    for (TJoystick &j : Joy) j = TJoystick();
    memset(AutoFireCount, 0, sizeof AutoFireCount);
    PasteText = "";
  }

  // The bytes queued for the ACIA, oldest first.
  static Bytes queued() {
    Bytes b;
    for (int i = keyboard_buffer_length - 1; i >= 0; i--) b.push_back(keyboard_buffer[i]);
    return b;
  }
  static void clear_queue() {
    agenda_delete(agenda_keyboard_replace);
    keyboard_buffer_length = 0;
    ikbd.joy_msg_index = ikbd.abs_msg_index = -1;
  }

  // Scan lines go by; every byte that lands in the ACIA is read at once.
  Bytes lines(int n, std::vector<int> *arrival_lines = nullptr) {
    Bytes got;
    for (int i = 0; i < n; i++) {
      int c = hbl_count.load();
      hbl_count = c + 1;
      if (agenda_length && hbl_count.load() - agenda_next_time >= 0) agenda_process();
      if (acia[ACIA_IKBD].rx_not_read) {
        got.push_back(acia_io_read(0xFFFC02));
        if (arrival_lines) arrival_lines->push_back(i + 1);
      }
    }
    return got;
  }

  // The ST sends bytes to the keyboard processor, as TOS does through the ACIA.
  static void send(std::initializer_list<int> bytes) {
    for (int b : bytes) ikbd_command_byte(uint8_t(b));
  }
};

#endif
