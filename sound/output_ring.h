// The host output ring that the frame mixer fills and the audio stream's callback plays, with
// the sample format both sides use. The play position counts samples played since the stream
// started; sample index s lives at ring position s mod sound_buffer_length.
#ifndef VEMRA_SOUND_OUTPUT_RING_H
#define VEMRA_SOUND_OUTPUT_RING_H

#include <atomic>
#include <cstdint>

constexpr int SOUND_RING_BYTES = 200000;

// The ring's bytes are shared with the callback thread without a lock: relaxed atomics.
extern std::atomic<uint8_t> x_sound_buf[SOUND_RING_BYTES + 16];
extern int sound_buffer_length;  // samples: SOUND_RING_BYTES / sound_bytes_per_sample

// The format changes only while no stream runs.
extern int sound_num_bits;          // 8 or 16
extern int sound_num_channels;      // 1 or 2
extern int sound_bytes_per_sample;  // bits / 8 × channels
extern int sound_freq;              // the host rate the stream opened at
extern bool sound_low_quality;      // the host rate is below 35000 Hz

// The play position: stored (release) by the callback, read (acquire) by the main thread.
extern std::atomic<uint32_t> rt_sound_buf_pointer;

// Sets bits and channels, and the bytes per sample with them; only while no stream runs.
void sound_set_format(int bits, int channels);
// Every ring sample set to the fill value (left and right bytes, as the mixer computes them),
// the ring length fixed from the format and the play position set to 0.
void sound_ring_fill(int left, int right);
// The stream callback's work: copies `frames` samples from the play position on into `out`,
// 8-bit samples made signed unless `unsigned_8bit`, and advances the play position.
void sound_ring_play(uint8_t *out, unsigned frames, bool unsigned_8bit);

#endif
