#include "cpu/ea.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

enum ShiftKind { SHIFT_AS, SHIFT_LS, SHIFT_ROX, SHIFT_RO };

// Shift or rotate the low S bytes of value by count (0 to 63) as the 68000 does:
// the result, with N, Z, V, C and X set. Counts past the size shift everything out;
// rotations turn round (through X for ROX, which rotates size + 1 bits).
template <int S, ShiftKind KIND, bool LEFT> M68K_INLINE uint32_t shift(uint32_t value, int count)
{
  constexpr int bits = OperandSize<S>::bits;
  constexpr uint32_t mask = OperandSize<S>::mask;
  value &= mask;
  uint32_t result = value;
  uint32_t carry = 0;
  sr.v = 0;
  if (KIND == SHIFT_ROX) {
    // X above the operand: a rotation of bits + 1 bits, whose top bit is X afterwards.
    constexpr int width = bits + 1;
    uint64_t all = (uint64_t)sr.x << bits | value;
    int k = count % width;
    if (k != 0) {
      all = LEFT ? all << k | all >> (width - k) : all >> k | all << (width - k);
      all &= ((uint64_t)1 << width) - 1;
    }
    result = (uint32_t)all & mask;
    carry = sr.x = (uint32_t)(all >> bits) & 1;
  } else if (KIND == SHIFT_RO) {
    int k = count & (bits - 1);
    if (k != 0)
      result = (LEFT ? value << k | value >> (bits - k) : value >> k | value << (bits - k)) & mask;
    if (count != 0)
      carry = LEFT ? result & 1 : result >> (bits - 1);
  } else if (count != 0) {
    bool negative = (value >> (bits - 1)) != 0;
    if (LEFT) {
      carry = count <= bits ? (uint32_t)((uint64_t)value >> (bits - count)) & 1 : 0;
      result = count >= bits ? 0 : (value << count) & mask;
      if (KIND == SHIFT_AS) {
        // V: the sign changed on the way, that is the top count + 1 bits were not all
        // alike; a count past the size leaves 0, so that any other value changed sign.
        if (count >= bits) {
          sr.v = value != 0;
        } else {
          uint32_t top = (uint32_t)((((uint64_t)1 << (count + 1)) - 1) << (bits - count - 1));
          sr.v = (value & top) != 0 && (value & top) != top;
        }
      }
    } else if (KIND == SHIFT_AS) {
      carry = count <= bits ? (value >> (count - 1)) & 1 : negative;
      result = count >= bits ? (negative ? mask : 0) : (uint32_t)((int32_t)sign_extend<S>(value) >> count) & mask;
    } else {
      carry = count <= bits ? (value >> (count - 1)) & 1 : 0;
      result = count >= bits ? 0 : value >> count;
    }
    sr.x = carry;
  }
  sr.c = carry;
  sr.set_nz(sign_extend<S>(result));
  return result;
}

// The count of a register form: COUNT when the handler is built for an immediate
// count (1 to 8), else taken from ir: the immediate, or with ir bit 5 set (always,
// for COUNT 0) the data register of bits 11-9 modulo 64. Taken after the prefetch,
// so that the prefetch's out-of-line path keeps nothing of the handler's.
template <int COUNT> M68K_INLINE int shift_count()
{
  if (COUNT > 0)
    return COUNT;
  if (COUNT == 0 || (ir & 0x20))
    return r[(ir >> 9) & 7] & 63;
  return ((ir >> 9) & 7) == 0 ? 8 : (ir >> 9) & 7;
}

template <int S, ShiftKind KIND, bool LEFT, int COUNT> M68K_INLINE void shift_register_body()
{
  M68000.PrefetchIrc();
  int count = shift_count<COUNT>();
  TM68000::InstructionTime(2 * count + (S == 4 ? 4 : 2));
  unsigned n = ea_reg();
  set_register<S>(n, shift<S, KIND, LEFT>((uint32_t)r[n], count));
}

template <int S, ShiftKind KIND, bool LEFT, int COUNT = -1> void shift_register()
{
  m68k_prefetch_tested_first<shift_register_body<S, KIND, LEFT, COUNT>>();
}

template <ShiftKind KIND, bool LEFT> void shift_memory_by()
{
  uint16_t result = (uint16_t)shift<2, KIND, LEFT>(dest_w(), 1);
  TM68000::InstructionTimeRound(4);
  set_dest_w(result);
}

