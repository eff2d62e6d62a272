// Capture of every sound-chip register write, with its time, into a binary file: a 22-byte
// header {0x2149, 22, 1, registers 0-13}, then records {32-bit time, register, value}, the time
// in 8 MHz cycles since the current second began; {0, 255, 255} starts each further second.
#ifndef VEMRA_SOUND_PSG_CAPTURE_H
#define VEMRA_SOUND_PSG_CAPTURE_H

#include <cstdint>
#include <cstdio>

extern FILE *psg_capture_file;
extern int psg_capture_cycle_base;

// Closes any capture; with `start`, opens `file_name` and writes the header (silently no
// capture when it cannot be created).
void psg_capture(bool start, const char *file_name);
void psg_capture_check_boundary();
void psg_capture_write(int reg, uint8_t value);

#endif
