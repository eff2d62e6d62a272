/*
 * Models the USART as stored registers plus agenda jobs timed in scan lines, with
 * rs232_hbls_per_word as the length of one word. A write to the data register starts
 * agenda_serial_sent_byte(), which reports the transmitter empty one word later. Incoming bytes,
 * from the port or the loopback, end in receive() and wait in rs232_recv_byte until the program
 * reads them. RS232_CalculateBaud() derives the word time from timer D and the control register,
 * so it must run again when these change.
 */
#include "input/rs232.h"

#include <cstdint>

#include "cpu/registers.h"
#include "input/stports.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "sound/psg.h"
#include "video/shifter.h"

int rs232_bits_per_word = 10;
int rs232_hbls_per_word = 1;
uint8_t rs232_recv_byte = 0;
bool rs232_recv_overrun = false;
bool UpdateBaud = false;

namespace {

enum { TSR_TRANSMIT_ENABLE = 0x01, TSR_LOOPBACK = 0x06, TSR_BREAK = 0x08, TSR_END = 0x10, TSR_AUTO_TURNAROUND = 0x20,
       TSR_UNDERRUN = 0x40, TSR_BUFFER_EMPTY = 0x80 };
enum { UCR_DIVIDE_BY_16 = 0x80 };

uint8_t &tsr = mfp_reg[MFPR_TSR];

// The receiver status is also set by a port thread: every change is atomic.
uint8_t rsr() { return __atomic_load_n(&mfp_reg[MFPR_RSR], __ATOMIC_SEQ_CST); }
// A failed exchange reloads old with the current value, so change() is applied again to what the
// other thread left.
void rsr_update(uint8_t (*change)(uint8_t old, uint8_t v), uint8_t v) {
  uint8_t old = rsr();
  while (!__atomic_compare_exchange_n(&mfp_reg[MFPR_RSR], &old, change(old, v), false, __ATOMIC_SEQ_CST,
                                      __ATOMIC_SEQ_CST)) {
  }
}
// A byte received: bits 0, 1, 6 and 7 kept, buffer full set.
uint8_t rsr_received(uint8_t old, uint8_t) { return uint8_t((old & 0xC3) | MFP_RSR_BUFFER_FULL); }
uint8_t rsr_written(uint8_t old, uint8_t v) {
  // Switching the receiver off clears all but buffer full, which a program can't set or clear by
  // writing: 0x85 becomes 0x80.
  if ((old & MFP_RSR_RECEIVER_ENABLE) && !(v & MFP_RSR_RECEIVER_ENABLE)) return uint8_t(old & 0x80);
  return uint8_t((old & 0x80) | (v & 0x7F));
}

void raise(int channel) {
  if (mfp_interrupt_enabled[channel]) mfp_set_pending(channel, cpu_time_now());
}

int timer_d_control() { return mfp_get_timer_control_register(MFP_TIMER_D); }
bool divide_by_16() { return mfp_reg[MFPR_UCR] & UCR_DIVIDE_BY_16; }
bool usart_loopback() { return (tsr & TSR_LOOPBACK) == TSR_LOOPBACK; }

void renew_baud_if_asked() {
  if (UpdateBaud) RS232_CalculateBaud(divide_by_16(), timer_d_control(), true);
}

int bits_per_word(uint8_t ucr) {
  int stop = (ucr >> 3) & 3;
  // The start bit and one stop bit make the 2; stop codes 2 and 3 count one more. A ucr of 0x98
  // gives 8 + 2 + 1 = 11.
  return 8 - ((ucr >> 5) & 3) + 2 + (stop >= 2 ? 1 : 0);
}

// A received byte lands in the data register, or is lost to an overrun.
void receive(uint8_t b) {
  if (rsr() & MFP_RSR_BUFFER_FULL) rs232_recv_overrun = true;
  else rs232_recv_byte = b, rs232_recv_overrun = false;
  rsr_update(rsr_received, 0);
  raise(MFP_INT_RECEIVE_FULL);
}

}  // namespace

