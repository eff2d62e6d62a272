#include "cpu/divide.h"
#include "cpu/ea.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

template <int S> void move()
{
  M68000.PrefetchState = 1;
  int dest_mode = (ir >> 6) & 7;
  int dest_reg = (ir >> 9) & 7;
  if ((dest_mode == 7 && dest_reg >= 2) || (S == 1 && (dest_mode == 1 || ea_mode() == 1))) {
    m68k_unrecognised();
    return;
  }
  m68k_get_source<S>(true);
  uint32_t value = source_value<S>();
  M68000.ExceptionPc = pc + 2;
  if (dest_mode == 0) {
    set_register<S>(dest_reg, value);
    flags_nz_clear_vc<S>(value);
    M68000.PrefetchIrc();
    return;
  }
  if (dest_mode == 1) {
    r[8 + dest_reg] = (int32_t)sign_extend<S>(value);
    M68000.PrefetchIrc();
    return;
  }
  constexpr int extra = S == 4 ? 4 : 0;
  int32_t& an = r[8 + dest_reg];
  uint32_t step = m68k_an_step(dest_reg, S);
  switch (dest_mode) {
  case 2:
  case 3:
    TM68000::InstructionTime(4 + extra);
    abus = (uint32_t)an;
    break;
  case 4:
    TM68000::InstructionTime(4 + extra);
    M68000.PrefetchIrc();
    M68000.PrefetchState = 0;
    abus = (uint32_t)an - step;
    break;
  case 5:
    TM68000::InstructionTime(8 + extra);
    abus = (uint32_t)an + (uint32_t)(int32_t)(int16_t)m68k_fetchW();
    pc += 2;
    break;
  case 6:
    TM68000::InstructionTime(10 + extra);
    m68k_iriwo = m68k_fetchW();
    pc += 2;
    abus = m68k_index_address((uint32_t)an, m68k_iriwo);
    break;
  default:
    if (dest_reg == 0) {
      TM68000::InstructionTime(8 + extra);
      abus = (uint32_t)(int32_t)(int16_t)m68k_fetchW();
      pc += 2;
    } else {
      TM68000::InstructionTime(12 + extra);
      abus = m68k_fetchL();
      pc += 4;
      if (ea_mode() >= 2 && (ir & 0x3F) != 0x3C)
        M68000.PrefetchState = 2;
    }
  }
  flags_nz_clear_vc<S>(value);
  if (S == 1)
    M68000.DataBus |= (uint16_t)(int16_t)(int8_t)value;
  else if (S == 4)
    M68000.DataBus = (uint16_t)value;
  sized_poke_abus<S>(value);
  if (dest_mode == 3)
    an += (int32_t)step;
  else if (dest_mode == 4)
    an -= (int32_t)step;
  if (M68000.PrefetchState == 2) {
    M68000.RefetchIr();
    M68000.PrefetchIrc();
  } else if (M68000.PrefetchState == 1) {
    M68000.PrefetchIrc();
  }
}

void divide_by_zero()
{
  sr &= (uint16_t)~(SR_V | SR_C);
  M68000.Interrupt(ram_lpeek(0x14));
  TM68000::InstructionTimeRound(0);
  TM68000::InstructionTimeRound(38);
}

void set_quotient(int n, uint32_t quotient, uint32_t remainder)
{
  r[n] = (int32_t)((remainder << 16) | (quotient & 0xFFFF));
  sr &= (uint16_t)~(SR_N | SR_Z | SR_V | SR_C);
  if (quotient & 0x8000)
    sr |= SR_N;
  if (!(quotient & 0xFFFF))
    sr |= SR_Z;
}

void set_overflow()
{
  sr |= SR_V | SR_N;
  sr &= (uint16_t)~SR_C;
}

} // namespace

void m68k_0001() { move<1>(); }
void m68k_0011() { move<2>(); }
void m68k_0010() { move<4>(); }

void m68k_divu()
{
  M68000.GetSourceWordNotA();
  uint16_t divisor = m68k_src_w;
  if (divisor == 0) {
    divide_by_zero();
    return;
  }
  int n = (ir >> 9) & 7;
  uint32_t dividend = (uint32_t)r[n];
  M68000.PrefetchIrc();
  TM68000::InstructionTime(getDivu68kCycles(dividend, divisor) - 4);
  uint32_t quotient = dividend / divisor;
  if (quotient > 0xFFFF)
    set_overflow();
  else
    set_quotient(n, quotient, dividend % divisor);
}

void m68k_divs()
{
  M68000.GetSourceWordNotA();
  int16_t divisor = (int16_t)m68k_src_w;
  if (divisor == 0) {
    divide_by_zero();
    return;
  }
  int n = (ir >> 9) & 7;
  int32_t dividend = r[n];
  M68000.PrefetchIrc();
  TM68000::InstructionTime(getDivs68kCycles(dividend, divisor) - 4);
  int64_t quotient = (int64_t)dividend / divisor;
  if (quotient < -32768 || quotient > 32767)
    set_overflow();
  else
    set_quotient(n, (uint32_t)quotient, (uint32_t)(int32_t)((int64_t)dividend % divisor));
}

int getDivu68kCycles(uint32_t dividend, uint16_t divisor)
{
  if (divisor == 0)
    return 0;
  if ((dividend >> 16) >= divisor)
    return 10;
  int m = 38;
  uint32_t h = (uint32_t)divisor << 16;
  for (int i = 0; i < 15; i++) {
    bool top = (dividend & 0x80000000u) != 0;
    dividend <<= 1;
    if (top) {
      dividend -= h;
    } else {
      m += 2;
      if (dividend >= h) {
        dividend -= h;
        m--;
      }
    }
  }
  return 2 * m;
}

int getDivs68kCycles(int32_t dividend, int16_t divisor)
{
  if (divisor == 0)
    return 0;
  int m = 6;
  if (dividend < 0)
    m++;
  uint32_t abs_dividend = dividend < 0 ? 0u - (uint32_t)dividend : (uint32_t)dividend;
  uint16_t abs_divisor = divisor < 0 ? (uint16_t)(0 - divisor) : (uint16_t)divisor;
  if ((abs_dividend >> 16) >= abs_divisor)
    return 2 * (m + 2);
  uint32_t q = abs_dividend / abs_divisor;
  m += 55;
  if (divisor >= 0) {
    if (dividend >= 0)
      m--;
    else
      m++;
  }
  for (int i = 0; i < 15; i++) {
    if (!(q & 0x8000))
      m++;
    q <<= 1;
  }
  return 2 * m;
}

int count_bits_set_in_word(uint16_t mask) { return __builtin_popcount(mask); }
