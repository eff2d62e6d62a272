// The STT disk format: a header with a table of track records, each a list of sector headers
// with their data and optionally a raw track. All values little-endian.
#ifndef VEMRA_STORAGE_STT_H
#define VEMRA_STORAGE_STT_H

#include <cstdint>
#include <cstdio>

#include "storage/floppy_image.h"

constexpr int STT_HEADER_BYTES = 14;
constexpr int STT_RECORD_HEAD_BYTES = 6;       // "TRCK" and the flags word
constexpr int STT_RECORD_FLAGS = 4;
enum { STT_TRACK_SECTORS = 1, STT_TRACK_RAW = 2 };

// After the record head, when the track has sectors: the list head, then one entry per sector.
constexpr int STT_SECTOR_LIST_HEAD_BYTES = 6;  // raw-part offset, a word not used, count
constexpr int STT_LIST_RAW_OFFSET = 0;         // from the record's start
constexpr int STT_LIST_COUNT = 4;
constexpr int STT_SECTOR_ENTRY_BYTES = 10;     // the ID field's six bytes, then:
constexpr int STT_ENTRY_DATA_OFFSET = 6;       // from the record's start
constexpr int STT_ENTRY_DATA_LENGTH = 8;

// The raw part, when the track has one.
constexpr int STT_RAW_HEAD_BYTES = 8;
constexpr int STT_RAW_DATA_OFFSET = 4;         // from the record's start
constexpr int STT_RAW_DATA_LENGTH = 6;

// Reads the header and the track table into offsets (side-major, 0 for no record) and checks
// that everything the records point at lies inside the file and that no track lists more
// sectors than an ID list holds. False for a bad or inconsistent file.
bool stt_read_header(FILE *f, long file_length, int *tracks, int *sides,
                     uint32_t offsets[2][FLOPPY_MAX_TRACK_NUM + 1]);

#endif
