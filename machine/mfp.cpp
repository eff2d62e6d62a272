/*
 * Emulates the ST's MFP: timers, input lines, interrupt registers and the choice of the next
 * interrupt, with the HBL and VBL interrupts alongside. Register writes go through mfp_write_reg,
 * which recomputes timer time-outs; handle_timeout and event_timer_b then mark channels pending,
 * and take_pending_interrupts picks one and enters its handler. mfp_reg is the reference, while
 * mfp_interrupt_enabled, mfp_timer_enabled and the periods are derived from it and must follow its
 * changes. With KVLOption.MC68901 on, the MC68901 record adds the few cycles in which a write has
 * not taken effect yet.
 */
#include "machine/mfp.h"

#include <cstdlib>
#include <cstring>

#include "input/rs232.h"
#include "input/stports.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/blitter.h"
#include "machine/jitter.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/shifter.h"

uint8_t mfp_reg[MFP_NUM_REGS];
uint8_t mfp_gpip_input_buffer = 0;
uint8_t mfp_gpip_no_interrupt = 0xF7;
bool mfp_interrupt_enabled[16];
// In 64ths of a count, so a data register of 3 stands here as 192.
int mfp_timer_counter[4];
int mfp_timer_timeout[4];
bool mfp_timer_enabled[4];
int mfp_timer_period[4];
int mfp_timer_period_fraction[4];
int mfp_timer_period_current_fraction[4];
bool mfp_timer_period_change[4];
int mfp_time_of_start_of_last_interrupt[16];
const int mfp_timer_8mhz_prescale[16] = {65535, 4, 10, 16, 50, 64, 100, 200,
                                         65535, 4, 10, 16, 50, 64, 100, 200};
int mfp_timer_prescale[16] = {65535, 4, 10, 16, 50, 64, 100, 200,
                              65535, 4, 10, 16, 50, 64, 100, 200};
// The interrupt channel of each input line, and below it that of each timer from A to D. A higher
// channel number has the higher priority.
const int mfp_gpip_irq[8] = {0, 1, 2, 3, 6, 7, 14, 15};
const int mfp_timer_irq[4] = {13, 8, 5, 4};

TMC68901 MC68901;

static inline bool exact() { return KVLOption.MC68901; }
static inline int now() { return cpu_time_now(); }
static inline int cpu_level() { return (sr.system >> 8) & 7; }
static inline int resolve(int time) { return time == -1 ? now() : time; }

// These are single atomic steps, so that a bit changed by another thread in the meantime is not
// lost.
void mfp_rsr_or(uint8_t bits) { __atomic_fetch_or(&mfp_reg[MFPR_RSR], bits, __ATOMIC_SEQ_CST); }
void mfp_rsr_and(uint8_t bits) { __atomic_fetch_and(&mfp_reg[MFPR_RSR], bits, __ATOMIC_SEQ_CST); }
void mfp_rsr_store(uint8_t value) { __atomic_store_n(&mfp_reg[MFPR_RSR], value, __ATOMIC_SEQ_CST); }

// ---------------------------------------------------------------- exact-timing record

void TMC68901::Init() {
  IrqSignal = false;
  NextIrq = 255;
  LastIrq = 0;
  LastRegisterWritten = LastRegisterOldValue = LastRegisterWrittenValue = 0;
  IrqSetTime = IrqTime = WriteTime = 0;
  memset(SkipTimeout, 0, sizeof SkipTimeout);
  memset(Irq, 0, sizeof Irq);
  for (int line = 0; line < 8; line++) Irq[mfp_gpip_irq[line]].IsGpip = 1;
  for (int t = 0; t < 4; t++) {
    Irq[mfp_timer_irq[t]].IsTimer = 1;
    Irq[mfp_timer_irq[t]].Timer = uint8_t(t);
  }
}

// For 4 cycles after a write the register still answers with its old value: after a write at time
// 1000, a query for 1004 gets the old one and 1005 the new. Callers pass -1 for the present
// moment.
uint8_t TMC68901::GetReg(int reg, int time) {
  time = resolve(time);
  int since = time_diff(time, WriteTime);
  if (reg == LastRegisterWritten && since >= 0 && since <= 4) return LastRegisterOldValue;
  return mfp_reg[reg];
}

