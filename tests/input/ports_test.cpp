// The ST's ports without hardware: the serial port on a pseudo-terminal, the printer and
// MIDI on named pipes and files, the loopback; the device threads and their rings.
// These tests also run under ThreadSanitizer (scripts/test.sh --tsan).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../machine/machine_fixture.h"
#include "../storage/disk_fixtures.h"
#include "input/host/port_devices.h"
#include "input/host/portio.h"
#include "input/rs232.h"
#include "input/stports.h"
#include "machine/acia.h"
#include "sound/psg.h"

namespace {

using Clock = std::chrono::steady_clock;

int elapsed_ms(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Waits up to 2 s for a condition that another thread brings about.
template <typename F> bool eventually(F done) {
  for (int i = 0; i < 400; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A pseudo-terminal: the emulator opens the slave as its serial device; the test
// is the far end on the master.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master)) return;
    slave = ptsname(master);
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  termios attrs() const {
    termios t = {};
    tcgetattr(master, &t);
    return t;
  }
  Bytes read_all(size_t n, int ms = 2000) const {
    Bytes got;
    Clock::time_point t0 = Clock::now();
    while (got.size() < n && elapsed_ms(t0) < ms) {
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t b[256];
      ssize_t k = read(master, b, sizeof b);
      if (k > 0) got.insert(got.end(), b, b + k);
    }
    return got;
  }
};

double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The receiver status, which a device thread also sets.
uint8_t rsr() { return __atomic_load_n(&mfp_reg[MFPR_RSR], __ATOMIC_SEQ_CST); }

// ---------------------------------------------------------------- rings

TEST(CircularBufferTest, FullRingDropsTheOldestByte) {
  CircularBuffer ring(8);
  for (int b = 1; b <= 7; b++) EXPECT_TRUE(ring.AddByte(uint8_t(b)));
  EXPECT_FALSE(ring.AddByte(8));  // the 8th drops the 1st
  Bytes got;
  while (ring.AreBytesInBuffer()) {
    ring.NextByte();
    got.push_back(ring.ReadByte());
  }
  EXPECT_EQ(got, (Bytes{2, 3, 4, 5, 6, 7, 8}));
  ring.AddByte(9);
  ring.Reset();
  EXPECT_FALSE(ring.AreBytesInBuffer());
  EXPECT_EQ(ring.ReadByte(), 0);
  CircularBuffer none;
  EXPECT_FALSE(none.AddByte(1));
  EXPECT_EQ(none.ReadByte(), 0);
  EXPECT_FALSE(none.Create(1));
  EXPECT_TRUE(none.Create(2));
  EXPECT_FALSE(none.Create(2));  // it exists already
}

// ---------------------------------------------------------------- host devices

TEST(PortIOTest, SerialLineSettingsAreSeenOnTheOtherSide) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  TPortIO port(pty.slave.c_str(), true, true, PORTIO_TYPE_SERIAL);
  ASSERT_TRUE(port.IsOpen());
  termios t = pty.attrs();  // opening sets 115200 baud, 8 data bits, raw
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // A Linux pseudo-terminal keeps the speed, the stop bits and the parity type as set, but
  // always reports 8 data bits and no parity: those two are seen on the word (below).
  struct {
    int baud, parity_type, stop;
    speed_t speed;
    tcflag_t parity_odd, stop_flag;
  } cases[] = {
      {9600, 0, ONESTOPBIT, B9600, 0, 0},
      {300, 1, TWOSTOPBITS, B300, PARODD, CSTOPB},
      {4800, 2, ONE5STOPBITS, B4800, 0, 0},
      {40000, 0, ONESTOPBIT, B38400, 0, 0},  // the nearer standard rate
      {50000, 0, ONESTOPBIT, B57600, 0, 0},
      {48000, 0, ONESTOPBIT, B38400, 0, 0},  // a tie takes the lower
      {1000000, 0, ONESTOPBIT, B115200, 0, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(port.SetupCOM(c.baud, false, 0, 0, true, c.parity_type, c.stop, 7), 0);
    t = pty.attrs();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & PARODD, c.parity_odd);
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop_flag);
    EXPECT_EQ(t.c_iflag & INPCK, tcflag_t(INPCK));  // parity checks the bytes received...
    EXPECT_EQ(t.c_lflag & (ECHO | ECHOE | ECHOK), 0u);  // ...and never echoes them back
    EXPECT_EQ(t.c_iflag & (ISTRIP | PARMRK), 0u);
  }
  port.SetupCOM(9600, true, 1, 0, false, 0, ONESTOPBIT, 8);
  t = pty.attrs();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(CRTSCTS));
  EXPECT_TRUE(port.StartBreak());
  EXPECT_TRUE(port.EndBreak());
  EXPECT_EQ(port.GetModemFlags() & MS_CTS_ON, MS_CTS_ON);
  port.Close();
  EXPECT_EQ(port.SetupCOM(9600, false, 0, 0, false, 0, ONESTOPBIT, 8), -1);
  EXPECT_EQ(port.GetModemFlags(), 0);
  EXPECT_FALSE(port.StartBreak());
}

