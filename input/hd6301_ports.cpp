// The HD6301's on-chip registers: the key matrix answered from the held ST keys
// with the scan-code tables inside the ROM image, the mouse as quadrature signals
// spread over the frame, the joysticks, the serial interface to the keyboard ACIA
// and the free-running counter with its output compare.
#include "input/hd6301_chip.h"
#include "input/ikbd.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/acia.h"
#include "video/shifter.h"

uint8_t hd6301_iram[HD6301_IREG_COUNT];
int hd6301_rxinterrupts = 0;
bool hd6301_txinterrupts = false;
bool hd6301_tx_waiting = false;
uint32_t mouse_x_counter = 0xCCCCCCCC, mouse_y_counter = 0xCCCCCCCC;

namespace {

const uint32_t QUADRATURE_PATTERN = 0xCCCCCCCC;
const int RECEIVE_BUFFER_SIZE = 1024;

uint8_t recvbuf[RECEIVE_BUFFER_SIZE];
int rxindex = 0;
uint8_t rec_byte = 0;
bool tcsr_is_read = false;

uint8_t *iram = hd6301_iram;

bool bit(uint8_t v, int n) { return (v >> n) & 1; }

// ---------------------------------------------------------------- key matrix

// The ST scan code at a column and row of the matrix, from the ROM's own tables; 0 for none.
uint8_t key_at(int column, int row) {
  if (row < 4) {
    if (column == 0) return hd6301_mem[0xF312 + row];
    if (column == row + 4) return hd6301_mem[0xF206 + row];
    return 0;
  }
  return hd6301_mem[0xF319 + column + (row - 4) * 8];
}

// Rows 0-6 are port 3 bits 1-7, rows 7-14 port 4 bits 0-7; a row is selected while
// its line is an output driven low.
bool row_driven_low(int row) {
  if (row < 7) return bit(iram[HD6301_PORT3] & iram[HD6301_DDR3], row + 1);
  return bit(iram[HD6301_PORT4] & iram[HD6301_DDR4], row - 7);
}

bool held(uint8_t code) { return code != 0 && code < 128 && ST_Key_Down[code]; }

uint8_t dr1_getb(int) {
  uint8_t result = 0xFF;
  if (!hd6301_mem) return result;
  for (int column = 0; column < 8; column++) {
    if (bit(iram[HD6301_DDR1], column) || bit(iram[HD6301_PORT2], 0)) continue;
    for (int row = 0; row < 15; row++) {
      if (row_driven_low(row) && held(key_at(column, row))) {
        result = uint8_t(result & ~(1 << column));
        break;
      }
    }
  }
  return result;
}

// ---------------------------------------------------------------- mouse buttons, mouse, joysticks

uint8_t dr2_getb(int) {
  bool left = mousek & 2, right = mousek & 1;
  if (left && right) return 0x00;
  if (left) return 0x04;
  if (right) return 0x02;
  return 0xFF;
}

uint32_t rotate(uint32_t v, bool left) { return left ? (v << 1 | v >> 31) : (v >> 1 | v << 31); }

// One quadrature step on an axis when the frame has gone far enough for it: the
// steps spread evenly over the frame.
void mouse_axis(int d, uint32_t &counter, uint8_t &steps) {
  if (d == 0) return;
  int freq = shifter_freq > 0 ? shifter_freq : 50;
  int frame = 1000000 / freq, magnitude = d < 0 ? -d : d;
  int spacing = frame / magnitude;
  if (spacing < 1) spacing = 1;
  if (hd6301_vbl_cycles / spacing >= steps) {
    counter = rotate(counter, d < 0);
    steps++;
  }
}

uint8_t dr4_getb(int) {
  uint8_t ddr4 = iram[HD6301_DDR4];
  bool mouse_lines = (ddr4 & 0x0F) == 0 && bit(iram[HD6301_DDR2], 0);
  if (mouse_lines && (HD6301.mouse_dx || HD6301.mouse_dy)) {
    mouse_axis(HD6301.mouse_dx, mouse_x_counter, HD6301.mouse_steps_x);
    mouse_axis(HD6301.mouse_dy, mouse_y_counter, HD6301.mouse_steps_y);
  }
  uint8_t high = 0x0F;
  if (ddr4 == 0 && bit(iram[HD6301_DDR2], 0) && bit(iram[HD6301_PORT2], 0) &&
      ((stick[0] | stick[1]) & 0x0F)) {
    high = uint8_t(~stick[1] & 0x0F);
    if (stick[0] & 0x0F) mouse_x_counter = mouse_y_counter = QUADRATURE_PATTERN;
  }
  uint8_t result = uint8_t(high << 4 | (mouse_x_counter & 3) | (mouse_y_counter & 3) << 2);
  iram[HD6301_PORT4] = result;
  return result;
}

uint8_t ddr_getb(int) { return 0xFF; }

void port_putb(int reg, uint8_t value) {
  // Each data register's direction register sits two addresses below it.
  iram[reg] = uint8_t(value ^ iram[reg - 2]);
}

// ---------------------------------------------------------------- timer

uint8_t tcsr_getb(int) {
  if (iram[HD6301_TCSR] & TCSR_OCF) tcsr_is_read = true;
  return iram[HD6301_TCSR];
}
void tcsr_putb(int, uint8_t value) { iram[HD6301_TCSR] = uint8_t((iram[HD6301_TCSR] & 0xE0) | (value & 0x1F)); }
void ocr_putb(int reg, uint8_t value) {
  iram[reg] = value;
  if (tcsr_is_read) {
    iram[HD6301_TCSR] &= uint8_t(~TCSR_OCF);
    tcsr_is_read = false;
  }
}
void ignore_putb(int, uint8_t) {}

// ---------------------------------------------------------------- serial interface

bool acia_receive_busy() { return acia[ACIA_IKBD].line_rx_busy; }

uint8_t trcsr_getb(int) {
  uint8_t v = uint8_t(iram[HD6301_TRCSR] & ~(TRCSR_RDRF | TRCSR_TDRE));
  if (hd6301_rxinterrupts > 0) v |= TRCSR_RDRF;
  if (!(acia_receive_busy() && hd6301_tx_waiting)) v |= TRCSR_TDRE;
  return v;
}
void trcsr_putb(int, uint8_t value) {
  iram[HD6301_TRCSR] = uint8_t((iram[HD6301_TRCSR] & 0xC0) | (value & 0x3F));
  if ((value & (TRCSR_TDRE | TRCSR_TIE)) == (TRCSR_TDRE | TRCSR_TIE) && !acia_receive_busy())
    hd6301_txinterrupts = true;
}
uint8_t rdr_getb(int) {
  if (!hd6301_cpu.reading_enabled) return iram[HD6301_RDR];
  if (hd6301_rxinterrupts > 0) iram[HD6301_RDR] = rec_byte = recvbuf[rxindex];
  rxindex = 0;
  hd6301_rxinterrupts = 0;
  iram[HD6301_TRCSR] &= uint8_t(~TRCSR_ORFE);
  return iram[HD6301_RDR];
}
void tdr_putb(int, uint8_t value) {
  iram[HD6301_TDR] = value;
  if (acia_receive_busy()) hd6301_tx_waiting = true;
  else keyboard_buffer_write(value);
}

}  // namespace

