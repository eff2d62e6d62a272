// Input macros: recordings of everything the ST received from the user, frame by
// frame. This first form records and plays nothing; the keyboard processor's
// frame work already calls it where recording and playback take part.
#ifndef VEMRA_INPUT_MACRO_H
#define VEMRA_INPUT_MACRO_H

#include <cstdint>

#include "support/easystr.h"

extern int macro_record, macro_play;
extern EasyStr macro_record_file, macro_play_file;
extern bool macro_play_has_mouse, macro_play_has_keys, macro_play_has_joys;
extern int macro_play_max_mouse_speed;
extern int32_t macro_jagpad[2];
extern int macro_start_after_ikbd_read_count;

void macro_advance(int flags);
void macro_end(int flags);
void macro_record_key(uint8_t code);
void macro_record_mouse(int x, int y);
void macro_record_joy();
void macro_play_keys();
void macro_play_joy();
void macro_play_mouse(int &x, int &y);

#endif
