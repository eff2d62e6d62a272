// A host character device or named pipe behind an emulated port: an input thread
// waits on the device and fills the input ring, an output thread drains the output
// ring into it. Every wait of both threads is bounded, so closing always ends them
// by asking; no thread is ever cancelled while it may hold a lock.
#ifndef VEMRA_INPUT_HOST_PORTIO_H
#define VEMRA_INPUT_HOST_PORTIO_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "input/circular_buffer.h"
#include "input/port_device.h"

const int PORTIO_BUF_SIZE = 8192;

class TPortIO {
public:
  TPortIO(const char *path = nullptr, bool output = true, bool input = true, int slot = PORTIO_TYPE_UNKNOWN);
  ~TPortIO();
  TPortIO(const TPortIO &) = delete;
  TPortIO &operator=(const TPortIO &) = delete;

  int Open(const char *path, bool output, bool input, int slot);  // 0 on success, 1 on failure
  void Close();
  bool IsOpen() const { return fd != -1; }
  bool OutputByte(uint8_t b);
  bool AreBytesToOutput() const { return outputting; }
  bool AreBytesToRead() { return InpBuf.AreBytesInBuffer(); }
  void NextByte() { InpBuf.NextByte(); }
  uint8_t ReadByte() { return InpBuf.ReadByte(); }
  int SetupCOM(int baud, bool xon_xoff, int rts_control, int dtr_control, bool parity_on, int parity_type,
               int stop_bits, int data_bits);
  int GetModemFlags();
  bool SetDTR(bool on);
  bool SetRTS(bool on);
  bool StartBreak();
  bool EndBreak();

  std::atomic<bool> OutPause{true}, InPause{true};
  PORTIO_NOTIFY lpInNotifyProc = nullptr, lpOutNotifyProc = nullptr;
  std::atomic<int> InCount{0}, OutCount{0};

private:
  int fd = -1;
  std::thread InThread, OutThread;
  std::condition_variable OutWait;
  std::mutex OutMutex;
  std::atomic<bool> InFinished{true}, OutFinished{true};
  int Type = PORTIO_TYPE_UNKNOWN;
  CircularBuffer InpBuf, OutBuf;
  std::atomic<bool> outputting{false};
  std::atomic<bool> stop{false};

  void input_thread();
  void output_thread();
  bool set_modem_line(int bit, bool on);
};

#endif