bool TMC68901::Enabled(int ch, int time) {
  return GetReg(mfp_bank_reg(MFPR_IERA, ch), time) & mfp_channel_bit(ch);
}
bool TMC68901::InService(int ch, int time) {
  return GetReg(mfp_bank_reg(MFPR_ISRA, ch), time) & mfp_channel_bit(ch);
}
bool TMC68901::MaskOK(int ch, int time) {
  return GetReg(mfp_bank_reg(MFPR_IMRA, ch), time) & mfp_channel_bit(ch);
}
// Answers from the mask, like MaskOK: UpdateNextIrq runs before the pending bit is set.
bool TMC68901::Pending(int ch, int time) { return MaskOK(ch, time); }

bool TMC68901::TimerBActive() {
  return mfp_reg[MFPR_TBCR] == 8 && Enabled(MFP_INT_TIMER_B, -1) && MaskOK(MFP_INT_TIMER_B, -1);
}

// Walks down from the given channel to the first that could interrupt. A channel in service ends
// the walk, since it blocks everything below it, and leaves NextIrq at 255. Channels above the
// starting one are not looked at.
void TMC68901::UpdateNextIrq(int from, int time) {
  time = resolve(time);
  NextIrq = 255;
  IrqSignal = false;
  for (int n = from; n >= 0; n--) {
    if (InService(n, time)) break;
    if (Enabled(n, time) && Pending(n, time) && MaskOK(n, time)) {
      IrqSignal = true;
      NextIrq = uint8_t(n);
      IrqSetTime = time;
      break;
    }
  }
}

// Handles a timer interrupt that a register write took back within the last 4 cycles: the CPU then
// enters the spurious vector at 0x60 instead of the timer's own. It rebuilds the three registers
// as they were before the write, asks whether the channel was live then, and compares that with
// the present state. True means the spurious interrupt was taken.
bool TMC68901::CheckSpurious(int ch) {
  if (!Irq[ch].IsTimer) return false;
  int t_now = now();
  int since_write = time_diff(t_now, WriteTime);
  if (since_write < 0 || since_write > 4) return false;
  int timer = Irq[ch].Timer;
  int T = (ch == MFP_INT_TIMER_B && mfp_reg[MFPR_TBCR] == 8) ? time_of_next_timer_b
                                                             : mfp_timer_timeout[timer];
  int ier_r = mfp_bank_reg(MFPR_IERA, ch), ipr_r = mfp_bank_reg(MFPR_IPRA, ch),
      imr_r = mfp_bank_reg(MFPR_IMRA, ch);
  uint8_t m = mfp_channel_bit(ch);
  auto before = [&](int reg) { return reg == LastRegisterWritten ? LastRegisterOldValue : mfp_reg[reg]; };
  uint8_t ier = before(ier_r), ipr = before(ipr_r), imr = before(imr_r);
  uint8_t ipr_now = mfp_reg[ipr_r];
  bool wrote_ipr = LastRegisterWritten == ipr_r;
  int to_T = time_diff(T, t_now);
  if (wrote_ipr && time_diff(IrqSetTime, WriteTime) <= 4) {
    ipr_now = LastRegisterWrittenValue;
    ipr = mfp_reg[ipr_r];
    // A time-out 1 to 24 cycles ahead sets the bit again soon enough, so the cleared channel still
    // counts as pending and not as withdrawn.
    if ((ipr & m) && !(LastRegisterWrittenValue & m) && to_T > 0 && to_T <= 24) ipr_now |= m;
  }
  bool withdrawn = (ier & m) && (imr & m) &&
                   ((ipr & m) || (wrote_ipr && to_T >= 0 && time_diff(T, WriteTime) <= 4));
  if (!withdrawn) return false;
  if ((mfp_reg[ier_r] & m) && (ipr_now & m) && (mfp_reg[imr_r] & m)) return false;
  M68000.InstructionTime(50);
  M68000.Interrupt(ram_lpeek(0x60));
  sr = uint16_t((sr & ~0x700) | 0x600);
  return true;
}

// ---------------------------------------------------------------- lines and pending bits

void mfp_gpip_set_bit(int line, bool level) {
  uint8_t mask = uint8_t(1 << line);
  uint8_t value = level ? mask : 0;
  uint8_t &gpip = mfp_reg[MFPR_GPIP];
  if ((gpip & mask) == value) return;
  // This must use the old level: with the edge bit 0, a line going from 1 to 0 gives 0 xor 1 and
  // is active, while 0 to 1 is not.
  bool active = ((mfp_reg[MFPR_AER] & mask) ^ (gpip & mask)) == mask;
  gpip = uint8_t((gpip & ~mask) | value);
  if (active && !(mfp_reg[MFPR_DDR] & mask)) {
    int ch = mfp_gpip_irq[line];
    if (mfp_interrupt_enabled[ch]) mfp_set_pending(ch, now());
    ioaccess |= 0x40;
  }
}

