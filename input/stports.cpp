/*
 * Connects each of the three emulated ports to a file, a host device or a loopback ring, whichever
 * Create() opened, and passes bytes and line states between them and the emulated chips. Host
 * devices are reached through port_device_ops alone. Their threads leave bits in port_notices,
 * which ports_take_notices() turns into agenda jobs. The input jobs then take one byte per run and
 * repeat until nothing is left. PortsRunStart() lets the devices move data and PortsRunEnd()
 * pauses them again.
 */
#include "input/stports.h"

#include <atomic>

#include "input/joystick.h"
#include "input/rs232.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "sound/psg.h"
#include "support/translate.h"

// index() works out a port's number from its address, so a TSTPort outside this array can't tell
// which port it is.
TSTPort STPort[3];
int MIDI_in_speed = 100;
int MIDI_out_volume = 65535;
int MIDI_in_sysex_max = 65536, MIDI_out_sysex_max = 65536;
int MIDI_out_running_status_flag = 1, MIDI_in_running_status_flag = 1;
int MIDI_in_n_sysex = 2, MIDI_out_n_sysex = 2;
const TPortDeviceOps *port_device_ops = nullptr;

namespace {

enum { NOTICE_MIDI_IN = 1, NOTICE_PARALLEL = 2, NOTICE_SERIAL_IN = 4 };
std::atomic<unsigned> port_notices{0};

const char *const default_devices[PORTIO_NUM_TYPES] = {"/dev/ttyS0", "/dev/lp0", "/dev/midi", "/dev/null", ""};

bool running() { return runstate == RUNSTATE_RUNNING; }

// A job is added only when none of its kind waits, so one chain of jobs drains a ring.
void add_job_once(LPAGENDAPROC job, int lines) {
  if (agenda_get_queue_pos(job) < 0) agenda_add(job, lines, 0);
}

int midi_byte_lines() { return ACIAClockToHBLS(acia[ACIA_MIDI].clock_divide, true); }

void midi_in_arrived() { add_job_once(agenda_midi_replace, midi_byte_lines() + 1); }

}  // namespace

int GetPortIOType(int type) {
  switch (type) {
    case PORTTYPE_MIDI: return PORTIO_TYPE_MIDI;
    case PORTTYPE_PARALLEL: return PORTIO_TYPE_PARALLEL;
    case PORTTYPE_COM: return PORTIO_TYPE_SERIAL;
    case PORTTYPE_IN_OUT_PAIR: return PORTIO_TYPE_PAIR_HALF;
    case PORTTYPE_UNKNOWN: return PORTIO_TYPE_UNKNOWN;
  }
  // -1 marks types with no host device behind them, such as a file or the loopback; Create() opens
  // no device for them.
  return -1;
}

// ---------------------------------------------------------------- TSTPort

TSTPort::TSTPort() {
  for (int s = 0; s < PORTIO_NUM_TYPES; s++) {
    PortDev[s] = default_devices[s];
    AllowIO[s][0] = true;
    AllowIO[s][1] = s == PORTIO_TYPE_SERIAL || s == PORTIO_TYPE_MIDI;
  }
}

TSTPort::~TSTPort() {
  if (port_device_ops) {
    if (PCPort) port_device_ops->close(PCPort);
    if (PCPortIn) port_device_ops->close(PCPortIn);
  }
  if (f) fclose(f);
  delete LoopBuf;
}

int TSTPort::index() const { return int(this - STPort); }

