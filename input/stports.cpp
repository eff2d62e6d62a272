#include "input/stports.h"

#include "input/joystick.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "machine/mfp.h"

TSTPort STPort[3];
int MIDI_in_speed = 100;

bool TSTPort::OutputByte(uint8_t b) {
  Sent.push_back(b);
  if (Type == PORTTYPE_LOOP) Receive(b);
  return true;
}

void TSTPort::Receive(uint8_t b) {
  bool idle = Incoming.empty();
  Incoming.push_back(b);
  if (this == &STPort[0] && idle)
    agenda_add(agenda_midi_replace, ACIAClockToHBLS(acia[ACIA_MIDI].clock_divide, true), 0);
}

void TSTPort::Reset() {}

// The next MIDI byte lands in the MIDI ACIA's receive register.
void agenda_midi_replace(int) {
  TSTPort &port = STPort[0];
  if (port.Incoming.empty()) return;
  uint8_t b = port.Incoming.front();
  port.Incoming.pop_front();
  ACIA_receive(ACIA_MIDI, b);
  if (!port.Incoming.empty())
    agenda_add(agenda_midi_replace, ACIAClockToHBLS(acia[ACIA_MIDI].clock_divide, true), 0);
}

uint8_t RS232_ReadReg(int reg) { return __atomic_load_n(&mfp_reg[reg], __ATOMIC_SEQ_CST); }

void RS232_WriteReg(int reg, uint8_t value) {
  if (reg == MFPR_RSR) mfp_rsr_store(value);
  else mfp_reg[reg] = value;
}

void RS232_CalculateBaud(bool, int, bool) {}
void RS232_VBL(int) {}
void PortsRunStart() {}
void PortsRunEnd() {}
void agenda_serial_sent_byte(int) {}
void agenda_serial_break_boundary(int) {}
void agenda_serial_loopback_byte(int) {}
void agenda_check_centronics_interrupt(int) {}

void UpdateCentronicsBusyBit() {
  if (stick[7] & 0x10) return;
  mfp_gpip_set_bit(MFP_GPIP_CENTRONICS_BIT, true);  // no printer attached: busy
}
