/*
 * Keeps the ring's state in two positions, with a mutex taken by the methods so that two threads
 * can use it. The ring is empty when write_pos is just after read_pos and full when the two are
 * equal. A reader calls NextByte before ReadByte, which by itself only repeats the current byte.
 */
#include "input/circular_buffer.h"

#include <new>

CircularBuffer::CircularBuffer(int n) {
  if (n > 1) Create(n);
}

CircularBuffer::~CircularBuffer() { Destroy(); }

bool CircularBuffer::Create(int n) {
  std::lock_guard<std::mutex> guard(lock);
  if (buffer || n <= 1) return false;
  buffer = new (std::nothrow) uint8_t[n];
  if (!buffer) return false;
  size = n;
  buffer[0] = 0;
  read_pos = 0;
  write_pos = 1;
  return true;
}

void CircularBuffer::Reset() {
  std::lock_guard<std::mutex> guard(lock);
  if (!buffer) return;
  buffer[0] = 0;
  read_pos = 0;
  write_pos = 1;
}

void CircularBuffer::Destroy() {
  std::lock_guard<std::mutex> guard(lock);
  delete[] buffer;
  buffer = nullptr;
  size = 0;
}

bool CircularBuffer::AddByte(uint8_t b) {
  std::lock_guard<std::mutex> guard(lock);
  if (!buffer) return false;
  bool full = write_pos == read_pos;
  buffer[write_pos] = b;
  write_pos = after(write_pos);
  // In a full ring of 4 with both positions at 0, the new byte goes into slot 0 and both move to
  // 1, giving up the unread byte there.
  if (full) read_pos = after(read_pos);
  return !full;
}

bool CircularBuffer::AreBytesInBuffer() {
  std::lock_guard<std::mutex> guard(lock);
  return buffer && write_pos != after(read_pos);
}

void CircularBuffer::NextByte() {
  std::lock_guard<std::mutex> guard(lock);
  if (buffer && write_pos != after(read_pos)) read_pos = after(read_pos);
}

uint8_t CircularBuffer::ReadByte() {
  std::lock_guard<std::mutex> guard(lock);
  return buffer ? buffer[read_pos] : 0;
}

bool CircularBuffer::IsCreated() {
  std::lock_guard<std::mutex> guard(lock);
  return buffer != nullptr;
}
