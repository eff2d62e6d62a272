// Multi-byte values of the file formats, read from and written into byte buffers in a
// fixed byte order whatever the host's.
#ifndef VEMRA_SUPPORT_BYTEORDER_H
#define VEMRA_SUPPORT_BYTEORDER_H

#include <cstdint>
#include <vector>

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
inline void put_le32(uint8_t *p, uint32_t v) {
  put_le16(p, v & 0xFFFF);
  put_le16(p + 2, v >> 16);
}

// Appending to a file being built in memory.
inline void append_le16(std::vector<uint8_t> &b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void append_le32(std::vector<uint8_t> &b, uint32_t v) {
  append_le16(b, v & 0xFFFF);
  append_le16(b, v >> 16);
}

#endif
