// A byte ring shared by two threads: one adds bytes, the other reads them. The
// byte at the read position is the current one (taken last); the unread bytes
// follow it up to the write position, so a ring of n bytes holds n - 1 unread.
#ifndef VEMRA_INPUT_CIRCULAR_BUFFER_H
#define VEMRA_INPUT_CIRCULAR_BUFFER_H

#include <cstdint>
#include <mutex>

class CircularBuffer {
public:
  explicit CircularBuffer(int size = 0);  // creates the ring when size > 1
  ~CircularBuffer();
  CircularBuffer(const CircularBuffer &) = delete;
  CircularBuffer &operator=(const CircularBuffer &) = delete;

  bool Create(int size);  // false when it exists, size <= 1 or there is no memory
  void Reset();           // empty: the current byte is a 0
  void Destroy();
  bool AddByte(uint8_t b);  // false when the ring was full (the oldest unread byte is dropped) or absent
  bool AreBytesInBuffer();
  void NextByte();     // the next unread byte becomes the current one
  uint8_t ReadByte();  // the current byte, 0 without a ring
  bool IsCreated();

private:
  std::mutex lock;
  uint8_t *buffer = nullptr;
  int size = 0;
  int read_pos = 0, write_pos = 1;

  int after(int pos) const { return pos + 1 == size ? 0 : pos + 1; }
};

#endif
