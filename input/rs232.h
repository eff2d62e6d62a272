// The MFP's serial unit (USART registers 19 to 23) behind the ST's serial port: line
// speed from timer D, the transmit, receive and break timing, the USART's own loopback
// and the modem lines.
#ifndef VEMRA_INPUT_RS232_H
#define VEMRA_INPUT_RS232_H

#include <cstdint>

enum {  // receiver status register bits
  MFP_RSR_RECEIVER_ENABLE = 0x01, MFP_RSR_CHAR_IN_PROGRESS = 0x04, MFP_RSR_OVERRUN = 0x40,
  MFP_RSR_BUFFER_FULL = 0x80
};
enum { MFP_INT_TRANSMIT_ERROR = 9, MFP_INT_TRANSMIT_EMPTY = 10, MFP_INT_RECEIVE_ERROR = 11, MFP_INT_RECEIVE_FULL = 12 };

extern int rs232_bits_per_word;  // with start and stop bits
extern int rs232_hbls_per_word;
extern uint8_t rs232_recv_byte;
extern bool rs232_recv_overrun;
extern bool UpdateBaud;  // the host device's line settings are renewed before the next transfer

uint8_t RS232_ReadReg(int reg);
void RS232_WriteReg(int reg, uint8_t value);
void RS232_CalculateBaud(bool divide_by_16, int timer_d_control, bool apply_now);
void RS232_VBL(int);
// A byte arrived in the serial port's empty input (main thread).
void serial_in_arrived();

void agenda_serial_replace(int);
void agenda_serial_sent_byte(int);
void agenda_serial_break_boundary(int);
void agenda_serial_loopback_byte(int byte);

#endif
