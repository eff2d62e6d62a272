/*
 * Turns register writes into samples on demand. psg_set_reg has psg_write_buffer render the
 * affected channels up to the write's sample index while psg_reg still holds the old settings,
 * then adjusts the tone or envelope start; the caller must store the masked value only afterwards.
 * psg_buf_pointer records how far each channel has got in the frame. Channels either add linear
 * levels into one shared buffer or, with the sampled table active, pack codes that
 * psg_sampled_volume_level turns into a level.
 */
#include "sound/psg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/shell_services.h"
#include "cpu/registers.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/output_ring.h"
#include "sound/psg_capture.h"
#include "sound/sound_output.h"
#include "video/shifter.h"

uint8_t psg_reg[16];
int psg_reg_select = 0;
uint8_t psg_reg_data = 0;

// Linear levels are summed here, up to 3 * 15360 = 46080, too much for a signed 16-bit sample;
// sampled mode keeps one byte per channel instead.
int psg_channels_buf[PSG_CHANNEL_BUF_LENGTH + 16];
int psg_buf_pointer[3];
uint32_t psg_time_of_last_vbl_for_writing = 0;
uint32_t psg_time_of_next_vbl_for_writing = 0;
int psg_n_samples_this_vbl = 0;
uint32_t psg_tone_start_time[3];
uint32_t psg_envelope_start_time = 0xFF000000;
uint8_t psg_noise[PSG_NOISE_ARRAY];

const int psg_flat_volume_level[16] = {0,    61,   122,  184,  261,  368,  537,  737,
                                       1059, 1459, 2135, 2933, 4408, 6251, 9953, 15360};

static const int psg_envelope_decay[32] = {15360, 12917, 10859, 9062, 7833, 6451, 5437, 4454,
                                           3840,  3225,  2734,  2288, 1920, 1689, 1536, 1351,
                                           1228,  1075,  998,   844,  768,  460,  307,  153,
                                           76,    46,    30,    15,   0,    0,    0,    0};

int psg_envelope_level[8][64];
uint8_t psg_envelope_level3[8][64];

namespace {

// The eight envelope rows as two halves of 32 steps: decay, attack, all low, all high.
enum Ramp { DECAY, ATTACK, LOW, HIGH };
// Indexed by shape & 7, so shapes 0-7 borrow the first half of 8-15; envelope_value settles what
// they do from step 32 on.
const Ramp envelope_rows[8][2] = {{DECAY, DECAY},  {DECAY, LOW},   {DECAY, ATTACK},
                                  {DECAY, HIGH},   {ATTACK, ATTACK}, {ATTACK, HIGH},
                                  {ATTACK, DECAY}, {ATTACK, LOW}};

int ramp_level(Ramp ramp, int i) {
  switch (ramp) {
    case DECAY: return psg_envelope_decay[i];
    case ATTACK: return psg_envelope_decay[31 - i];
    case LOW: return 0;
    default: return PSG_MAX_LEVEL;
  }
}

int ramp_step(Ramp ramp, int i) {
  switch (ramp) {
    case DECAY: return 31 - i;
    case ATTACK: return i;
    default: return 0;  // the step table holds 0 for both the low and the high hold
  }
}

struct EnvelopeTables {
  EnvelopeTables() {
    for (int shape = 0; shape < 8; shape++) {
      for (int step = 0; step < 64; step++) {
        Ramp ramp = envelope_rows[shape][step / 32];
        psg_envelope_level[shape][step] = ramp_level(ramp, step % 32);
        psg_envelope_level3[shape][step] = uint8_t(ramp_step(ramp, step % 32));
      }
    }
  }
} envelope_tables;

// Fixed-point reloads: the generators count down by a power of two per output sample.
constexpr int64_t TONE_STEP = 0x200000, NOISE_STEP = 0x100000, ENVELOPE_STEP = 0x20000;

// Scaled so that reload / step is a length in samples: tone period 100 at 50066 Hz gives 41998404,
// and dividing by TONE_STEP makes about 20.03 samples per half wave. The minimum of 1 keeps
// psg_write_buffer from dividing by zero or looping forever.
int64_t reload(int period, double scale) {
  int64_t r = int64_t(double(period) * sound_freq * scale);
  return r > 0 ? r : 1;
}

int64_t tone_reload(int period) { return reload(period, 8.388608); }

// Bit 0 is forced on, so periods 6 and 7 both count as 7, and 0 counts as 1.
int64_t noise_reload() { return reload((psg_reg[PSGR_NOISE_PERIOD] & 0x1E) | 1, 8.388608); }

// The envelope period of the two register values; 0 counts as 1.
int envelope_period(int high, int low) {
  int e = high * 256 + low;
  return e ? e : 1;
}

int envelope_period() {
  return envelope_period(psg_reg[PSGR_ENVELOPE_PERIOD_HIGH], psg_reg[PSGR_ENVELOPE_PERIOD_LOW]);
}

int64_t envelope_reload(int period) { return reload(period, 0.524288); }

// The envelope's level (linear, or the 5-bit step in the sampled-volume mode) at a step.
int envelope_value(int shape, uint64_t step, bool sampled) {
  // Shapes 0-7 and the odd ones above run one 32-step ramp and then hold; 8, 10, 12 and 14 repeat
  // through step & 63.
  bool holds = !(shape & 8) || (shape & 1);
  if (holds && step >= 32) {
    bool high = shape == 11 || shape == 13;
    return high ? (sampled ? 31 : PSG_MAX_LEVEL) : 0;
  }
  int row = shape & 7, idx = int(step & 63);
  return sampled ? psg_envelope_level3[row][idx] : psg_envelope_level[row][idx];
}

}  // namespace

