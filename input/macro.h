// Input macros: recordings of everything the ST received from the user, frame by
// frame (mouse movement, the eight stick bytes, the JagPad words and the key codes),
// in ".stmac" files, played back in place of the live input.
#ifndef VEMRA_INPUT_MACRO_H
#define VEMRA_INPUT_MACRO_H

#include <cstdint>
#include <cstdio>

#include "support/dynamicarray.h"
#include "support/easystr.h"

const int MACRO_MAX_KEYS = 32;
const int32_t MACRO_UNFILLED = 65535;  // mouse x of a record prepared but never filled

// One frame of input, written to files as it lies in memory.
struct MACROVBLINFO {
  int32_t xdiff, ydiff;
  uint8_t stick[8];
  uint8_t keycode[MACRO_MAX_KEYS];
  int32_t nkeys;
  int32_t jagpad[2];
};
static_assert(sizeof(MACROVBLINFO) == 60, "a macro record is 60 bytes in the file");

struct MACROFILEOPTIONS {
  int32_t first_option;     // stored and carried along
  int32_t event_delay;      // frames; 0 plays every recorded frame
  int32_t max_mouse_speed;
};

const int MACRO_FILE_VERSION = 2, MACRO_HEADER_SIZE = 28;

extern int macro_record, macro_play, macro_play_until;
extern DynamicArray<MACROVBLINFO> macro_record_store, macro_play_store;
extern EasyStr macro_record_file, macro_play_file;
extern bool macro_play_has_mouse, macro_play_has_keys, macro_play_has_joys;
extern int macro_play_max_mouse_speed;
extern int32_t macro_jagpad[2];
extern int macro_start_after_ikbd_read_count;

void macro_advance(int flags);  // bit 0 starts recording, bit 1 playback; 0: the frame's step
void macro_end(int flags);      // bit 0 ends recording and writes the file, bit 1 ends playback
// Reads (write 0) or writes (write 1) a macro file's options, by path or on an open file.
void macro_file_options(int write, const char *path, MACROFILEOPTIONS *options, FILE *file);
bool macro_mvi_blank(const MACROVBLINFO *record);
void macro_record_key(uint8_t code);
void macro_record_mouse(int x, int y);
void macro_record_joy();
bool macro_play_start();
void macro_play_keys();
void macro_play_joy();
void macro_play_mouse(int &x, int &y);

#endif
