#include "input/macro.h"

int macro_record = 0, macro_play = 0;
EasyStr macro_record_file, macro_play_file;
bool macro_play_has_mouse = false, macro_play_has_keys = false, macro_play_has_joys = false;
int macro_play_max_mouse_speed = 15;
int32_t macro_jagpad[2] = {0, 0};
int macro_start_after_ikbd_read_count = 0;

void macro_advance(int) {}

void macro_end(int) {
  macro_record = 0;
  macro_play = 0;
  macro_play_has_mouse = macro_play_has_keys = macro_play_has_joys = false;
  macro_start_after_ikbd_read_count = 0;
}

void macro_record_key(uint8_t) {}
void macro_record_mouse(int, int) {}
void macro_record_joy() {}
void macro_play_keys() {}
void macro_play_joy() {}

void macro_play_mouse(int &x, int &y) { x = y = 0; }