void RS232_CalculateBaud(bool by_16, int control, bool apply_now) {
  control &= 7;
  if (control == 0) {  // timer D stopped: no word ever completes
    rs232_hbls_per_word = int(CpuNormalHz);
    return;
  }
  int64_t lines_per_second = shifter_freq == 72 ? 35785 : 15700;
  int64_t prescale = mfp_timer_prescale[control];
  int64_t data = mfp_reg[MFPR_TDDR] ? mfp_reg[MFPR_TDDR] : 256;
  int64_t lines = lines_per_second * prescale * data * (by_16 ? 16 : 1) * rs232_bits_per_word / 2451134;
  rs232_hbls_per_word = int(lines < 1 ? 1 : lines);
  if (!STPort[SERIAL_PORT].IsPCPort()) return;
  if (!apply_now) {
    // The device is left alone until renew_baud_if_asked() runs before the next transfer, so
    // several register writes cost it one change.
    UpdateBaud = true;
    return;
  }
  uint8_t ucr = mfp_reg[MFPR_UCR], port_a = YM2149.PortA();
  // A prescale of 4 and a data value of 2 with the divide by 16 give 76800 / 8 = 9600 baud.
  int baud = int(76800 / (prescale * data) * (by_16 ? 1 : 16));
  int stop = (ucr >> 3) & 3;
  STPort[SERIAL_PORT].SetupCOM(baud, false, port_a & 0x08, port_a & 0x10, ucr & 0x04, (ucr & 0x02) ? 2 : 1,
                               stop == 2 ? ONE5STOPBITS : stop == 3 ? TWOSTOPBITS : ONESTOPBIT,
                               8 - ((ucr >> 5) & 3));
  UpdateBaud = false;
}

void RS232_WriteReg(int reg, uint8_t v) {
  switch (reg) {
    case MFPR_UCR: {
      uint8_t old = mfp_reg[MFPR_UCR];
      int old_bits = rs232_bits_per_word;
      rs232_bits_per_word = bits_per_word(v);
      mfp_reg[MFPR_UCR] = uint8_t(v & ~1);
      if (((old ^ v) & UCR_DIVIDE_BY_16) || old_bits != rs232_bits_per_word)
        RS232_CalculateBaud(v & UCR_DIVIDE_BY_16, timer_d_control(), false);
      break;
    }
    case MFPR_RSR:
      rsr_update(rsr_written, v);
      break;
    case MFPR_TSR: {
      uint8_t old = tsr;
      if ((v & TSR_TRANSMIT_ENABLE) && !(old & TSR_TRANSMIT_ENABLE)) v &= uint8_t(~TSR_END);
      // Bit 7 belongs to the emulation and keeps its old state whatever is written.
      tsr = uint8_t((old & TSR_BUFFER_EMPTY) | (v & 0x7F));
      if ((old ^ tsr) & TSR_BREAK) {
        if (tsr & TSR_BREAK) {
          STPort[SERIAL_PORT].StartBreak();
          // The byte on its way is held back: its job goes, but buffer empty stays clear, and that
          // tells the end of the break to schedule the job again.
          agenda_delete(agenda_serial_sent_byte);
          agenda_add(agenda_serial_break_boundary, rs232_hbls_per_word, 0);
        } else {
          STPort[SERIAL_PORT].EndBreak();
          agenda_delete(agenda_serial_break_boundary);
          if (!(tsr & TSR_BUFFER_EMPTY)) agenda_add(agenda_serial_sent_byte, 2, 0);
        }
      }
      break;
    }
    case MFPR_UDR:
      if (!(tsr & TSR_TRANSMIT_ENABLE) || (tsr & TSR_BREAK)) break;
      renew_baud_if_asked();
      tsr &= uint8_t(~TSR_BUFFER_EMPTY);
      agenda_add(agenda_serial_sent_byte, rs232_hbls_per_word, 0);
      if (usart_loopback()) {
        // One line later than the sent job, so the transmitter reports empty before the byte comes
        // in.
        agenda_add(agenda_serial_loopback_byte, rs232_hbls_per_word + 1, v);
      } else {
        STPort[SERIAL_PORT].OutputByte(uint8_t(v & (255 >> ((mfp_reg[MFPR_UCR] >> 5) & 3))));
      }
      break;
    default:  // SCR
      mfp_reg[reg] = v;
      break;
  }
}

