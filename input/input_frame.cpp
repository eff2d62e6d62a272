/*
 * Once a frame, IKBD_VBL gathers host input and turns it into keyboard processor output. It ticks
 * the clock, reads the sticks or takes them from a macro, and reports stick changes. The fire bits
 * then become the mouse buttons, and the motion collected in the mouse_move_since_last_interrupt
 * variables goes to ikbd_mouse_move and is cleared. Absolute-mode button reports follow the move
 * so that they carry the new position. Modifier keys are synchronised after that.
 */
#include "input/input_frame.h"

#include "machine/shell_services.h"
#include "input/ikbd.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "input/macro.h"
#include "input/stports.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "support/clock.h"
#include "video/shifter.h"

int disable_input_vbl_count = 0;
int ikbd_joy_poll_line = 0;
int mouse_move_since_last_interrupt_x = 0, mouse_move_since_last_interrupt_y = 0;
uint8_t mouse_change_since_last_interrupt = 0;
int mouse_speed = 10;

void ikbd_pointer_moved(int dx, int dy) {
  if (disable_input_vbl_count > 30) return;
  mouse_move_since_last_interrupt_x += dx;
  mouse_move_since_last_interrupt_y += dy;
  if (mouse_speed != 10) {
    // Integer division would swallow slow motion, so the sign is kept and a nonzero move stays at
    // least 1: at speed 5, a move of 1 scales to 0 and is put back to 1.
    int sx = (mouse_move_since_last_interrupt_x > 0) - (mouse_move_since_last_interrupt_x < 0);
    int sy = (mouse_move_since_last_interrupt_y > 0) - (mouse_move_since_last_interrupt_y < 0);
    mouse_move_since_last_interrupt_x = mouse_move_since_last_interrupt_x * mouse_speed / 10;
    mouse_move_since_last_interrupt_y = mouse_move_since_last_interrupt_y * mouse_speed / 10;
    if (mouse_move_since_last_interrupt_x == 0) mouse_move_since_last_interrupt_x = sx;
    if (mouse_move_since_last_interrupt_y == 0) mouse_move_since_last_interrupt_y = sy;
  }
  if (ikbd.y_at_bottom) mouse_move_since_last_interrupt_y = -mouse_move_since_last_interrupt_y;
  mouse_change_since_last_interrupt = 1;
}

// Joystick keycode mode: stick 0 types cursor keys, with repeats timed by the
// six parameters of the mode's command.
static void joy_keycode_mode(uint8_t s0, uint8_t old0) {
  uint32_t now = timeGetTime();
  uint8_t fresh = uint8_t(s0 & ~old0);
  if (fresh & (STICK_LEFT | STICK_RIGHT)) {
    ikbd.joy_key_start[0] = ikbd.joy_key_last[0] = int32_t(now);
    keyboard_buffer_write_key((s0 & STICK_LEFT) ? 0x4B : 0x4D);
    return;
  }
  if (fresh & (STICK_UP | STICK_DOWN)) {
    ikbd.joy_key_start[1] = ikbd.joy_key_last[1] = int32_t(now);
    keyboard_buffer_write_key((s0 & STICK_UP) ? 0x48 : 0x50);
    return;
  }
  for (int axis = 0; axis < 2; axis++) {
    uint8_t held = uint8_t(s0 & (axis == 0 ? (STICK_LEFT | STICK_RIGHT) : (STICK_UP | STICK_DOWN)));
    if (!held) continue;
    // Both ages are in tenths of a second. The unsigned subtraction stays right when the
    // millisecond counter wraps.
    uint32_t e = (now - uint32_t(ikbd.joy_key_start[axis])) / 100;
    uint32_t r = (now - uint32_t(ikbd.joy_key_last[axis])) / 100;
    const int32_t *p = ikbd.joy_key_params;  // p[0] is the first parameter
    bool repeat = e > uint32_t(p[axis]) ? r > uint32_t(p[2 + axis]) : r > uint32_t(p[4 + axis]);
    if (!repeat) continue;
    uint8_t key;
    if (held & STICK_RIGHT) key = 0x4D;
    else if (held & STICK_LEFT) key = 0x4B;
    else if (held & STICK_DOWN) key = 0x50;
    else key = 0x48;
    keyboard_buffer_write_key(key);
    ikbd.joy_key_last[axis] = int32_t(now);
  }
}

