// The frame mixer: once a video frame the sound chip's channels and the frame's DMA sound are
// mixed, filtered and written into the output ring ahead of the play position.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine/shell_services.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/dma_sound.h"
#include "sound/internal_speaker.h"
#include "sound/output_ring.h"
#include "sound/psg.h"
#include "sound/psg_capture.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_record.h"
#include "support/clock.h"
#include "video/shifter.h"

int sound_mode = SOUND_MODE_CHIP;
int sound_last_mode = SOUND_MODE_CHIP;
int psg_write_n_screens_ahead = 10;
int psg_voltage = 0, psg_dv = 0;
bool sound_first_vbl = false;

namespace {

enum { FILTER_COAXIAL = 1, FILTER_COAXIAL_LOW_RATE = 2, FILTER_NONE = 3 };

constexpr int LOOK_AHEAD = 300;  // samples written past the write end, overwritten next frame
constexpr int MAX_LEVEL = 65280;

// Where the mixing of a frame has got to.
struct MixCursor {
  int v, dv;     // the output filter
  int channel;   // the next channel-buffer sample
  int dma;       // the next DMA pair (index of its left value)
};

int filter_for_frame() {
  bool all_off = (psg_reg[PSGR_MIXER] & 0x3F) == 0x3F;
  bool filtered = !(sound_mode == SOUND_MODE_NOFILTER ||
                    (sound_mode == SOUND_MODE_SHARPCHIP && all_off) ||
                    (sound_mode == SOUND_MODE_SHARPSAMPLES && !all_off));
  if (!filtered) return FILTER_NONE;
  return sound_low_quality ? FILTER_COAXIAL_LOW_RATE : FILTER_COAXIAL;
}

bool chip_muted() {
  return KVLOption.Microwire && KVLOption.STType == STE && dma_sound_mixer != 1;
}

int clamp_level(int v) { return v < 0 ? 0 : v > MAX_LEVEL ? MAX_LEVEL : v; }

// The filter step of a frame: the output types with filters of their own, else the frame's
// filter.
enum { STEP_SCART, STEP_MONITOR, STEP_COAXIAL, STEP_COAXIAL_LOW_RATE, STEP_NONE, STEPS };

int step_for_frame(int filter) {
  if (sound_mode == SOUND_MODE_EMULATED) return STEP_SCART;
  if (sound_mode == SOUND_MODE_MONITOR) return STEP_MONITOR;
  return filter == FILTER_COAXIAL ? STEP_COAXIAL : filter == FILTER_COAXIAL_LOW_RATE ? STEP_COAXIAL_LOW_RATE : STEP_NONE;
}

// The filter (v, dv) one step towards the target t.
template <int STEP>
inline void filter_step(int &v, int &dv, int t) {
  if (STEP == STEP_SCART) {
    v = (t + dv) / 2;
    dv = v;
  } else if (STEP == STEP_MONITOR) {
    v = v < t ? (3 * dv + 3 * t + 2 * v) >> 3 : (t + dv + 6 * v) >> 3;
    dv = v;
  } else if (STEP == STEP_COAXIAL) {
    if (v != t || dv) {
      v += dv;
      dv = ((dv - ((v - t) >> 3)) * 13) >> 4;
    }
  } else if (STEP == STEP_COAXIAL_LOW_RATE) {
    if (v != t || dv) {
      v += dv;
      dv = ((dv - (((v - t) * 3) >> 3)) * 3) >> 2;
    }
  } else {
    v = t;
  }
}

// One value as the ring stores it: 8-bit unsigned, 16-bit signed little-endian.
template <int BITS>
inline void store_value(std::atomic<uint8_t> *&p, int value) {
  if (BITS == 8) {
    (p++)->store(uint8_t(value >> 8), std::memory_order_relaxed);
  } else {
    unsigned w = unsigned(value - 0x8000) & 0xFFFF;
    (p++)->store(uint8_t(w), std::memory_order_relaxed);
    (p++)->store(uint8_t(w >> 8), std::memory_order_relaxed);
  }
}

// Writes `count` samples of the frame's filter step and the ring's format, with or without
// DMA sound, clearing each channel-buffer sample it takes.
template <int STEP, int CHANNELS, int BITS, bool DMA>
void write_samples(std::atomic<uint8_t> *p, int count, MixCursor &m) {
  const bool sampled = psg_sampled_volume_active();
  const bool muted = chip_muted();
  int v = m.v, dv = m.dv;
  int *channel = psg_channels_buf + m.channel;
  for (int *end = channel + count; channel < end; channel++) {
    int t = *channel;
    *channel = 0;
    if (sampled) t = psg_sampled_volume_level(t);
    filter_step<STEP>(v, dv, t);
    if (muted) v = 0;
    int left = v, right = v;
    if (DMA) {
      left += dma_sound_channel_buf[m.dma];
      Microwire(0, left);
      if (CHANNELS == 2) {
        right += dma_sound_channel_buf[m.dma + 1];
        Microwire(1, right);
      }
      if (m.dma + 2 < dma_sound_channel_buf_last_write_t) m.dma += 2;
    }
    store_value<BITS>(p, clamp_level(left));
    if (CHANNELS == 2) store_value<BITS>(p, clamp_level(right));
  }
  m.channel = int(channel - psg_channels_buf);
  m.v = v;
  m.dv = dv;
}

template <int STEP, int CHANNELS, int BITS>
void write_samples(std::atomic<uint8_t> *p, int count, MixCursor &m) {
  if (dma_sound_on_this_screen) {
    write_samples<STEP, CHANNELS, BITS, true>(p, count, m);
  } else {
    write_samples<STEP, CHANNELS, BITS, false>(p, count, m);
  }
}

typedef void (*SampleWriter)(std::atomic<uint8_t> *, int, MixCursor &);

template <int STEP>
constexpr SampleWriter writers_of_step[2][2] = {{write_samples<STEP, 1, 8>, write_samples<STEP, 1, 16>},
                                                {write_samples<STEP, 2, 8>, write_samples<STEP, 2, 16>}};

// [filter step][channels - 1][16-bit]
constexpr const SampleWriter (*sample_writers[STEPS])[2] = {
    writers_of_step<STEP_SCART>, writers_of_step<STEP_MONITOR>, writers_of_step<STEP_COAXIAL>,
    writers_of_step<STEP_COAXIAL_LOW_RATE>, writers_of_step<STEP_NONE>};

}  // namespace