const HD6301_IREG_GET ireg_getb_func[HD6301_IREG_COUNT] = {
    ddr_getb, ddr_getb, dr1_getb, dr2_getb, ddr_getb, ddr_getb, nullptr, dr4_getb, tcsr_getb,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, trcsr_getb, rdr_getb,
    ddr_getb, nullptr};
const HD6301_IREG_PUT ireg_putb_func[HD6301_IREG_COUNT] = {
    nullptr, nullptr, port_putb, port_putb, nullptr, nullptr, port_putb, port_putb, tcsr_putb,
    ignore_putb, nullptr, ocr_putb, ocr_putb, ignore_putb, nullptr, nullptr, nullptr, trcsr_putb,
    ignore_putb, tdr_putb, nullptr};

void hd6301_ports_reset() {
  iram[HD6301_TRCSR] = TRCSR_TDRE;
  mouse_x_counter = mouse_y_counter = QUADRATURE_PATTERN;
}

void sci_in(const uint8_t *bytes, int count) {
  for (int i = 0; i < count; i++)
    if (rxindex + hd6301_rxinterrupts < RECEIVE_BUFFER_SIZE) recvbuf[rxindex + hd6301_rxinterrupts++] = bytes[i];
  if (count > 0) rec_byte = bytes[0];
  if (hd6301_rxinterrupts > 1) {  // the first byte was not read yet: the new one is lost
    iram[HD6301_TRCSR] |= TRCSR_ORFE;
    hd6301_rxinterrupts = 1;
  }
}

void hd6301_send_waiting_byte() {
  hd6301_tx_waiting = false;
  keyboard_buffer_write(iram[HD6301_TDR]);
}

// OCF is set when the counter meets the output-compare value on its way through
// the cycles just run (it passes each value once per wrap), so a status read and a
// compare write clear it until the counter comes round again.
void timer_inc(int cycles) {
  unsigned counter = unsigned(iram[HD6301_FRC_HIGH] << 8 | iram[HD6301_FRC_LOW]);
  unsigned compare = unsigned(iram[HD6301_OCR_HIGH] << 8 | iram[HD6301_OCR_LOW]);
  if (((compare - counter - 1) & 0xFFFF) < unsigned(cycles)) {
    iram[HD6301_TCSR] |= TCSR_OCF;
    tcsr_is_read = false;
  }
  counter += unsigned(cycles);
  iram[HD6301_FRC_HIGH] = uint8_t(counter >> 8);
  iram[HD6301_FRC_LOW] = uint8_t(counter);
}