int psg_tone_period(int channel) {
  return (psg_reg[PSGR_PERIOD_A + channel * 2 + 1] & 0xF) * 256 + psg_reg[PSGR_PERIOD_A + channel * 2];
}

TYM2149 YM2149;
uint16_t *TYM2149::fixed_vol_table = nullptr;

TYM2149::TYM2149() : drive(0), side(0), padding{0, 0}, table_slot(0) {}

TYM2149::~TYM2149() { FreeFixedVolTable(); }

// The select bits are active low and bit 1 is tested first, so with both clear the answer is drive
// 0. After psg_reset port A is 0xFF, which gives 255.
uint8_t TYM2149::Drive() const {
  uint8_t a = psg_reg[PSGR_PORT_A];
  if (!(a & 2)) return 0;
  if (a & 4) return 255;
  return 1;
}

void TYM2149::FreeFixedVolTable() {
  delete[] fixed_vol_table;
  fixed_vol_table = nullptr;
}

bool TYM2149::LoadFixedVolTable() {
  EasyStr path = RunDir + "/ym2149_fixed_vol.bin";
  if (LoadFixedVolTableFrom(path.c_str())) return true;
  KVLOption.PsgMod = 0;
  return false;
}

bool TYM2149::LoadFixedVolTableFrom(const char *path) {
  FreeFixedVolTable();
  // Only a file of exactly the table's size is taken; it is never opened for writing.
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  // The extra byte exposes a file that is too long: fread then returns 8193 instead of 8192.
  uint8_t bytes[PSG_FIXED_VOL_ENTRIES * 2 + 1];
  size_t n = fread(bytes, 1, sizeof bytes, f);
  bool read_error = ferror(f) != 0;
  fclose(f);
  if (read_error || n != PSG_FIXED_VOL_ENTRIES * 2) return false;
  fixed_vol_table = new uint16_t[PSG_FIXED_VOL_ENTRIES];
  for (int i = 0; i < PSG_FIXED_VOL_ENTRIES; i++)
    fixed_vol_table[i] = uint16_t(bytes[i * 2] | bytes[i * 2 + 1] << 8);
  return true;
}

bool psg_sampled_volume_active() { return KVLOption.PsgMod && YM2149.FixedVolTable(); }

uint32_t psg_time_of_write() {
  int freq = shifter_freq ? shifter_freq : 50;
  int64_t cycles_per_frame = int64_t(n_cpu_cycles_per_second / unsigned(freq));
  // Cycles times samples can pass 32 bits at high CPU clocks. With 160000 cycles a frame, 1001
  // samples and a write 40000 cycles in, the result is 250 samples after the frame's start.
  int64_t product = int64_t(time_diff(cpu_time_now(), cpu_time_of_last_vbl)) * psg_n_samples_this_vbl;
  return psg_time_of_last_vbl_for_writing + uint32_t(uint64_t(product) / uint64_t(cycles_per_frame));
}

void psg_reset() {
  memset(psg_reg, 0, sizeof psg_reg);
  psg_reg[PSGR_PORT_A] = 0xFF;
}

uint32_t psg_quantize_time(int channel, uint32_t t) {
  int p = psg_tone_period(channel);
  if (p <= 1) return t;
  uint32_t s = psg_tone_start_time[channel];
  // Kept fractional so that rounding does not build up over many waves. For p = 1000 at 50066 Hz
  // it is 400.528 samples; from start 0, t = 1000 holds two whole periods and gives 801. A t
  // before the start would make the unsigned difference huge.
  double period = double(p) * sound_freq / 125000.0;
  double whole = std::floor(double(uint32_t(t - s)) / period) * period;
  return s + uint32_t(whole);
}