// Writes `count` samples into one ring piece.
static void WriteSoundLoop(int filter, std::atomic<uint8_t> *p, int count, MixCursor &m) {
  sample_writers[step_for_frame(filter)][sound_num_channels == 2][sound_num_bits == 16](p, count, m);
}

int sound_write_ahead(int n) {
  if (n < 1) n = 1;
  int most = (sound_buffer_length - n - LOOK_AHEAD - 1) / n - 2;
  return std::max(0, std::min(psg_write_n_screens_ahead, most));
}

int Sound_Start() {
  internal_speaker_start();
  if (sound_mode == SOUND_MODE_MUTE) return 0;
  if (UseSound == SOUND_LIB_NONE) return 1;
  if (SoundActive()) return 0;
  if (fast_forward || slow_motion || runstate != RUNSTATE_RUNNING) return 1;

  sound_first_vbl = true;
  psg_voltage = psg_initial_level();
  psg_dv = 0;
  int dma_l, dma_r;
  dma_sound_get_last_sample(&dma_l, &dma_r);
  int fill[2] = {(psg_voltage & 0xFFFF) / 256 + dma_l / 256, (psg_voltage & 0xFFFF) / 256 + dma_r / 256};
  if (sound_num_bits == 16)
    for (int &f : fill) f ^= 0x80;
  if (SoundStartBuffer(fill[0] & 0xFF, fill[1] & 0xFF)) return 1;
  psg_sound_start_reset();
  if (sound_record) {
    sound_record_start_time = timeGetTime() + 200;
    sound_record_open_file();
  }
  return 0;
}

