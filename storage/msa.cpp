/*
 * Unpacks an MSA image into a raw one, track by track and side by side within each track.
 * msa_read_header must accept the header first, because msa_decode takes its buffer size and loop
 * limits from those fields unchecked. Both files are then read and written strictly in sequence,
 * so each track has to be written at full length for the next to land in its place.
 */
#include "storage/msa.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/boot_sector.h"
#include "support/byteorder.h"

void msa_header_get(const uint8_t *b, MSAHeader *h) {
  h->SectorsPerTrack = int(be16(b + 2));
  h->Sides = int(be16(b + 4)) + 1;
  h->FirstTrack = int(be16(b + 6));
  h->LastTrack = int(be16(b + 8));
}

void msa_header_put(uint8_t *b, const MSAHeader &h) {
  put_be16(b + 2, unsigned(h.SectorsPerTrack));
  put_be16(b + 4, unsigned(h.Sides - 1));
  put_be16(b + 6, unsigned(h.FirstTrack));
  put_be16(b + 8, unsigned(h.LastTrack));
}

bool msa_read_header(FILE *msa, MSAHeader *h) {
  uint8_t b[MSA_HEADER_BYTES];
  if (fseek(msa, 0, SEEK_SET) != 0 || fread(b, 1, sizeof(b), msa) != sizeof(b)) return false;
  msa_header_get(b, h);
  return h->SectorsPerTrack >= 1 && h->SectorsPerTrack <= 26 && h->Sides <= 2 &&
         h->FirstTrack <= 85 && h->LastTrack >= 1 && h->LastTrack <= 85 &&
         h->LastTrack > h->FirstTrack;
}

namespace {

// Decodes one run-length coded record into track, which the caller cleared. Output past the
// track's end is dropped up to 7 bytes; a record that would reach further is bad.
bool unpack_track(const uint8_t *in, size_t n, uint8_t *track, size_t track_bytes) {
  // With 4608-byte tracks the bound is 4616, so output may reach 4615 bytes, of which the last 7
  // are not stored.
  const size_t bound = track_bytes + 8;
  size_t pos = 0;
  for (size_t i = 0; i < n;) {
    uint8_t c = in[i++];
    size_t count = 1;
    // 0xE5 starts a run of four bytes: marker, value, big-endian count. E5 00 01 00 gives 256
    // zeros, and a plain 0xE5 byte has to be coded as a run itself.
    if (c == 0xE5) {
      if (n - i < 3) return false;
      c = in[i];
      count = be16(in + i + 1);
      i += 3;
    }
    if (pos + count >= bound) return false;
    for (size_t k = 0; k < count; k++, pos++)
      if (pos < track_bytes) track[pos] = c;
  }
  return true;
}

}  // namespace

bool msa_decode(FILE *msa, const MSAHeader &h, FILE *raw) {
  const size_t track_bytes = size_t(h.SectorsPerTrack) * 512;
  std::vector<uint8_t> track(track_bytes), record(track_bytes);

  if (fseek(raw, 0, SEEK_SET) != 0) return false;
  for (int t = 0; t < h.FirstTrack; t++) {
    for (int s = 0; s < h.Sides; s++) {
      std::fill(track.begin(), track.end(), 0);
      if (t == 0 && s == 0) {
        // The total counts from track 0 even if storage starts later: 9 sectors, 2 sides and
        // LastTrack 79 give 1440.
        boot_sector_put_geometry(track.data(), h.SectorsPerTrack * h.Sides * (h.LastTrack + 1),
                                 h.SectorsPerTrack, h.Sides, 3);
      }
      if (fwrite(track.data(), 1, track_bytes, raw) != track_bytes) return false;
    }
  }

  if (fseek(msa, MSA_HEADER_BYTES, SEEK_SET) != 0) return false;
  for (int t = h.FirstTrack; t <= h.LastTrack; t++) {
    for (int s = 0; s < h.Sides; s++) {
      uint8_t len_bytes[2];
      if (fread(len_bytes, 1, 2, msa) != 2) return false;
      size_t n = be16(len_bytes);
      // This limit also keeps the read inside record, which is one track long.
      if (n == 0 || n > track_bytes) return false;
      if (fread(record.data(), 1, n, msa) != n) return false;
      // Every track starts clean, so a short record leaves zeros, not the last track's data.
      std::fill(track.begin(), track.end(), 0);
      // A record as long as the track is raw, so 0xE5 has no special meaning in it.
      if (n == track_bytes)
        memcpy(track.data(), record.data(), n);
      else if (!unpack_track(record.data(), n, track.data(), track_bytes))
        return false;
      if (fwrite(track.data(), 1, track_bytes, raw) != track_bytes) return false;
    }
  }
  // Buffered writes can still fail here, so the flush decides the result.
  return fflush(raw) == 0;
}
