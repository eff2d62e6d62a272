/*
 * Emulates the registers of the two ACIAs as the CPU reads and writes them, in one of two models
 * picked by hd6301(). In the plain model, tx_flag, rx_not_read, overrun and irq are the state and
 * the status byte is built from them on demand; in the other, SR holds the status and SR bit 7 is
 * the interrupt request. Accesses enter through acia_io_read and acia_io_write, which pick the
 * chip by address. Code that changes a request then calls ACIA_drive_irq_line to carry it to the
 * MFP. Transmit delays come back later through the agenda.
 */
#include "machine/acia.h"

#include <cstdlib>

#include "input/ikbd.h"
#include "input/stports.h"
#include "machine/agenda.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "video/shifter.h"

ACIA_STRUCT acia[2];

static inline bool hd6301() { return KVLOption.HD6301Emu; }

// Gives the delay in scan lines for one byte: divider 1 in mono gives 11 - 1 = 10 lines, and at a
// MIDI input speed of 200 percent 10 * 100 / 200 = 5. Dividers other than 1 and 2 give 0. A speed
// of 0 is ignored, which also avoids dividing by zero.
int ACIAClockToHBLS(int clock_divide, bool midi_in) {
  int n = 1;
  bool mono = shifter_freq == 72;
  if (clock_divide == 1) n = mono ? 11 : 5;
  else if (clock_divide == 2) n = mono ? 42 : 19;
  int lines = n - 1;
  if (midi_in && MIDI_in_speed != 100 && MIDI_in_speed > 0) lines = lines * 100 / MIDI_in_speed;
  return lines;
}

void ACIA_drive_irq_line() {
  // The chips share one line, so a request from either must hold it; reading just one would drop
  // the other's pending interrupt.
  bool irq = hd6301() ? ((acia[0].SR | acia[1].SR) & 0x80) != 0 : (acia[0].irq || acia[1].irq);
  mfp_gpip_set_bit(MFP_GPIP_ACIA_BIT, !irq);
}

void ACIA_receive(int a, uint8_t b) {
  ACIA_STRUCT &c = acia[a];
  if (!c.rx_not_read) {
    c.data = b;
    c.rx_not_read = 1;
  } else if (c.overrun != ACIA_OVERRUN_YES) {
    // The unread byte stays and the new one is lost. The overrun shows in the status only after
    // the next data read, which turns COMING into YES.
    c.overrun = ACIA_OVERRUN_COMING;
  }
  if (c.rx_irq_enabled) c.irq = 1;
  ACIA_drive_irq_line();
}

void ACIA_Reset(int a, bool cold) {
  ACIA_STRUCT &c = acia[a];
  c.tx_flag = 0;
  // A delay still queued from before the reset would otherwise raise a transmit interrupt
  // afterwards.
  agenda_delete(a == ACIA_IKBD ? agenda_acia_tx_delay_IKBD : agenda_acia_tx_delay_MIDI);
  c.rx_not_read = 0;
  c.overrun = ACIA_OVERRUN_NO;
  c.clock_divide = a == ACIA_MIDI ? 1 : 2;
  c.tx_irq_enabled = 0;
  c.rx_irq_enabled = 1;
  c.data = 0;
  c.last_tx_write_time = 0;
  c.irq = 0;
  if (hd6301()) {
    if (cold) {
      c.SR = 0x02;
      c.CR = 0x80;
      c.RDRS = c.TDRS = 0;
      c.line_rx_busy = c.byte_waiting_rx = c.byte_waiting_tx = c.line_tx_busy = 0;
    } else {
      // Clears received (0x01) and overrun (0x20) and leaves the other status bits as they were.
      c.SR &= uint8_t(~0x21);
      c.RDR = c.TDR = 0;
    }
  }
  if (!cold) ACIA_drive_irq_line();
}

void ACIA_SetControl(int a, uint8_t value) {
  ACIA_STRUCT &c = acia[a];
  c.clock_divide = value & 3;
  // Bits 5 and 6 must read 01 for the transmit interrupt: 0xB6 enables it, 0x96 does not, and both
  // enable receive interrupts through bit 7.
  c.tx_irq_enabled = (value & 0x60) == 0x20;
  c.rx_irq_enabled = value >> 7;
  if (!hd6301()) {
    // This also drops a pending receive request when the transmit interrupt is off.
    c.irq = c.tx_irq_enabled;
  } else if (c.IrqForTx() && !c.byte_waiting_tx) {
    c.SR |= 0x80;
  } else {
    c.SR &= 0x7F;
  }
  ACIA_drive_irq_line();
}

void agenda_acia_tx_delay_IKBD(int) {
  acia[ACIA_IKBD].tx_flag = 0;
  if (acia[ACIA_IKBD].tx_irq_enabled) acia[ACIA_IKBD].irq = 1;
  ACIA_drive_irq_line();
}

void agenda_acia_tx_delay_MIDI(int) {
  ACIA_STRUCT &c = acia[ACIA_MIDI];
  c.tx_flag = 0;
  if (hd6301()) {
    c.SR |= 0x02;
    if (c.IrqForTx()) c.SR |= 0x80;
  } else if (c.tx_irq_enabled) {
    c.irq = 1;
  }
  ACIA_drive_irq_line();
}