// Reopens the port by its current Type. False comes back only when a host device failed; a port
// with no device to open counts as a success. A failure is described in the error strings even if
// show_alert is false.
bool TSTPort::Create(EasyStr &error_text, EasyStr &error_title, bool show_alert) {
  Close();
  int port = index();
  PORTIO_NOTIFY in_notify = nullptr, out_notify = nullptr;
  if (port == MIDI_PORT) in_notify = MidiInBufNotEmpty;
  if (port == PARALLEL_PORT) in_notify = ParallelInputNotify, out_notify = ParallelOutputNotify;
  if (port == SERIAL_PORT) in_notify = SerialInBufNotEmpty;

  if (Type == PORTTYPE_FILE) {
    f = fopen(File.c_str(), "ab");  // a file that does not open leaves the port closed, unreported
    return true;
  }
  if (Type == PORTTYPE_LOOP) {
    LoopBuf = new CircularBuffer(PORT_LOOPBUF_SIZE);
    return true;
  }
  int slot = GetPortIOType(Type);
  if (slot < 0) return true;

  bool failed = false;
  EasyStr failed_path;
  auto open = [&](const EasyStr &path, bool out, bool in, int s) -> TPortIO * {
    TPortIO *p = port_device_ops ? port_device_ops->open(path.c_str(), out, in, s) : nullptr;
    if (!p) {
      failed = true;
      if (out || in) failed_path = path;
    }
    return p;
  };
  if (Type == PORTTYPE_IN_OUT_PAIR) {
    PCPort = open(PortDev[PORTIO_TYPE_PAIR_HALF], true, false, slot);
    // The input half is tried only after the output half opened. If it fails, the code below
    // closes the first, so a pair is never left half open.
    if (!failed) PCPortIn = open(InputDev, false, true, slot);
  } else {
    PCPort = open(PortDev[slot], AllowIO[slot][0], AllowIO[slot][1], slot);
  }
  if (failed) {
    error_title = Translation("Port Error");
    if (failed_path.NotEmpty()) {
      error_text = Translation("Could not open device") + " " + failed_path + "\n\n" +
                   Translation("It may not exist, it could be in use by another program or you may not "
                               "have permission to access it.");
    }
    if (PCPort) port_device_ops->close(PCPort);
    if (PCPortIn) port_device_ops->close(PCPortIn);
    PCPort = PCPortIn = nullptr;
  } else {
    for (TPortIO *p : {PCPort, PCPortIn}) {
      if (!p) continue;
      // The notify routines go in before the pause state is set. A device opened while the machine
      // is stopped stays paused until PortsRunStart().
      port_device_ops->set_notify(p, in_notify, out_notify);
      port_device_ops->set_paused(p, true, !running());
      port_device_ops->set_paused(p, false, !running());
    }
    if (running()) {
      if (port == PARALLEL_PORT) UpdateCentronicsBusyBit();
      if (port == SERIAL_PORT) {
        SetDTR(YM2149.PortA() & 0x10);
        SetRTS(YM2149.PortA() & 0x08);
      }
    }
  }
  if (show_alert && failed && error_text.NotEmpty()) Alert(error_text.c_str(), error_title.c_str(), MB_ICONEXCLAMATION);
  CheckResetDisplay(false);
  return !failed;
}

void TSTPort::Close() {
  for (TPortIO **p : {&PCPort, &PCPortIn}) {
    if (*p && port_device_ops) port_device_ops->close(*p);
    *p = nullptr;
  }
  if (f) fclose(f);
  f = nullptr;
  delete LoopBuf;
  LoopBuf = nullptr;
  // Comes after the handles are cleared, as the busy line depends on whether the port is open.
  if (running() && index() == PARALLEL_PORT) UpdateCentronicsBusyBit();
  CheckResetDisplay(false);
}

bool TSTPort::OutputByte(uint8_t b) {
  if (f) {
    fputc(b, f);
    // Flushed per byte, so the file is up to date even while the port stays open.
    fflush(f);
    return true;
  }
  if (PCPort) return port_device_ops->output_byte(PCPort, b);
  if (LoopBuf) {
    // Taken before the byte goes in: only the change from empty needs a job, as a running one
    // picks up later bytes itself.
    bool was_empty = !LoopBuf->AreBytesInBuffer();
    bool kept = LoopBuf->AddByte(b);
    if (was_empty) {
      if (index() == MIDI_PORT) midi_in_arrived();
      if (index() == SERIAL_PORT) serial_in_arrived();
    }
    return kept;
  }
  // With nothing connected the byte vanishes and counts as sent.
  return true;
}

bool TSTPort::AreBytesToRead() {
  if (TPortIO *p = input_side()) return port_device_ops->are_bytes_to_read(p);
  return LoopBuf && LoopBuf->AreBytesInBuffer();
}

void TSTPort::NextByte() {
  if (TPortIO *p = input_side()) port_device_ops->next_byte(p);
  else if (LoopBuf) LoopBuf->NextByte();
}

uint8_t TSTPort::ReadByte() {
  if (TPortIO *p = input_side()) return port_device_ops->read_byte(p);
  return LoopBuf ? LoopBuf->ReadByte() : 0;
}

// A file or the loopback takes a byte at once, so only a device can have output waiting.
bool TSTPort::AreBytesToOutput() { return PCPort && port_device_ops->are_bytes_to_output(PCPort); }

void TSTPort::StartOutput() {
  if (PCPort) port_device_ops->set_paused(PCPort, true, false);
}
void TSTPort::StopOutput() {
  if (PCPort) port_device_ops->set_paused(PCPort, true, true);
}
void TSTPort::StartInput() {
  if (TPortIO *p = input_side()) port_device_ops->set_paused(p, false, false);
}
void TSTPort::StopInput() {
  if (TPortIO *p = input_side()) port_device_ops->set_paused(p, false, true);
}

void TSTPort::Reset() {
  if (LoopBuf) LoopBuf->Reset();
}

int TSTPort::SetupCOM(int baud, bool xon_xoff, int rts_control, int dtr_control, bool parity_on,
                      int parity_type, int stop_bits, int data_bits) {
  if (Type != PORTTYPE_COM || !PCPort) return -1;
  return port_device_ops->setup_com(PCPort, baud, xon_xoff, rts_control, dtr_control, parity_on, parity_type,
                                    stop_bits, data_bits);
}

int TSTPort::GetModemFlags() {
  if (PCPort) return port_device_ops->get_modem_flags(PCPort);
  // A file or loopback reports clear to send, so a program that waits for the line goes on; a
  // closed port reports no line at all.
  return IsOpen() ? MS_CTS_ON : 0;
}

