// The emulated MIDI, parallel and serial ports and the serial registers of the
// MFP. This first form has a MIDI port that records what the ST sends and can
// loop it back into the MIDI ACIA; host devices come with the input code.
#ifndef VEMRA_INPUT_STPORTS_H
#define VEMRA_INPUT_STPORTS_H

#include <cstdint>
#include <deque>

enum { PORTTYPE_NONE = 0, PORTTYPE_LOOP = 4 };

class TSTPort {
public:
  int Type = PORTTYPE_NONE;
  std::deque<uint8_t> Sent;      // bytes sent by the ST, oldest first
  std::deque<uint8_t> Incoming;  // bytes waiting for the ST, oldest first

  bool OutputByte(uint8_t b);  // false when the byte could not be sent
  void Receive(uint8_t b);  // a byte arrives from outside
  void Reset();
  // Host devices come later: no port is open, and the serial lines go nowhere.
  bool IsOpen() const { return false; }
  void SetDTR(bool) {}
  void SetRTS(bool) {}
  void NextByte() {}
  uint8_t ReadByte() { return 0xFF; }
};
extern TSTPort STPort[3];  // 0 MIDI, 1 parallel, 2 serial

extern int MIDI_in_speed;  // percent

uint8_t RS232_ReadReg(int reg);
void RS232_WriteReg(int reg, uint8_t value);
void RS232_CalculateBaud(bool ucr_divide, int control, bool force);
void RS232_VBL(int);
void PortsRunStart();
void PortsRunEnd();

void agenda_serial_sent_byte(int);
void agenda_serial_break_boundary(int);
void agenda_serial_loopback_byte(int);
void agenda_midi_replace(int);
void agenda_check_centronics_interrupt(int);
// The printer's busy line (MFP input 0), unless a parallel-port joystick drives it.
void UpdateCentronicsBusyBit();

#endif
