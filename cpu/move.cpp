#include "cpu/ea.h"
#include "cpu/ea_modes.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"

namespace {

// MOVE through the operand routines and the full write path, built per size and
// destination mode, and per source mode (negative: any, taken from the tables).
template <int S, int DEST_MODE, int SOURCE_MODE = -1> M68K_INLINE void move_through_routines()
{
  constexpr int dest_mode = DEST_MODE;
  if ((dest_mode == 7 && ((ir >> 9) & 7) >= 2) || (S == 1 && (dest_mode == 1 || ea_mode() == 1))) {
    m68k_unrecognised();
    return;
  }
  m68k_get_source_mode<S, SOURCE_MODE>(true);
  uint32_t value = source_value<S>();
  // Taken from ir after the source, so that nothing is kept across its out-of-line paths.
  unsigned dest_reg = (ir >> 9) & 7;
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
  // A fault from here on stacks the pc after the next word. Without extension words
  // only the write can fault, and the full path sets it then.
  uint32_t exception_pc = pc + 2;
  if (dest_mode >= 5)
    M68000.ExceptionPc = exception_pc;
  constexpr int extra = S == 4 ? 4 : 0;
  int32_t& an = r[8 + dest_reg];
  uint32_t step = m68k_an_step(dest_reg, S);
  // The closing prefetch owed (PrefetchState), kept here while the write is plain RAM.
  int state = 1;
  uint32_t address;
  switch (dest_mode) {
  case 2:
  case 3:
    TM68000::InstructionTime(4 + extra);
    address = (uint32_t)an;
    break;
  case 4:
    TM68000::InstructionTime(4 + extra);
    M68000.PrefetchIrc();
    state = 0;
    address = (uint32_t)an - step;
    break;
  case 5:
    TM68000::InstructionTime(8 + extra);
    address = (uint32_t)an + (uint32_t)(int32_t)(int16_t)m68k_fetchW();
    pc += 2;
    break;
  case 6:
    TM68000::InstructionTime(10 + extra);
    m68k_iriwo = m68k_fetchW();
    pc += 2;
    address = m68k_index_address((uint32_t)an, m68k_iriwo);
    break;
  default:
    if (dest_reg == 0) {
      TM68000::InstructionTime(8 + extra);
      address = (uint32_t)(int32_t)(int16_t)m68k_fetchW();
      pc += 2;
    } else {
      TM68000::InstructionTime(12 + extra);
      address = m68k_fetchL();
      pc += 4;
      if (ea_mode() >= 2 && (ir & 0x3F) != 0x3C)
        state = 2;
    }
  }
  flags_nz_clear_vc<S>(value);
  if (S == 1)
    M68000.DataBus |= (uint16_t)(int16_t)(int8_t)value;
  else if (S == 4)
    M68000.DataBus = (uint16_t)value;
  if (!m68k_poke_plain<S>(address, value)) {
    if (dest_mode < 5)
      M68000.ExceptionPc = exception_pc;
    M68000.PrefetchState = (int16_t)state;
    abus = address;
    sized_poke_abus<S>(value);
    state = M68000.PrefetchState;
  }
  if (dest_mode == 3)
    an += (int32_t)step;
  else if (dest_mode == 4)
    an -= (int32_t)step;
  if (state == 2) {
    M68000.RefetchIr();
    M68000.PrefetchIrc();
  } else if (state == 1) {
    M68000.PrefetchIrc();
  }
}

// The commonest forms of the copy loops, from a register or a plain memory operand
// (modes 2 to 5) to plain RAM through (An), (An)+ or -(An), done here without calls:
// both operands are checked before anything changes, so that any other case goes
// the full way from the start. SOURCE_REG and DEST_REG are the registers when the
// build knows them (negative: taken from ir).
template <int S, int DEST_MODE, int SOURCE_MODE, int SOURCE_REG = -1, int DEST_REG = -1>
M68K_INLINE bool move_in_ram()
{
  constexpr bool memory_source = m68k_plain_mode<SOURCE_MODE>();
  if ((S == 1 && SOURCE_MODE == 1) || !m68k_plain_operand_stream<SOURCE_MODE>())
    return false;
  uint32_t source = memory_source ? m68k_plain_operand_address<S, SOURCE_MODE, SOURCE_REG>() : 0;
  unsigned source_reg = ea_reg_of<SOURCE_REG>();
  unsigned dest_reg = DEST_REG >= 0 ? (unsigned)DEST_REG : (ir >> 9) & 7;
  // After the source's change of its register, which may be the destination's.
  uint32_t dest_an = (SOURCE_MODE == 3 || SOURCE_MODE == 4) && dest_reg == source_reg
                       ? m68k_plain_operand_an<S, SOURCE_MODE, SOURCE_REG>()
                       : areg(dest_reg);
  uint32_t dest_step = m68k_an_step(dest_reg, S);
  uint32_t at = DEST_MODE == 4 ? dest_an - dest_step : dest_an;
  // Unmasked, as the source's address (m68k_plain_operand_address). The two addresses'
  // alignment tested at once, then each in RAM.
  if ((S != 1 && ((source | at) & 1)) || (memory_source && !ram_readable(source)) || !ram_takes_plain_poke(at))
    return false;
  uint32_t value;
  if (SOURCE_MODE == 0) {
    value = (uint32_t)r[source_reg];
  } else if (SOURCE_MODE == 1) {
    value = areg(source_reg);
  } else {
    m68k_take_plain_operand<S, SOURCE_MODE, SOURCE_REG>();
    value = ram_read<S>(source);
  }
  // The source's addressing time with rounding, the plain charge before the write and
  // the closing prefetch's, charged at once as no unit sees the time in between: after
  // the first rounding only multiples of 4 follow, so that one rounding at the end
  // gives the same.
  constexpr int source_time = m68k_plain_mode<SOURCE_MODE>() ? m68k_plain_operand_time<S, SOURCE_MODE>() : 0;
  cpu_cycles = (cpu_cycles - source_time - (S == 4 ? 8 : 4) - 4) & -4;
  flags_nz_clear_vc<S>(value);
  if (S == 1)
    M68000.DataBus |= (uint16_t)(int16_t)(int8_t)value;
  else if (S == 4)
    M68000.DataBus = (uint16_t)value;
  // -(An) makes the closing prefetch before the write, the others after it. The
  // fetch pointer taken before the write, which the compiler would have to read again
  // after it (a store into RAM does not change it).
  uintptr_t next_word = fetch_ptr;
  if (DEST_MODE == 4)
    prefetch_buf[1] = host_rd16((const uint8_t*)next_word);
  host_write_sized<S>(ram_location<S>(at), value);
  if (DEST_MODE != 4)
    prefetch_buf[1] = host_rd16((const uint8_t*)next_word);
  fetch_ptr = next_word - 2;
  if (DEST_MODE != 2)
    r[8 + dest_reg] = (int32_t)(DEST_MODE == 3 ? at + dest_step : at);
  return true;
}

// One routine per size and destination mode, and per source mode (negative: any),
// so that the opcode table reaches the modes' code directly.
template <int S, int DEST_MODE, int SOURCE_MODE = -1> void move()
{
  if constexpr (SOURCE_MODE >= 0 && SOURCE_MODE <= 5 && DEST_MODE >= 2 && DEST_MODE <= 4) {
    if (move_in_ram<S, DEST_MODE, SOURCE_MODE>())
      return;
    m68k_body_apart<move_through_routines<S, DEST_MODE, SOURCE_MODE>>();
  } else {
    move_through_routines<S, DEST_MODE, SOURCE_MODE>();
  }
}

// MOVE.W and MOVE.L (Ay)+,(Ax)+ and Dy,(Ax)+, the copy and fill loops', built per
// register pair.
template <int S, int SOURCE_MODE, int SOURCE_REG, int DEST_REG> void move_by_registers()
{
  if (move_in_ram<S, 3, SOURCE_MODE, SOURCE_REG, DEST_REG>())
    return;
  m68k_body_apart<move_through_routines<S, 3, SOURCE_MODE>>();
}

#define M68K_MOVE_BY_REGISTERS_FROM(S, MODE, Y)                                                                 \
  {move_by_registers<S, MODE, Y, 0>, move_by_registers<S, MODE, Y, 1>, move_by_registers<S, MODE, Y, 2>,        \
   move_by_registers<S, MODE, Y, 3>, move_by_registers<S, MODE, Y, 4>, move_by_registers<S, MODE, Y, 5>,        \
   move_by_registers<S, MODE, Y, 6>, move_by_registers<S, MODE, Y, 7>}
#define M68K_MOVE_BY_REGISTERS(S, MODE)                                                                         \
  {M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 0), M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 1),                            \
   M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 2), M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 3),                            \
   M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 4), M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 5),                            \
   M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 6), M68K_MOVE_BY_REGISTERS_FROM(S, MODE, 7)}
