// Conversion between raw sector images and STW images: standard MFM tracks built from
// sectors, and the sectors found again on MFM tracks.
#ifndef VEMRA_TOOLS_STW_CONVERT_H
#define VEMRA_TOOLS_STW_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

#include "storage/fdc.h"
#include "storage/stw.h"

// One track's MFM words, laid down byte by byte as a formatter writes them.
class MfmTrackWriter {
public:
  std::vector<uint16_t> words;

  void Byte(uint8_t b, int count = 1);  // ordinary bytes, counted in the CRC
  void Sync(int count = 3);             // 0xA1 sync marks; the CRC starts again after them
  void Crc(bool right = true);          // the CRC so far, high byte first, or a wrong one
  // Three syncs, the ID mark 0xFE, the four ID bytes and their CRC.
  void IdField(int track, int side, int sector, int length_code, bool right_crc = true);
  // Three syncs, the data mark, the data and its CRC.
  void DataField(const uint8_t *data, int bytes, uint8_t mark = 0xFB, bool right_crc = true);
  void FillTo(int total_words, uint8_t b = 0x4E);

private:
  TWD1772MFM mfm;
  TWD1772Crc crc;
  void Put(uint8_t b, int mode);
};

// A standard track of sectors 1 to count in order, each bytes_per_sector long: the gaps of a
// TOS format (shorter ones when the sectors need the room), filled out to words. False when
// the sectors do not fit.
bool stw_standard_track(int track, int side, const uint8_t *sectors, int count,
                        int bytes_per_sector, int words, std::vector<uint16_t> &out);

// A sector as it was found on a track.
struct StwSector {
  TWD1772IDField id;
  bool id_crc_right = false;
  bool found_data = false;
  bool data_crc_right = false;
  bool deleted = false;
  std::vector<uint8_t> data;
};

// The sectors of a track, in the order they pass the head from the index, found with the
// controller's rules: three syncs and an ID mark, then a data mark within its window.
std::vector<StwSector> stw_find_sectors(TImageSTW &image, int side, int track);

// A raw image into a new STW image held by out (80 tracks of 6256 words for an ordinary disk);
// false with the reason in error.
bool stw_from_raw(const std::vector<uint8_t> &raw, TImageSTW &out, std::string &error);

// An STW image's sectors into a raw image: the geometry is that of track 0 (its highest
// sector number and sector size, side 1 when it has sectors) and the tracks run to the last
// one holding sectors. damaged counts the sectors missing or with CRC errors, which are
// written as zeros. False with the reason in error when track 0 has no sectors.
bool stw_to_raw(TImageSTW &image, std::vector<uint8_t> &raw, int &damaged,
                std::string &error);

#endif