bool mfp_set_pending(int ch, int time) {
  if (exact()) {
    // An input line reaches the interrupt logic 4 cycles late; search_mfp_channels holds such an
    // interrupt back until then.
    if (MC68901.Irq[ch].IsGpip) time = time_add(time, 4);
    MC68901.UpdateNextIrq(ch, time);
  }
  uint8_t &ipr = mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)];
  uint8_t bit = mfp_channel_bit(ch);
  // Without exact timing, a request within 19 cycles of the channel's last interrupt is dropped.
  // The result tells whether the bit is set, be it now or from before.
  if (exact() || abs(time_diff(time, mfp_time_of_start_of_last_interrupt[ch])) > 19) ipr |= bit;
  return ipr & bit;
}

// ---------------------------------------------------------------- timers

uint8_t mfp_get_timer_control_register(int timer) {
  switch (timer) {
    case MFP_TIMER_A: return mfp_reg[MFPR_TACR];
    case MFP_TIMER_B: return mfp_reg[MFPR_TBCR];
    case MFP_TIMER_C: return uint8_t((mfp_reg[MFPR_TCDCR] >> 4) & 7);
    default: return uint8_t(mfp_reg[MFPR_TCDCR] & 7);
  }
}

// A data register of 0 counts as 256: 0 - 1 wraps to 255, plus 1.
static inline int timer_data(int timer) { return ((mfp_reg[MFPR_TADR + timer] - 1) & 0xFF) + 1; }

// Period and fraction of a timer counting its data register down at one prescale
// (delay mode).
static void mfp_set_period(int timer, int prescale) {
  double exact_period = double(prescale) * timer_data(timer) * CpuMfpRatio;
  mfp_timer_period[timer] = int(exact_period);
  if (mfp_timer_period[timer] < 1) mfp_timer_period[timer] = 1;
  if (exact()) {
    // The lost fraction is kept in thousandths for handle_timeout: at a ratio of 3.25, prescale 10
    // and data 3 make 97.5 cycles, stored as 97 and 500.
    mfp_timer_period_fraction[timer] = int((exact_period - mfp_timer_period[timer]) * 1000);
    mfp_timer_period_current_fraction[timer] = 0;
  }
}

// Period and fraction from the control and data registers.
static void mfp_compute_period(int timer) {
  mfp_set_period(timer, mfp_timer_prescale[mfp_get_timer_control_register(timer) & 7]);
}

static int period_of(int timer) {
  if (mfp_timer_period[timer] <= 0) mfp_compute_period(timer);
  return mfp_timer_period[timer];
}

// A time-out's distance t from now moved by whole periods: into [0, period) while it
// lies ahead, into (0, period] once it is due or past.
static int within_period(int t, int period) {
  // With a period of 100, t = 250 gives 50 and t = 200 gives 0, but t = -30 gives 70 and t = 0
  // gives 100, so a time-out that was due moves ahead of now.
  if (t > 0) return t % period;
  return t % period + period;
}

// The time-out moved to the next period boundary after now.
static void mfp_timer_align_timeout(int timer) {
  int t = within_period(time_diff(mfp_timer_timeout[timer], now()), period_of(timer));
  mfp_timer_timeout[timer] = time_add(now(), t);
}

static void mfp_update_enables() {
  for (int ch = 0; ch < 8; ch++) {
    mfp_interrupt_enabled[ch] = mfp_reg[MFPR_IERB] & (1 << ch);
    mfp_interrupt_enabled[ch + 8] = mfp_reg[MFPR_IERA] & (1 << ch);
  }
}

// Sets the counter from the time left and returns how many MFP clocks of the current prescaler
// step have passed. With prescale 10 and 23 clocks left, the counter shows 3 and the result is 6.
// A stopped or event-counting timer keeps its counter and returns 0.
int mfp_calc_timer_counter(int timer) {
  int control = mfp_get_timer_control_register(timer) & 7;
  if (control == 0) return 0;
  int prescale = mfp_timer_prescale[control];
  int t = time_diff(mfp_timer_timeout[timer], now());
  if (t < 0) mfp_compute_period(timer);
  t = within_period(t, period_of(timer)) % period_of(timer);
  int ticks = int(t / CpuMfpRatio);
  mfp_timer_counter[timer] = (ticks / prescale + 1) * 64;
  return prescale - (ticks % prescale) - 1;
}

