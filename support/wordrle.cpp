/*
 * Packs memory into runs and literal blocks of 16-bit words, and unpacks it again. The writer
 * scans ahead until it meets a run worth coding or has a full literal block, then writes the
 * literals and after them the run. The reader compares each count with the room left before it
 * stores the block.
 */
#include "support/wordrle.h"

#include <cstdint>
#include <cstring>

namespace {

// A literal block can overshoot this by up to three words, which still leaves bit 15 clear. A
// run's count word is at most 0xBE80, so it cannot be mistaken for the end mark.
const long kMaxBlock = 16000;

void put_word(uint16_t w, FILE *f) {
  unsigned char b[2] = {(unsigned char)w, (unsigned char)(w >> 8)};
  fwrite(b, 1, 2, f);
}

bool get_word(uint16_t &w, FILE *f) {
  unsigned char b[2];
  if (fread(b, 1, 2, f) != 2) return false;
  w = uint16_t(b[0] | b[1] << 8);
  return true;
}

// The memory block is taken as it lies in host memory.
uint16_t word_at(const unsigned char *m, long i) {
  uint16_t w;
  memcpy(&w, m + 2 * i, 2);
  return w;
}

}  // namespace

void EasyCompressFromMem(const void *memory, long len, FILE *f) {
  const unsigned char *m = static_cast<const unsigned char *>(memory);
  const long words = len / 2;
  put_word(0, f);
  long p = 0;
  while (p < words) {
    uint16_t prev = 0;
    long literal = 0, repeats = 0;
    bool run = false;
    for (long i = p; i < words; i++) {
      uint16_t w = word_at(m, i);
      if (w == prev) {
        // The first word of a run goes out as a literal: 1, 7, 7, 7, 7, 7 gives the literals 1, 7
        // and a run of four 7s. As prev starts at 0, leading zeros are all part of the run.
        if (++repeats > 3) {
          run = true;
          break;
        }
      } else {
        literal += repeats + 1;
        repeats = 0;
        if (literal > kMaxBlock - 1) break;
      }
      prev = w;
    }
    // Without a run, the repeats still pending are literals too.
    if (!run) literal += repeats;
    if (literal > 0) {
      put_word(uint16_t(literal), f);
      fwrite(m + 2 * p, 2, size_t(literal), f);
      p += literal;
    }
    if (run) {
      long count = 0;
      while (p + count < words && count < kMaxBlock && word_at(m, p + count) == prev) count++;
      put_word(uint16_t(0x8000 | count), f);
      put_word(prev, f);
      p += count;
    }
  }
  put_word(0xFFFF, f);
}

int EasyUncompressToMem(void *memory, long len, FILE *f, int) {
  unsigned char *m = static_cast<unsigned char *>(memory);
  const long words = len / 2;
  uint16_t c;
  if (!get_word(c, f) || c != 0) return EASYRLE_BAD_STREAM;
  long p = 0;
  for (;;) {
    if (!get_word(c, f)) return EASYRLE_BAD_STREAM;
    if (c == 0xFFFF) return EASYRLE_OK;
    long count = c & 0x7FFF;
    if (c & 0x8000) {
      uint16_t w;
      if (!get_word(w, f)) return EASYRLE_BAD_STREAM;
      if (count > words - p) return EASYRLE_TOO_LONG;
      for (long i = 0; i < count; i++) memcpy(m + 2 * (p + i), &w, 2);
    } else {
      if (count > words - p) return EASYRLE_TOO_LONG;
      if (fread(m + 2 * p, 2, size_t(count), f) != size_t(count)) return EASYRLE_BAD_STREAM;
    }
    p += count;
  }
}
