#include "input/host/portio.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

const int WAIT_MS = 200;    // longest a device thread waits before it looks at its flags again
const int PAUSED_MS = 20;   // how often a paused thread looks again

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Speed {
  int baud;
  speed_t code;
};
const Speed speeds[] = {{50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},
                        {200, B200},   {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
                        {2400, B2400}, {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                        {57600, B57600}, {115200, B115200}};

// The standard rate nearest to the one asked for, the lower one on a tie.
speed_t nearest_speed(int baud) {
  const Speed *best = &speeds[0];
  for (const Speed &s : speeds) {
    if (std::abs(long(s.baud) - baud) < std::abs(long(best->baud) - baud)) best = &s;
  }
  return best->code;
}

}  // namespace

TPortIO::TPortIO(const char *path, bool output, bool input, int slot) {
  if (path) Open(path, output, input, slot);
}

TPortIO::~TPortIO() { Close(); }

int TPortIO::Open(const char *path, bool output, bool input, int slot) {
  Close();
  if (!output && !input) return 1;
  int mode = (output && input) || slot == PORTIO_TYPE_PAIR_HALF ? O_RDWR : input ? O_RDONLY : O_WRONLY;
  // Never blocking: a named pipe without a reader does not hold up the caller (opening it
  // for writing only then fails), and the threads wait on the device with poll.
  fd = open(path, mode | O_NOCTTY | O_NONBLOCK);
  if (fd == -1) return 1;
  Type = slot;
  OutPause = InPause = true;
  SetupCOM(115200, false, 0, 0, false, 0, ONESTOPBIT, 8);
  try {
    if (input) {
      if (!InpBuf.Create(PORTIO_BUF_SIZE)) throw std::bad_alloc();
      InFinished = false;
      InThread = std::thread(&TPortIO::input_thread, this);
    }
    if (output) {
      if (!OutBuf.Create(PORTIO_BUF_SIZE)) throw std::bad_alloc();
      OutFinished = false;
      OutThread = std::thread(&TPortIO::output_thread, this);
    }
  } catch (const std::exception &) {
    InFinished = !InThread.joinable();
    OutFinished = !OutThread.joinable();
    Close();
    return 1;
  }
  return 0;
}

void TPortIO::Close() {
  if (fd == -1) return;
  {
    std::lock_guard<std::mutex> guard(OutMutex);
    stop = true;
    OutWait.notify_all();
  }
  // Each thread sees the flag within one bounded wait: they are asked to end, never
  // cancelled, so none can leave a ring's or the port's lock held.
  if (InThread.joinable()) InThread.join();
  if (OutThread.joinable()) OutThread.join();
  tcflush(fd, TCIOFLUSH);
  close(fd);
  fd = -1;
  stop = false;
  InpBuf.Destroy();
  OutBuf.Destroy();
  InCount = OutCount = 0;
  outputting = false;
}

void TPortIO::input_thread() {
  while (!stop) {
    if (InPause) {
      sleep_ms(PAUSED_MS);
      continue;
    }
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, WAIT_MS) <= 0) continue;
    uint8_t b;
    ssize_t got = read(fd, &b, 1);
    if (got == 1) {
      bool was_empty = !InpBuf.AreBytesInBuffer();
      InpBuf.AddByte(b);
      if (was_empty && lpInNotifyProc) lpInNotifyProc();
      InCount++;
    } else if (got == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      sleep_ms(WAIT_MS);  // at the end of a file, or a pipe without a writer: look again later
    }
  }
  InFinished = true;
}