// Runs before the control register is stored, because mfp_calc_timer_counter reads the old setting
// from it. A started timer goes on from its current counter, not from its data register, while the
// periods after that come from the data register.
static void mfp_timer_control_changed(int timer, uint8_t old_cv, uint8_t new_cv, uint8_t whole) {
  if (old_cv == new_cv) return;
  new_cv &= 7;
  int p = mfp_calc_timer_counter(timer);
  int ch = mfp_timer_irq[timer];
  if (new_cv) {
    int64_t prescale = mfp_timer_prescale[new_cv];
    int64_t ticks = prescale * mfp_timer_counter[timer] / 64;
    int timeout = time_add(now(), int(int64_t(double(ticks) * CpuMfpRatio)));
    mfp_timer_enabled[timer] = mfp_interrupt_enabled[ch];
    mfp_set_period(timer, int(prescale));
    // Carry the prescaler phase over: into MFP clocks, back p of them, and out again.
    // In 64 bits: at the fastest CPU clocks the products pass 32 bits.
    int64_t phase = p < prescale ? p : prescale;
    int64_t rel = time_diff(timeout, cpu_time_of_last_vbl);
    // Rounding to whole clocks from the last VBL keeps time-outs on the MFP's clock grid. A
    // distance of 1000 cycles is 305 clocks; less a phase of 6 that is 299, or 978 cycles.
    rel = (rel * 2451 / 8021 - phase) * 8021 / 2451;
    timeout = time_add(cpu_time_of_last_vbl, int(rel));
    if (exact() && mfp_timer_period_fraction[timer]) timeout = time_add(timeout, 1);
    mfp_timer_timeout[timer] = timeout;
  } else {
    // A time-out that fell due but has not been handled yet would be lost when the timer stops, so
    // it is made pending here.
    if (exact() && whole == 0 && mfp_timer_enabled[timer] &&
        time_diff(now(), mfp_timer_timeout[timer]) >= 0 &&
        MC68901.Enabled(ch, -1) && MC68901.MaskOK(ch, -1) && !MC68901.InService(ch, -1)) {
      if (mfp_interrupt_enabled[ch]) mfp_set_pending(ch, mfp_timer_timeout[timer]);
    }
    mfp_timer_enabled[timer] = false;
    mfp_timer_period_change[timer] = false;
  }
  if (timer == MFP_TIMER_D) RS232_CalculateBaud(mfp_reg[MFPR_UCR] & 0x80, new_cv, false);
}

void mfp_set_timer_reg(int reg, uint8_t old_value, uint8_t new_value) {
  if (reg >= MFPR_TACR && reg <= MFPR_TCDCR) {
    // The times below are worked out as seen 12 cycles from now; the -12 at the end takes the
    // clock back, so the write costs nothing extra.
    M68000.InstructionTime(12);
    if (reg == MFPR_TACR || reg == MFPR_TBCR) {
      mfp_timer_control_changed(reg - MFPR_TACR, old_value & 0xF, new_value & 0xF, new_value);
    } else {
      mfp_timer_control_changed(MFP_TIMER_C, (old_value >> 4) & 7, (new_value >> 4) & 7, new_value);
      mfp_timer_control_changed(MFP_TIMER_D, old_value & 7, new_value & 7, new_value);
    }
    if (reg == MFPR_TBCR && new_value == 8) calc_time_of_next_timer_b();
    prepare_event_again();
    M68000.InstructionTime(-12);
  } else if (reg >= MFPR_TADR && reg <= MFPR_TDDR) {
    int timer = reg - MFPR_TADR;
    int control = mfp_get_timer_control_register(timer);
    if (control == 0) {
      // A stopped timer loads the new value at once. A running one finishes its period first, and
      // handle_timeout picks the value up through mfp_timer_period_change. In event counting
      // neither applies, as event_timer_b reads the data register when it reloads.
      mfp_timer_counter[timer] = (((new_value - 1) & 0xFF) + 1) * 64;
    } else if (control & 7) {
      mfp_timer_period_change[timer] = true;
      if (!mfp_timer_enabled[timer]) mfp_timer_align_timeout(timer);
    }
    if (timer == MFP_TIMER_D && old_value != new_value)
      RS232_CalculateBaud(mfp_reg[MFPR_UCR] & 0x80, control, false);
  }
}