static uint8_t acia_read_status(int a) {
  ACIA_STRUCT &c = acia[a];
  if (!hd6301()) {
    uint8_t s = 0;
    if (c.rx_not_read || c.overrun == ACIA_OVERRUN_YES) s |= 0x01;
    if (!c.tx_flag) s |= 0x02;
    if (c.overrun == ACIA_OVERRUN_YES) s |= 0x20;
    if (c.irq) s |= 0x80;
    return s;
  }
  int since = abs(time_diff(cpu_time_now(), c.last_tx_write_time));
  // Just after a write the transmitter reads as busy, whatever SR holds.
  if (since <= 199) return uint8_t(c.SR & ~0x02);
  if (a == ACIA_IKBD) return c.SR;
  // For MIDI the ready bit returns when the status is read late enough after the last write, or
  // through agenda_acia_tx_delay_MIDI.
  if (since > 2699) {
    c.SR |= 0x02;
    return c.SR;
  }
  return uint8_t(c.SR & ~0x02);
}

static uint8_t acia_read_data(int a) {
  ACIA_STRUCT &c = acia[a];
  if (!hd6301()) {
    c.rx_not_read = 0;
    // After an overrun the same byte is read twice: if A and B arrive unread, the first read
    // returns A and makes the status show 0x21, the second returns A again and clears both bits.
    if (c.overrun == ACIA_OVERRUN_COMING) {
      c.overrun = ACIA_OVERRUN_YES;
      if (c.rx_irq_enabled) c.irq = 1;
    } else {
      c.overrun = ACIA_OVERRUN_NO;
      // Reading ends the receive request, but an idle transmitter with its interrupt enabled keeps
      // the line asserted.
      c.irq = c.tx_irq_enabled && !c.tx_flag;
    }
    ACIA_drive_irq_line();
    return c.data;
  }
  if (c.overrun == ACIA_OVERRUN_COMING) {
    c.overrun = ACIA_OVERRUN_YES;
    c.SR |= 0x20;
    if (c.CR & 0x80) c.SR |= 0x80;
  } else {
    c.overrun = ACIA_OVERRUN_NO;
    c.SR &= uint8_t(~0x21);
    if (!(c.IrqForTx() && (c.SR & 0x02))) c.SR &= 0x7F;
  }
  ACIA_drive_irq_line();
  return c.RDR;
}

uint8_t acia_io_read(uint32_t address) {
  switch (address) {
    case 0xFFFC00: return acia_read_status(ACIA_IKBD);
    case 0xFFFC02: return acia_read_data(ACIA_IKBD);
    case 0xFFFC04: return acia_read_status(ACIA_MIDI);
    case 0xFFFC06: return acia_read_data(ACIA_MIDI);
  }
  return 0xFF;
}

static void acia_write_control(int a, uint8_t value) {
  // CR must be stored before ACIA_SetControl runs, because IrqForTx decides from it.
  if (a == ACIA_MIDI || hd6301()) acia[a].CR = value;
  if ((value & 3) == 3) ACIA_Reset(a, false);
  else ACIA_SetControl(a, value);
}

static void acia_write_ikbd_data(uint8_t byte) {
  ACIA_STRUCT &c = acia[ACIA_IKBD];
  int t = cpu_time_now();
  if (!hd6301()) {
    // A delay already queued keeps its due time, so quick writes do not postpone the ready flag.
    if (agenda_get_queue_pos(agenda_acia_tx_delay_IKBD) < 0) {
      if (c.tx_irq_enabled) {
        c.irq = 0;
        ACIA_drive_irq_line();
      }
      agenda_add(agenda_acia_tx_delay_IKBD, 2, 0);
    }
    c.tx_flag = 1;
    // A byte still in transit to the keyboard processor is replaced by the new one.
    if (abs(time_diff(t, c.last_tx_write_time)) <= 511 && agenda_replace_param(agenda_ikbd_process, byte))
      return;
    c.last_tx_write_time = t;
    agenda_add(agenda_ikbd_process, 5, byte);
    return;
  }
  c.SR &= uint8_t(~0x02);
  if (c.IrqForTx()) c.SR &= 0x7F;
  ACIA_drive_irq_line();
  // The line is busy and the previous write is over 199 cycles old, so the byte waits in TDR. A
  // sooner write instead cancels the queued processing and is delivered at once.
  if (c.line_tx_busy && time_diff(t, c.last_tx_write_time) > 199) {
    c.TDR = byte;
    c.byte_waiting_tx = 1;
    return;
  }
  if (c.line_tx_busy) agenda_delete(agenda_ikbd_process);
  else c.last_tx_write_time = t;
  HD6301.ReceiveByte(byte);
  c.SR |= 0x02;
  if (c.IrqForTx()) {
    c.SR |= 0x80;
    ACIA_drive_irq_line();
  }
}

static void acia_write_midi_data(uint8_t byte) {
  ACIA_STRUCT &c = acia[ACIA_MIDI];
  int t = cpu_time_now();
  if (hd6301()) {
    if (c.IrqForTx()) c.SR &= 0x7F;
    c.SR &= uint8_t(~0x02);
    ACIA_drive_irq_line();
  }
  // A byte written while the previous one is still going out is not sent to the port.
  bool free = hd6301() ? abs(time_diff(t, c.last_tx_write_time)) > 2699
                       : agenda_get_queue_pos(agenda_acia_tx_delay_MIDI) < 0;
  if (free) {
    if (!hd6301() && c.tx_irq_enabled) {
      c.irq = 0;
      ACIA_drive_irq_line();
    }
    c.last_tx_write_time = t;
    if (!hd6301()) agenda_add(agenda_acia_tx_delay_MIDI, ACIAClockToHBLS(c.clock_divide, false), 0);
    STPort[0].OutputByte(byte);
  }
  c.tx_flag = 1;
}

void acia_io_write(uint32_t address, uint8_t value) {
  switch (address) {
    case 0xFFFC00: acia_write_control(ACIA_IKBD, value); break;
    case 0xFFFC02: acia_write_ikbd_data(value); break;
    case 0xFFFC04: acia_write_control(ACIA_MIDI, value); break;
    case 0xFFFC06: acia_write_midi_data(value); break;
  }
}
