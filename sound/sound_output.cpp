/*
 * Holds one table of library functions as the output in use and routes the stream calls through
 * it, with a fixed answer when there is none. sound_use_library sets the table pointer and
 * UseSound together. A library's StartBuffer picks a rate, calls sound_stream_opened, starts the
 * stream and then calls sound_stream_started; after that SoundGetTime reads the play position and
 * SoundLockBuffer hands out ring memory.
 */
#include "sound/sound_output.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "sound/output_ring.h"
#include "support/clock.h"

int x_sound_lib = 1;
int UseSound = SOUND_LIB_NONE;
EasyStr sound_device_name;
int sound_chosen_freq = 50066;
int MaxVolume = 65535;
bool sound_write_primary = false;
int sound_time_method = 0;
int sound_comline_freq = 0;
int rt_buffer_size = 512, rt_buffer_num = 4;
bool rt_unsigned_8bit = false;
uint32_t SoundBufStartTime = 0;

static const TSoundLibrary *sound_library = nullptr;
static bool sound_no_output_reported = false;

void sound_use_library(const TSoundLibrary *lib) {
  sound_library = lib;
  UseSound = lib ? lib->id : SOUND_LIB_NONE;
  sound_no_output_reported = false;
}

void SoundRelease() {
  // The pointer is cleared before the call, so anything Release runs already finds no library, and
  // a nested SoundRelease does nothing.
  const TSoundLibrary *lib = sound_library;
  sound_use_library(nullptr);
  if (lib) lib->Release();
}

int SoundStartBuffer(int left, int right) {
  if (!sound_library) return 1;
  return sound_library->StartBuffer(left, right);
}

bool SoundActive() { return sound_library && sound_library->Active(); }

int SoundGetTime() {
  if (!sound_library) return 0;
  if (sound_library->BeforeGetTime) sound_library->BeforeGetTime();
  return int(rt_sound_buf_pointer.load(std::memory_order_acquire));
}

void SoundStopBuffer() {
  if (sound_library) sound_library->FreeBuffer();
}

int SoundLockBuffer(int start, int length, std::atomic<uint8_t> **p1, int *len1,
                    std::atomic<uint8_t> **p2, int *len2) {
  if (!SoundActive()) return 1;
  *p1 = x_sound_buf + start;
  *len1 = length;
  *p2 = nullptr;
  *len2 = 0;
  // A span past the end goes on at the ring's first byte: 300 bytes starting 100 before the end
  // give len1 = 100 and len2 = 200.
  if (start + length > SOUND_RING_BYTES) {
    *len2 = start + length - SOUND_RING_BYTES;
    *len1 = length - *len2;
    *p2 = x_sound_buf;
  }
  return 0;
}

void SoundUnlock() {}

void SoundError(const char *, int) { SoundRelease(); }

int sound_choose_device(const std::vector<EasyStr> &names, const char *name) {
  for (size_t i = 0; i < names.size(); i++)
    if (strcasecmp(names[i].c_str(), name) == 0) return int(i);
  return 0;
}

int sound_choose_rate(const std::vector<unsigned> &rates, int wanted) {
  if (rates.empty()) return 44100;
  unsigned best = rates[0];
  // The strict comparison keeps the earlier of two equally near rates. With 44100 and 48000
  // offered and 50066 wanted, the distances are 5966 and 2066, so 48000 wins.
  for (unsigned r : rates)
    if (std::labs(long(r) - wanted) < std::labs(long(best) - wanted)) best = r;
  return int(best);
}

void sound_stream_opened(int freq, int left, int right) {
  sound_freq = freq;
  sound_ring_fill(left, right);
}

void sound_stream_started() {
  SoundBufStartTime = timeGetTime();
  sound_low_quality = sound_freq < 35000;
}

void sound_report_no_output(const char *why) {
  if (sound_no_output_reported) return;
  sound_no_output_reported = true;
  printf("SOUND: no sound output is available (%s); the emulation runs on silently\n", why);
}
