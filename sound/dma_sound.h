// The STE's DMA sound: 8-bit samples fetched from ST RAM once a scan line, converted to the
// host rate into the frame's stereo buffer, with the end of each sample frame signalled to the
// MFP; and the Microwire-programmed mixer, volume and tone control.
#ifndef VEMRA_SOUND_DMA_SOUND_H
#define VEMRA_SOUND_DMA_SOUND_H

#include <cstdint>

#include "sound/iir_filter.h"

extern uint8_t dma_sound_control;  // bit 0 playing, bit 1 repeat
extern uint8_t dma_sound_mode;     // bits 0-1 rate, bit 7 mono
extern int dma_sound_freq;
extern const int dma_sound_mode_to_freq[4];
extern uint32_t next_dma_sound_start, next_dma_sound_end;
extern uint32_t dma_sound_start, dma_sound_end;
extern uint32_t dma_sound_fetch_address;
extern uint16_t dma_sound_internal_buf[4];
extern int dma_sound_internal_buf_len;
extern uint16_t dma_sound_last_word;  // offset binary: 0x80 is silence in each byte
extern int dma_sound_samples_countdown, dma_sound_output_countdown;

constexpr int DMA_SOUND_BUFFER_LENGTH = 5200;  // values written per frame, at most
extern uint16_t dma_sound_channel_buf[DMA_SOUND_BUFFER_LENGTH + 16];
extern int dma_sound_channel_buf_last_write_t;
extern bool dma_sound_on_this_screen;
extern int dma_sound_l_top_val, dma_sound_r_top_val;

// The Microwire and the mixer it programs.
extern uint16_t MicroWire_Data, MicroWire_Mask;
extern int MicroWire_StartTime;
extern int dma_sound_mixer;  // 1 mixes the sound chip in; other values mute it
extern int dma_sound_volume;  // 0-40, 40 = 0 dB
extern int dma_sound_l_volume, dma_sound_r_volume;  // 0-20, 20 = 0 dB
extern int dma_sound_bass, dma_sound_treble;  // 0-12, 6 = flat
extern TIirLowShelf MicrowireBass[2];
extern TIirVolume MicrowireVolume[2];
extern TIirHighShelf MicrowireTreble[2];

void dma_sound_reset();  // the DMA sound's part of the peripheral reset
void dma_sound_set_control(uint8_t value);
void dma_sound_set_mode(uint8_t value);
void dma_sound_fetch();  // once a scan line while DMA sound takes part in the frame
void dma_sound_vbl();    // at the frame's end: a fresh buffer, and whether it plays next frame
void dma_sound_get_last_sample(int *left, int *right);
// At the frame's end, before mixing: the frame's buffer goes on at its last pair for `pairs`
// more pairs, which the mixer may read past the frame's samples; a frame without DMA sound
// gets the output level as its first pair.
void dma_sound_pad_frame(int pairs);
// Bass and volume applied to one mixed sample (channel 0 left, 1 right).
void Microwire(int channel, int &sample);

#endif