void shift_memory(bool left)
{
  if (ir & 0x800) {
    m68k_unrecognised();
    return;
  }
  M68000.ReadModifyWrite = true;
  M68000.GetDestWordNotAOrD();
  M68000.ReadModifyWrite = false;
  M68000.PrefetchIrc();
  static const m68k_routine by_kind[2][4] = {
    {shift_memory_by<SHIFT_AS, false>, shift_memory_by<SHIFT_LS, false>, shift_memory_by<SHIFT_ROX, false>,
     shift_memory_by<SHIFT_RO, false>},
    {shift_memory_by<SHIFT_AS, true>, shift_memory_by<SHIFT_LS, true>, shift_memory_by<SHIFT_ROX, true>,
     shift_memory_by<SHIFT_RO, true>},
  };
  by_kind[left][(ir >> 9) & 3]();
}

} // namespace

#define M68K_SHIFT_SIZE(sz, S)                                                                                  \
  void m68k_asr_##sz##_to_dM() { shift_register<S, SHIFT_AS, false>(); }                                       \
  void m68k_lsr_##sz##_to_dM() { shift_register<S, SHIFT_LS, false>(); }                                       \
  void m68k_roxr_##sz##_to_dM() { shift_register<S, SHIFT_ROX, false>(); }                                     \
  void m68k_ror_##sz##_to_dM() { shift_register<S, SHIFT_RO, false>(); }                                       \
  void m68k_asl_##sz##_to_dM() { shift_register<S, SHIFT_AS, true>(); }                                        \
  void m68k_lsl_##sz##_to_dM() { shift_register<S, SHIFT_LS, true>(); }                                        \
  void m68k_roxl_##sz##_to_dM() { shift_register<S, SHIFT_ROX, true>(); }                                      \
  void m68k_rol_##sz##_to_dM() { shift_register<S, SHIFT_RO, true>(); }
M68K_SHIFT_SIZE(b, 1)
M68K_SHIFT_SIZE(w, 2)
M68K_SHIFT_SIZE(l, 4)
#undef M68K_SHIFT_SIZE

void m68k_bit_shift_right_to_mem() { shift_memory(false); }
void m68k_bit_shift_left_to_mem() { shift_memory(true); }

// The register forms built per count for the opcode table: entries 0-7 for the
// immediate count field (0 for 8), entry 8 for a count in a register.
namespace {

template <int S, ShiftKind KIND, bool LEFT> struct ShiftForms {
  static constexpr m68k_routine by_count[9] = {
    shift_register<S, KIND, LEFT, 8>, shift_register<S, KIND, LEFT, 1>, shift_register<S, KIND, LEFT, 2>,
    shift_register<S, KIND, LEFT, 3>, shift_register<S, KIND, LEFT, 4>, shift_register<S, KIND, LEFT, 5>,
    shift_register<S, KIND, LEFT, 6>, shift_register<S, KIND, LEFT, 7>, shift_register<S, KIND, LEFT, 0>};
  static m68k_routine pick(uint16_t op) { return by_count[(op & 0x20) ? 8 : (op >> 9) & 7]; }
};

} // namespace

#define M68K_SHIFT_FORMS(sz, S)                                                                                 \
  {m68k_asr_##sz##_to_dM, ShiftForms<S, SHIFT_AS, false>::pick},                                               \
  {m68k_lsr_##sz##_to_dM, ShiftForms<S, SHIFT_LS, false>::pick},                                               \
  {m68k_roxr_##sz##_to_dM, ShiftForms<S, SHIFT_ROX, false>::pick},                                             \
  {m68k_ror_##sz##_to_dM, ShiftForms<S, SHIFT_RO, false>::pick},                                               \
  {m68k_asl_##sz##_to_dM, ShiftForms<S, SHIFT_AS, true>::pick},                                                \
  {m68k_lsl_##sz##_to_dM, ShiftForms<S, SHIFT_LS, true>::pick},                                                \
  {m68k_roxl_##sz##_to_dM, ShiftForms<S, SHIFT_ROX, true>::pick},                                              \
  {m68k_rol_##sz##_to_dM, ShiftForms<S, SHIFT_RO, true>::pick},
const m68k_opcode_variants m68k_shift_opcode_variants[] = {
  M68K_SHIFT_FORMS(b, 1) M68K_SHIFT_FORMS(w, 2) M68K_SHIFT_FORMS(l, 4) {nullptr, nullptr},
};
#undef M68K_SHIFT_FORMS
