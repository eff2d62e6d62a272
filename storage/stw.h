// TImageSTW: an STW disk image, the raw MFM words of every track, held whole in memory while
// it is inserted (ImageSTW[0] for drive A, [1] for drive B) and written back at ejection.
//
// The file (values big-endian): "STW" and a zero byte, the version word (0x0100 to 0x01FF),
// the sides byte, the tracks byte and the word count of a track; then a record per track and
// side, track-major: "TRK", the side byte, the track byte and the track's MFM words.
#ifndef VEMRA_STORAGE_STW_H
#define VEMRA_STORAGE_STW_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/easystr.h"

constexpr int STW_HEADER_BYTES = 10;
constexpr int STW_RECORD_HEAD_BYTES = 5;  // "TRK", side, track
constexpr int STW_MAX_SIDES = 2;
constexpr int STW_MAX_TRACKS = 88;
constexpr int STW_MAX_WORDS = 6800;
constexpr uint16_t STW_VERSION = 0x0100;
// What Create makes: the geometry of a blank disk.
constexpr int STW_DEFAULT_SIDES = 2, STW_DEFAULT_TRACKS = 84, STW_DEFAULT_WORDS = 6256;

class TImageSTW {
public:
  uint16_t Version = STW_VERSION;
  uint8_t Sides = STW_DEFAULT_SIDES;
  uint8_t Tracks = STW_DEFAULT_TRACKS;
  uint16_t Words = STW_DEFAULT_WORDS;  // MFM words per track
  EasyStr Path;                // the file the image was read from; empty while none is held
  bool ReadOnly = false;       // never written back
  uint8_t *TrackData = nullptr;  // the words of the loaded track, in file order
  std::vector<uint8_t> Block;  // the whole image, laid out as the file
  EasyStr Error;               // why the last Open, Close or Create failed

  TImageSTW() { Init(); }
  ~TImageSTW() { Close(); }
  TImageSTW(const TImageSTW &) = delete;
  TImageSTW &operator=(const TImageSTW &) = delete;

  void Init();  // the defaults, no image held
  // Reads a whole image, checking its header, its length and every record's tag, side and
  // track; false with the reason in Error (the object is then back at its defaults).
  bool Open(const char *path, bool read_only = false);
  // Writes the image back to its file (unless it is read-only or write_back is false) through
  // a temporary file that replaces it, then lets it go. False, with the reason in Error and
  // the old file kept as it was, when the write-back failed.
  bool Close(bool write_back = true);
  // A new file of the default geometry, every word random; false when the file exists
  // already or cannot be written. An image held by this object is closed first.
  bool Create(const char *path);

  // An image in memory only, every word 0, for a converter to fill and save; false for a
  // geometry out of range.
  bool New(int sides, int tracks, int words);
  // Writes the image held to a new file; false when it exists already or cannot be written.
  bool SaveAs(const char *path);

  bool Held() const { return !Block.empty(); }
  bool LoadTrack(int side, int track);  // false, with no track loaded, outside the image
  uint16_t GetMfmData(int index) const;  // 0 without a track or past its end
  void SetMfmData(int index, uint16_t word);

private:
  size_t RecordOffset(int side, int track) const;
  bool WriteFile(const char *path, bool replace);
};

extern TImageSTW ImageSTW[2];

// A new STW disk of the default geometry, for the blank-disk actions: true when written.
bool floppy_create_blank_stw(const char *path);

#endif
