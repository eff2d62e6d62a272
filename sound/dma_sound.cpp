/*
 * Turns 8-bit samples in RAM into host-rate pairs that the mixer adds to the video frame. On each
 * scan line dma_sound_fetch first sends out the words now due from a four-word queue, then refills
 * the queue from RAM. Two accumulators carry the fractions from line to line: one paces words
 * against CPU cycles, the other host pairs against DMA samples. At the end of a video frame the
 * order counts: dma_sound_pad_frame extends the buffer, the mixer reads it and passes its samples
 * through Microwire, and dma_sound_vbl then empties it.
 */
#include "sound/dma_sound.h"

#include <cstring>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "sound/output_ring.h"
#include "video/shifter.h"

uint8_t dma_sound_control = 0;
uint8_t dma_sound_mode = 0x80;
const int dma_sound_mode_to_freq[4] = {6258, 12517, 25033, 50066};
int dma_sound_freq = 6258;
uint32_t next_dma_sound_start = 0, next_dma_sound_end = 0;
uint32_t dma_sound_start = 0, dma_sound_end = 0;
uint32_t dma_sound_fetch_address = 0;
uint16_t dma_sound_internal_buf[4];
int dma_sound_internal_buf_len = 0;
uint16_t dma_sound_last_word = 0x8080;
// Both are below zero between calls; each time one reaches zero or more, a word or a host pair is
// due.
int dma_sound_samples_countdown = 0, dma_sound_output_countdown = 0;
uint16_t dma_sound_channel_buf[DMA_SOUND_BUFFER_LENGTH + 16];
int dma_sound_channel_buf_last_write_t = 0;
bool dma_sound_on_this_screen = false;
int dma_sound_l_top_val = 128, dma_sound_r_top_val = 128;

uint16_t MicroWire_Data = 0, MicroWire_Mask = 0x7FF;
int MicroWire_StartTime = 0;
int dma_sound_mixer = 1;
int dma_sound_volume = 40;
int dma_sound_l_volume = 20, dma_sound_r_volume = 20;
int dma_sound_bass = 6, dma_sound_treble = 6;
TIirLowShelf MicrowireBass[2];
TIirVolume MicrowireVolume[2];
TIirHighShelf MicrowireTreble[2];