void mfp_init_timers() {
  mfp_update_enables();
  for (int t = 0; t < 4; t++) {
    int control = mfp_get_timer_control_register(t) & 7;
    mfp_timer_enabled[t] = mfp_interrupt_enabled[mfp_timer_irq[t]] && control;
    if (control) {
      // The first time-out comes from the stored counter, the later ones from the data register.
      double cycles = double(mfp_timer_prescale[control]) * mfp_timer_counter[t] / 64 * CpuMfpRatio;
      mfp_timer_timeout[t] = time_add(now(), int(cycles));
      mfp_compute_period(t);
      mfp_timer_period_change[t] = true;
    }
  }
  RS232_CalculateBaud(mfp_reg[MFPR_UCR] & 0x80, mfp_get_timer_control_register(MFP_TIMER_D), true);
}

void handle_timeout(int timer) {
  if (mfp_timer_period_change[timer]) {
    mfp_compute_period(timer);
    mfp_timer_period_change[timer] = false;
  }
  int old_timeout = mfp_timer_timeout[timer];
  // Steps from the old time-out, not from now, so lateness does not add up: due at 1000, handled
  // at 1012 with period 100, the next is 1100. Periods missed entirely give no interrupts of their
  // own.
  int new_timeout = time_add(now(), within_period(time_diff(old_timeout, now()), period_of(timer)));
  if (exact()) {
    mfp_timer_period_current_fraction[timer] += mfp_timer_period_fraction[timer];
    if (mfp_timer_period_current_fraction[timer] > 999) {
      mfp_timer_period_current_fraction[timer] -= 1000;
      new_timeout = time_add(new_timeout, 1);
    }
  }
  int ch = mfp_timer_irq[timer];
  // search_mfp_channels has already delivered this time-out ahead of time, so it must not become
  // pending again.
  if (MC68901.SkipTimeout[timer]) {
    MC68901.SkipTimeout[timer] = 0;
  } else if (mfp_interrupt_enabled[ch]) {
    mfp_set_pending(ch, old_timeout);
  }
  mfp_timer_timeout[timer] = new_timeout;
}

// With edge bit 3 set, timer B counts the start of the display line instead of its end, which lies
// a whole DE length earlier.
static int timer_b_de_adjust() {
  return (mfp_reg[MFPR_AER] & 8) ? Glue.DE_cycles[shifter_freq_idx] : 0;
}

void event_timer_b() {
  if (scan_y >= shifter_first_draw_line && scan_y < shifter_last_draw_line) {
    if (mfp_reg[MFPR_TBCR] == 8) {
      mfp_timer_counter[MFP_TIMER_B] -= 64;
      // Below 64 means no whole count is left: the data register is reloaded and the channel
      // becomes pending, so a data value of 1 fires on every drawn line.
      if (mfp_timer_counter[MFP_TIMER_B] < 64) {
        mfp_timer_counter[MFP_TIMER_B] = timer_data(MFP_TIMER_B) * 64;
        if (mfp_interrupt_enabled[MFP_INT_TIMER_B]) mfp_set_pending(MFP_INT_TIMER_B, time_of_next_timer_b);
      }
    }
    int next = cpu_cycles_from_hbl_to_timer_b + scanline_time_in_cpu_cycles_at_start_of_vbl + jitter_0_or_2() -
               timer_b_de_adjust();
    time_of_next_timer_b = time_add(cpu_timer_at_start_of_hbl, next);
  } else {
    // Outside the drawn lines the event is put off by about a frame.
    time_of_next_timer_b = time_add(cpu_timer_at_start_of_hbl, 160000);
  }
}

void calc_time_of_next_timer_b() {
  bool drawn = scan_y >= shifter_first_draw_line && scan_y < shifter_last_draw_line;
  if (drawn && !(mfp_reg[MFPR_AER] & 8) &&
      shifter_line_cycle() < cpu_cycles_from_hbl_to_timer_b) {
    int jitter = (exact() && KVLOption.SpecificHacks) ? 0 : jitter_0_or_2();
    time_of_next_timer_b = time_add(cpu_timer_at_start_of_hbl, cpu_cycles_from_hbl_to_timer_b + jitter);
  } else {
    time_of_next_timer_b = time_add(cpu_timer_at_start_of_hbl, 160000);
  }
}

// ---------------------------------------------------------------- registers

