// The 68000's registers, its operand registers and the machine's cycle time base.
#pragma once

#include <cstdint>

// For the small helpers of the instruction step and the handlers, and for those that
// handlers call with a constant operation: inlined into each caller, where the
// choice of operation folds away.
#define M68K_INLINE inline __attribute__((always_inline))

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the byte-reversed ST memory layout needs a little-endian host");

// Status register bits.
enum : uint16_t {
  SR_C = 0x0001,
  SR_V = 0x0002,
  SR_Z = 0x0004,
  SR_N = 0x0008,
  SR_X = 0x0010,
  SR_IPL = 0x0700,
  SR_SUPER = 0x2000,
  SR_TRACE = 0x8000,
  SR_VALID_BITS = 0xA71F,
};

// The status register. Its system byte (trace, supervisor, interrupt mask) is kept as
// the register holds it; the condition codes are kept one variable each, in the form the
// handlers produce them, and put together only where the whole register is read: read as
// a number, sr gives the packed value, and a number assigned to it sets every bit. The
// handlers set and test the condition codes themselves.
class TStatusRegister {
public:
  uint16_t system; // the register with bits 0-4 clear
  int32_t n;       // N: the sign bit of this
  uint32_t z;      // Z: set while this is 0
  uint32_t v;      // V, C and X: 0 or 1
  uint32_t c;
  uint32_t x;

  uint16_t ccr() const
  {
    return (uint16_t)(x << 4 | (uint32_t)n >> 31 << 3 | (uint32_t)(z == 0) << 2 | v << 1 | c);
  }
  void set_ccr(uint16_t bits)
  {
    x = bits >> 4 & 1;
    n = -(int32_t)(bits >> 3 & 1);
    z = ~bits >> 2 & 1;
    v = bits >> 1 & 1;
    c = bits & 1;
  }
  operator uint16_t() const { return (uint16_t)(system | ccr()); }
  inline TStatusRegister& operator=(uint16_t value);
  TStatusRegister& operator|=(uint16_t bits) { return *this = (uint16_t)(*this | bits); }
  TStatusRegister& operator&=(uint16_t bits) { return *this = (uint16_t)(*this & bits); }
  TStatusRegister& operator^=(uint16_t bits) { return *this = (uint16_t)(*this ^ bits); }

  // N and Z from a result already sign-extended from its size.
  void set_nz(uint32_t value)
  {
    n = (int32_t)value;
    z = value;
  }
  bool supervisor() const { return (system & SR_SUPER) != 0; }
};

extern int32_t r[16];         // D0-D7, A0-A7; r[15] is the stack pointer of the current mode
extern int32_t other_sp;      // the stack pointer of the mode that is not active
extern TStatusRegister sr;
extern uint32_t pc;           // always below 0x1000000
extern uint32_t pc_high_byte; // bits 31-24 of the last value given to TM68000::SetPC
extern uint32_t old_pc;       // address of the opcode of the instruction being executed
extern uint16_t ir;           // opcode of the instruction being executed
extern bool cpu_stopped;      // waiting in STOP

// Operand registers shared by the effective-address routines and the handlers.
extern uint8_t m68k_src_b;
extern uint16_t m68k_src_w;
extern uint32_t m68k_src_l;
extern uint8_t* m68k_dest;    // host location of the destination, laid out for a little-endian store
extern uint32_t abus;
extern uint32_t effective_address;
extern uint16_t m68k_iriwo;
extern uint32_t m68k_old_dest;
extern uint32_t compare_buffer;
extern uint32_t iobuffer;
extern uint32_t ioad;
extern uint32_t ioaccess;

// Bits of ioaccess besides the staged write size in bits 0-5.
enum : uint32_t {
  IOACCESS_SIZE_MASK = 0x3F,
  IOACCESS_FLAG_FOR_CHECK_INTRS = 0x40,
  IOACCESS_FLAG_PSG_BUS_JAM_R = 0x80,
  IOACCESS_FLAG_PSG_BUS_JAM_W = 0x100,
  IOACCESS_FLAG_DO_BLIT = 0x200,
  IOACCESS_FLAG_DELAY_MFP = 0x400,
  IOACCESS_FLAG_MFP_DELAYED = 0x800,
  IOACCESS_INTERCEPT_OS = 0x1000,
  IOACCESS_INTERCEPT_OS2 = 0x2000,
  // The status register was given T: whether the next instruction is traced is
  // decided after this one (the instruction step does not test T itself).
  IOACCESS_TRACE_SET = 0x4000,
  // The E clock was synchronised: EClockSynced is cleared after the instruction.
  IOACCESS_ECLOCK_SYNCED = 0x8000,
  // TraceState is 4: the instruction is followed by the trace exception. Kept here
  // so that the instruction step tests one word for every request after an instruction.
  IOACCESS_TRACE_PENDING = 0x10000,
  // The next opcode fetch may reach the stream's bound: the instruction loop tests it.
  IOACCESS_FETCH_BOUND = 0x20000,
};

inline TStatusRegister& TStatusRegister::operator=(uint16_t value)
{
  system = value & 0xFFE0;
  set_ccr(value);
  if (value & SR_TRACE)
    ioaccess |= IOACCESS_TRACE_SET;
  return *this;
}

// Time base: cpu_cycles counts down to the next event at absolute time cpu_timer.
// Absolute times wrap round every 2^32 cycles (about nine minutes at 8 MHz), so they
// are only ever compared and subtracted through these helpers, which work in unsigned
// arithmetic and read the result as signed: defined for every value. The scan-line
// count of the agenda is such a time too.
extern int32_t cpu_cycles;
extern int32_t cpu_timer;

// a - b, for absolute times a and b less than 2^31 cycles apart.
inline int32_t time_diff(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
// t + n, wrapping.
inline int32_t time_add(int32_t t, int32_t n) { return (int32_t)((uint32_t)t + (uint32_t)n); }

inline int32_t cpu_time_now() { return time_diff(cpu_timer, cpu_cycles); }

void change_to_user_mode();
void change_to_supervisor_mode();
void sr_check_z_n_l_for_r0();
// After SR was written with S clear: exchange the stack pointers for user mode.
void sr_changed_from_supervisor();

inline uint32_t areg(unsigned n) { return (uint32_t)r[8 + n]; }
