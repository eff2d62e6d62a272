// Reading and writing multi-byte values of the disk formats in a byte buffer.
#ifndef VEMRA_STORAGE_BYTEORDER_H
#define VEMRA_STORAGE_BYTEORDER_H

#include <cstdint>

inline unsigned be16(const uint8_t *p) { return unsigned(p[0]) << 8 | p[1]; }
inline unsigned le16(const uint8_t *p) { return unsigned(p[1]) << 8 | p[0]; }
inline uint32_t le32(const uint8_t *p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline void put_be16(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put_le16(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

#endif
