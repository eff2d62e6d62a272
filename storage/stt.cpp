/*
 * Reads an STT file's track table and follows each entry to its record, checking bounds before a
 * caller uses the offsets. stt_read_header walks the table and hands each non-zero offset to
 * check_record, which tests the sector list, the sector data and the raw part. Nothing but the
 * offsets is kept, so a caller has to read the records again for their contents.
 */
#include "storage/stt.h"

#include <cstring>
#include <vector>

#include "support/byteorder.h"

namespace {

bool read_at(FILE *f, long pos, void *buf, size_t n) {
  return fseek(f, pos, SEEK_SET) == 0 && fread(buf, 1, n, f) == n;
}

bool inside(long file_length, long start, long bytes) {
  return start >= 0 && bytes >= 0 && start + bytes <= file_length;
}

// A record that is not marked "TRCK" holds no sectors and is left alone; one that is must
// keep every part it names inside the file.
bool check_record(FILE *f, long file_length, long rec) {
  uint8_t head[STT_RECORD_HEAD_BYTES + STT_SECTOR_LIST_HEAD_BYTES] = {};
  // Only the six-byte head is required at first, since a record without a sector list may end
  // sooner than the list head would.
  if (!inside(file_length, rec, STT_RECORD_HEAD_BYTES)) return false;
  if (!read_at(f, rec, head, STT_RECORD_HEAD_BYTES)) return false;
  if (memcmp(head, "TRCK", 4) != 0) return true;
  unsigned flags = le16(head + STT_RECORD_FLAGS);
  // Without a sector list the raw part follows the record head directly; with one, the list head
  // gives its place.
  long raw_part = rec + STT_RECORD_HEAD_BYTES;
  if (flags & STT_TRACK_SECTORS) {
    if (!inside(file_length, rec, sizeof(head)) || !read_at(f, rec, head, sizeof(head)))
      return false;
    const uint8_t *list_head = head + STT_RECORD_HEAD_BYTES;
    raw_part = rec + long(le16(list_head + STT_LIST_RAW_OFFSET));
    int count = int(le16(list_head + STT_LIST_COUNT));
    // Checked before count sizes the buffer and the loop.
    if (count > FLOPPY_MAX_ID_FIELDS) return false;
    long list = rec + long(sizeof(head));
    std::vector<uint8_t> entries(size_t(count) * STT_SECTOR_ENTRY_BYTES);
    if (!inside(file_length, list, long(entries.size()))) return false;
    if (count && !read_at(f, list, entries.data(), entries.size())) return false;
    for (int i = 0; i < count; i++) {
      const uint8_t *e = entries.data() + i * STT_SECTOR_ENTRY_BYTES;
      // Data offsets count from the record's start, not from the file's or the list's.
      if (!inside(file_length, rec + long(le16(e + STT_ENTRY_DATA_OFFSET)),
                  long(le16(e + STT_ENTRY_DATA_LENGTH))))
        return false;
    }
  }
  if (flags & STT_TRACK_RAW) {
    uint8_t raw[STT_RAW_HEAD_BYTES];
    if (!inside(file_length, raw_part, sizeof(raw)) || !read_at(f, raw_part, raw, sizeof(raw)))
      return false;
    if (!inside(file_length, rec + long(le16(raw + STT_RAW_DATA_OFFSET)),
                long(le16(raw + STT_RAW_DATA_LENGTH))))
      return false;
  }
  return true;
}

}  // namespace

bool stt_read_header(FILE *f, long file_length, int *tracks, int *sides,
                     uint32_t offsets[2][FLOPPY_MAX_TRACK_NUM + 1]) {
  uint8_t h[STT_HEADER_BYTES];
  if (!read_at(f, 0, h, sizeof(h))) return false;
  if (memcmp(h, "VEMR", 4) != 0 || le16(h + 4) != 1 || (le16(h + 8) & 1) == 0) return false;
  *tracks = int(le16(h + 10));
  *sides = int(le16(h + 12));
  // The tables hold two sides of 86 tracks.
  if (*sides > 2 || *tracks > FLOPPY_MAX_TRACK_NUM + 1) return false;
  // Each table entry takes six bytes, of which the first four, the record's offset, are used. With
  // 80 tracks, side 1 track 2 is entry 82, at byte 492 of the table.
  const long table_bytes = 6L * *sides * *tracks;
  if (!inside(file_length, STT_HEADER_BYTES, table_bytes)) return false;
  std::vector<uint8_t> table{};
  table.resize(size_t(table_bytes));
  if (table_bytes && !read_at(f, STT_HEADER_BYTES, table.data(), table.size())) return false;

  // The size is spelled out because offsets is a pointer here, and sizeof would give the pointer's
  // size. Clearing the whole array makes tracks beyond the file's count read as having no record.
  memset(offsets, 0, sizeof(uint32_t) * 2 * (FLOPPY_MAX_TRACK_NUM + 1));
  for (int s = 0; s < *sides; s++) {
    for (int t = 0; t < *tracks; t++) {
      uint32_t rec = le32(table.data() + (s * *tracks + t) * 6);
      if (rec && (long(rec) >= file_length || !check_record(f, file_length, long(rec))))
        return false;
      offsets[s][t] = rec;
    }
  }
  return true;
}
