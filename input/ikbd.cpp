/*
 * Carries bytes both ways between the keyboard ACIA and the keyboard processor, which is either
 * the simulated HD6301 or the direct command protocol, as KVLOption.HD6301Emu picks. Bytes for the
 * ST enter keyboard_buffer at index 0, and agenda_keyboard_replace takes them from the far end at
 * the pace of the serial line. Bytes from the ST arrive through agenda_ikbd_process. Init has to
 * load the ROM before ikbd_reset runs, or the reset switches the simulation off.
 */
#include "input/ikbd.h"

#include <cstdio>
#include <cstring>

#include "machine/shell_services.h"
#include "input/hd6301.h"
#include "input/input_frame.h"
#include "input/joydevice.h"
#include "input/keytable.h"
#include "input/macro.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/shifter.h"

uint8_t keyboard_buffer[MAX_KEYBOARD_BUFFER_SIZE];
int keyboard_buffer_length = 0;
int mousek = 0;
THD6301 HD6301;

static bool simulated() { return KVLOption.HD6301Emu; }
static const size_t HD6301_ROM_SIZE = 4096;

// The line times of the serial link are longer in a high-resolution frame that did not begin at 50 Hz.
static bool slow_lines() { return shifter_freq_at_start_of_vbl != 50 && screen_res == 2; }

// ---------------------------------------------------------------- the keyboard buffer

static void queue_byte(uint8_t b) {
  // The shift writes one place past the old end, so callers check for a full buffer first.
  memmove(keyboard_buffer + 1, keyboard_buffer, size_t(keyboard_buffer_length));
  keyboard_buffer[0] = b;
  keyboard_buffer_length++;
}

void keyboard_buffer_write(uint8_t b) {
  ACIA_STRUCT &a = acia[ACIA_IKBD];
  if (simulated()) {
    if (!a.line_rx_busy) a.RDRS = b;
    a.line_rx_busy = 1;
    if (keyboard_buffer_length >= MAX_KEYBOARD_BUFFER_SIZE) return;
    if (keyboard_buffer_length == 0) agenda_add(agenda_keyboard_replace, slow_lines() ? 47 : 20, 0);
    queue_byte(b);
    return;
  }
  if (keyboard_buffer_length >= MAX_KEYBOARD_BUFFER_SIZE) return;
  // Only a write into an empty buffer starts the job; after that it re-adds itself while bytes
  // remain.
  if (keyboard_buffer_length == 0) agenda_add(agenda_keyboard_replace, ACIAClockToHBLS(a.clock_divide) + 1, 0);
  queue_byte(b);
  // The new byte pushes the queued ones up a place, so the indexes of marked messages move with
  // them.
  if (ikbd.joy_msg_index >= 0) ikbd.joy_msg_index++;
  if (ikbd.abs_msg_index >= 0) ikbd.abs_msg_index++;
}

void keyboard_buffer_write_n_record(uint8_t b) {
  keyboard_buffer_write(b);
  if (macro_record) macro_record_key(b);
}

void keyboard_buffer_write_string(const int *values) {
  for (; *values != -1; values++) keyboard_buffer_write(uint8_t(*values));
}

void keyboard_buffer_write_key(uint8_t scan) {
  keyboard_buffer_write(scan);
  // The release code is the scan code with bit 7 set: 0x1C is followed by 0x9C.
  keyboard_buffer_write(uint8_t(scan | 0x80));
}

void agenda_keyboard_replace(int) {
  ACIA_STRUCT &a = acia[ACIA_IKBD];
  if (simulated()) {
    if (keyboard_buffer_length > 0) {
      // The byte delivered is the one already in RDRS; its copy in the buffer is dropped here.
      keyboard_buffer_length--;
      a.line_rx_busy = 0;
      hd6301_completed_transmission_to_MC6850 = 1;
      // If the ST has not yet read the previous byte, RDR keeps it and the new one is lost as an
      // overrun.
      if (!(a.SR & 0x01)) {
        a.RDR = a.RDRS;
        a.SR |= 0x01;
      } else if (a.overrun != ACIA_OVERRUN_YES) {
        a.overrun = ACIA_OVERRUN_COMING;
      }
      if (a.CR & 0x80) {
        a.SR |= 0x80;
        mfp_gpip_set_bit(MFP_GPIP_ACIA_BIT, false);
      }
      if (keyboard_buffer_length > 0) {
        agenda_add(agenda_keyboard_replace, slow_lines() ? 47 : 20, 0);
        a.RDRS = keyboard_buffer[keyboard_buffer_length - 1];
        a.line_rx_busy = 1;
      }
    }
  } else {
    if (keyboard_buffer_length > 0 && !ikbd.output_paused) {
      uint8_t b = keyboard_buffer[--keyboard_buffer_length];
      // An index at or past the new length means the marked byte has just left: index 2 of 3 bytes
      // becomes -1.
      if (ikbd.joy_msg_index >= keyboard_buffer_length) ikbd.joy_msg_index = -1;
      if (ikbd.abs_msg_index >= keyboard_buffer_length) ikbd.abs_msg_index = -1;
      ACIA_receive(ACIA_IKBD, b);
    }
    // This also runs while output is paused, so sending resumes by itself afterwards.
    if (keyboard_buffer_length > 0) agenda_add(agenda_keyboard_replace, ACIAClockToHBLS(a.clock_divide), 0);
  }
  if (macro_start_after_ikbd_read_count > 0) macro_start_after_ikbd_read_count--;
}

// ---------------------------------------------------------------- bytes from the ST