static void joystick_reports(const uint8_t old[2]) {
  switch (ikbd.joy_mode) {
    case IKBD_JOY_MODE_EVENT: {
      uint8_t mask = ikbd.port0_is_joystick == 1 ? 0xFF : 0x0F;
      for (int port = ikbd.port0_is_joystick == 1 ? 0 : 1; port < 2; port++) {
        // The report runs some scan lines later and reads the stick then, so it carries the state
        // at delivery.
        if ((stick[port] ^ old[port]) & mask) agenda_add(ikbd_send_joystick_message, ikbd_joy_poll_line, port);
      }
      break;
    }
    case IKBD_JOY_MODE_KEYCODE:
      joy_keycode_mode(stick[0], old[0]);
      break;
    case IKBD_JOY_MODE_MONITOR:
      // The first byte holds the fire buttons and the second the directions, stick 0 in the high
      // nibble: directions 1 and 8 give 0x18.
      keyboard_buffer_write(uint8_t(((stick[0] & STICK_FIRE) ? 2 : 0) + ((stick[1] & STICK_FIRE) ? 1 : 0)));
      keyboard_buffer_write(uint8_t((stick[0] << 4) | (stick[1] & 0x0F)));
      break;
    case IKBD_JOY_MODE_FIRE_MONITOR:
      for (int i = 0; i < 6; i++) keyboard_buffer_write((stick[1] & STICK_FIRE) ? 0xFF : 0x00);
      break;
  }
}

void ikbd_sync_modifier_keys() {
  if (macro_play && macro_play_has_keys) return;  // the macro holds the keys
  TModifierStates m = GetLRModifierStates();
  auto withheld = [](int key) { return key > 0 && (joy_is_key_used(key) || CutDisableKey[key & 0xFF]); };
  if (withheld(VK_LSHIFT)) m.LShift = false;
  if (withheld(VK_RSHIFT)) m.RShift = false;
  if (withheld(VK_LCONTROL)) m.LControl = false;
  if (withheld(VK_RCONTROL)) m.RControl = false;
  if (withheld(VK_LMENU)) m.LAlt = false;
  if (withheld(VK_RMENU)) m.RAlt = false;
  bool no_keys = !GUICanGetKeys();
  if (withheld(VK_SHIFT) || no_keys) m.LShift = m.RShift = false;
  if (withheld(VK_CONTROL) || no_keys) m.LControl = m.RControl = false;
  if (withheld(VK_MENU) || no_keys) m.LAlt = m.RAlt = false;
  // Modifiers held by a shortcut are added after the withholding above, so they reach the ST even
  // when the window cannot take keys.
  if (CutModDown & 1) m.LShift = true;
  if (CutModDown & 2) m.RShift = true;
  if (CutModDown & 12) m.LControl = true;
  if (CutModDown & 48) m.LAlt = true;
  struct {
    int key, scan;
    bool down;
  } const keys[4] = {{VK_LSHIFT, ST_KEY_LSHIFT, m.LShift},
                     {VK_RSHIFT, ST_KEY_RSHIFT, m.RShift},
                     {VK_CONTROL, ST_KEY_CONTROL, m.LControl || m.RControl},
                     {VK_MENU, ST_KEY_ALTERNATE, m.LAlt || m.RAlt}};
  for (const auto &k : keys) {
    if (k.key <= 0) continue;  // the display has no such key
    if ((ST_Key_Down[k.scan] != 0) != k.down) HandleKeyPress(unsigned(k.key), !k.down, 2);
  }
}

