// DIVU and DIVS with their exact cycle counts, and the bit count that MOVEM and the
// multiplications charge by.
#include "cpu/divide.h"
#include "cpu/ea.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

// N and Z stay as they were, as does the dividend's register; the new pc comes from the long at
// address 0x14.
void divide_by_zero()
{
  sr.v = sr.c = 0;
  M68000.Interrupt(ram_lpeek(0x14));
  TM68000::InstructionTimeRound(0);
  TM68000::InstructionTimeRound(38);
}

// The remainder takes the high word and the quotient the low one: 100000 / 7 leaves 0x000537CD,
// which is 5 and 14285.
void set_quotient(int n, uint32_t quotient, uint32_t remainder)
{
  r[n] = (int32_t)((remainder << 16) | (quotient & 0xFFFF));
  flags_nz_clear_vc<2>(quotient);
}

// The register is not written, so the dividend survives an overflow.
void set_overflow()
{
  sr.v = 1;
  sr.n = -1;
  sr.c = 0;
}

} // namespace

void m68k_divu()
{
  M68000.GetSourceWordNotA();
  uint16_t divisor = m68k_src_w;
  if (divisor == 0) {
    divide_by_zero();
    return;
  }
  unsigned n = (ir >> 9) & 7;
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
  unsigned n = (ir >> 9) & 7;
  int32_t dividend = r[n];
  M68000.PrefetchIrc();
  TM68000::InstructionTime(getDivs68kCycles(dividend, divisor) - 4);
  // Divided in 64 bits because -2147483648 / -1 does not fit in 32; the range test then sends it
  // to the overflow path.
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
    // A bit shifted out counts as 2^32, so the subtraction must succeed and its wrapped result is
    // right. Such a step adds nothing to m, a plain subtraction 1, no subtraction 2.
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
  // Magnitudes are compared here, so a quotient such as 40000 passes and is charged the full
  // count, although m68k_divs reports it as an overflow.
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
  // Each zero in quotient bits 15 to 1 adds one; bit 0 is not looked at. For 100 / 7, q is 14 with
  // 12 such zeros: 6 + 55 - 1 + 12 = 72, giving 144.
  for (int i = 0; i < 15; i++) {
    if (!(q & 0x8000))
      m++;
    q <<= 1;
  }
  return 2 * m;
}

