// TWD1772MFM: the floppy controller's MFM codec. A data byte becomes a 16-bit word of
// interleaved clock and data bits, clock first (word bit 15 is clock bit 7, bit 14 data bit 7,
// and so on); a clock bit is 1 where its data bit and the data bit before it are both 0.
// The sync marks break that rule on purpose: 0xA1 without clock bit 2 (the word 0x4489) and
// 0xC2 without clock bit 3 (0x5224), so that they cannot occur in ordinary data.
#ifndef VEMRA_STORAGE_MFM_H
#define VEMRA_STORAGE_MFM_H

#include <cstdint>

enum { MFM_NORMAL = 0, MFM_SYNC = 1 };

struct TWD1772MFM {
  uint8_t data = 0, clock = 0;
  uint16_t encoded = 0;
  uint8_t data_last_bit = 0;  // the last data bit encoded or decoded, for the next clock

  // data into clock and encoded; in MFM_SYNC mode 0xA1 and 0xC2 become sync marks.
  void Encode(int mode = MFM_NORMAL);
  // encoded into data and clock.
  void Decode();
  // After Decode: the word is a sync mark.
  bool SyncA1() const { return data == 0xA1 && !(clock & 0x04); }
  bool SyncC2() const { return data == 0xC2 && !(clock & 0x08); }
  bool Sync() const { return SyncA1() || SyncC2(); }
};

#endif