uint8_t mfp_read_reg(int reg) {
  if (reg == MFPR_GPIP) {
    uint8_t ddr = mfp_reg[MFPR_DDR];
    return uint8_t((ddr & mfp_gpip_input_buffer) | (mfp_reg[MFPR_GPIP] & ~ddr));
  }
  if (reg >= MFPR_TADR && reg <= MFPR_TDDR) {
    int timer = reg - MFPR_TADR;
    if (exact()) M68000.InstructionTime(4);
    mfp_calc_timer_counter(timer);
    if (exact()) M68000.InstructionTime(-4);
    int value = mfp_timer_counter[timer] / 64;
    // The event is more than 4 cycles overdue and event_timer_b has not run, so the count is shown
    // as if it had; a count of 0 shows as the reloaded data register.
    if (timer == MFP_TIMER_B && mfp_reg[MFPR_TBCR] == 8 && time_diff(now(), time_of_next_timer_b) > 4) {
      value--;
      if (value == 0) value = mfp_reg[MFPR_TBDR];
    }
    return uint8_t(value);
  }
  if (reg >= MFPR_SCR) return RS232_ReadReg(reg);
  return mfp_reg[reg];
}

// Lines whose channel gets pending when (level XOR active edge) falls from 1 to 0.
static uint8_t mfp_inactive_lines() {
  uint8_t ddr = mfp_reg[MFPR_DDR];
  uint8_t level = uint8_t((ddr & mfp_gpip_input_buffer) | (~ddr & mfp_reg[MFPR_GPIP]));
  return uint8_t(level ^ mfp_reg[MFPR_AER]);
}

void mfp_write_reg(int reg, uint8_t v) {
  int saved_ioaccess = ioaccess;
  if (exact()) {
    MC68901.LastRegisterOldValue = mfp_reg[reg];
    MC68901.LastRegisterWrittenValue = v;
  }
  switch (reg) {
    case MFPR_GPIP:
    case MFPR_AER:
    case MFPR_DDR: {
      uint8_t before = mfp_inactive_lines();
      if (reg == MFPR_GPIP) {
        uint8_t ddr = mfp_reg[MFPR_DDR];
        mfp_gpip_input_buffer = uint8_t((ddr & v) | (mfp_gpip_input_buffer & ~ddr));
      } else {
        mfp_reg[reg] = v;
      }
      uint8_t fell = uint8_t(before & ~mfp_inactive_lines());
      for (int line = 0; line < 8; line++) {
        int ch = mfp_gpip_irq[line];
        if ((fell & (1 << line)) && mfp_interrupt_enabled[ch])
          mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)] |= mfp_channel_bit(ch);
      }
      break;
    }
    case MFPR_IERA:
    case MFPR_IERB:
      mfp_reg[reg] = v;
      mfp_update_enables();
      for (int t = 0; t < 4; t++) {
        bool running = mfp_interrupt_enabled[mfp_timer_irq[t]] && (mfp_get_timer_control_register(t) & 7);
        if (running && !mfp_timer_enabled[t]) mfp_timer_align_timeout(t);
        mfp_timer_enabled[t] = running;
      }
      mfp_reg[MFPR_IPRA] &= mfp_reg[MFPR_IERA];
      mfp_reg[MFPR_IPRB] &= mfp_reg[MFPR_IERB];
      break;
    case MFPR_IPRA:
    case MFPR_IPRB:
    case MFPR_ISRA:
    case MFPR_ISRB:
      // Writes can only clear bits: 0xDF clears bit 5 and leaves the rest.
      mfp_reg[reg] &= v;
      break;
    case MFPR_VR:
      mfp_reg[reg] = v;
      // Bit 3 off selects automatic end of interrupt, in which no channel stays in service.
      if (!(v & 8)) mfp_reg[MFPR_ISRA] = mfp_reg[MFPR_ISRB] = 0;
      break;
    case MFPR_TACR:
    case MFPR_TBCR:
    case MFPR_TCDCR: {
      v &= reg == MFPR_TCDCR ? 0x77 : 0x0F;
      uint8_t old = mfp_reg[reg];
      mfp_set_timer_reg(reg, old, v);
      mfp_reg[reg] = v;
      break;
    }
    case MFPR_TADR:
    case MFPR_TBDR:
    case MFPR_TCDR:
    case MFPR_TDDR:
      mfp_set_timer_reg(reg, mfp_reg[reg], v);
      mfp_reg[reg] = v;
      break;
    case MFPR_IMRA:
    case MFPR_IMRB:
      mfp_reg[reg] = v;
      break;
    default:
      RS232_WriteReg(reg, v);
      break;
  }
  if (exact()) {
    // Runs before WriteTime is set: it reads through GetReg, which would otherwise answer with the
    // old value of this register.
    MC68901.UpdateNextIrq(15, now());
    MC68901.WriteTime = now();
    MC68901.LastRegisterWritten = uint8_t(reg);
  }
  ioaccess = saved_ioaccess;
  if (!(ioaccess & (0x40 | 0x400 | 0x800))) ioaccess |= 0x400;
}

