/*
 * Finds the title and contents of a disk image in a text database, either by CRC-32 or by a word.
 * A lookup reads the whole database afresh, searches it as plain text and hands each hit to
 * GetContents_GetNameAndContent, which cuts the hit's line into strings in place. Output packs the
 * strings found into the caller's buffer. GetContents_ListFile must name the database first; the
 * two callbacks may be null, in which case zip archives give nothing and converted images are not
 * tried.
 */
#include "dialogs/contents_db.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/paths.h"

char GetContents_ListFile[512] = "";
LPGETZIPCRCSPROC GetContents_GetZipCRCsProc = nullptr;
LPCONVERTTOSTPROC GetContents_ConvertToSTProc = nullptr;

namespace {

const uint32_t POLYNOMIAL = 0x04C11DB7;
char empty_text[1] = "";

bool line_end(char c) { return c == '\r' || c == '\n' || c == 0; }

// The whole database as one zero-terminated text, or null when it is missing or too large.
char *read_database(long *length) {
  FILE *f = fopen(GetContents_ListFile, "rb");
  if (!f) return nullptr;
  long n = GetFileLength(f);
  if (n < 0 || n > GETCONTENTS_MAX_DATABASE_BYTES) {
    printf("%s: not read, larger than %ld bytes\n", GetContents_ListFile, GETCONTENTS_MAX_DATABASE_BYTES);
    fclose(f);
    return nullptr;
  }
  char *text = static_cast<char *>(malloc(size_t(n) + 1));
  long got = text ? long(fread(text, 1, size_t(n), f)) : 0;
  fclose(f);
  if (!text) return nullptr;
  text[got] = 0;
  *length = got;
  return text;
}

// Writes strings one after the other into a zero-filled buffer, its last byte left 0.
struct Output {
  char *buf;
  int len;
  int pos = 0;
  int count = 0;
  bool overflow = false;
  Output(char *b, int l) : buf(b), len(l) { memset(buf, 0, size_t(len)); }
  bool put(const char *s) {
    size_t n = strlen(s);
    // With len 10 and pos 0, 8 characters fit: bytes 0 to 7, the terminator at 8 and the spare
    // zero at 9. A string of 9 is refused whole.
    if (pos + long(n) >= long(len) - 1) {
      overflow = true;
      return false;
    }
    memcpy(buf + pos, s, n);
    pos += int(n) + 1;
    count++;
    return true;
  }
};

// Eight upper-case digits, zero-padded: 0x1A2B becomes 00001A2B. strstr is case-sensitive, so the
// database must spell its values the same way.
void crc_text(uint32_t crc, char out[9]) { snprintf(out, 9, "%8.8X", crc); }

// Looks every value up, in order until the first 0, writing the title and contents found.
void crc_pass(const char *db, long db_len, const uint32_t *crcs, Output &out) {
  char *text = static_cast<char *>(malloc(size_t(db_len) + 1));
  if (!text) return;
  for (int i = 0; i < GETCONTENTS_MAX_CRCS && crcs[i]; i++) {
    memcpy(text, db, size_t(db_len) + 1);  // the parser cuts lines up: a fresh copy per value
    char digits[9];
    crc_text(crcs[i], digits);
    char *p = text;
    while (p < text + db_len) {
      char *hit = strstr(p, digits);
      if (!hit) break;
      char *title, *contents;
      p = GetContents_GetNameAndContent(hit, text, db_len, &title, &contents);
      // Only the first title is kept; later hits, also for further CRC values, add just their
      // contents. A title that does not fit leaves overflow set, which the caller turns into -1.
      if (out.count == 0) {
        if (!out.put(title)) continue;
        if (contents[0] && strcasecmp(contents, title) != 0) out.put(contents);
      } else if (contents[0]) {
        out.put(contents);
      }
    }
  }
  free(text);
}

}  // namespace

// Reverses the lowest bits of value, so that bit 0 becomes bit bits - 1: 0x01 over 8 bits gives
// 0x80. Higher bits are lost, and bits may be at most 32.
uint32_t GetContents_Reflect(uint32_t value, int bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits; i++) {
    if (value & (1u << i)) out |= 1u << (bits - 1 - i);
  }
  return out;
}

// Works out each entry highest bit first, then reflects it so that GetContents_GetCRC can shift
// right. For j = 1, v starts at 0x80000000 and the first step gives 0x04C11DB7.
void GetContents_InitCRC32Table(uint32_t *table) {
  for (uint32_t j = 0; j < 256; j++) {
    uint32_t v = GetContents_Reflect(j, 8) << 24;
    for (int k = 0; k < 8; k++) v = (v << 1) ^ (v & 0x80000000u ? POLYNOMIAL : 0);
    table[j] = GetContents_Reflect(v, 32);
  }
}

uint32_t GetContents_GetCRC(const uint8_t *data, size_t length, const uint32_t *table, uint32_t crc) {
  for (size_t i = 0; i < length; i++) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
  return crc;
}

