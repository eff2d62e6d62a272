// The MC68901 MFP: eight input lines, four timers and sixteen prioritised
// interrupt channels, and the arbitration between MFP, VBL and HBL interrupts.
#ifndef VEMRA_MACHINE_MFP_H
#define VEMRA_MACHINE_MFP_H

#include <cstdint>

enum {
  MFPR_GPIP = 0, MFPR_AER, MFPR_DDR, MFPR_IERA, MFPR_IERB, MFPR_IPRA, MFPR_IPRB, MFPR_ISRA,
  MFPR_ISRB, MFPR_IMRA, MFPR_IMRB, MFPR_VR, MFPR_TACR, MFPR_TBCR, MFPR_TCDCR, MFPR_TADR,
  MFPR_TBDR, MFPR_TCDR, MFPR_TDDR, MFPR_SCR, MFPR_UCR, MFPR_RSR, MFPR_TSR, MFPR_UDR,
  MFP_NUM_REGS
};

enum {  // interrupt channels
  MFP_INT_CENTRONICS = 0, MFP_INT_RS232_DCD = 1, MFP_INT_RS232_CTS = 2, MFP_INT_BLITTER = 3,
  MFP_INT_TIMER_D = 4, MFP_INT_TIMER_C = 5, MFP_INT_ACIA = 6, MFP_INT_FDC = 7,
  MFP_INT_TIMER_B = 8, MFP_INT_TIMER_A = 13, MFP_INT_MONOCHROME = 15
};

enum {  // input lines
  MFP_GPIP_CENTRONICS_BIT = 0, MFP_GPIP_DCD_BIT = 1, MFP_GPIP_CTS_BIT = 2,
  MFP_GPIP_BLITTER_BIT = 3, MFP_GPIP_ACIA_BIT = 4, MFP_GPIP_FDC_BIT = 5, MFP_GPIP_RING_BIT = 6,
  MFP_GPIP_MONO_BIT = 7
};

const int MFP_TIMER_A = 0, MFP_TIMER_B = 1, MFP_TIMER_C = 2, MFP_TIMER_D = 3;

extern uint8_t mfp_reg[MFP_NUM_REGS];
extern uint8_t mfp_gpip_input_buffer;
extern uint8_t mfp_gpip_no_interrupt;
extern bool mfp_interrupt_enabled[16];
extern int mfp_timer_counter[4];
extern int mfp_timer_timeout[4];
extern bool mfp_timer_enabled[4];
extern int mfp_timer_period[4];
extern int mfp_timer_period_fraction[4];
extern int mfp_timer_period_current_fraction[4];
extern bool mfp_timer_period_change[4];
extern int mfp_time_of_start_of_last_interrupt[16];
extern int mfp_timer_prescale[16];
extern const int mfp_timer_8mhz_prescale[16];
extern const int mfp_gpip_irq[8];
extern const int mfp_timer_irq[4];

struct TMC68901IrqInfo {
  uint8_t IsGpip : 1, IsTimer : 1, Timer : 4;
};

// What exact MFP timing keeps. Time arguments of -1 mean now.
class TMC68901 {
public:
  bool IrqSignal;
  uint8_t NextIrq;
  uint8_t LastIrq;
  uint8_t LastRegisterWritten;
  uint8_t LastRegisterOldValue;
  uint8_t LastRegisterWrittenValue;
  int IrqSetTime;
  int IrqTime;
  int WriteTime;
  uint8_t SkipTimeout[4];
  TMC68901IrqInfo Irq[16];

  TMC68901() { Init(); }
  void Init();
  uint8_t GetReg(int reg, int time);
  bool Enabled(int channel, int time);
  bool InService(int channel, int time);
  bool MaskOK(int channel, int time);
  bool Pending(int channel, int time);
  bool TimerBActive();
  bool CheckSpurious(int channel);
  void UpdateNextIrq(int from, int time);
};
extern TMC68901 MC68901;

// Input line 7 is high while a colour monitor is attached and low for the monochrome one.
inline bool mfp_colour_monitor() { return mfp_gpip_no_interrupt & (1 << MFP_GPIP_MONO_BIT); }

// The registers of a channel's bank, and its bit there.
inline int mfp_bank_reg(int bank_a_reg, int channel) { return channel >= 8 ? bank_a_reg : bank_a_reg + 1; }
inline uint8_t mfp_channel_bit(int channel) { return uint8_t(1 << (channel & 7)); }

void mfp_gpip_set_bit(int line, bool level);
bool mfp_set_pending(int channel, int time);
void mfp_set_timer_reg(int reg, uint8_t old_value, uint8_t new_value);
int mfp_calc_timer_counter(int timer);
void mfp_init_timers();
uint8_t mfp_get_timer_control_register(int timer);
void handle_timeout(int timer);
void event_timer_b();
void calc_time_of_next_timer_b();
void check_for_interrupts_pending();
// Its part before the choice of the next event: true when it did anything that may
// change that choice (took an interrupt, charged time, left a request), false when
// it found nothing to take, after which the last choice still stands.
bool take_pending_interrupts();
void mfp_interrupt(int channel, int time);
void HBLInterrupt();
void VBLInterrupt();

uint8_t mfp_read_reg(int reg);            // register n, as a byte read at 0xFFFA01 + 2n
void mfp_write_reg(int reg, uint8_t v);   // register n, as a byte written there
void mfp_reset(bool cold);                // the MFP's share of the peripheral reset

// Atomic changes of the receiver status register, which a port thread also sets.
void mfp_rsr_or(uint8_t bits);
void mfp_rsr_and(uint8_t bits);
void mfp_rsr_store(uint8_t value);

#endif