void mfp_reset(bool cold) {
  uint8_t data[4];
  // A reset of the chip leaves its timer data alone, so a warm reset carries the four registers
  // across the memset.
  memcpy(data, &mfp_reg[MFPR_TADR], 4);
  memset(mfp_reg, 0, sizeof mfp_reg);
  if (!cold) memcpy(&mfp_reg[MFPR_TADR], data, 4);
  memset(MC68901.SkipTimeout, 0, sizeof MC68901.SkipTimeout);
  mfp_reg[MFPR_GPIP] = mfp_gpip_no_interrupt;
  mfp_reg[MFPR_AER] = 0x04;
  mfp_reg[MFPR_TSR] = 0x90;
  for (int t = 0; t < 4; t++) mfp_timer_counter[t] = 256 * 64;
  mfp_update_enables();
  for (int t = 0; t < 4; t++) mfp_timer_enabled[t] = false;
}

// ---------------------------------------------------------------- taking interrupts

void mfp_interrupt(int ch, int time) {
  uint8_t bit = mfp_channel_bit(ch);
  uint8_t isr = mfp_reg[mfp_bank_reg(MFPR_ISRA, ch)];
  // A refused request stays pending. uint8_t(-bit) covers the channel and those above it in its
  // bank, 0x08 giving 0xF8; a channel of the lower bank also waits for the whole of the upper one.
  if (!mfp_interrupt_enabled[ch] || cpu_level() >= 6 || (ioaccess & (0x800 | 0x1000 | 0x2000)) ||
      !(mfp_reg[mfp_bank_reg(MFPR_IMRA, ch)] & bit) || (isr & uint8_t(-bit)) ||
      (ch < 8 && mfp_reg[MFPR_ISRA]))
    return;
  M68000.Unstop();
  Blit.has_bus = false;  // the CPU takes the bus for the handler
  mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)] &= uint8_t(~bit);
  if (mfp_reg[MFPR_VR] & 8) mfp_reg[mfp_bank_reg(MFPR_ISRA, ch)] |= bit;
  // With VR at 0x48, channel 13 gives vector 77, and its handler's address is read from 0x134.
  int vector = (mfp_reg[MFPR_VR] & 0xF0) + ch;
  mfp_time_of_start_of_last_interrupt[ch] = time;
  if (exact()) {
    MC68901.IrqTime = time;
    MC68901.LastIrq = uint8_t(ch);
    MC68901.UpdateNextIrq(15, time);
  }
  M68000.InstructionTimeRound(52);
  M68000.InstructionTimeRound(4);
  M68000.Interrupt(ram_lpeek(uint32_t(vector) * 4));
  sr = uint16_t((sr & ~0x700) | 0x600);
}

static void autovector_interrupt(bool vbl) {
  if (!KVLOption.HD6301Emu) {
    M68000.InstructionTimeRound(0);
    M68000.InstructionTime(eclock_phase_wait());
  } else {
    // The E-clock wait as seen 28 cycles on; only the wait itself is charged.
    int start = cpu_cycles;
    if (vbl) M68000.InstructionTimeRound(28);
    else M68000.InstructionTime(28);
    int wait = M68000.SyncEClock(vbl ? ECLOCK_VBL : ECLOCK_HBL);
    cpu_cycles = start;
    M68000.InstructionTime(wait);
  }
  M68000.InstructionTimeRound(56);
  M68000.Interrupt(ram_lpeek(vbl ? 0x70 : 0x68));
  sr = uint16_t((sr & ~0x700) | (vbl ? 0x400 : 0x200));
}

void HBLInterrupt() {
  hbl_pending = false;
  time_of_last_hbl_interrupt = now();
  autovector_interrupt(false);
}

void VBLInterrupt() {
  vbl_pending = false;
  time_of_last_vbl_interrupt = now();
  autovector_interrupt(true);
}

// With exact timing, the 4 cycles after a register write, in which the old register value
// still answers and a withdrawn timer interrupt becomes a spurious one.
static inline bool mfp_written_recently(int t_now) {
  // The unsigned cast turns a write time in the future into a huge number, so one comparison
  // checks both ends.
  return exact() && uint32_t(time_diff(t_now, MC68901.WriteTime)) <= 4;
}

