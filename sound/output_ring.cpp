/*
 * Treats a block of atomic bytes as a circular buffer of interleaved samples and copies stretches
 * of it to the host. The format has to be set before sound_ring_fill, which derives the length in
 * samples from it, and sound_ring_play relies on both. Playing moves the position but leaves the
 * bytes in place, so old samples repeat unless new ones are written ahead.
 */
#include "sound/output_ring.h"

#include <algorithm>

std::atomic<uint8_t> x_sound_buf[SOUND_RING_BYTES + 16];
int sound_buffer_length = SOUND_RING_BYTES;
int sound_num_bits = 8;
int sound_num_channels = 1;
int sound_bytes_per_sample = 1;
int sound_freq = 50066;
bool sound_low_quality = false;
std::atomic<uint32_t> rt_sound_buf_pointer{0};

void sound_set_format(int bits, int channels) {
  sound_num_bits = bits == 16 ? 16 : 8;
  sound_num_channels = channels == 2 ? 2 : 1;
  sound_bytes_per_sample = sound_num_bits / 8 * sound_num_channels;
}

void sound_ring_fill(int left, int right) {
  sound_buffer_length = SOUND_RING_BYTES / sound_bytes_per_sample;
  uint8_t sample[4];
  int n = 0;
  for (int c = 0; c < sound_num_channels; c++) {
    int v = c == 0 ? left : right;
    if (sound_num_bits == 8) {
      sample[n++] = uint8_t(v);
    } else {
      // The value's low byte, taken as signed, becomes the high byte: 0x80 gives -128 * 256 =
      // -32768, stored as bytes 00 80.
      uint16_t w = uint16_t(int16_t(int8_t(uint8_t(v))) * 256);
      sample[n++] = uint8_t(w);
      sample[n++] = uint8_t(w >> 8);
    }
  }
  for (int i = 0; i < SOUND_RING_BYTES; i++)
    x_sound_buf[i].store(sample[i % sound_bytes_per_sample], std::memory_order_relaxed);
  rt_sound_buf_pointer.store(0, std::memory_order_release);
}

void sound_ring_play(uint8_t *out, unsigned frames, bool unsigned_8bit) {
  uint32_t play = rt_sound_buf_pointer.load(std::memory_order_relaxed);
  // At 4 bytes per sample the ring holds 50000 samples, so play position 50010 is sample 10, at
  // byte 40.
  int pos = int(play % uint32_t(sound_buffer_length)) * sound_bytes_per_sample;
  // Making an 8-bit sample signed flips its top bit.
  const uint8_t flip = sound_num_bits == 8 && !unsigned_8bit ? 0x80 : 0;
  for (long bytes = long(frames) * sound_bytes_per_sample; bytes > 0;) {
    // Up to the ring's end, then on from its start.
    const long run = std::min(bytes, long(SOUND_RING_BYTES - pos));
    for (long i = 0; i < run; i++) out[i] = x_sound_buf[pos + i].load(std::memory_order_relaxed) ^ flip;
    out += run;
    bytes -= run;
    pos = pos + int(run) >= SOUND_RING_BYTES ? 0 : pos + int(run);
  }
  rt_sound_buf_pointer.store(play + frames, std::memory_order_release);
}