void psg_write_buffer(int channel, uint32_t until) {
  const uint32_t last = psg_time_of_last_vbl_for_writing;
  uint32_t s = last + uint32_t(psg_buf_pointer[channel]);
  uint32_t end = until > s ? until : s;
  if (end - last > uint32_t(PSG_CHANNEL_BUF_LENGTH)) end = last + PSG_CHANNEL_BUF_LENGTH;
  int count = int(end - s);
  if (count > PSG_CHANNEL_BUF_LENGTH - psg_buf_pointer[channel])
    count = PSG_CHANNEL_BUF_LENGTH - psg_buf_pointer[channel];
  if (count < 1) return;

  const bool sampled = psg_sampled_volume_active();
  const int vol_reg = psg_reg[PSGR_VOLUME_A + channel];
  const bool enveloped = vol_reg & 0x10;
  const int period = psg_tone_period(channel);
  // A period below 10, a tone above 12500 Hz, counts as tone off, which leaves the channel
  // steadily on rather than silent.
  const bool tone_on = !(psg_reg[PSGR_MIXER] & (1 << channel)) && period >= 10;
  const bool noise_on = !(psg_reg[PSGR_MIXER] & (8 << channel));
  const int shift = channel * 8;
  int *out = psg_channels_buf + psg_buf_pointer[channel];
  // Moved on before the early returns, so that a silent channel also counts as rendered up to
  // `end`.
  psg_buf_pointer[channel] = int(end - last);

  // A channel at a fixed level with its generators off adds the same to every sample; nothing
  // at volume 0. The generators' phases come from absolute times, so skipping them is exact.
  if (!sampled && !enveloped && !tone_on && !noise_on) {
    const int level = psg_flat_volume_level[vol_reg & 15];
    if (level)
      for (int i = 0; i < count; i++) out[i] += level;
    return;
  }
  if (!sampled && !enveloped && !(vol_reg & 15)) return;

  // Tone: phase from the start of its current period.
  int64_t tone_r = 0, tone_count = 0;
  int tone_bit = 0;
  if (tone_on) {
    tone_r = tone_reload(period);
    // The shift by 21 matches TONE_STEP. The first half of a wave has bit 1 and is silent; the
    // second has bit 0 and sounds.
    uint64_t f = (uint64_t(uint32_t(s - psg_tone_start_time[channel])) << 21) % uint64_t(2 * tone_r);
    tone_bit = 1;
    if (f >= uint64_t(tone_r)) {
      tone_bit = 0;
      f -= uint64_t(tone_r);
    }
    tone_count = tone_r - int64_t(f);
  }
  // Noise: the same pseudo-random sequence whichever channel reads it.
  int64_t noise_r = 0, noise_count = 0;
  int noise_idx = 0, noise_bit = 0;
  if (noise_on) {
    noise_r = noise_reload();
    uint64_t x = uint64_t(s) << 20;
    noise_idx = int((x / uint64_t(noise_r)) & (PSG_NOISE_ARRAY - 1));
    noise_count = noise_r - int64_t(x % uint64_t(noise_r));
    noise_bit = psg_noise[noise_idx] != 0;
  }
  // Envelope.
  int64_t env_r = 0, env_count = 0;
  uint64_t env_step = 0;
  const int shape = psg_reg[PSGR_ENVELOPE_SHAPE] & 15;
  if (enveloped) {
    env_r = envelope_reload(envelope_period());
    uint64_t x = uint64_t(uint32_t(s - psg_envelope_start_time)) << 17;
    env_step = x / uint64_t(env_r);
    env_count = env_r - int64_t(x % uint64_t(env_r));
  }
  const int flat = psg_flat_volume_level[vol_reg & 15];

  for (int i = 0; i < count; i++) {
    bool on = (!tone_on || !tone_bit) && (!noise_on || !noise_bit);
    if (sampled) {
      // 0x40 marks an enveloped code, with the step in the low five bits. A fixed volume is
      // doubled to the same scale without the mark, so volume 15 gives 30.
      int code;
      if (enveloped)
        code = on ? 0x40 + envelope_value(shape, env_step, true) : 0x40;
      else
        code = on ? (vol_reg & 15) * 2 : 0;
      out[i] |= code << shift;
    } else if (on) {
      out[i] += enveloped ? envelope_value(shape, env_step, false) : flat;
    }
    if (tone_on) {
      tone_count -= TONE_STEP;
      while (tone_count < 0) {
        tone_count += tone_r;
        tone_bit ^= 1;
      }
    }
    if (noise_on) {
      noise_count -= NOISE_STEP;
      // Noise period 1 at 50066 Hz lasts about 0.4 samples, so a single output sample can pass
      // several steps.
      while (noise_count < 0) {
        noise_count += noise_r;
        noise_idx = (noise_idx + 1) & (PSG_NOISE_ARRAY - 1);
        noise_bit = psg_noise[noise_idx] != 0;
      }
    }
    if (enveloped) {
      env_count -= ENVELOPE_STEP;
      while (env_count < 0) {
        env_count += env_r;
        env_step++;
      }
    }
  }
}

