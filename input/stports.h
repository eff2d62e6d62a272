// The ST's MIDI, parallel and serial ports (STPort 0, 1, 2), each connected to a
// host device, a pair of input and output devices, an output file or a loopback;
// the MIDI receive path into the MIDI ACIA and the printer's busy line. The serial
// unit of the MFP is in rs232.h.
#ifndef VEMRA_INPUT_STPORTS_H
#define VEMRA_INPUT_STPORTS_H

#include <cstdint>
#include <cstdio>

#include "input/circular_buffer.h"
#include "input/port_device.h"
#include "support/easystr.h"

enum {
  PORTTYPE_NONE = 0, PORTTYPE_MIDI = 1, PORTTYPE_PARALLEL = 2, PORTTYPE_COM = 3, PORTTYPE_FILE = 4,
  PORTTYPE_LOOP = 5, PORTTYPE_IN_OUT_PAIR = 6, PORTTYPE_UNKNOWN = 101
};
enum { MIDI_PORT = 0, PARALLEL_PORT = 1, SERIAL_PORT = 2 };
const int PORT_LOOPBUF_SIZE = 8192;

// The device slot of a port type, -1 for none.
int GetPortIOType(int type);

class TSTPort {
public:
  int Type = PORTTYPE_NONE;
  EasyStr PortDev[PORTIO_NUM_TYPES];  // per slot; slot 4 is the output side of a pair
  EasyStr InputDev;                   // the input side of a pair
  bool AllowIO[PORTIO_NUM_TYPES][2];  // per slot: output, input allowed
  EasyStr File;
  TPortIO *PCPort = nullptr;    // owned
  TPortIO *PCPortIn = nullptr;  // owned: the input side of a pair
  FILE *f = nullptr;
  CircularBuffer *LoopBuf = nullptr;  // owned

  TSTPort();
  ~TSTPort();
  TSTPort(const TSTPort &) = delete;
  TSTPort &operator=(const TSTPort &) = delete;

  // Closes the port and opens it by its type: false with a message in error_text (when a
  // path is known) and error_title when a device did not open.
  bool Create(EasyStr &error_text, EasyStr &error_title, bool show_alert);
  void Close();
  bool OutputByte(uint8_t b);  // false when a byte had to be dropped
  bool AreBytesToRead();
  bool AreBytesToCome() { return AreBytesToRead(); }
  void NextByte();
  uint8_t ReadByte();
  bool AreBytesToOutput();
  void StartOutput();
  void StopOutput();
  void StartInput();
  void StopInput();
  void Reset();  // empties the loopback
  bool IsOpen() const { return PCPort || PCPortIn || f || LoopBuf; }
  bool IsPCPort() const { return PCPort != nullptr; }
  int SetupCOM(int baud, bool xon_xoff, int rts_control, int dtr_control, bool parity_on, int parity_type,
               int stop_bits, int data_bits);
  int GetModemFlags();
  void SetDTR(bool on);
  void SetRTS(bool on);
  void StartBreak();
  void EndBreak();

private:
  int index() const;
  TPortIO *input_side() const { return PCPortIn ? PCPortIn : PCPort; }
  void set_paused(bool paused);
};
extern TSTPort STPort[3];

extern int MIDI_in_speed;  // percent
// The MIDI limits the settings keep: the output volume (16 bits), the longest system-exclusive
// message and the number of message buffers each way, and running status each way.
extern int MIDI_out_volume;
extern int MIDI_in_sysex_max, MIDI_out_sysex_max;
extern int MIDI_out_running_status_flag, MIDI_in_running_status_flag;
extern int MIDI_in_n_sysex, MIDI_out_n_sysex;

void PortsOpenAll();
void PortsRunStart();
void PortsRunEnd();

// The notify routines the host devices call on their own threads: they only post
// the news, which the main thread takes at the next scan line (ports_take_notices).
void MidiInBufNotEmpty();
void ParallelInputNotify();
void ParallelOutputNotify();
void SerialInBufNotEmpty();
void ports_take_notices();

void agenda_midi_replace(int);
void agenda_check_centronics_interrupt(int);
// The printer's busy line (MFP input 0), unless a parallel-port joystick drives it.
void UpdateCentronicsBusyBit();

#endif
