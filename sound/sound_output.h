// Host audio output: one output stream that plays the output ring, behind a small interface
// that the rest of the sound code uses whatever library is in use.
#ifndef VEMRA_SOUND_SOUND_OUTPUT_H
#define VEMRA_SOUND_SOUND_OUTPUT_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "support/easystr.h"

enum { SOUND_LIB_NONE = 0, SOUND_LIB_RTAUDIO = 2, SOUND_LIB_TEST = 3 };

extern int x_sound_lib;  // settings: 2 selects RtAudio, anything else no library
extern int UseSound;     // the library in use
extern EasyStr sound_device_name;
extern int sound_chosen_freq;
// Settings the output keeps for its page and the settings file: the volume (0 to 65535), and
// the buffer and timing choices of other output libraries (0 write cursor, 2 clock).
extern int MaxVolume;
extern bool sound_write_primary;
extern int sound_time_method;
extern int sound_comline_freq;  // "SOF=" on the command line, 0 when not given
extern int rt_buffer_size, rt_buffer_num;
extern bool rt_unsigned_8bit;
extern uint32_t SoundBufStartTime;

// What one output library does; the interface below calls the table of the library in use.
struct TSoundLibrary {
  int id;
  void (*Release)();               // stops and closes the stream, frees the library
  int (*StartBuffer)(int, int);    // opens and starts the stream; 0 on success
  void (*FreeBuffer)();            // stops and closes the stream, keeps the library
  bool (*Active)();                // the stream runs
  void (*BeforeGetTime)();         // null, or run before the play position is read
};

void SoundRelease();
int SoundStartBuffer(int left, int right);
bool SoundActive();
int SoundGetTime();
void SoundStopBuffer();  // the stream's part of Sound_Stop
// One contiguous span of ring bytes, or two when it passes the ring's end; 1 when no stream runs.
int SoundLockBuffer(int start, int length, std::atomic<uint8_t> **p1, int *len1,
                    std::atomic<uint8_t> **p2, int *len2);
void SoundUnlock();
void SoundError(const char *text, int code);

// The device a stream opens on: the first whose name equals `name` ignoring case, else 0.
int sound_choose_device(const std::vector<EasyStr> &names, const char *name);
// The rate a device opens at: the supported rate nearest to the wanted one (the first of
// equally near ones), 44100 when the device lists none.
int sound_choose_rate(const std::vector<unsigned> &rates, int wanted);
// Once a stream is open at `freq`: the ring filled, the play position at 0.
void sound_stream_opened(int freq, int left, int right);
// Once it has started: its start time and whether the rate counts as low quality.
void sound_stream_started();
// Makes `lib` the library in use (none for null); its table must outlive its use.
void sound_use_library(const TSoundLibrary *lib);
// Says once per library that no output is available; later calls say nothing.
void sound_report_no_output(const char *why);

#endif
