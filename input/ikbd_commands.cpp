// The directly emulated keyboard processor: its command parser, status and clock
// replies, user RAM, and the mouse and joystick reports it queues.
#include <cstring>
#include <ctime>

#include "input/ikbd.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "support/clock.h"
#include "video/shifter.h"

// An index of -1 means no reply waits in the keyboard buffer, so the first report queues a new
// packet instead of patching one.
static IKBD_STATE initial_state() {
  IKBD_STATE s{};
  s.mouse_mode = IKBD_MOUSE_MODE_RELATIVE;
  s.joy_mode = IKBD_JOY_MODE_EVENT;
  s.joy_msg_index = s.abs_msg_index = -1;
  return s;
}
IKBD_STATE ikbd = initial_state();

static void queue(uint8_t b) { keyboard_buffer_write(b); }

static bool high_level() { return !KVLOption.HD6301Emu; }

// ---------------------------------------------------------------- clock

static const int clock_max[6] = {99, 12, 0, 23, 59, 59};
// February has 28 days in each year. Entry 0 gives a month of 0, as in the zeroed start state, a
// limit of 0.
static const int days_in_month[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static int bcd_to_dec(uint8_t b) { return (b >> 4) * 10 + (b & 15); }
static uint8_t dec_to_bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// The day's limit comes from the month stored at that moment. Setting the clock must therefore
// store the month before checking the day, and the tick must advance the day before the month.
static int clock_byte_max(int i) {
  if (i != 2) return clock_max[i];
  int month = bcd_to_dec(ikbd.clock_bcd[1]);
  return days_in_month[month > 12 ? 12 : month];
}

// Takes six BCD bytes, year first. A digit above 9 leaves the old digit in place: 0xF3 over a
// stored 0x59 gives 53. A value that is still too large becomes 0, or 1 for the month, so month
// 0x13 is stored as 1.
static void ikbd_set_clock(const uint8_t *p) {
  for (int i = 0; i < 6; i++) {
    int hi = p[i] >> 4, lo = p[i] & 15;
    if (hi > 9) hi = ikbd.clock_bcd[i] >> 4;
    if (lo > 9) lo = ikbd.clock_bcd[i] & 15;
    int v = hi * 10 + lo;
    if (v > clock_byte_max(i)) v = i == 1 ? 1 : 0;
    ikbd.clock_bcd[i] = dec_to_bcd(v);
  }
  ikbd.clock_frames = 0;
}

void ikbd_clock_tick() {
  if (++ikbd.clock_frames < shifter_freq_at_start_of_vbl) return;
  ikbd.clock_frames = 0;
  // Carries from the seconds towards the year and stops at the first field that does not overflow.
  // From 12:59:59, seconds and minutes go to 0, the hour becomes 13 and the loop breaks.
  for (int i = 5; i >= 0; i--) {
    int v = bcd_to_dec(ikbd.clock_bcd[i]) + 1;
    if (i == 0) v %= 100;
    if (v > clock_byte_max(i)) {
      ikbd.clock_bcd[i] = dec_to_bcd(i == 1 ? 1 : 0);
      continue;
    }
    ikbd.clock_bcd[i] = dec_to_bcd(v);
    break;
  }
}

void ikbd_set_clock_to_correct_time() {
  time_t t = time(nullptr);
  struct tm lt;
  localtime_r(&t, &lt);
  ikbd.clock_bcd[0] = dec_to_bcd(lt.tm_year % 100);
  ikbd.clock_bcd[1] = dec_to_bcd(lt.tm_mon + 1);
  ikbd.clock_bcd[2] = dec_to_bcd(lt.tm_mday);
  ikbd.clock_bcd[3] = dec_to_bcd(lt.tm_hour);
  ikbd.clock_bcd[4] = dec_to_bcd(lt.tm_min);
  ikbd.clock_bcd[5] = dec_to_bcd(lt.tm_sec > 59 ? 59 : lt.tm_sec);
  ikbd.clock_frames = 0;
}

// ---------------------------------------------------------------- reports

static uint8_t report_stick(int port) {
  return ikbd.port0_is_joystick == 1 ? stick[port] : uint8_t(stick[port] & 0x0F);
}

// Ports 0 and 1 give a two-byte event packet. Another value, such as the -1 scheduled by command
// 0x16, gives the 0xFD reply with both sticks, read when the agenda runs this and not when it was
// scheduled.
void ikbd_send_joystick_message(int port) {
  uint8_t s0 = report_stick(0), s1 = report_stick(1);
  if (port == 0 || port == 1) {
    queue(uint8_t(0xFE + port));
    queue(port ? s1 : s0);
    return;
  }
  // The index locates the header of a reply still in the buffer, with later bytes at lower
  // indexes: after three writes the header is at 2, stick 0 at 1 and stick 1 at 0. A waiting reply
  // is refreshed in place, so repeated interrogations do not pile up packets.
  int i = ikbd.joy_msg_index;
  if (i < 0) {
    queue(0xFD);
    queue(s0);
    queue(s1);
    ikbd.joy_msg_index = 2;
  } else if (i >= 2 && i < keyboard_buffer_length) {
    keyboard_buffer[i - 1] = s0;
    keyboard_buffer[i - 2] = s1;
  }
}

// With -1 this reports the button events gathered since the last such call and clears them.
// Another value is a single event bit from IKBD_VBL, and the gathered events then stay for a later
// interrogation.
void ikbd_report_abs_mouse(int e) {
  int events = e == -1 ? ikbd.abs_button_events : e;
  uint8_t xh = uint8_t(ikbd.abs_x >> 8), xl = uint8_t(ikbd.abs_x), yh = uint8_t(ikbd.abs_y >> 8),
          yl = uint8_t(ikbd.abs_y);
  int i = ikbd.abs_msg_index;
  if (i < 0) {
    queue(0xF7);
    queue(uint8_t(events));
    queue(xh);
    queue(xl);
    queue(yh);
    queue(yl);
    ikbd.abs_msg_index = 5;
  } else if (i >= 5 && i < keyboard_buffer_length) {
    // Events are ORed in so that a press already in the waiting packet is not lost, while the
    // position is replaced by the newest.
    keyboard_buffer[i - 1] |= uint8_t(events);
    keyboard_buffer[i - 2] = xh;
    keyboard_buffer[i - 3] = xl;
    keyboard_buffer[i - 4] = yh;
    keyboard_buffer[i - 5] = yl;
  }
  if (e == -1) ikbd.abs_button_events = 0;
}

void ikbd_mouse_move(int dx, int dy, int buttons, int limit) {
  if (!high_level()) {
    HD6301.mouse_dx = int16_t(dx);
    HD6301.mouse_dy = int16_t(dy);
    return;
  }
  if (ikbd.joy_mode >= IKBD_JOY_MODE_MONITOR && ikbd.port0_is_joystick == 1) return;
  switch (ikbd.mouse_mode) {
    case IKBD_MOUSE_MODE_ABSOLUTE:
      ikbd.abs_x += dx;
      ikbd.abs_y += dy;
      if (ikbd.abs_x < 0) ikbd.abs_x = 0;
      if (ikbd.abs_x > ikbd.abs_max_x) ikbd.abs_x = ikbd.abs_max_x;
      if (ikbd.abs_y < 0) ikbd.abs_y = 0;
      if (ikbd.abs_y > ikbd.abs_max_y) ikbd.abs_y = ikbd.abs_max_y;
      break;
    case IKBD_MOUSE_MODE_RELATIVE: {
      // A limit of 0 would take nothing off the motion, and the loop below would not end.
      if (limit < 1) limit = 1;
      auto clamp = [limit](int v) { return v > limit ? limit : v < -limit ? -limit : v; };
      // Splits a large motion into packets of at most limit per axis. With limit 15, a move of
      // (40, -5) goes out as (15, -5), (15, 0) and, after the loop, (10, 0).
      while (dx > limit || dx < -limit || dy > limit || dy < -limit) {
        int px = clamp(dx), py = clamp(dy);
        queue(uint8_t(0xF8 + (buttons & 3)));
        queue(uint8_t(px));
        queue(uint8_t(py));
        dx -= px;
        dy -= py;
      }
      // This last packet goes out even when both deltas are 0, which is how a button change
      // without motion gets reported.
      queue(uint8_t(0xF8 + (buttons & 3)));
      queue(uint8_t(dx));
      queue(uint8_t(dy));
      break;
    }
    case IKBD_MOUSE_MODE_KEYCODE: {
      // Each step types one cursor key and the remainder is dropped: 10 to the right with a step
      // of 3 types 0x4D three times and loses 1. A step of 0 would loop forever, so command 0x0A
      // stores at least 1.
      int kx = ikbd.keycode_dx, ky = ikbd.keycode_dy;
      while (dx > kx || dx < -kx || dy > ky || dy < -ky) {
        if (dx > kx) {
          keyboard_buffer_write_key(0x4D);
          dx -= kx;
        } else if (dx < -kx) {
          keyboard_buffer_write_key(0x4B);
          dx += kx;
        }
        if (dy > ky) {
          keyboard_buffer_write_key(0x50);
          dy -= ky;
        } else if (dy < -ky) {
          keyboard_buffer_write_key(0x48);
          dy += ky;
        }
      }
      queue((buttons & 2) ? 0x74 : 0xF4);
      queue((buttons & 1) ? 0x75 : 0xF5);
      break;
    }
  }
}

// ---------------------------------------------------------------- resets

void ikbd_inc_hack(int32_t &counter, int step) {
  // Tracks whether certain commands arrive in a fixed order during a reset. A counter advances if
  // it stands at the expected step; otherwise it becomes -1, which no step matches. For
  // seq_mouse_joy, 0x08 takes it from 0 to 1 and 0x14 from 1 to 2.
  if (!ikbd.reset_pending) return;
  counter = counter == step ? step + 1 : -1;
}

// Runs in two phases. With 0 it restores the defaults and drops scheduled reports, but leaves the
// clock alone, so the time survives. With another value it ends the reset: the 0xF1 reply is
// queued and command sequences seen meanwhile take effect.
void agenda_keyboard_reset(int reply) {
  if (reply == 0) {
    ikbd.mouse_button_action = 0;
    ikbd.mouse_mode = IKBD_MOUSE_MODE_RELATIVE;
    ikbd.joy_mode = IKBD_JOY_MODE_EVENT;
    ikbd.keycode_dx = ikbd.keycode_dy = 3;
    ikbd.threshold_x = ikbd.threshold_y = 1;
    ikbd.scale_x = ikbd.scale_y = 1;
    ikbd.abs_max_x = shifter_x;
    ikbd.abs_max_y = shifter_y;
    ikbd.abs_x = shifter_x / 2;
    ikbd.abs_y = shifter_y / 2;
    ikbd.y_at_bottom = ikbd.output_paused = ikbd.port0_is_joystick = 0;
    ikbd.abs_button_events = 0;
    ikbd.seq_mouse_rel = ikbd.seq_joy_off = ikbd.seq_mouse_joy = ikbd.seq_off_joy = 0;
    memset(ikbd.ram_image, 0, sizeof ikbd.ram_image);
    agenda_delete(ikbd_send_joystick_message);
    agenda_delete(ikbd_report_abs_mouse);
    stick[0] = stick[1] = 0;
    ikbd.reset_pending = 0;
    return;
  }
  if (high_level()) queue(0xF1);
  // These sequences, such as 0x08 then 0x14, end with a joystick command that turned the mouse
  // off. Turning it back on here leaves mouse and joystick events both active.
  if (ikbd.seq_mouse_rel == 3 || ikbd.seq_mouse_joy == 2 || ikbd.seq_off_joy == 2) {
    ikbd.mouse_mode = IKBD_MOUSE_MODE_RELATIVE;
    ikbd.port0_is_joystick = 0;
  }
  if (ikbd.seq_joy_off == 2) {
    ikbd.mouse_mode = IKBD_MOUSE_MODE_RELATIVE;
    ikbd.joy_mode = IKBD_JOY_MODE_EVENT;
    ikbd.port0_is_joystick = 0;
  }
  ikbd.mouse_button_action = 0;
  ikbd.output_paused = 0;
  if (high_level()) {
    for (int s = 1; s <= 117; s++) {
      if (ST_Key_Down[s]) queue(uint8_t(s | 0x80));
    }
  }
  ikbd.reset_pending = 0;
}

// ---------------------------------------------------------------- commands

static void expect(int n) { ikbd.params_expected = n; }

static void mouse_off_for_joystick() {
  ikbd.mouse_mode = IKBD_MOUSE_MODE_OFF;
  ikbd.port0_is_joystick = 1;
  agenda_delete(ikbd_report_abs_mouse);
}

static void status_reply(uint8_t first, const uint8_t *six) {
  queue(0xF6);
  queue(first);
  for (int i = 0; i < 6; i++) queue(six ? six[i] : 0);
}

// Commands with parameters just set how many bytes to wait for and act in command_completed; the
// others act at once. An unlisted byte leaves the count at 0, so the next byte is read as a new
// command.
static void command_started(uint8_t b) {
  switch (b) {
    case 0x07: case 0x17: case 0x80: expect(1); break;
    case 0x09: expect(4); break;
    case 0x0A: case 0x0B: case 0x0C: case 0x21: case 0x22: expect(2); break;
    case 0x0E: expect(5); break;
    case 0x19: case 0x1B: expect(6); break;
    case 0x20: expect(3); break;
    case 0x08:
      ikbd.mouse_mode = IKBD_MOUSE_MODE_RELATIVE;
      ikbd.port0_is_joystick = 0;
      ikbd_inc_hack(ikbd.seq_mouse_rel, 0);
      ikbd_inc_hack(ikbd.seq_mouse_joy, 0);
      agenda_delete(ikbd_report_abs_mouse);
      break;
    case 0x0D:
      if (ikbd.mouse_mode == IKBD_MOUSE_MODE_ABSOLUTE) {
        ikbd.port0_is_joystick = 0;
        if (agenda_get_queue_pos(ikbd_report_abs_mouse) < 0)
          agenda_add(ikbd_report_abs_mouse, mfp_colour_monitor() ? 30 : 50, -1);
      }
      break;
    case 0x0F: ikbd.y_at_bottom = 1; break;
    case 0x10: ikbd.y_at_bottom = 0; break;
    case 0x11: ikbd.output_paused = 0; break;
    case 0x12:
      mouse_off_for_joystick();
      ikbd_inc_hack(ikbd.seq_off_joy, 0);
      ikbd_inc_hack(ikbd.seq_joy_off, 0);
      break;
    // The pause lasts until the next byte of any kind, because ikbd_command_byte clears it first.
    case 0x13: ikbd.output_paused = 1; break;
    case 0x14:
      mouse_off_for_joystick();
      ikbd.joy_mode = IKBD_JOY_MODE_EVENT;
      // Events otherwise follow changes, so a stick already held is reported now. This must come
      // after port 0 became a joystick, or report_stick would strip the fire bit.
      for (int port = 0; port < 2; port++) {
        if (stick[port]) ikbd_send_joystick_message(port);
      }
      ikbd_inc_hack(ikbd.seq_mouse_rel, 2);
      ikbd_inc_hack(ikbd.seq_mouse_joy, 1);
      ikbd_inc_hack(ikbd.seq_off_joy, 1);
      break;
    case 0x15:
      mouse_off_for_joystick();
      if (ikbd.joy_mode != IKBD_JOY_MODE_INTERROGATION) {
        ikbd.joy_mode = IKBD_JOY_MODE_INTERROGATION;
        agenda_delete(ikbd_send_joystick_message);
      }
      break;
    case 0x16:
      if (ikbd.joy_mode != IKBD_JOY_MODE_OFF && agenda_get_queue_pos(ikbd_send_joystick_message) < 0)
        agenda_add(ikbd_send_joystick_message, mfp_colour_monitor() ? 20 : 32, -1);
      break;
    case 0x18:
      ikbd.joy_mode = IKBD_JOY_MODE_FIRE_MONITOR;
      mouse_off_for_joystick();
      agenda_delete(ikbd_send_joystick_message);
      break;
    case 0x1A:
      ikbd.port0_is_joystick = 0;
      ikbd.joy_mode = IKBD_JOY_MODE_OFF;
      stick[0] = stick[1] = 0;
      ikbd_inc_hack(ikbd.seq_joy_off, 1);
      agenda_delete(ikbd_send_joystick_message);
      break;
    case 0x1C:
      queue(0xFC);
      for (uint8_t c : ikbd.clock_bcd) queue(c);
      break;
    case 0x87: {
      const uint8_t six[6] = {ikbd.mouse_button_action, 0, 0, 0, 0, 0};
      status_reply(0x07, six);
      break;
    }
    // The mode number itself is the reply's first byte, so the enum's values are visible to the ST
    // program and cannot be renumbered freely.
    case 0x88: case 0x89: case 0x8A: {
      uint8_t six[6] = {0, 0, 0, 0, 0, 0};
      if (ikbd.mouse_mode == IKBD_MOUSE_MODE_ABSOLUTE) {
        six[0] = uint8_t(ikbd.abs_max_x >> 8);
        six[1] = uint8_t(ikbd.abs_max_x);
        six[2] = uint8_t(ikbd.abs_max_y >> 8);
        six[3] = uint8_t(ikbd.abs_max_y);
      } else if (ikbd.mouse_mode == IKBD_MOUSE_MODE_KEYCODE) {
        six[0] = uint8_t(ikbd.keycode_dx);
        six[1] = uint8_t(ikbd.keycode_dy);
      }
      status_reply(uint8_t(ikbd.mouse_mode), six);
      break;
    }
    case 0x8B: {
      const uint8_t six[6] = {uint8_t(ikbd.threshold_x), uint8_t(ikbd.threshold_y), 0, 0, 0, 0};
      status_reply(0x0B, six);
      break;
    }
    case 0x8C: {
      const uint8_t six[6] = {uint8_t(ikbd.scale_x), uint8_t(ikbd.scale_y), 0, 0, 0, 0};
      status_reply(0x0C, six);
      break;
    }
    case 0x8F: case 0x90: status_reply(ikbd.y_at_bottom ? 0x0F : 0x10, nullptr); break;
    case 0x92: status_reply(ikbd.mouse_mode == IKBD_MOUSE_MODE_OFF ? 0x12 : 0x00, nullptr); break;
    case 0x94: case 0x95: case 0x99: {
      uint8_t six[6] = {0, 0, 0, 0, 0, 0};
      if (ikbd.joy_mode == IKBD_JOY_MODE_KEYCODE) {
        for (int i = 0; i < 6; i++) six[i] = uint8_t(ikbd.joy_key_params[i]);
      }
      status_reply(ikbd.joy_mode == IKBD_JOY_MODE_OFF ? 0x14 : uint8_t(ikbd.joy_mode), six);
      break;
    }
    case 0x9A: status_reply(ikbd.joy_mode == IKBD_JOY_MODE_OFF ? 0x1A : 0x00, nullptr); break;
  }
}

static void command_completed() {
  const uint8_t *p = ikbd.params;
  switch (ikbd.command) {
    case 0x07: ikbd.mouse_button_action = p[0]; break;
    case 0x09:
      ikbd.mouse_mode = IKBD_MOUSE_MODE_ABSOLUTE;
      ikbd.abs_max_x = p[0] * 256 + p[1];
      ikbd.abs_max_y = p[2] * 256 + p[3];
      ikbd.port0_is_joystick = 0;
      ikbd.abs_x = ikbd.abs_max_x / 2;
      ikbd.abs_y = ikbd.abs_max_y / 2;
      ikbd.abs_button_events = ((mousek & 1) ? 1 : 0) + ((mousek & 2) ? 4 : 0);
      break;
    case 0x0A:
      ikbd.mouse_mode = IKBD_MOUSE_MODE_KEYCODE;
      ikbd.keycode_dx = p[0] ? p[0] : 1;
      ikbd.keycode_dy = p[1] ? p[1] : 1;
      ikbd.port0_is_joystick = 0;
      agenda_delete(ikbd_report_abs_mouse);
      break;
    case 0x0B:
      ikbd.threshold_x = p[0];
      ikbd.threshold_y = p[1];
      ikbd_inc_hack(ikbd.seq_mouse_rel, 1);
      break;
    case 0x0C:
      ikbd.scale_x = p[0];
      ikbd.scale_y = p[1];
      break;
    case 0x0E:
      ikbd.abs_x = p[1] * 256 + p[2];
      ikbd.abs_y = p[3] * 256 + p[4];
      break;
    case 0x17:
      ikbd.joy_mode = IKBD_JOY_MODE_MONITOR;
      ikbd.monitor_rate = p[0] * 10;
      mouse_off_for_joystick();
      agenda_delete(ikbd_send_joystick_message);
      break;
    case 0x19:
      ikbd.joy_mode = IKBD_JOY_MODE_KEYCODE;
      for (int i = 0; i < 6; i++) ikbd.joy_key_params[i] = p[i];
      ikbd.joy_key_start[0] = ikbd.joy_key_start[1] = int32_t(timeGetTime());
      mouse_off_for_joystick();
      agenda_delete(ikbd_send_joystick_message);
      break;
    case 0x1B: ikbd_set_clock(p); break;
    case 0x20:
      // The load reuses the parameter counter: command becomes an internal 0x50 and the next p[2]
      // bytes are data, none if it is 0. A 0x50 byte sent as a command is not mistaken for this,
      // since it sets no count.
      ikbd.command = 0x50;
      ikbd.load_address = uint16_t(p[0] * 256 + p[1]);
      ikbd.params_expected = p[2];
      break;
    case 0x21: {
      // The address wraps at 16 bits, and 0x80 to 0xFF is backed by RAM. A read from 0xFE gives
      // two bytes of ram_image and four zeros.
      unsigned a = unsigned(p[0] * 256 + p[1]);
      uint8_t six[6];
      for (unsigned i = 0; i < 6; i++) {
        unsigned at = (a + i) & 0xFFFF;
        six[i] = (at >= 0x80 && at <= 0xFF) ? ikbd.ram_image[at - 0x80] : 0;
      }
      status_reply(0x20, six);
      break;
    }
    case 0x80:
      if (p[0] == 0x01) ikbd_reset(false);
      break;
  }
}

void ikbd_command_byte(uint8_t b) {
  ikbd.output_paused = 0;
  if (ikbd.params_expected > 0) {
    if (ikbd.command == 0x50) {
      // Bytes aimed outside the RAM are dropped, yet the address and the count still move on, so
      // the load ends at the right byte.
      if (ikbd.load_address >= 0x80 && ikbd.load_address <= 0xFF) ikbd.ram_image[ikbd.load_address - 0x80] = b;
      ikbd.load_address++;
    } else if (ikbd.params_received >= 0 && ikbd.params_received < int(sizeof ikbd.params)) {
      ikbd.params[ikbd.params_received++] = b;
    }
    if (--ikbd.params_expected == 0) command_completed();
    return;
  }
  // Fire monitoring ends with the next command, whichever it is.
  if (ikbd.joy_mode == IKBD_JOY_MODE_FIRE_MONITOR) ikbd.joy_mode = IKBD_JOY_MODE_OFF;
  // A command foreign to a sequence breaks it. In 0x08, 0x0B, 0x14 the 0x0B ends seq_mouse_joy but
  // lets seq_mouse_rel go on to 3.
  if (ikbd.reset_pending) {
    if (b != 0x08 && b != 0x14) ikbd.seq_mouse_joy = -1;
    if (b != 0x12 && b != 0x14) ikbd.seq_off_joy = -1;
    if (b != 0x08 && b != 0x0B && b != 0x14) ikbd.seq_mouse_rel = -1;
    if (b != 0x12 && b != 0x1A) ikbd.seq_joy_off = -1;
  }
  ikbd.command = b;
  command_started(b);
  ikbd.params_received = 0;
}