namespace {

constexpr int DMA_CLOCK = 8021500;  // the DMA rate accumulator's round, in cycles per second

bool dma_mono() { return dma_sound_mode & 0x80; }

int lines_above_picture() {
  int f = shifter_freq_at_start_of_vbl;
  return scanlines_above_screen[f == 60 ? 1 : f == 72 ? 2 : 0];
}

void put_pair(int left, int right) {
  // The limit is even and values are written in twos, so one test before the pair covers both
  // writes.
  if (dma_sound_channel_buf_last_write_t >= DMA_SOUND_BUFFER_LENGTH) return;  // dropped
  dma_sound_channel_buf[dma_sound_channel_buf_last_write_t++] = uint16_t(left);
  dma_sound_channel_buf[dma_sound_channel_buf_last_write_t++] = uint16_t(right);
}

// Host-rate pairs for one DMA sample until the output accumulator runs out.
void output_pairs(int left, int right) {
  // With the host at 50066 Hz and DMA at 25033 Hz the accumulator settles at two pairs per sample.
  // When the host rate is the lower one, some samples make no pair at all.
  dma_sound_output_countdown += sound_freq;
  while (dma_sound_output_countdown >= 0) {
    put_pair(left, right);
    dma_sound_output_countdown -= dma_sound_freq;
  }
}

// A stereo word's two samples as one output pair: left and right, or their sum in the
// left value when the host output has one channel.
void stereo_pair(uint16_t word, int *left, int *right) {
  // Both layouts give one level for equal samples: 0x8080 makes 128 * 64 = 8192 per side, or (128
  // + 128) * 32 = 8192 for one channel.
  int high = word >> 8, low = word & 0xFF;
  if (sound_num_channels == 1) {
    *left = (high + low) * 32;
    *right = 0;
  } else {
    *left = high * 64;
    *right = low * 64;
  }
}

// The host pairs that the DMA samples of one word make.
void output_word(uint16_t word) {
  // A mono word holds two successive samples, the high byte first, and each goes to both sides.
  if (dma_mono()) {
    int high = word >> 8, low = word & 0xFF;
    output_pairs(high * 64, high * 64);
    output_pairs(low * 64, low * 64);
    return;
  }
  int left, right;
  stereo_pair(word, &left, &right);
  output_pairs(left, right);
}

int line_cycles() {
  // The sample accumulator counts words, and a mono word lasts two samples, so mono halves the
  // cycles. At 25033 Hz a line of 512 cycles is worth about 1.6 stereo words or 0.8 mono words.
  int cycles = scanline_time_in_cpu_cycles_at_start_of_vbl;
  return dma_mono() ? cycles / 2 : cycles;
}

void update_monitor_line() {
  // Playing inverts the monitor bit, so each start or stop of a sample frame shows up as a change
  // on that line.
  if (tos_version > 0x105)
    mfp_gpip_set_bit(MFP_GPIP_MONO_BIT, mfp_colour_monitor() != bool(dma_sound_control & 1));
}

void reload_frame() {
  // The frame being played runs on these copies; new values in the next_ variables count from the
  // following reload.
  dma_sound_start = next_dma_sound_start;
  dma_sound_end = next_dma_sound_end;
  dma_sound_fetch_address = dma_sound_start;
}

// Timer A in event-count mode counts the ends of sample frames.
void count_timer_a_event() {
  if (mfp_reg[MFPR_TACR] != 8) return;
  // The counter holds 64 units per event.
  mfp_timer_counter[MFP_TIMER_A] -= 64;
  if (mfp_timer_counter[MFP_TIMER_A] < 64) {
    // A data register of 0 stands for 256 events: (0 - 1) & 0xFF is 255, plus 1 is 256.
    mfp_timer_counter[MFP_TIMER_A] = (((mfp_reg[MFPR_TADR] - 1) & 0xFF) + 1) * 64;
    if (mfp_interrupt_enabled[MFP_INT_TIMER_A]) mfp_set_pending(MFP_INT_TIMER_A, cpu_time_now());
  }
}

// Scales the signed bytes from RAM and flips their top bits to offset binary. A byte of 0x40 at
// scale 64 becomes 64 * 64 / 128 = 0x20 and is returned as 0xA0. In mono both bytes belong to one
// signal, so they share the mean of the two scales.
uint16_t scaled_word(uint16_t word) {
  int l_scale = dma_sound_l_top_val, r_scale = dma_sound_r_top_val;
  if (dma_mono()) l_scale = r_scale = (dma_sound_l_top_val >> 1) + (dma_sound_r_top_val >> 1);
  int high = int8_t(word >> 8), low = int8_t(word & 0xFF);
  if (l_scale < 128) high = high * l_scale / 128;
  if (r_scale < 128) low = low * r_scale / 128;
  return uint16_t(((high & 0xFF) << 8 | (low & 0xFF)) ^ 0x8080);
}

}  // namespace

void dma_sound_reset() {
  dma_sound_control = 0;
  dma_sound_start = dma_sound_end = next_dma_sound_start = next_dma_sound_end = 0;
  dma_sound_fetch_address = 0;
  dma_sound_mode = 0x80;
  dma_sound_freq = dma_sound_mode_to_freq[0];
  dma_sound_samples_countdown = dma_sound_output_countdown = 0;
  dma_sound_last_word = 0x8080;
  dma_sound_internal_buf_len = 0;
  MicroWire_Mask = 0x7FF;
  MicroWire_Data = 0;
  dma_sound_volume = 40;
  dma_sound_l_volume = dma_sound_r_volume = 20;
  dma_sound_l_top_val = dma_sound_r_top_val = 128;
  dma_sound_mixer = 1;
  dma_sound_bass = dma_sound_treble = 6;
}

void dma_sound_set_mode(uint8_t value) {
  dma_sound_mode = value & 0x8F;
  dma_sound_freq = dma_sound_mode_to_freq[dma_sound_mode & 3];
  SampleRate = dma_sound_freq;
}

// Only a change of bit 0 reloads the frame addresses; writing 1 while playing just stores the new
// value, for instance a changed repeat bit.
void dma_sound_set_control(uint8_t value) {
  bool was_playing = dma_sound_control & 1, playing = value & 1;
  if (was_playing && !playing) {
    reload_frame();
  } else if (!was_playing && playing) {
    reload_frame();
    // Lines already passed have put nothing in the buffer. Without this fill the first new samples
    // would land at the top of the video frame instead of at the current line.
    if (!dma_sound_on_this_screen) {
      // The frame so far holds the output level from before the start.
      int left, right;
      dma_sound_get_last_sample(&left, &right);
      int rounds = dma_mono() ? 2 : 1;
      for (int y = -lines_above_picture(); y < scan_y; y++) {
        dma_sound_samples_countdown += dma_sound_freq * line_cycles();
        while (dma_sound_samples_countdown >= 0) {
          dma_sound_samples_countdown -= DMA_CLOCK;
          for (int i = 0; i < rounds; i++) output_pairs(left, right);
        }
      }
      dma_sound_on_this_screen = true;
    }
  }
  dma_sound_control = value;
  // This reads dma_sound_control, so it must follow the assignment.
  update_monitor_line();
}

