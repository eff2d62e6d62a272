// The MSA disk format: a 10-byte header, then one record per stored track and side, each
// either the raw track or run-length coded. All values big-endian.
#ifndef VEMRA_STORAGE_MSA_H
#define VEMRA_STORAGE_MSA_H

#include <cstdint>
#include <cstdio>

constexpr int MSA_HEADER_BYTES = 10;

struct MSAHeader {
  int SectorsPerTrack;  // 1 to 26; sectors are always 512 bytes
  int Sides;            // 1 or 2 (the file holds sides minus one)
  int FirstTrack;       // 0 to 85
  int LastTrack;        // 1 to 85, above FirstTrack
};

// The header's fields in its 10 bytes; bytes 0 and 1, the format's mark, are left alone.
void msa_header_get(const uint8_t *bytes, MSAHeader *header);
void msa_header_put(uint8_t *bytes, const MSAHeader &header);

// Reads and checks the header at the file's start; false when it is bad or short.
bool msa_read_header(FILE *msa, MSAHeader *header);

// Decodes the records that follow the header into a raw image written from the start of raw:
// tracks below the first stored one are zeros with a boot sector that gives the geometry.
// False when a record is bad (length 0 or above the track size, a run past the track, data
// ending early) or a host write fails.
bool msa_decode(FILE *msa, const MSAHeader &header, FILE *raw);

#endif
