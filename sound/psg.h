// The YM2149 sound chip: its register file, the generators that render each channel into the
// frame's channel buffer on demand, and the chip object that keeps the floppy drive and side
// selected on port A and the optional sampled-volume table.
#ifndef VEMRA_SOUND_PSG_H
#define VEMRA_SOUND_PSG_H

#include <cstdint>

enum {
  PSGR_PERIOD_A = 0,  // tone periods: low byte, then the 4-bit high part, for A, B and C
  PSGR_NOISE_PERIOD = 6,
  PSGR_MIXER = 7,  // bit c: tone of channel c off; bit 3 + c: its noise off; bits 6-7 port directions
  PSGR_VOLUME_A = 8,  // 8-10: bits 0-3 level, bit 4 envelope mode
  PSGR_ENVELOPE_PERIOD_LOW = 11,
  PSGR_ENVELOPE_PERIOD_HIGH = 12,
  PSGR_ENVELOPE_SHAPE = 13,
  PSGR_PORT_A = 14,
  PSGR_PORT_B = 15,
};

extern uint8_t psg_reg[16];
extern int psg_reg_select;    // the selected register number, any byte value
extern uint8_t psg_reg_data;  // what a data read returns

// The frame's channel buffer: index 0 is the sample at psg_time_of_last_vbl_for_writing.
constexpr int PSG_CHANNEL_BUF_LENGTH = 8192;
extern int psg_channels_buf[PSG_CHANNEL_BUF_LENGTH + 16];
extern int psg_buf_pointer[3];  // samples rendered so far this frame, per channel

// Sample indices counted from the start of sound output.
extern uint32_t psg_time_of_last_vbl_for_writing;
extern uint32_t psg_time_of_next_vbl_for_writing;
extern int psg_n_samples_this_vbl;
extern uint32_t psg_tone_start_time[3];
extern uint32_t psg_envelope_start_time;

constexpr int PSG_NOISE_ARRAY = 8192;
extern uint8_t psg_noise[PSG_NOISE_ARRAY];

extern const int psg_flat_volume_level[16];
extern int psg_envelope_level[8][64];     // linear levels, by shape & 7 and step & 63
extern uint8_t psg_envelope_level3[8][64];  // the 5-bit step, for the sampled-volume mode
constexpr int PSG_MAX_LEVEL = 15360;

constexpr int PSG_FIXED_VOL_ENTRIES = 4096;

// The chip object. Its first eight bytes are the snapshot image: drive, side, two bytes of
// padding and a 32-bit slot that the snapshot stores and keeps on reading.
class TYM2149 {
public:
  uint8_t drive;  // 0 drive A, 1 drive B, 255 none, as last derived from port A
  uint8_t side;
  uint8_t padding[2];
  uint32_t table_slot;

  TYM2149();
  ~TYM2149();
  uint8_t Drive() const;  // from port A: bit 1 clear 0; bits 1 and 2 set 255; otherwise 1
  uint8_t PortA() const { return psg_reg[PSGR_PORT_A]; }
  // Loads the program folder's "ym2149_fixed_vol.bin"; false (and PsgMod off) unless the file
  // holds exactly the 4096 little-endian 16-bit levels.
  bool LoadFixedVolTable();
  bool LoadFixedVolTableFrom(const char *path);
  void FreeFixedVolTable();
  const uint16_t *FixedVolTable() const { return fixed_vol_table; }

private:
  static uint16_t *fixed_vol_table;  // kept outside the snapshot image
};
static_assert(sizeof(TYM2149) == 8, "the chip object's snapshot image is eight bytes");

extern TYM2149 YM2149;

void psg_reset();  // the peripheral reset: all registers 0 but port A, 0xFF

// Masks `value` in place and renders what the old settings sound up to the write's moment.
void psg_set_reg(int reg, uint8_t old_value, uint8_t &value);
// Renders one channel from where it stopped up to sample index `until`.
void psg_write_buffer(int channel, uint32_t until);
// The tone start of channel c moved forward by whole periods to the last one not after t.
uint32_t psg_quantize_time(int channel, uint32_t t);
// The sample index of a register write at the current CPU time.
uint32_t psg_time_of_write();

// The 12-bit tone period of channel 0-2 (A-C) as its two registers hold it.
int psg_tone_period(int channel);

// Sound start: a fresh noise table, rendering positions, tone starts and channel buffer cleared,
// the envelope started long ago.
void psg_sound_start_reset();
// The output level at sound start: 15360 for each enveloped channel holding its maximum.
int psg_initial_level();
// Whether the sampled-volume mode is on and its table loaded.
bool psg_sampled_volume_active();
// One channel-buffer sample of the sampled-volume mode turned into a level.
int psg_sampled_volume_level(int codes);

#endif