// Both threads run at once; every byte crosses in order both ways.
TEST(PortIOTest, NoByteIsLostBetweenTheRingsAndTheDevice) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  TPortIO port(pty.slave.c_str(), true, true, PORTIO_TYPE_SERIAL);
  ASSERT_TRUE(port.IsOpen());
  port.InPause = port.OutPause = false;
  const int N = 10000, WINDOW = 2000;
  std::atomic<int> consumed{0}, echoed_out{0};
  std::atomic<bool> out_ok{true};
  // The far end writes a pattern and reads what the emulator sends.
  std::thread far([&] {
    int written = 0, received = 0;
    Clock::time_point t0 = Clock::now();
    while ((written < N || received < N) && elapsed_ms(t0) < 20000) {
      if (written < N && written - consumed.load() < WINDOW) {
        uint8_t b = uint8_t(written * 7);
        if (write(pty.master, &b, 1) == 1) written++;
      }
      uint8_t in[512];
      ssize_t k = read(pty.master, in, sizeof in);
      for (ssize_t i = 0; i < k; i++) {
        if (in[i] != uint8_t(received * 13)) out_ok = false;
        received++;
      }
      echoed_out = received;
      if (k <= 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  int sent = 0, got = 0;
  bool in_ok = true;
  Clock::time_point t0 = Clock::now();
  while ((sent < N || got < N) && elapsed_ms(t0) < 20000) {
    bool progressed = false;
    if (sent < N && sent - echoed_out.load() < WINDOW) {
      EXPECT_TRUE(port.OutputByte(uint8_t(sent * 13)));
      sent++;
      progressed = true;
    }
    if (port.AreBytesToRead()) {
      port.NextByte();
      if (port.ReadByte() != uint8_t(got * 7)) in_ok = false;
      consumed = ++got;
      progressed = true;
    }
    if (!progressed) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  far.join();
  EXPECT_EQ(got, N);
  EXPECT_EQ(echoed_out.load(), N);
  EXPECT_TRUE(in_ok);
  EXPECT_TRUE(out_ok);
}

TEST(PortIOTest, ClosingEndsThreadsThatWaitOnASilentDevice) {
  Pty pty;
  TPortIO port(pty.slave.c_str(), true, true, PORTIO_TYPE_SERIAL);
  ASSERT_TRUE(port.IsOpen());
  port.InPause = port.OutPause = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Clock::time_point t0 = Clock::now();
  port.Close();
  EXPECT_LT(elapsed_ms(t0), 450);
  EXPECT_FALSE(port.IsOpen());
}

TEST(PortIOTest, InputAtEndOfFileDoesNotSpin) {
  ScratchFolder dir;
  write_file(dir / "empty", Bytes());
  std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TPortIO file((dir / "empty").c_str(), false, true, PORTIO_TYPE_UNKNOWN);
  TPortIO pipe(fifo.c_str(), false, true, PORTIO_TYPE_UNKNOWN);  // no writer: hung up at once
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(pipe.IsOpen());
  file.InPause = pipe.InPause = false;
  double cpu = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(cpu_seconds() - cpu, 0.1);
  // A writer that comes later is still heard.
  int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  uint8_t b = 0x42;
  ASSERT_EQ(write(w, &b, 1), 1);
  EXPECT_TRUE(eventually([&] { return pipe.AreBytesToRead(); }));
  pipe.NextByte();
  EXPECT_EQ(pipe.ReadByte(), 0x42);
  close(w);
}

// ---------------------------------------------------------------- the emulated ports

class PortsTest : public MachineTest {
protected:
  ScratchFolder dir;
  void SetUp() override {
    MachineTest::SetUp();
    port_devices_use_host();
    KVLOption.HD6301Emu = 0;
    ACIA_Reset(ACIA_MIDI, true);
    mfp_reset(true);
    psg_reg[PSGR_MIXER] = 0xFF;
    runstate = RUNSTATE_STOPPED;
    for (TSTPort &p : STPort) {
      p.Close();
      p.Type = PORTTYPE_NONE;
    }
  }
  void TearDown() override {
    for (TSTPort &p : STPort) p.Close();
    runstate = RUNSTATE_STOPPED;
  }
  // Scan lines go by: the news from the device threads, then the due jobs.
  static void lines(int n) {
    for (int i = 0; i < n; i++) {
      int c = hbl_count.load();
      hbl_count = c + 1;
      ports_take_notices();
      if (agenda_length && hbl_count.load() - agenda_next_time >= 0) agenda_process();
    }
  }
  // Lines until the condition holds, at most max; the number of lines, or -1.
  template <typename F> static int lines_until(F done, int max = 100000) {
    for (int i = 1; i <= max; i++) {
      lines(1);
      if (done()) return i;
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  static bool open_port(int p, int type, EasyStr *error = nullptr, EasyStr *title = nullptr) {
    EasyStr e, t;
    STPort[p].Type = type;
    bool ok = STPort[p].Create(e, t, false);
    if (error) *error = e;
    if (title) *title = t;
    return ok;
  }
  static void start_running() {
    runstate = RUNSTATE_RUNNING;
    PortsRunStart();
  }
  static bool pending(int ch) { return mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)] & mfp_channel_bit(ch); }
  // 9600 baud: timer D prescaler 4, data 2, divide by 16, 8 data bits, one stop bit.
  static void serial_9600() {
    mfp_write_reg(MFPR_TDDR, 2);
    mfp_write_reg(MFPR_TCDCR, 0x01);
    mfp_write_reg(MFPR_UCR, 0x88);
    mfp_write_reg(MFPR_RSR, 0x01);
    mfp_write_reg(MFPR_TSR, 0x01);
  }
};

TEST_F(PortsTest, SerialPortOnAPseudoTerminal) {
  Pty pty;
  STPort[SERIAL_PORT].PortDev[PORTIO_TYPE_SERIAL] = pty.slave.c_str();
  ASSERT_TRUE(open_port(SERIAL_PORT, PORTTYPE_COM));
  mfp_write_reg(MFPR_IERA, 0xFF);
  serial_9600();
  start_running();
  EXPECT_EQ(rs232_bits_per_word, 10);
  termios t = pty.attrs();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  // 6 data bits, even parity, two stop bits: renewed before the next byte goes out.
  mfp_write_reg(MFPR_UCR, 0x80 | 0x40 | 0x18 | 0x06);
  EXPECT_TRUE(UpdateBaud);
  mfp_write_reg(MFPR_UDR, 0xC1);
  t = pty.attrs();
  EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), tcflag_t(CSTOPB));
  EXPECT_EQ(t.c_iflag & INPCK, tcflag_t(INPCK));
  EXPECT_EQ(pty.read_all(1), Bytes{0x01});  // masked to the word length
  mfp_write_reg(MFPR_UCR, 0x88);
  lines(rs232_hbls_per_word + 1);

  // A byte from the far end: the character-in-progress bit at once, the byte a word later.
  uint8_t b = 0x5A;
  ASSERT_EQ(write(pty.master, &b, 1), 1);
  ASSERT_TRUE(eventually([] { return (rsr() & MFP_RSR_CHAR_IN_PROGRESS) != 0; }));
  EXPECT_GT(lines_until([] { return (rsr() & MFP_RSR_BUFFER_FULL) != 0; }), 0);
  EXPECT_TRUE(pending(MFP_INT_RECEIVE_FULL));
  EXPECT_EQ(mfp_read_reg(MFPR_UDR), 0x5A);

  // A break: the transmit-error channel at every word boundary until it ends.
  mfp_reg[MFPR_IPRA] = mfp_reg[MFPR_IPRB] = 0;
  mfp_write_reg(MFPR_TSR, 0x09);
  lines(rs232_hbls_per_word);
  EXPECT_TRUE(pending(MFP_INT_TRANSMIT_ERROR));
  mfp_write_reg(MFPR_TSR, 0x01);
  EXPECT_EQ(agenda_get_queue_pos(agenda_serial_break_boundary), -1);
}

// Timer D control 1 and data 2 with UCR 0x88 give 9600 baud and 10-bit words; no value
// of the registers divides by zero or overflows.
TEST_F(PortsTest, LineSpeedArithmetic) {
  serial_9600();
  EXPECT_EQ(rs232_bits_per_word, 10);
  EXPECT_EQ(rs232_hbls_per_word, 15700 * 4 * 2 * 16 * 10 / 2451134);
  mfp_write_reg(MFPR_TCDCR, 0x00);  // timer D stopped: no word ever completes
  EXPECT_EQ(rs232_hbls_per_word, int(CpuNormalHz));
  mfp_write_reg(MFPR_UCR, 0x00);
  EXPECT_EQ(rs232_bits_per_word, 10);
  for (int control = 1; control < 8; control++) {
    for (int data : {0, 1, 255}) {
      for (int ucr : {0x00, 0x80, 0x98, 0xE0}) {
        for (int freq : {50, 72}) {
          shifter_freq = freq;
          mfp_reg[MFPR_TDDR] = uint8_t(data);
          mfp_write_reg(MFPR_UCR, uint8_t(ucr));
          RS232_CalculateBaud(ucr & 0x80, control, true);
          EXPECT_GE(rs232_hbls_per_word, 1);
        }
      }
    }
  }
  shifter_freq = 50;
}

TEST_F(PortsTest, SerialLoopbackReturnsEachByteAWordLater) {
  ASSERT_TRUE(open_port(SERIAL_PORT, PORTTYPE_LOOP));
  mfp_write_reg(MFPR_IERA, 0x1C);  // receive full, receive error, transmit empty
  serial_9600();
  mfp_write_reg(MFPR_UDR, 0x33);
  EXPECT_TRUE(rsr() & MFP_RSR_CHAR_IN_PROGRESS);
  EXPECT_EQ(lines_until([] { return (rsr() & MFP_RSR_BUFFER_FULL) != 0; }), rs232_hbls_per_word + 1);
  EXPECT_TRUE(pending(MFP_INT_RECEIVE_FULL));
  EXPECT_TRUE(pending(MFP_INT_TRANSMIT_EMPTY));
  // A second byte before the first is read: an overrun, reported on the read.
  mfp_write_reg(MFPR_UDR, 0x44);
  lines(rs232_hbls_per_word + 2);
  mfp_reg[MFPR_IPRA] = 0;
  EXPECT_EQ(mfp_read_reg(MFPR_UDR), 0x33);
  EXPECT_TRUE(rsr() & MFP_RSR_OVERRUN);
  EXPECT_TRUE(pending(MFP_INT_RECEIVE_ERROR));
  EXPECT_FALSE(pending(MFP_INT_RECEIVE_FULL));
}

TEST_F(PortsTest, UsartLoopbackModeNeverReachesThePort) {
  STPort[SERIAL_PORT].File = (dir / "serial.dmp").c_str();
  ASSERT_TRUE(open_port(SERIAL_PORT, PORTTYPE_FILE));
  serial_9600();
  mfp_write_reg(MFPR_TSR, 0x07);
  mfp_write_reg(MFPR_UDR, 0x77);
  lines(rs232_hbls_per_word + 1);
  EXPECT_TRUE(rsr() & MFP_RSR_BUFFER_FULL);
  EXPECT_EQ(mfp_read_reg(MFPR_UDR), 0x77);
  mfp_write_reg(MFPR_TSR, 0x01);
  mfp_write_reg(MFPR_UDR, 0x78);
  EXPECT_EQ(read_file(dir / "serial.dmp"), Bytes{0x78});
  // A file as the serial port: clear to send on, carrier and ring off (active low).
  RS232_VBL(0);
  EXPECT_EQ(mfp_reg[MFPR_GPIP] & 0x46, 0x42);
}

TEST_F(PortsTest, PrinterOnANamedPipe) {
  std::string fifo = dir / "lp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  STPort[PARALLEL_PORT].PortDev[PORTIO_TYPE_PARALLEL] = fifo.c_str();
  // No reader yet: the port is not opened, start-up does not wait, and the user is told.
  EasyStr error, title;
  Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(open_port(PARALLEL_PORT, PORTTYPE_PARALLEL, &error, &title));
  EXPECT_LT(elapsed_ms(t0), 500);
  EXPECT_STREQ(title.c_str(), "Port Error");
  EXPECT_EQ(std::string(error.c_str()).find("Could not open device " + fifo + "\n\n"), 0u);
  EXPECT_FALSE(STPort[PARALLEL_PORT].IsOpen());
  UpdateCentronicsBusyBit();
  EXPECT_TRUE(mfp_reg[MFPR_GPIP] & 1);  // no printer: busy

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(open_port(PARALLEL_PORT, PORTTYPE_PARALLEL));
  for (uint8_t b : {0x1B, 0x40, 0x41}) EXPECT_TRUE(STPort[PARALLEL_PORT].OutputByte(b));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  uint8_t buf[16];
  EXPECT_LT(read(reader, buf, sizeof buf), 1);  // stopped: the bytes wait in the ring
  UpdateCentronicsBusyBit();
  EXPECT_TRUE(mfp_reg[MFPR_GPIP] & 1);  // still sending
  start_running();
  Bytes got;
  eventually([&] {
    ssize_t k = read(reader, buf, sizeof buf);
    if (k > 0) got.insert(got.end(), buf, buf + k);
    return got.size() >= 3;
  });
  EXPECT_EQ(got, (Bytes{0x1B, 0x40, 0x41}));
  // The emptied ring is noticed and the busy line drops.
  EXPECT_GT(lines_until([] { return !(mfp_reg[MFPR_GPIP] & 1); }, 2000), 0);
  close(reader);
}

TEST_F(PortsTest, MidiInFromANamedPipeAndOutToAFile) {
  std::string fifo = dir / "midi";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  STPort[MIDI_PORT].PortDev[PORTIO_TYPE_MIDI] = fifo.c_str();
  STPort[MIDI_PORT].AllowIO[PORTIO_TYPE_MIDI][0] = false;  // input only
  ASSERT_TRUE(open_port(MIDI_PORT, PORTTYPE_MIDI));
  acia_io_write(0xFFFC04, 0x95);
  start_running();
  int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  const uint8_t note[3] = {0x90, 0x3C, 0x7F};
  ASSERT_EQ(write(w, note, 3), 3);
  Bytes got;
  for (int i = 0; i < 3; i++) {
    ASSERT_GT(lines_until([] { return acia[ACIA_MIDI].rx_not_read != 0; }), 0);
    EXPECT_TRUE(acia[ACIA_MIDI].irq);
    EXPECT_FALSE(mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_ACIA_BIT));
    got.push_back(acia_io_read(0xFFFC06));
  }
  EXPECT_EQ(got, Bytes(note, note + 3));
  close(w);

  STPort[MIDI_PORT].File = (dir / "midi.dmp").c_str();
  write_file(dir / "midi.dmp", Bytes{0x01});
  ASSERT_TRUE(open_port(MIDI_PORT, PORTTYPE_FILE));
  EXPECT_TRUE(STPort[MIDI_PORT].OutputByte(0xF8));
  EXPECT_EQ(read_file(dir / "midi.dmp"), (Bytes{0x01, 0xF8}));  // appended
  STPort[MIDI_PORT].File = (dir / "no folder/midi.dmp").c_str();
  EXPECT_TRUE(open_port(MIDI_PORT, PORTTYPE_FILE));  // silently closed
  EXPECT_FALSE(STPort[MIDI_PORT].IsOpen());
}

TEST_F(PortsTest, DevicesThatCannotOpen) {
  STPort[SERIAL_PORT].PortDev[PORTIO_TYPE_SERIAL] = (dir / "missing").c_str();
  EasyStr error, title;
  EXPECT_FALSE(open_port(SERIAL_PORT, PORTTYPE_COM, &error, &title));
  EXPECT_STREQ(title.c_str(), "Port Error");
  EXPECT_NE(std::string(error.c_str()).find("It may not exist"), std::string::npos);
  EXPECT_FALSE(STPort[SERIAL_PORT].IsOpen());
  EXPECT_EQ(STPort[SERIAL_PORT].GetModemFlags(), 0);
  STPort[SERIAL_PORT].OutputByte(1);  // the machine runs on without it
  // A slot that allows neither direction fails without a text (so no message box).
  STPort[PARALLEL_PORT].AllowIO[PORTIO_TYPE_UNKNOWN][0] = false;
  STPort[PARALLEL_PORT].AllowIO[PORTIO_TYPE_UNKNOWN][1] = false;
  EXPECT_FALSE(open_port(PARALLEL_PORT, PORTTYPE_UNKNOWN, &error, &title));
  EXPECT_TRUE(error.Empty());
  STPort[PARALLEL_PORT].AllowIO[PORTIO_TYPE_UNKNOWN][0] = true;
  // A pair whose input side is missing names that side.
  STPort[PARALLEL_PORT].PortDev[PORTIO_TYPE_PAIR_HALF] = "/dev/null";
  STPort[PARALLEL_PORT].InputDev = (dir / "no input").c_str();
  EXPECT_FALSE(open_port(PARALLEL_PORT, PORTTYPE_IN_OUT_PAIR, &error, &title));
  EXPECT_NE(std::string(error.c_str()).find("no input"), std::string::npos);
  EXPECT_FALSE(STPort[PARALLEL_PORT].IsOpen());
}

// A printer port of type file is always ready: nothing is ever still being sent.
TEST_F(PortsTest, PrinterFileIsNeverBusy) {
  STPort[PARALLEL_PORT].File = (dir / "printer.dmp").c_str();
  ASSERT_TRUE(open_port(PARALLEL_PORT, PORTTYPE_FILE));
  UpdateCentronicsBusyBit();
  EXPECT_FALSE(mfp_reg[MFPR_GPIP] & 1);
  EXPECT_TRUE(STPort[PARALLEL_PORT].OutputByte('A'));
  UpdateCentronicsBusyBit();
  EXPECT_FALSE(mfp_reg[MFPR_GPIP] & 1);
  EXPECT_EQ(read_file(dir / "printer.dmp"), Bytes{'A'});
}

}  // namespace