// The search of the MFP's channels for the interrupt to take, from the highest; true when it
// stopped at a channel rather than passing over all. Out of line, so that the test before
// it, at every event, saves no registers.
static __attribute__((noinline)) bool search_mfp_channels() {
  int t_now = now();
  bool written_recently = mfp_written_recently(t_now);
  int ch;
  for (ch = 15; ch >= 0; ch--) {
    uint8_t bit = mfp_channel_bit(ch);
    if (mfp_reg[mfp_bank_reg(MFPR_ISRA, ch)] & bit) break;
    // Asked before the pending test, as the write may have cleared the very bit that test looks
    // for.
    if (exact() && MC68901.CheckSpurious(ch)) break;
    uint8_t ipr = mfp_reg[mfp_bank_reg(MFPR_IPRA, ch)];
    uint8_t imr = mfp_reg[mfp_bank_reg(MFPR_IMRA, ch)];
    if (written_recently) {
      if (MC68901.LastRegisterWritten == mfp_bank_reg(MFPR_IMRA, ch)) {
        imr = MC68901.LastRegisterOldValue;
        ioaccess |= 0x40;
      } else if (MC68901.LastRegisterWritten == mfp_bank_reg(MFPR_IPRA, ch)) {
        ipr = MC68901.LastRegisterOldValue;
        ioaccess |= 0x40;
      }
    }
    if (!(ipr & bit) || !(imr & bit)) continue;
    int take = ch;
    if (exact()) {
      // A timer of equal or higher channel that falls due within 28 cycles takes over from this
      // one. The table runs from channel 13 down, so the first match has the highest priority, and
      // a displaced channel stays pending.
      for (int t = 0; t < 4; t++) {
        int tch = mfp_timer_irq[t];
        if (tch >= take && mfp_timer_enabled[t] && MC68901.MaskOK(tch, -1) &&
            time_diff(mfp_timer_timeout[t], t_now) <= 28) {
          MC68901.NextIrq = uint8_t(tch);
          MC68901.SkipTimeout[t]++;
          take = tch;
          break;
        }
      }
      int to_b = time_diff(time_of_next_timer_b, t_now);
      // Timer B is one event from firing, and that event is at most 28 cycles off: nothing is
      // taken now, so that B can go first.
      if (take <= 8 && MC68901.TimerBActive() && mfp_timer_counter[MFP_TIMER_B] < 128 && to_b >= 0 &&
          to_b <= 28)
        break;
      int to_set = time_diff(MC68901.IrqSetTime, t_now);
      if (MC68901.Irq[take].IsGpip && to_set >= 1 && to_set <= 4) {
        ioaccess |= 0x40;
        break;
      }
    }
    mfp_interrupt(take, t_now);
    break;
  }
  return ch >= 0;
}

// The search only takes a channel that is pending and unmasked, or acts in the moments after
// a register write; otherwise all it would do is stop at the highest channel in service, and
// the in-service registers give that answer at once. The registers themselves are tested, so
// the answer follows every way they change.
static inline bool take_mfp_interrupt() {
  if (!((mfp_reg[MFPR_IPRA] & mfp_reg[MFPR_IMRA]) | (mfp_reg[MFPR_IPRB] & mfp_reg[MFPR_IMRB])) &&
      !mfp_written_recently(now()))
    return (mfp_reg[MFPR_ISRA] | mfp_reg[MFPR_ISRB]) != 0;
  return search_mfp_channels();
}

bool take_pending_interrupts() {
  if (ioaccess & (0x1000 | 0x2000)) return true;
  if (cpu_level() >= 6) return false;  // the MFP needs a mask below 6, the VBL and HBL lower still
  bool acted = !(ioaccess & 0x800) && take_mfp_interrupt();
  // cpu_level is read afresh: an MFP interrupt just taken has raised it to 6, so the VBL and HBL
  // stay pending.
  if (vbl_pending && cpu_level() <= 3) {
    VBLInterrupt();
    acted = true;
  } else if (hbl_pending && cpu_level() <= 1 &&
             shifter_line_cycle() < scanline_time_in_cpu_cycles_at_start_of_vbl) {
    HBLInterrupt();
    acted = true;
  }
  return acted;
}

void check_for_interrupts_pending() {
  take_pending_interrupts();
  // Taking an interrupt uses up cycles and may deliver a timer early, so the next event is chosen
  // anew.
  prepare_event_again();
}
