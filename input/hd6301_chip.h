// Inside the HD6301 simulator: memory access, the opcode table and the on-chip
// registers, shared by the core, the instruction handlers and the ports.
#ifndef VEMRA_INPUT_HD6301_CHIP_H
#define VEMRA_INPUT_HD6301_CHIP_H

#include <cstdint>

#include "input/hd6301.h"

const int HD6301_IREG_COUNT = 21;  // on-chip registers at $00-$14
enum {
  HD6301_DDR1 = 0x00, HD6301_DDR2 = 0x01, HD6301_PORT1 = 0x02, HD6301_PORT2 = 0x03,
  HD6301_DDR3 = 0x04, HD6301_DDR4 = 0x05, HD6301_PORT3 = 0x06, HD6301_PORT4 = 0x07,
  HD6301_TCSR = 0x08, HD6301_FRC_HIGH = 0x09, HD6301_FRC_LOW = 0x0A, HD6301_OCR_HIGH = 0x0B,
  HD6301_OCR_LOW = 0x0C, HD6301_TRCSR = 0x11, HD6301_RDR = 0x12, HD6301_TDR = 0x13
};
enum {  // serial status bits
  TRCSR_WU = 0x01, TRCSR_TE = 0x02, TRCSR_TIE = 0x04, TRCSR_RE = 0x08, TRCSR_RIE = 0x10,
  TRCSR_TDRE = 0x20, TRCSR_ORFE = 0x40, TRCSR_RDRF = 0x80
};
enum { TCSR_EOCI = 0x08, TCSR_OCF = 0x40 };

extern uint8_t hd6301_iram[HD6301_IREG_COUNT];

uint8_t hd6301_getb(unsigned addr);
void hd6301_putb(unsigned addr, uint8_t value);
uint16_t hd6301_getw(unsigned addr);  // big-endian
void hd6301_putw(unsigned addr, uint16_t value);

// One row of the opcode table: only the handler and the cycles matter to execution.
struct HD6301_OPCODE {
  uint8_t op;
  uint8_t operand_bytes;
  void (*handler)();
  uint8_t cycles;
  const char *mnemonic;
};
extern const HD6301_OPCODE *const hd6301_opcodetab;  // 256 rows

// Pushes PC, X, A, B and CCR and jumps through the vector.
void hd6301_interrupt(unsigned vector);

// The on-chip ports, serial interface and timer.
typedef uint8_t (*HD6301_IREG_GET)(int reg);
typedef void (*HD6301_IREG_PUT)(int reg, uint8_t value);
extern const HD6301_IREG_GET ireg_getb_func[HD6301_IREG_COUNT];
extern const HD6301_IREG_PUT ireg_putb_func[HD6301_IREG_COUNT];
extern int hd6301_rxinterrupts;  // received bytes waiting
extern bool hd6301_txinterrupts;  // a transmit interrupt is pending
extern bool hd6301_tx_waiting;    // the transmit register holds a byte the ACIA could not take yet
extern uint32_t mouse_x_counter, mouse_y_counter;
void hd6301_ports_reset();
void sci_in(const uint8_t *bytes, int count);
void timer_inc(int cycles);
void hd6301_send_waiting_byte();  // the ACIA took the last byte: the waiting one goes out

#endif