// By source mode (0 or 3), source register (ir bits 2-0), then destination register (bits 11-9).
const m68k_routine move_w_to_postinc[2][8][8] = {M68K_MOVE_BY_REGISTERS(2, 0), M68K_MOVE_BY_REGISTERS(2, 3)};
const m68k_routine move_l_to_postinc[2][8][8] = {M68K_MOVE_BY_REGISTERS(4, 0), M68K_MOVE_BY_REGISTERS(4, 3)};
#undef M68K_MOVE_BY_REGISTERS
#undef M68K_MOVE_BY_REGISTERS_FROM

} // namespace

#define M68K_MOVE_BY_DESTINATION(S) \
  {move<S, 0>, move<S, 1>, move<S, 2>, move<S, 3>, move<S, 4>, move<S, 5>, move<S, 6>, move<S, 7>}
const m68k_routine m68k_move_b_by_destination[8] = M68K_MOVE_BY_DESTINATION(1);
const m68k_routine m68k_move_w_by_destination[8] = M68K_MOVE_BY_DESTINATION(2);
const m68k_routine m68k_move_l_by_destination[8] = M68K_MOVE_BY_DESTINATION(4);
#undef M68K_MOVE_BY_DESTINATION

namespace {
#define M68K_MOVE_BY_MODES(S)                                                                                    \
  M68K_BY_MODE(move, S, 0), M68K_BY_MODE(move, S, 1), M68K_BY_MODE(move, S, 2), M68K_BY_MODE(move, S, 3),      \
    M68K_BY_MODE(move, S, 4), M68K_BY_MODE(move, S, 5), M68K_BY_MODE(move, S, 6), M68K_BY_MODE(move, S, 7)
const m68k_routine move_b_by_modes[8][8] = {M68K_MOVE_BY_MODES(1)};
const m68k_routine move_w_by_modes[8][8] = {M68K_MOVE_BY_MODES(2)};
const m68k_routine move_l_by_modes[8][8] = {M68K_MOVE_BY_MODES(4)};
#undef M68K_MOVE_BY_MODES

// The opcode table's MOVE of size S: built per mode, and per register pair for
// (An)+,(An)+ and Dn,(An)+.
template <int S> m68k_routine move_for(uint16_t op)
{
  const m68k_routine(&by_modes)[8][8] = S == 1 ? move_b_by_modes : S == 2 ? move_w_by_modes : move_l_by_modes;
  unsigned dest_mode = (op >> 6) & 7, source_mode = (op >> 3) & 7;
  if (S != 1 && dest_mode == 3 && (source_mode == 0 || source_mode == 3))
    return (S == 2 ? move_w_to_postinc : move_l_to_postinc)[source_mode == 3][op & 7][(op >> 9) & 7];
  return by_modes[dest_mode][source_mode];
}
} // namespace

const m68k_opcode_variants m68k_move_opcode_variants[] = {
  {m68k_0001, move_for<1>},
  {m68k_0011, move_for<2>},
  {m68k_0010, move_for<4>},
  {nullptr, nullptr},
};

void m68k_0001() { m68k_move_b_by_destination[(ir >> 6) & 7](); }
void m68k_0011() { m68k_move_w_by_destination[(ir >> 6) & 7](); }
void m68k_0010() { m68k_move_l_by_destination[(ir >> 6) & 7](); }