void IKBD_VBL() {
  static uint8_t old_stick[2];

  ikbd_clock_tick();
  // The clock has already ticked, so it keeps time while a macro waits to start; the rest of the
  // frame's input is skipped.
  if (macro_start_after_ikbd_read_count > 0) return;

  int freq = shifter_freq == 50 ? 0 : shifter_freq == 60 ? 1 : 2;
  int lines = scanlines_above_screen[freq] + (mfp_colour_monitor() ? 200 : 400);
  // The line moves on by 527 each frame and wraps within the frame's lines, so stick events do not
  // keep arriving at one fixed place.
  ikbd_joy_poll_line = (ikbd_joy_poll_line + 527) % lines;

  if (macro_play && macro_play_has_keys) macro_play_keys();

  old_stick[0] = stick[0];
  old_stick[1] = stick[1];
  bool parallel_stick_was_active = (stick[7] & 0x10) != 0;

  if (macro_play && macro_play_has_joys) {
    macro_play_joy();
  } else if (disable_input_vbl_count) {
    for (uint8_t &s : stick) s = 0;
  } else {
    // Buttons come first because joy_get_pos starts from the fire bit already in stick and adds
    // the directions.
    joy_read_buttons();
    for (int j = 0; j < 8; j++) stick[j] = joy_get_pos(j);
  }
  if (!(macro_play && macro_play_has_joys)) {
    // The reads above return directions and fire alone, so bit 4, which marks these two sticks as
    // active, has to be set again.
    if (IsJoyActive(6)) stick[6] |= 0x10;
    if (IsJoyActive(7)) stick[7] |= 0x10;
  }

  if (!KVLOption.HD6301Emu) joystick_reports(old_stick);

  if (macro_record) {
    // The all-ones mask makes GetJagPadDown read the live pad; a narrower one would return the
    // macro_jagpad values being filled here.
    macro_jagpad[0] = int32_t(GetJagPadDown(2, 0xFFFFFFFF));
    macro_jagpad[1] = int32_t(GetJagPadDown(4, 0xFFFFFFFF));
    macro_record_joy();
  }

  // While stick 7 is active its fire button drives the Centronics line, low when pressed. In the
  // frame it stops being active, the line is handed back.
  if (stick[7] & 0x10) {
    mfp_gpip_set_bit(MFP_GPIP_CENTRONICS_BIT, !(stick[7] & STICK_FIRE));
  } else if (parallel_stick_was_active) {
    UpdateCentronicsBusyBit();
  }

  int old_mousek = mousek;
  mousek = ((stick[0] & STICK_FIRE) ? 2 : 0) | ((stick[1] & STICK_FIRE) ? 1 : 0);

  if (vemr_mousemode == 1) {
    POINT pt;
    GetCursorPos(&pt);
    if (pt.x != window_mouse_centre_x || pt.y != window_mouse_centre_y) {
      ikbd_pointer_moved(pt.x - window_mouse_centre_x, pt.y - window_mouse_centre_y);
      // Motion is measured from the centre point. If the cursor cannot be moved back there, its
      // present position becomes the new reference, or the same offset would count again next
      // frame.
      if (no_set_cursor_pos) {
        window_mouse_centre_x = pt.x;
        window_mouse_centre_y = pt.y;
      } else {
        SetCursorPos(window_mouse_centre_x, window_mouse_centre_y);
      }
    }
  }

  if (macro_record) macro_record_mouse(mouse_move_since_last_interrupt_x, mouse_move_since_last_interrupt_y);
  if (macro_play && macro_play_has_mouse) {
    mouse_change_since_last_interrupt = 0;
    macro_play_mouse(mouse_move_since_last_interrupt_x, mouse_move_since_last_interrupt_y);
    if (mouse_move_since_last_interrupt_x || mouse_move_since_last_interrupt_y) mouse_change_since_last_interrupt = 1;
  }

  int events = 0;
  if (mousek != old_mousek) {
    int changed = mousek ^ old_mousek;
    if (changed & 1) events |= (mousek & 1) ? 1 : 2;
    if (changed & 2) events |= (mousek & 2) ? 4 : 8;
    // Bits 1 and 2 are press and release of the right button, 4 and 8 of the left. They are
    // gathered here before the filtering below, so an interrogation still sees events that are not
    // reported at once.
    ikbd.abs_button_events |= events;
    if (ikbd.mouse_button_action & 4) {
      if (changed & 2) keyboard_buffer_write((mousek & 2) ? 0x74 : 0xF4);
      if (changed & 1) keyboard_buffer_write((mousek & 1) ? 0x75 : 0xF5);
      events = 0;
    } else {
      if (ikbd.mouse_mode == IKBD_MOUSE_MODE_ABSOLUTE) {
        // Action bit 0 lets presses through and bit 1 releases. With an action of 1, a left press
        // (4) is reported and its release (8) is not.
        if (!(ikbd.mouse_button_action & 1)) events &= ~(1 | 4);
        if (!(ikbd.mouse_button_action & 2)) events &= ~(2 | 8);
      } else {
        events = 0;
      }
      mouse_change_since_last_interrupt = 1;
    }
  }

  if (mouse_change_since_last_interrupt) {
    int limit = (macro_play && macro_play_has_mouse) ? macro_play_max_mouse_speed : 15;
    ikbd_mouse_move(mouse_move_since_last_interrupt_x, mouse_move_since_last_interrupt_y, mousek, limit);
    mouse_move_since_last_interrupt_x = mouse_move_since_last_interrupt_y = 0;
    mouse_change_since_last_interrupt = 0;
  } else if (KVLOption.HD6301Emu) {
    // Without this, a frame with no motion would repeat the last deltas.
    HD6301.mouse_dx = HD6301.mouse_dy = 0;
  }

  for (int bit = 1; bit <= 8; bit <<= 1) {
    // Each event is passed on singly; ikbd_report_abs_mouse merges them if a packet is still
    // waiting.
    if (events & bit) ikbd_report_abs_mouse(bit);
  }

  ikbd_sync_modifier_keys();

  macro_advance(0);
  if (disable_input_vbl_count) disable_input_vbl_count--;
}