void TPortIO::output_thread() {
  // A reader that goes away makes writes fail instead of ending the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::unique_lock<std::mutex> lock(OutMutex);
  while (!stop) {
    if (OutPause) {
      lock.unlock();
      sleep_ms(PAUSED_MS);
      lock.lock();
      continue;
    }
    if (!outputting) {
      OutWait.wait(lock, [this] { return stop || outputting; });
      continue;
    }
    uint8_t b = OutBuf.ReadByte();
    lock.unlock();
    bool done = false;
    while (!done && !stop) {
      ssize_t n = write(fd, &b, 1);
      if (n == 1) {
        done = true;
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, WAIT_MS);
      } else {
        done = true;  // a write error: the byte is dropped
      }
    }
    lock.lock();
    if (!done) continue;  // stopping: the byte stays unsent
    OutCount++;
    bool emptied = false;
    if (OutBuf.AreBytesInBuffer()) {
      OutBuf.NextByte();
    } else {
      outputting = false;
      emptied = true;
    }
    if (emptied && lpOutNotifyProc) {
      lock.unlock();
      lpOutNotifyProc();
      lock.lock();
    }
  }
  OutFinished = true;
}

// The byte goes into the ring under the port's mutex: added outside it, the output
// thread could send it and go idle before the check below, which would then start
// the thread on the byte a second time.
bool TPortIO::OutputByte(uint8_t b) {
  if (fd == -1 || !OutBuf.IsCreated()) return false;
  std::lock_guard<std::mutex> guard(OutMutex);
  bool kept = OutBuf.AddByte(b);
  if (!outputting) {
    OutBuf.NextByte();
    outputting = true;
    OutWait.notify_one();
  }
  return kept;
}

int TPortIO::SetupCOM(int baud, bool xon_xoff, int rts_control, int, bool parity_on, int parity_type,
                      int stop_bits, int data_bits) {
  if (fd == -1) return -1;
  if (Type != PORTIO_TYPE_SERIAL) return Type;
  termios t;
  if (tcgetattr(fd, &t) != 0) return -1;
  t.c_cflag |= CREAD | HUPCL | CLOCAL;
  t.c_cflag &= ~tcflag_t(CRTSCTS | PARENB | PARODD | CSTOPB | CSIZE);
  t.c_lflag &= tcflag_t(IEXTEN | FLUSHO);
  t.c_iflag &= tcflag_t(IGNCR | IUTF8);
  t.c_oflag &= tcflag_t(ONOCR);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 1;
  speed_t speed = nearest_speed(baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (xon_xoff) t.c_iflag |= IXON | IXOFF;
  if (rts_control) t.c_cflag |= CRTSCTS;
  if (parity_on) {
    t.c_cflag |= PARENB;
    t.c_iflag |= INPCK;  // received bytes are checked; they are neither echoed nor stripped
  }
  if (parity_type == 1) t.c_cflag |= PARODD;
  if (stop_bits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  switch (data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  return tcsetattr(fd, TCSAFLUSH, &t);
}

int TPortIO::GetModemFlags() {
  if (fd == -1) return 0;
  if (Type != PORTIO_TYPE_SERIAL) return MS_CTS_ON;
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return MS_CTS_ON;
  int flags = MS_CTS_ON;  // clear to send is always reported
  if (lines & TIOCM_CTS) flags |= MS_CTS_ON;
  if (lines & TIOCM_CAR) flags |= MS_RLSD_ON;
  if (lines & TIOCM_RNG) flags |= MS_RING_ON;
  if (lines & TIOCM_DSR) flags |= MS_DSR_ON;
  return flags;
}

bool TPortIO::set_modem_line(int bit, bool on) {
  if (fd == -1 || Type != PORTIO_TYPE_SERIAL) return false;
  int lines = 0;
  ioctl(fd, TIOCMGET, &lines);
  lines = on ? lines | bit : lines & ~bit;
  ioctl(fd, TIOCMSET, &lines);
  return true;
}

bool TPortIO::SetDTR(bool on) { return set_modem_line(TIOCM_DTR, on); }
bool TPortIO::SetRTS(bool on) { return set_modem_line(TIOCM_RTS, on); }

bool TPortIO::StartBreak() {
  if (fd == -1 || Type != PORTIO_TYPE_SERIAL) return false;
  ioctl(fd, TIOCSBRK, 0);
  return true;
}

bool TPortIO::EndBreak() {
  if (fd == -1 || Type != PORTIO_TYPE_SERIAL) return false;
  ioctl(fd, TIOCCBRK, 0);
  return true;
}