uint32_t GetContents_GetCRCFromMemory(const uint8_t *data, size_t length) {
  uint32_t table[256];
  GetContents_InitCRC32Table(table);
  return ~GetContents_GetCRC(data, length, table);
}

// An empty file gives 0 just as a failed read does, since ~0xFFFFFFFF is 0; crc_pass takes 0 as
// the end of its list and looks nothing up. The static block is shared by all calls.
uint32_t GetContents_GetCRCFromFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  uint32_t table[256];
  GetContents_InitCRC32Table(table);
  uint32_t crc = 0xFFFFFFFF;
  static uint8_t block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) crc = GetContents_GetCRC(block, n, table, crc);
  bool failed = ferror(f) != 0;
  fclose(f);
  return failed ? 0 : ~crc;
}

// In a line such as "Game","Prog" the title starts after the line's first character and ends at
// the next quote, q; q[2] is then the quote that opens the contents. Without a closing quote the
// contents run to the end of the line.
char *GetContents_GetNameAndContent(char *hit, char *begin, long len, char **title, char **contents,
                                    char **fields_end) {
  char *end = begin + len;
  char *start = hit;
  while (start > begin && !line_end(start[-1])) start--;
  char *stop = hit;
  while (stop < end && !line_end(*stop)) stop++;
  char *next = stop < end ? stop + 1 : end;
  *stop = 0;
  *title = *contents = empty_text;
  char *fields = stop;
  if (start < stop) {
    *title = start + 1;
    char *q = strchr(start + 1, '"');
    if (q) {
      *q = 0;
      fields = q;
      if (q + 2 < stop && q[2] == '"') {
        *contents = q + 3;
        char *cq = strchr(q + 3, '"');
        if (cq) {
          *cq = 0;
          fields = cq;
        } else {
          fields = stop;
        }
      }
    }
  }
  if (fields_end) *fields_end = fields;
  return next;
}

int GetContentsFromDiskImage(const char *path, char *buf, int len) {
  if (!buf || len < 1) return 0;
  Output out(buf, len);
  // One slot more than the callback is told it may fill, so that a 0 ends a full list.
  uint32_t crcs[GETCONTENTS_MAX_CRCS + 1] = {};
  const char *ext = file_name_extension(path);
  if (ext[0] == 0) return 0;
  if (strcasecmp(ext, "zip") == 0) {
    if (!GetContents_GetZipCRCsProc) return 0;
    GetContents_GetZipCRCsProc(const_cast<char *>(path), crcs, GETCONTENTS_MAX_CRCS);
    if (crcs[0] == 0) return 0;
  } else {
    crcs[0] = GetContents_GetCRCFromFile(path);
  }
  long db_len = 0;
  char *db = read_database(&db_len);
  if (!db) return 0;
  crc_pass(db, db_len, crcs, out);
  if (out.count == 0 && !out.overflow && GetContents_ConvertToSTProc && strcasecmp(ext, "st") != 0) {
    uint32_t converted[GETCONTENTS_MAX_CRCS + 1] = {};
    int found = 0;
    for (int n = 0; n < GETCONTENTS_MAX_CRCS; n++) {
      int length = 0;
      uint8_t *block = GetContents_ConvertToSTProc(const_cast<char *>(path), n, &length);
      if (!block) {
        if (length == -1) break;
        continue;
      }
      // Packed without gaps, because crc_pass stops at the first 0.
      converted[found++] = GetContents_GetCRCFromMemory(block, size_t(length));
      free(block);
    }
    crc_pass(db, db_len, converted, out);
  }
  free(db);
  if (out.overflow) return -1;
  return out.count;
}

void GetContents_SearchDatabase(const char *text, char *buf, int len) {
  if (!buf || len < 1) return;
  Output out(buf, len);
  if (!text || !text[0]) return;
  long db_len = 0;
  char *db = read_database(&db_len);
  if (!db) return;
  // upper has the same length as db, so a position found in one is valid in the other; it also
  // stays whole while the parser writes zero bytes into db.
  std::string upper(db, size_t(db_len)), word(text);
  for (char &c : upper) c = char(toupper(uint8_t(c)));
  for (char &c : word) c = char(toupper(uint8_t(c)));
  std::string last_title;
  bool any = false;
  size_t from = 0;
  while (from < upper.size()) {
    size_t at = upper.find(word, from);
    if (at == std::string::npos) break;
    char *title, *contents, *fields_end;
    char *next = GetContents_GetNameAndContent(db + at, db, db_len, &title, &contents, &fields_end);
    from = size_t(next - db);
    // The hit lies beyond the title and contents, for example among the CRC digits.
    if (db + at > fields_end) continue;
    if (!any || strcasecmp(title, last_title.c_str()) != 0) {
      if (any) {
        // Skipping one byte of the zero-filled buffer makes the empty string; this test keeps the
        // last byte free.
        if (out.pos + 1 >= out.len - 1) break;
        out.pos++;  // an empty string closes the group
      }
      if (!out.put(title)) break;
      any = true;
      last_title = title;
    }
    if (contents[0] && !out.put(contents)) break;
  }
  free(db);
}
