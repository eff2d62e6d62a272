// WAV recording of exactly the samples that the frame mixer plays.
#ifndef VEMRA_SOUND_SOUND_RECORD_H
#define VEMRA_SOUND_SOUND_RECORD_H

#include <cstdint>
#include <cstdio>

#include "support/easystr.h"

extern bool sound_record;
extern FILE *wav_file;
extern EasyStr WAVOutputFile;  // settings key "WAVOutputFile"; empty: the write folder + "/st.wav"
extern uint32_t sound_record_start_time;  // host milliseconds before which nothing is recorded

// Creates the file with its blank header unless one is open; on failure says so and turns
// recording off. False when no file is open afterwards.
bool sound_record_open_file();
// Completes the header and closes the file; turns recording off.
void sound_record_close_file();
// Appends `count` samples from sample index `first` on, as the output ring holds them for the
// player (the WAV sample format is the ring's).
void sound_record_to_wav(uint32_t first, uint32_t count);
// The file the recording goes to.
EasyStr sound_record_path();

#endif
