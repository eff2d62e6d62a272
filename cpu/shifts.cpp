#include "cpu/ea.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

enum ShiftKind { SHIFT_AS, SHIFT_LS, SHIFT_ROX, SHIFT_RO };

// Shift or rotate `value` (the low `bits` bits) by `count`; sets N, Z, V, C
// and X as the 68000 does and returns the result.
M68K_INLINE uint32_t shift(ShiftKind kind, bool left, uint32_t value, int bits, int count)
{
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t msb = 1u << (bits - 1);
  value &= mask;
  uint32_t x = sr.x;
  sr.v = 0;
  uint32_t result = value;
  bool carry = false;
  bool write_x = count > 0;
  switch (kind) {
  case SHIFT_AS:
  case SHIFT_LS:
    if (count == 0)
      break;
    if (left) {
      carry = count <= bits && ((value >> (bits - count)) & 1);
      result = count >= bits ? 0 : (value << count) & mask;
      if (kind == SHIFT_AS) {
        bool overflow;
        if (count >= bits) {
          overflow = value != 0;
        } else {
          uint32_t top = (uint32_t)((((uint64_t)1 << (count + 1)) - 1) << (bits - count - 1)) & mask;
          overflow = (value & top) != 0 && (value & top) != top;
        }
        sr.v = overflow;
      }
    } else if (kind == SHIFT_AS) {
      bool negative = (value & msb) != 0;
      if (count <= bits)
        carry = (value >> (count - 1)) & 1;
      else
        carry = negative;
      int k = count > 31 ? 31 : count;
      int64_t signed_value = negative ? (int64_t)value - ((int64_t)1 << bits) : (int64_t)value;
      result = (uint32_t)(signed_value >> k) & mask;
      if (count >= bits)
        result = negative ? mask : 0;
    } else {
      carry = count <= bits && ((value >> (count - 1)) & 1);
      result = count >= bits ? 0 : value >> count;
    }
    break;
  case SHIFT_RO:
  case SHIFT_ROX: {
    // ROX rotates through X: the bit coming in is the one that went out a step before.
    bool through_x = kind == SHIFT_ROX;
    write_x = through_x && count > 0;
    bool ext = x != 0;
    carry = through_x && ext;
    for (int i = 0; i < count; i++) {
      bool out = left ? (result & msb) != 0 : (result & 1) != 0;
      bool in = through_x ? ext : out;
      if (left)
        result = ((result << 1) | (in ? 1 : 0)) & mask;
      else
        result = (result >> 1) | (in ? msb : 0);
      carry = ext = out;
    }
    break;
  }
  }
  sr.c = carry;
  if (write_x)
    sr.x = carry;
  sr.n = (result & msb) ? -1 : 0;
  sr.z = result;
  return result;
}

// The count is taken after the prefetch, so that the prefetch's out-of-line path
// keeps nothing of the handler's.
template <int S> M68K_INLINE void shift_register(ShiftKind kind, bool left)
{
  M68000.PrefetchIrc();
  int count;
  if (ir & 0x20)
    count = r[(ir >> 9) & 7] & 63;
  else
    count = ((ir >> 9) & 7) == 0 ? 8 : (ir >> 9) & 7;
  TM68000::InstructionTime(2 * count + (S == 4 ? 4 : 2));
  int n = ea_reg();
  set_register<S>(n, shift(kind, left, (uint32_t)r[n], S * 8, count));
}

void shift_memory(bool left)
{
  if (ir & 0x800) {
    m68k_unrecognised();
    return;
  }
  M68000.ReadModifyWrite = true;
  M68000.GetDestWordNotAOrD();
  M68000.PrefetchIrc();
  uint16_t result = (uint16_t)shift((ShiftKind)((ir >> 9) & 3), left, dest_w(), 16, 1);
  TM68000::InstructionTimeRound(4);
  set_dest_w(result);
}

} // namespace

#define M68K_SHIFT_SIZE(sz, S)                                                                                  \
  void m68k_asr_##sz##_to_dM() { shift_register<S>(SHIFT_AS, false); }                                         \
  void m68k_lsr_##sz##_to_dM() { shift_register<S>(SHIFT_LS, false); }                                         \
  void m68k_roxr_##sz##_to_dM() { shift_register<S>(SHIFT_ROX, false); }                                       \
  void m68k_ror_##sz##_to_dM() { shift_register<S>(SHIFT_RO, false); }                                         \
  void m68k_asl_##sz##_to_dM() { shift_register<S>(SHIFT_AS, true); }                                          \
  void m68k_lsl_##sz##_to_dM() { shift_register<S>(SHIFT_LS, true); }                                          \
  void m68k_roxl_##sz##_to_dM() { shift_register<S>(SHIFT_ROX, true); }                                        \
  void m68k_rol_##sz##_to_dM() { shift_register<S>(SHIFT_RO, true); }
M68K_SHIFT_SIZE(b, 1)
M68K_SHIFT_SIZE(w, 2)
M68K_SHIFT_SIZE(l, 4)
#undef M68K_SHIFT_SIZE

void m68k_bit_shift_right_to_mem() { shift_memory(false); }
void m68k_bit_shift_left_to_mem() { shift_memory(true); }

const m68k_opcode_variants m68k_shift_opcode_variants[] = {
  {nullptr, nullptr},
};