uint8_t RS232_ReadReg(int reg) {
  switch (reg) {
    case MFPR_UDR:
      mfp_rsr_and(uint8_t(~MFP_RSR_BUFFER_FULL));
      // The overrun is announced only now, as the program takes the byte that was in the way.
      if (rs232_recv_overrun) {
        mfp_rsr_or(MFP_RSR_OVERRUN);
        rs232_recv_overrun = false;
        raise(mfp_interrupt_enabled[MFP_INT_RECEIVE_ERROR] ? MFP_INT_RECEIVE_ERROR : MFP_INT_RECEIVE_FULL);
        ioaccess |= 0x40;
      }
      return rs232_recv_byte;
    case MFPR_RSR:
      if (!rs232_recv_overrun) mfp_rsr_and(uint8_t(~MFP_RSR_OVERRUN));
      return rsr();
    case MFPR_TSR:
      mfp_rsr_and(uint8_t(~MFP_RSR_OVERRUN));
      return tsr;
  }
  return mfp_reg[reg];
}

void serial_in_arrived() {
  mfp_rsr_or(MFP_RSR_CHAR_IN_PROGRESS);
  // One waiting job is enough, as it adds itself again until the port is drained.
  if (agenda_get_queue_pos(agenda_serial_replace) < 0)
    agenda_add(agenda_serial_replace, rs232_hbls_per_word + 1, 0);
}

void agenda_serial_replace(int) {
  renew_baud_if_asked();
  TSTPort &port = STPort[SERIAL_PORT];
  if (!port.AreBytesToCome()) return;
  // The byte leaves the port even if the receiver can't take it, so a disabled receiver loses
  // input rather than queueing it.
  port.NextByte();
  uint8_t status = rsr();
  if ((status & MFP_RSR_RECEIVER_ENABLE) && !usart_loopback() && !(status & MFP_RSR_OVERRUN))
    receive(port.ReadByte());
  if (port.AreBytesToCome()) {
    mfp_rsr_or(MFP_RSR_CHAR_IN_PROGRESS);
    agenda_add(agenda_serial_replace, rs232_hbls_per_word, 0);
  } else {
    mfp_rsr_and(uint8_t(~MFP_RSR_CHAR_IN_PROGRESS));
  }
}

void agenda_serial_sent_byte(int) {
  tsr |= TSR_BUFFER_EMPTY;
  raise(MFP_INT_TRANSMIT_EMPTY);
  // The transmitter was switched off while this byte was still going out, so its end is reported
  // now.
  if (!(tsr & TSR_TRANSMIT_ENABLE)) {
    tsr |= TSR_END;
    raise(MFP_INT_TRANSMIT_ERROR);
    if (tsr & TSR_AUTO_TURNAROUND) mfp_rsr_or(MFP_RSR_RECEIVER_ENABLE);
  }
}

void agenda_serial_break_boundary(int) {
  if (!(tsr & TSR_UNDERRUN)) raise(MFP_INT_TRANSMIT_ERROR);
  agenda_add(agenda_serial_break_boundary, rs232_hbls_per_word, 0);
}

void agenda_serial_loopback_byte(int b) {
  if (!(rsr() & MFP_RSR_RECEIVER_ENABLE)) return;
  receive(uint8_t(b));
}

void RS232_VBL(int) {
  int flags = STPort[SERIAL_PORT].GetModemFlags();
  // The lines are active low: a modem flag that is on clears its bit.
  mfp_gpip_set_bit(MFP_GPIP_CTS_BIT, !(flags & MS_CTS_ON));
  mfp_gpip_set_bit(MFP_GPIP_DCD_BIT, !(flags & MS_RLSD_ON));
  mfp_gpip_set_bit(MFP_GPIP_RING_BIT, !(flags & MS_RING_ON));
  if (STPort[SERIAL_PORT].IsPCPort()) {
    // PortsRunStart() also calls this directly, so a waiting job is deleted first to keep a single
    // poll going.
    agenda_delete(RS232_VBL);
    agenda_add(RS232_VBL, shifter_freq == 72 ? 14 : 6, 0);
  }
}