void agenda_ikbd_process(int byte) {
  if (simulated() && !HD6301.crashed) {
    ACIA_STRUCT &a = acia[ACIA_IKBD];
    a.SR |= 0x02;
    // Of the two transmit control bits only this setting enables the interrupt for an empty
    // transmit register.
    if ((a.CR & 0x60) == 0x20) {
      a.SR |= 0x80;
      mfp_gpip_set_bit(MFP_GPIP_ACIA_BIT, false);
    }
    // Cleared before ReceiveByte, which marks the line busy again when a second byte was waiting
    // in TDR.
    a.line_tx_busy = 0;
    if (a.byte_waiting_tx) HD6301.ReceiveByte(a.TDR);
    hd6301_transmit_byte(uint8_t(byte));
    return;
  }
  ikbd_command_byte(uint8_t(byte));
}

// ---------------------------------------------------------------- the simulated form

THD6301::~THD6301() { hd6301_destroy(); }

// The keyboard processor's ROM is taken only when the file holds exactly the 4 KB
// at $F000-$FFFF; it is opened read-only, as nothing ever writes it.
void THD6301::Init() {
  rom_loaded = 0;
  crashed = 0;
  KVLConfig.Hd6301RomLoaded = 0;
  if (!hd6301_init()) return;
  EasyStr path = RunDir + "/HD6301V1ST.img";
  FILE *f = fopen(path.c_str(), "rb");
  if (f) {
    size_t got = fread(hd6301_mem + 0xF000, 1, HD6301_ROM_SIZE, f);
    // A full read alone cannot tell an exact file from a longer one, so one more byte is tried.
    bool longer = fgetc(f) != EOF;
    fclose(f);
    if (got == HD6301_ROM_SIZE && !longer) {
      rom_loaded = 1;
      KVLConfig.Hd6301RomLoaded = 1;
      return;
    }
    printf("%s is not a keyboard processor ROM image (%s than %d bytes): not used\n", path.c_str(),
           longer ? "longer" : "shorter", int(HD6301_ROM_SIZE));
  }
  // Reached when the file is missing or has the wrong size; rom_loaded stays 0, which makes
  // ikbd_reset fall back to the direct form.
  hd6301_destroy();
}

void THD6301::ReceiveByte(uint8_t b) {
  ACIA_STRUCT &a = acia[ACIA_IKBD];
  a.byte_waiting_tx = 0;
  // The byte travels as the job's argument, so reloading TDRS for the next one cannot change it.
  agenda_add(agenda_ikbd_process, slow_lines() ? 48 : 21, b);
  a.TDRS = a.TDR;
  a.line_tx_busy = 1;
}

void THD6301::ResetChip(int cold) {
  if (KVLConfig.Hd6301RomLoaded && KVLOption.HD6301Emu) {
    crashed = 0;
    hd6301_reset(cold);
  }
  if (cold) memset(ST_Key_Down, 0, sizeof ST_Key_Down);
}

void THD6301::Vbl() {
  hd6301_vbl_cycles = 0;
  mouse_steps_x = mouse_steps_y = 0;
  // Limits one frame's motion by resolution: with screen_res 1, a motion of 55, -55 becomes 30,
  // -40.
  int limit_x = screen_res == 0 ? 40 : 30, limit_y = screen_res == 2 ? 30 : 40;
  if (mouse_dx > limit_x) mouse_dx = int16_t(limit_x);
  if (mouse_dx < -limit_x) mouse_dx = int16_t(-limit_x);
  if (mouse_dy > limit_y) mouse_dy = int16_t(limit_y);
  if (mouse_dy < -limit_y) mouse_dy = int16_t(-limit_y);
}

// ---------------------------------------------------------------- resets and run start

static void empty_keyboard_buffer() {
  // The job must go with the bytes: the next write finds length 0 and adds it again, so a leftover
  // would run beside it.
  agenda_delete(agenda_keyboard_replace);
  keyboard_buffer_length = 0;
  keyboard_buffer[0] = 0;
}

void ikbd_reset(bool cold) {
  // Drops a delayed reset still waiting from an earlier warm reset, so two cannot be queued.
  agenda_delete(agenda_keyboard_reset);
  if (KVLOption.HD6301Emu) {
    if (HD6301.rom_loaded) {
      HD6301.crashed = 0;
      ikbd.y_at_bottom = 0;
      return;
    }
    // Without a ROM the option is turned off for good, and the direct form is reset below.
    KVLOption.HD6301Emu = 0;
  }
  if (cold) {
    ikbd_set_clock_to_correct_time();
    ikbd.params_expected = 0;
    empty_keyboard_buffer();
    ikbd.joy_msg_index = ikbd.abs_msg_index = -1;
    agenda_keyboard_reset(0);
    memset(ST_Key_Down, 0, sizeof ST_Key_Down);
  } else {
    // A warm reset keeps the queued bytes and held keys, and runs the reset job now and again 50
    // ms later.
    agenda_keyboard_reset(0);
    ikbd.reset_pending = 1;
    agenda_add(agenda_keyboard_reset, int(MILLISECONDS_TO_HBLS(50)), 1);
  }
}

void ikbd_run_start(bool at_reset) {
  if (at_reset) empty_keyboard_buffer();
  else UpdateSTKeys();
  // Motion gathered before the run started is discarded, so the pointer does not jump.
  mouse_move_since_last_interrupt_x = mouse_move_since_last_interrupt_y = 0;
  mouse_change_since_last_interrupt = 0;
  JoyGetPoses();
}

// Relies on the two monitor modes, 100 and 101, being numbered above the other joystick modes.
bool ikbd_keys_disabled() { return ikbd.joy_mode >= IKBD_JOY_MODE_MONITOR; }
