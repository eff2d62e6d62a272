// The two MC6850 ACIAs: keyboard (0xFFFC00/02) and MIDI (0xFFFC04/06), their
// interrupt outputs wired together onto MFP input line 4 (active low).
#ifndef VEMRA_MACHINE_ACIA_H
#define VEMRA_MACHINE_ACIA_H

#include <cstdint>

enum { ACIA_IKBD = 0, ACIA_MIDI = 1 };

struct ACIA_STRUCT {
  int clock_divide;
  uint8_t rx_irq_enabled;
  uint8_t rx_not_read;
  int overrun;
  int tx_flag;
  uint8_t tx_irq_enabled;
  uint8_t data;
  uint8_t irq;
  int last_tx_write_time;
  uint8_t line_rx_busy;
  uint8_t byte_waiting_rx;
  uint8_t byte_waiting_tx;
  uint8_t line_tx_busy;
  uint8_t CR;
  uint8_t SR;
  uint8_t RDR;
  uint8_t TDR;
  uint8_t RDRS;
  uint8_t TDRS;

  bool IrqForTx() const { return (CR & 0x60) == 0x20; }
};
enum { ACIA_OVERRUN_NO = 0, ACIA_OVERRUN_COMING = 1, ACIA_OVERRUN_YES = 2 };

extern ACIA_STRUCT acia[2];

void ACIA_Reset(int a, bool cold);
void ACIA_SetControl(int a, uint8_t value);
int ACIAClockToHBLS(int clock_divide, bool midi_in = false);
void ACIA_drive_irq_line();  // MFP line 4 from both interrupt outputs
// A byte arriving on the serial input: it lands in the receive register, or is lost to an
// overrun while the last one is still unread; the receive interrupt follows when enabled.
void ACIA_receive(int a, uint8_t b);
void agenda_acia_tx_delay_IKBD(int);
void agenda_acia_tx_delay_MIDI(int);

uint8_t acia_io_read(uint32_t address);  // 0xFFFC00..0xFFFC06, even bytes
void acia_io_write(uint32_t address, uint8_t value);

#endif