void Sound_Stop(bool) {
  sound_record_close_file();
  if (sound_internal_speaker) SoundStopInternalSpeaker();
  SoundStopBuffer();
}

int Sound_VBL() {
  if (sound_internal_speaker) internal_speaker_vbl();
  psg_capture_check_boundary();

  if (sound_first_vbl) {
    sound_first_vbl = false;
    return 0;
  }
  if (sound_mode == SOUND_MODE_MUTE) return 0;
  if (UseSound == SOUND_LIB_NONE) return 1;
  if (!SoundActive()) return 0;

  const uint32_t n = uint32_t(sound_freq / (shifter_freq ? shifter_freq : 50));
  const uint32_t ahead = uint32_t(sound_write_ahead(int(n)));
  const uint32_t play = uint32_t(SoundGetTime());
  const uint32_t last = psg_time_of_last_vbl_for_writing;

  uint32_t lock_end = std::min(std::max(play, last) + n + LOOK_AHEAD, last + PSG_CHANNEL_BUF_LENGTH);
  uint32_t write_end = std::min(std::max(play + ahead * n, psg_time_of_next_vbl_for_writing),
                                play + (ahead + 2) * n);

  for (int c = 2; c >= 0; c--) psg_write_buffer(c, write_end + LOOK_AHEAD);

  dma_sound_pad_frame(LOOK_AHEAD);

  const int bps = sound_bytes_per_sample;
  std::atomic<uint8_t> *piece[2];
  int piece_len[2];
  int start = int(last % uint32_t(sound_buffer_length)) * bps;
  int length = int(lock_end - last + 1) * bps;
  if (SoundLockBuffer(start, length, &piece[0], &piece_len[0], &piece[1], &piece_len[1])) {
    printf("SOUND: Lock totally failed, disaster!\n");
    SoundRelease();
    return 0;
  }

  const int filter = filter_for_frame();
  int64_t h = int64_t(write_end > last ? write_end - last : 0);
  const uint32_t frame_samples = uint32_t(h);

  MixCursor m = {psg_voltage, psg_dv, 0, 0};
  int available = PSG_CHANNEL_BUF_LENGTH;
  bool state_stored = false;
  for (int k = 0; k < 2; k++) {
    if (!piece[k]) continue;
    int samples = piece_len[k] / bps;
    int count = std::min(samples, available);
    std::atomic<uint8_t> *p = piece[k];
    if (!state_stored && count > h) {
      WriteSoundLoop(filter, p, int(h), m);
      psg_voltage = m.v;
      psg_dv = m.dv;
      state_stored = true;
      WriteSoundLoop(filter, p + h * bps, count - int(h), m);
    } else {
      WriteSoundLoop(filter, p, count, m);
    }
    if (!state_stored) h = std::max<int64_t>(0, h - samples);
    available -= samples;
    if (available < 0) available = 0;
  }
  SoundUnlock();

  // The frame's samples are final now: the next frame writes from its write end on.
  sound_record_to_wav(last, frame_samples);

  // The channel buffer is clear again: the channels wrote nothing past their rendering
  // positions, and the mix cleared what it took.
  const int rendered = std::max({psg_buf_pointer[0], psg_buf_pointer[1], psg_buf_pointer[2]});
  if (m.channel < rendered) memset(psg_channels_buf + m.channel, 0, sizeof(int) * size_t(rendered - m.channel));

  for (int c = 0; c < 3; c++) psg_buf_pointer[c] = 0;
  psg_time_of_last_vbl_for_writing = write_end;
  psg_time_of_next_vbl_for_writing =
      std::min(std::max(write_end + n, play + (ahead + 1) * n), play + uint32_t(sound_buffer_length) / 2);
  psg_n_samples_this_vbl = int(psg_time_of_next_vbl_for_writing - write_end);
  return 0;
}