void dma_sound_fetch() {
  const bool playing = dma_sound_control & 1;
  // This part also runs after a stop: queued words still play out, and once the queue is empty the
  // last word repeats and holds its level.
  dma_sound_samples_countdown += dma_sound_freq * line_cycles();
  while (dma_sound_samples_countdown >= 0) {
    dma_sound_samples_countdown -= DMA_CLOCK;
    if (dma_sound_internal_buf_len > 0) {
      // Scaling happens as a word leaves the queue, so a new volume also reaches words fetched
      // earlier.
      dma_sound_last_word = scaled_word(dma_sound_internal_buf[0]);
      dma_sound_internal_buf_len--;
      memmove(dma_sound_internal_buf, dma_sound_internal_buf + 1,
              sizeof(uint16_t) * size_t(dma_sound_internal_buf_len));
    }
    output_word(dma_sound_last_word);
  }

  if (!playing || dma_sound_internal_buf_len > 3 || dma_sound_fetch_address >= mem_len) return;
  for (int i = 0; i < 4; i++) {
    // The end of a sample frame clears the play bit, and repeat sets it again at once; the two
    // monitor updates make a pulse that a program can see. Each restart uses up one of the four
    // rounds, so a frame with its start at or past its end cannot loop forever.
    if (dma_sound_fetch_address >= dma_sound_end) {
      reload_frame();
      dma_sound_control &= ~1;
      count_timer_a_event();
      update_monitor_line();
      if (!(dma_sound_control & 2)) break;
      dma_sound_control |= 1;
      update_monitor_line();
      continue;
    }
    if (dma_sound_fetch_address + 1 >= mem_len) break;  // fetching waits below the top of RAM
    dma_sound_internal_buf[dma_sound_internal_buf_len++] = ram_dpeek(dma_sound_fetch_address);
    dma_sound_fetch_address += 2;
    if (dma_sound_internal_buf_len == 4) break;
  }
}

void dma_sound_vbl() {
  dma_sound_channel_buf_last_write_t = 0;
  dma_sound_on_this_screen = (dma_sound_control & 1) || dma_sound_internal_buf_len > 0;
}

void dma_sound_get_last_sample(int *left, int *right) {
  // The low byte is the later of a mono word's two samples, so it is the level left standing.
  if (dma_mono()) {
    *left = *right = (dma_sound_last_word & 0xFF) * 64;
  } else {
    stereo_pair(dma_sound_last_word, left, right);
  }
}

void dma_sound_pad_frame(int pairs) {
  int left, right;
  if (!dma_sound_on_this_screen) {
    dma_sound_get_last_sample(&left, &right);
    dma_sound_channel_buf[0] = uint16_t(left);
    dma_sound_channel_buf[1] = uint16_t(right);
    return;
  }
  int t = dma_sound_channel_buf_last_write_t;
  // Before the first pair of the video frame there is nothing to extend, and the last DMA word
  // supplies the level.
  if (t >= 2) {
    left = dma_sound_channel_buf[t - 2];
    right = dma_sound_channel_buf[t - 1];
  } else {
    dma_sound_get_last_sample(&left, &right);
  }
  for (int i = 0; i < pairs; i++) put_pair(left, right);
}

void Microwire(int channel, int &sample) {
  if (!KVLOption.Microwire || KVLOption.STType != STE) return;
  double x = sample;
  // The stored tone value is offset by 6, so 6 means 0 dB and skips the filter.
  if (dma_sound_bass != 6) x = MicrowireBass[channel].FilterAudio(x, 80, dma_sound_bass - 6);
  int own = channel == 0 ? dma_sound_l_volume : dma_sound_r_volume;
  // Master and channel attenuation add up in decibels: settings of 30 and 15 give -10 - 5 = -15
  // dB.
  if (dma_sound_volume < 40 || own < 20)
    x = MicrowireVolume[channel].FilterAudio(x, (dma_sound_volume - 40) + (own - 20));
  sample = int(x);
}