void TSTPort::SetDTR(bool on) {
  if (PCPort) port_device_ops->set_dtr(PCPort, on);
}
void TSTPort::SetRTS(bool on) {
  if (PCPort) port_device_ops->set_rts(PCPort, on);
}
void TSTPort::StartBreak() {
  if (PCPort) port_device_ops->start_break(PCPort);
}
void TSTPort::EndBreak() {
  if (PCPort) port_device_ops->end_break(PCPort);
}

// ---------------------------------------------------------------- all ports

void PortsOpenAll() {
  for (TSTPort &p : STPort) {
    EasyStr text, title;
    p.Create(text, title, true);
  }
}

void PortsRunStart() {
  for (TSTPort &p : STPort) {
    p.StartInput();
    p.StartOutput();
  }
  // Applied at once, which with timer D running also settles a change left waiting in UpdateBaud.
  RS232_CalculateBaud(mfp_reg[MFPR_UCR] & 0x80, mfp_get_timer_control_register(MFP_TIMER_D), true);
  STPort[SERIAL_PORT].SetDTR(YM2149.PortA() & 0x10);
  STPort[SERIAL_PORT].SetRTS(YM2149.PortA() & 0x08);
  RS232_VBL(0);
  UpdateCentronicsBusyBit();
}

void PortsRunEnd() {
  for (TSTPort &p : STPort) {
    p.StopInput();
    p.StopOutput();
  }
}

// ---------------------------------------------------------------- news from the device threads

void MidiInBufNotEmpty() { port_notices.fetch_or(NOTICE_MIDI_IN); }
void ParallelInputNotify() { port_notices.fetch_or(NOTICE_PARALLEL); }
void ParallelOutputNotify() { port_notices.fetch_or(NOTICE_PARALLEL); }

void SerialInBufNotEmpty() {
  // Runs on a device thread. The receiver status may be changed here because its updates are
  // atomic; the agenda is left to ports_take_notices().
  mfp_rsr_or(MFP_RSR_CHAR_IN_PROGRESS);
  port_notices.fetch_or(NOTICE_SERIAL_IN);
}

void ports_take_notices() {
  if (!port_notices.load(std::memory_order_relaxed)) return;
  // Reads and clears in one step, so a notice set meanwhile is either taken now or stays for the
  // next call. A value of 5 means MIDI and serial input.
  unsigned n = port_notices.exchange(0);
  if (n & NOTICE_MIDI_IN) midi_in_arrived();
  if (n & NOTICE_PARALLEL) add_job_once(agenda_check_centronics_interrupt, 1);
  if (n & NOTICE_SERIAL_IN) serial_in_arrived();
}

// ---------------------------------------------------------------- MIDI in

void agenda_midi_replace(int) {
  TSTPort &port = STPort[MIDI_PORT];
  if (!port.AreBytesToCome()) return;
  port.NextByte();
  uint8_t b = port.ReadByte();
  ACIA_STRUCT &a = acia[ACIA_MIDI];
  if (KVLOption.HD6301Emu) {
    // Bit 0 says the last byte is still unread. If clear, the new byte goes in and overrun bit 5
    // is cleared; if set, the new byte is dropped and an overrun is noted.
    if (!(a.SR & 0x01)) {
      a.RDR = b;
      a.SR = uint8_t((a.SR | 0x01) & ~0x20);
    } else if (a.overrun != ACIA_OVERRUN_YES) {
      a.overrun = ACIA_OVERRUN_COMING;
    }
    if (a.CR & 0x80) a.SR |= 0x80;
    ACIA_drive_irq_line();
  } else {
    ACIA_receive(ACIA_MIDI, b);
  }
  if (port.AreBytesToCome()) agenda_add(agenda_midi_replace, midi_byte_lines(), 0);
}

// ---------------------------------------------------------------- the printer

void UpdateCentronicsBusyBit() {
  if (stick[7] & 0x10) return;  // the parallel-port joystick drives the line
  TSTPort &port = STPort[PARALLEL_PORT];
  bool busy = true;
  // A closed port stays busy. Bit 7 of the mixer register makes port B an output: busy then means
  // bytes still going out, otherwise bytes waiting to be read.
  if (port.IsOpen()) busy = (psg_reg[PSGR_MIXER] & 0x80) ? port.AreBytesToOutput() : port.AreBytesToRead();
  mfp_gpip_set_bit(MFP_GPIP_CENTRONICS_BIT, busy);
}

void agenda_check_centronics_interrupt(int) {
  UpdateCentronicsBusyBit();
  TSTPort &port = STPort[PARALLEL_PORT];
  // Checks again every 2 lines while bytes wait on either side; once both are empty the job ends
  // and a later notice starts it anew.
  if (port.AreBytesToRead() || port.AreBytesToOutput()) agenda_add(agenda_check_centronics_interrupt, 2, 0);
}