void psg_set_reg(int reg, uint8_t old_value, uint8_t &value) {
  switch (reg) {
    case 1: case 3: case 5: case 13: value &= 0x0F; break;
    case 6: case 8: case 9: case 10: value &= 0x1F; break;
    default: break;
  }
  if (reg > 13) return;
  // Comparing after masking ignores changes in unused bits. The shape register goes on even when
  // unchanged, because writing it restarts the envelope.
  if (value == old_value && reg != PSGR_ENVELOPE_SHAPE) return;

  psg_capture_write(reg, value);
  if (!SoundActive()) return;

  uint32_t t = psg_time_of_write();
  switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      int c = reg / 2;
      psg_write_buffer(c, t);
      // Computed while the old period is still in the registers, so the new one begins at a wave
      // boundary of the old tone. The signed difference copes with index wrap and leaves a start
      // at or after t alone.
      if (int32_t(psg_tone_start_time[c] - t) < 0) psg_tone_start_time[c] = psg_quantize_time(c, t);
      break;
    }
    case 6: case 7:
      for (int c = 0; c < 3; c++) psg_write_buffer(c, t);
      break;
    case 8: case 9: case 10:
      psg_write_buffer(reg - 8, t);
      break;
    case 11: case 12: {
      for (int c = 0; c < 3; c++) psg_write_buffer(c, t);
      int old_period = envelope_period();
      int low = reg == 11 ? value : psg_reg[11], high = reg == 12 ? value : psg_reg[12];
      int new_period = envelope_period(high, low);
      // Scaling the elapsed time by new over old period keeps the envelope at its step: 1000
      // samples into period 200, a change to 100 leaves 500, which at 50000 Hz is step 25 both
      // times.
      uint64_t since = uint32_t(t - psg_envelope_start_time);
      psg_envelope_start_time = t - uint32_t(since * uint64_t(new_period) / uint64_t(old_period));
      break;
    }
    case 13:
      for (int c = 0; c < 3; c++) psg_write_buffer(c, t);
      psg_envelope_start_time = t;
      break;
  }
}

void psg_sound_start_reset() {
  for (int i = PSG_NOISE_ARRAY - 1; i >= 0; i--) psg_noise[i] = uint8_t(rand() % 2);
  psg_time_of_last_vbl_for_writing = 0;
  psg_time_of_next_vbl_for_writing = 0;
  psg_n_samples_this_vbl = 0;
  for (int c = 0; c < 3; c++) {
    psg_buf_pointer[c] = 0;
    psg_tone_start_time[c] = 0;
  }
  memset(psg_channels_buf, 0, sizeof psg_channels_buf);
  // Modulo 2^32 this lies 16777216 samples before index 0. Even at period 65535 the first ramp
  // takes only about 420000 samples at 50066 Hz, so holding shapes begin already held.
  psg_envelope_start_time = 0xFF000000;
}

int psg_initial_level() {
  int v = 0;
  int shape = psg_reg[PSGR_ENVELOPE_SHAPE];
  for (int c = 0; c < 3; c++)
    if ((psg_reg[PSGR_VOLUME_A + c] & 0x10) && (shape == 11 || shape == 13)) v += PSG_MAX_LEVEL;
  return v;
}

int psg_sampled_volume_level(int codes) {
  // The table is used without a null check, so psg_sampled_volume_active must be true before a
  // call.
  const uint16_t *table = YM2149.FixedVolTable();
  int level[3], half[3];
  bool any_half = false;
  for (int c = 0; c < 3; c++) {
    int code = (codes >> (c * 8)) & 0xFF;
    level[c] = (code >> 1) & 15;
    // The table has 16 levels per channel for 32 envelope steps. Step 21 uses level 10 alone; step
    // 20 sets half and yields the geometric mean of the entries for 10 and 9. Fixed volumes lack
    // 0x40 and are never halved.
    half[c] = (code & 0x40) && level[c] && !(code & 1);
    any_half |= half[c] != 0;
  }
  int v = table[level[2] * 256 + level[1] * 16 + level[0]];
  if (any_half) {
    int w = table[(level[2] - half[2]) * 256 + (level[1] - half[1]) * 16 + (level[0] - half[0])];
    v = int(std::sqrt(double(v) * double(w)));
  }
  return v;
}
