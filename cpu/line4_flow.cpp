#include "cpu/divide.h"
#include "cpu/ea.h"
#include "cpu/exception.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "machine/blitter.h"
#include "machine/emudetect.h"
#include "machine/oshooks.h"
#include "machine/reset.h"
#include "storage/gemdos.h"
#include "video/shifter.h"

// The Pexec list count seen by the last RTE after a GEMDOS Pterm.
uint8_t Tos;

namespace {

// Sound-chip wait of a MOVEM that reached the sound chip: one cycle per word
// on top of the first access's wait.
void movem_sound_chip_wait(uint32_t flag, int words)
{
  // The wait grows in steps of four: 5 to 8 words add 4 cycles, 9 words add 8. Up to four words
  // the formula would give 0.
  if ((ioaccess & flag) && words >= 5)
    TM68000::InstructionTimeRound((words - 1) & ~3);
}

// The n bytes from address on are RAM that each read (WRITE false) or write of the
// current mode may use as it is: the accesses of a MOVEM there need no checks.
template <bool WRITE> bool plain_ram_block(uint32_t address, uint32_t n)
{
  uint32_t a = address & 0xFFFFFF;
  // The block must start even and end within RAM. Below MEM_FIRST_WRITEABLE supervisor mode is
  // needed, and a write must also stay clear of the first eight bytes. Anything else takes the
  // full accesses, which can raise the right exception.
  return !(a & 1) && a + n <= himem && (a >= MEM_FIRST_WRITEABLE || (cpu_supervisor() && (!WRITE || a > 7)));
}

bool control_mode_for_store()
{
  // The PC-relative modes are missing because they cannot be written to. Mode 4, -(An), is handled
  // by the caller.
  int mode = ea_mode();
  return mode == 2 || mode == 5 || mode == 6 || (mode == 7 && ea_reg() <= 1);
}

// Address of a control-mode MOVEM operand with its charges (the mask is already fetched).
uint32_t movem_control_address()
{
  uint32_t base = areg(ea_reg());
  // Mode 3, (An)+, starts at the register's value like mode 2; movem_to_regs writes the final
  // address back itself.
  switch (ea_mode()) {
  case 2:
  case 3:
    return base;
  case 5:
    TM68000::InstructionTimeRound(4);
    return base + m68k_fetch_displacement();
  case 6: {
    TM68000::InstructionTimeRound(4);
    uint32_t a = m68k_index_address(base, m68k_fetch_extension());
    TM68000::InstructionTime(2);
    return a;
  }
  }
  switch (ea_reg()) {
  case 0:
    TM68000::InstructionTimeRound(4);
    return m68k_fetch_displacement() & 0xFFFFFF;
  case 1: {
    TM68000::InstructionTimeRound(4);
    TM68000::InstructionTimeRound(4);
    uint32_t a = m68k_fetchL();
    pc += 4;
    return a & 0xFFFFFF;
  }
  case 2: {
    TM68000::InstructionTimeRound(4);
    // PC-relative addresses count from the extension word. Its address is saved first because the
    // fetch moves pc, and C++ fixes no order for the two operands of a sum.
    uint32_t at = pc;
    return at + m68k_fetch_displacement();
  }
  default: {
    TM68000::InstructionTimeRound(4);
    uint32_t at = pc;
    uint32_t a = m68k_index_address(at, m68k_fetch_extension());
    TM68000::InstructionTime(2);
    return a;
  }
  }
}

template <int S> M68K_INLINE void ext_body()
{
  unsigned n = ea_reg();
  // EXT.W widens the low byte to 16 bits and keeps the upper half: 0x12340080 becomes 0x1234FF80.
  // EXT.L widens the low word to the whole register.
  if (S == 2) {
    uint32_t v = (uint32_t)(int32_t)(int8_t)r[n];
    set_register<2>(n, v);
    flags_nz_clear_vc<2>(v);
  } else {
    r[n] = (int16_t)r[n];
    flags_nz_clear_vc<4>((uint32_t)r[n]);
  }
  M68000.PrefetchIrc();
}

template <int S> void ext() { m68k_prefetch_tested_first<ext_body<S>>(); }

template <int S> void movem_from_regs()
{
  if (ea_mode() == 0) {
    ext<S>();
    return;
  }
  bool predec = ea_mode() == 4;
  if (!predec && !control_mode_for_store()) {
    m68k_unrecognised();
    return;
  }
  TM68000::InstructionTimeRound(4);
  uint16_t mask = m68k_fetch_extension();
  // The mask word comes before the address's extension words, so it has to be fetched first.
  uint32_t address = predec ? areg(ea_reg()) : movem_control_address();
  M68000.PrefetchIrc();
  if (S == 4)
    M68000.ExceptionPc = pc + 2;
  int regs = count_bits_set_in_word(mask);
  // In RAM written as it is (and with no blit under way), the writes one after the
  // other, as the full accesses would make them there.
  uint32_t low = predec ? address - (uint32_t)(regs * S) : address;
  // A pending blit needs the loop below, which can start the blitter between stores.
  bool plain = !(ioaccess & IOACCESS_FLAG_DO_BLIT) && plain_ram_block<true>(low, (uint32_t)(regs * S));
  // An empty mask stores nothing, and abus would otherwise be computed from register number -1.
  if (plain && regs != 0) {
    // -(An) stores from the top down, the others upward; a higher address lies lower
    // in the reversed block.
    uint8_t* to = ram_location<S>((predec ? address - S : address) & 0xFFFFFF);
    // m & (m - 1) clears the lowest set bit, so the loop runs once for each register in the list.
    for (unsigned m = mask; m != 0; m &= m - 1) {
      int k = __builtin_ctz(m);
      host_write_sized<S>(to, (uint32_t)r[predec ? 15 - k : k]);
      to = predec ? to + S : to - S;
    }
    // The last store's address, and the register's after the stores.
    abus = (predec ? low : low + (uint32_t)((regs - 1) * S)) & 0xFFFFFF;
    address = predec ? low : low + (uint32_t)(regs * S);
  }
  int blit_stores = 0;
  for (int k = 0; k < 16 && !plain; k++) {
    if (!(mask & (1 << k)))
      continue;
    // For -(An) the mask is reversed: bit 0 stands for A7 and bit 15 for D0, so that D0 ends up at
    // the lowest address in both directions.
    int reg = predec ? 15 - k : k;
    if (S == 2) {
      TM68000::InstructionTimeRound(4);
      if (predec)
        address -= 2;
      m68k_dpoke(address, (uint16_t)r[reg]);
      if (!predec)
        address += 2;
      // The word store that raises the blit flag is counted, and one more store goes through
      // before the blitter starts.
      if (ioaccess & IOACCESS_FLAG_DO_BLIT) {
        if (blit_stores >= 1)
          Blitter_Start_Now();
        else
          blit_stores++;
      }
    } else {
      TM68000::InstructionTimeRound(4);
      TM68000::InstructionTimeRound(4);
      if (predec)
        address -= 4;
      m68k_lpoke(address, (uint32_t)r[reg]);
      if (!predec)
        address += 4;
      if (predec && (ioaccess & IOACCESS_FLAG_DO_BLIT))
        Blitter_Start_Now();
    }
  }
  if (plain)
    cpu_cycles -= regs * (S == 4 ? 8 : 4);
  // The register is updated after all stores, so if it is in the list its original value is what
  // memory receives.
  if (predec)
    r[8 + ea_reg()] = (int32_t)address;
  movem_sound_chip_wait(IOACCESS_FLAG_PSG_BUS_JAM_W, S == 2 ? regs : 2 * regs);
}

template <int S> void movem_to_regs()
{
  int mode = ea_mode();
  // Loads accept (An)+ and the PC-relative modes, which stores do not, but not -(An).
  if (mode == 0 || mode == 1 || mode == 4 || (mode == 7 && ea_reg() >= 4)) {
    m68k_unrecognised();
    return;
  }
  TM68000::InstructionTimeRound(4);
  uint16_t mask = m68k_fetch_extension();
  uint32_t address = movem_control_address();
  M68000.PrefetchIrc();
  M68000.ExceptionPc = pc + 2;
  int regs = count_bits_set_in_word(mask);
  // With the word read after the last register, in RAM read as it is: the reads one
  // after the other, as the full accesses would make them there.
  bool plain = plain_ram_block<false>(address, (uint32_t)(regs * S + 2));
  if (plain) {
    const uint8_t* from = ram_location<S>(address & 0xFFFFFF);
    for (unsigned m = mask; m != 0; m &= m - 1) {
      // Words are sign-extended to 32 bits: 0x8000 loads as 0xFFFF8000.
      r[__builtin_ctz(m)] = (int32_t)sign_extend<S>(host_read_sized<S>(from));
      from -= S;
    }
    address += (uint32_t)(regs * S);
  }
  for (int k = 0; k < 16 && !plain; k++) {
    if (!(mask & (1 << k)))
      continue;
    if (S == 2) {
      TM68000::InstructionTimeRound(4);
      r[k] = (int16_t)m68k_dpeek(address);
      address += 2;
    } else {
      TM68000::InstructionTimeRound(4);
      TM68000::InstructionTimeRound(4);
      r[k] = (int32_t)m68k_lpeek(address);
      address += 4;
    }
  }
  // The short path charges in one sum what the loop charges access by access: three long registers
  // cost 24 cycles.
  if (plain)
    cpu_cycles -= regs * (S == 4 ? 8 : 4);
  // This comes after the loads, so with MOVEM (A0)+ and A0 in the list the final address replaces
  // the loaded value.
  if (mode == 3)
    r[8 + ea_reg()] = (int32_t)address;
  // The 68000 reads one word beyond the list. Its value is dropped, but the access can still fault
  // or touch a device.
  if (!plain)
    m68k_dpeek(address);
  TM68000::InstructionTimeRound(4);
  movem_sound_chip_wait(IOACCESS_FLAG_PSG_BUS_JAM_R, (S == 2 ? regs : 2 * regs) + 1);
}

// Target of JSR and JMP with its charges; false for a mode that is not a control mode.
bool jump_target(uint32_t& target)
{
  uint32_t base = areg(ea_reg());
  switch (ea_mode()) {
  case 2:
    target = base;
    return true;
  case 5:
    TM68000::InstructionTime(2);
    target = base + m68k_fetch_displacement();
    return true;
  case 6:
    TM68000::InstructionTime(6);
    target = m68k_index_address(base, m68k_fetch_extension());
    return true;
  case 7:
    switch (ea_reg()) {
    case 0:
      TM68000::InstructionTime(2);
      target = m68k_fetch_displacement();
      return true;
    case 1:
      TM68000::InstructionTimeRound(4);
      target = m68k_fetchL();
      pc += 4;
      return true;
    case 2: {
      TM68000::InstructionTime(2);
      // The extension word's address is taken before the fetch moves pc, with the high byte that
      // the 24-bit bus ignores.
      uint32_t at = pc | pc_high_byte;
      target = at + m68k_fetch_displacement();
      return true;
    }
    case 3: {
      TM68000::InstructionTime(6);
      uint32_t at = pc | pc_high_byte;
      target = m68k_index_address(at, m68k_fetch_extension());
      return true;
    }
    }
  }
  // Register, (An)+, -(An) and immediate modes end here, and the caller treats the opcode as
  // unrecognised.
  return false;
}

bool privileged()
{
  if (sr.supervisor())
    return true;
  // With a recovery point this does not return. Without one it does, and false tells the caller to
  // stop before changing anything.
  exception(BOMBS_PRIVILEGE_VIOLATION, EA_INST, 0);
  return false;
}

} // namespace

void m68k_movem_w_from_regs_or_ext_w() { movem_from_regs<2>(); }
void m68k_movem_l_from_regs_or_ext_l() { movem_from_regs<4>(); }

// EXT (the data-register mode of the encoding) apart from MOVEM, for the opcode table.
namespace {
// The index is the addressing mode. Entry 0 goes straight to EXT, the others to the general
// handler, which still tests the mode.
#define M68K_EXT_OR_MOVEM(S, general) {ext<S>, general, general, general, general, general, general, general}
const m68k_routine ext_or_movem_w[8] = M68K_EXT_OR_MOVEM(2, m68k_movem_w_from_regs_or_ext_w);
const m68k_routine ext_or_movem_l[8] = M68K_EXT_OR_MOVEM(4, m68k_movem_l_from_regs_or_ext_l);
#undef M68K_EXT_OR_MOVEM
} // namespace

const m68k_mode_variants m68k_line_4_flow_variants[] = {
  {m68k_movem_w_from_regs_or_ext_w, ext_or_movem_w},
  {m68k_movem_l_from_regs_or_ext_l, ext_or_movem_l},
  {nullptr, nullptr},
};
void m68k_movem_w_to_regs() { movem_to_regs<2>(); }
void m68k_movem_l_to_regs() { movem_to_regs<4>(); }

void m68k_jsr()
{
  uint32_t target;
  if (!jump_target(target)) {
    m68k_unrecognised();
    return;
  }
  effective_address = target;
  TM68000::InstructionTimeRound(4);
  // The target is read before the push, so a fault raised there leaves the stack as it was.
  TM68000::ReadJumpTarget(target);
  M68000.FetchForCall(target);
  TM68000::InstructionTimeRound(4);
  TM68000::InstructionTimeRound(4);
  // jump_target has already moved pc past the extension words, so this is the address of the next
  // instruction.
  m68k_push_l(pc | pc_high_byte);
  M68000.SetPC(target);
  TM68000::InstructionTimeRound(4);
  intercept_os();
}

void m68k_jmp()
{
  uint32_t target;
  if (!jump_target(target)) {
    m68k_unrecognised();
    return;
  }
  effective_address = target;
  TM68000::ReadJumpTarget(target);
  TM68000::InstructionTimeRound(4);
  M68000.SetPC(target);
  TM68000::InstructionTimeRound(4);
  intercept_os();
}

void m68k_rts()
{
  TM68000::InstructionTime(12);
  TM68000::InstructionTimeRound(4);
  // A7 moves after the read, so a fault in the read leaves it unchanged.
  uint32_t target = m68k_lpeek((uint32_t)r[15]);
  r[15] += 4;
  M68000.JumpTo(target);
  intercept_os();
}

void m68k_rtr()
{
  TM68000::InstructionTime(16);
  TM68000::InstructionTimeRound(4);
  uint32_t sp = (uint32_t)r[15];
  uint16_t ccr = m68k_dpeek(sp) & 0xFF;
  // A7 rises in two steps: if reading the return address faults, the condition codes are already
  // restored and their word is already off the stack.
  r[15] += 2;
  sr.set_ccr(ccr);
  sr.system &= SR_VALID_BITS;
  uint32_t target = m68k_lpeek(sp + 2);
  r[15] += 4;
  M68000.JumpTo(target);
  intercept_os();
}

void m68k_rte()
{
  if (!privileged())
    return;
  TM68000::InstructionTimeRound(16);
  TM68000::InstructionTimeRound(4);
  M68000.PerformRte();
  bool skip_hook = false;
  // The hook belongs to one particular handler. Returns from interrupts nested inside it have a
  // greater depth and pass by.
  if (on_rte != ON_RTE_NONE && on_rte_interrupt_depth == interrupt_depth) {
    switch (on_rte) {
    case ON_RTE_GEMDOS:
      vemrdos_rte();
      skip_hook = true;
      break;
    case ON_RTE_MONITOR_RETURN:
      on_rte = ON_RTE_NONE;
      M68000.SetPC(on_rte_return_address);
      extended_monitor_hack();
      break;
    case ON_RTE_MONITOR_PATCH:
      on_rte = ON_RTE_NONE;
      extended_monitor_hack();
      break;
    case ON_RTE_MONITOR_SCREEN: {
      // Rounds up to a multiple of 256: 0x12301 becomes 0x12400 and 0x12300 stays.
      xbios2 = ((uint32_t)r[0] + 255) & ~0xFFu;
      if (Mem_End != nullptr) {
        host_wr32(Mem_End_minus_4 - 0x44E, xbios2);
        host_wr32(Mem_End_minus_4 - 0x45E, xbios2);
      }
      for (int i = 0; i < 16; i++)
        r[i] = save_r[i];
      on_rte = ON_RTE_NONE;
      break;
    }
    case ON_RTE_LINE_F:
      // Balances the decrement below, so this return leaves the depth unchanged.
      interrupt_depth++;
      break;
    }
  }
  interrupt_depth--;
  // The restored SR may have a lower interrupt mask, so waiting interrupts must be looked at
  // again.
  ioaccess |= IOACCESS_FLAG_FOR_CHECK_INTRS;
  if (vemrdos_command == 0x4C) {
    // The first return at a new list count records it and still runs the hook; a further return at
    // the same count skips it.
    if (Tos == vemrdos_Pexec_list_ptr)
      skip_hook = true;
    else
      Tos = (uint8_t)vemrdos_Pexec_list_ptr;
  }
  if (!skip_hook)
    intercept_os();
}

// RTD and MOVEC arrived with the 68010, so here they count as unrecognised opcodes.
void m68k_rtd() { m68k_unrecognised(); }
void m68k_movec() { m68k_unrecognised(); }

void m68k_trap()
{
  TM68000::InstructionTimeRound(8);
  int n = ir & 15;
  // TRAP #1 uses the vector at 0x84, #13 the one at 0xB4 and #14 the one at 0xB8.
  uint32_t vector = ram_lpeek(0x80 + 4 * (uint32_t)n);
  uint32_t* recorded = n == 1 ? &os_gemdos_vector : n == 13 ? &os_bios_vector : n == 14 ? &os_xbios_vector : nullptr;
  // The first vector at or above the ROM's start is kept. A handler that a program has installed
  // in lower memory is not mistaken for the system's own.
  if (recorded != nullptr && *recorded == 0 && vector >= rom_addr)
    *recorded = vector;
  M68000.Interrupt(vector);
  TM68000::InstructionTime(22);
  TM68000::InstructionTimeRound(4);
  intercept_os();
}

void m68k_trapv()
{
  if (sr.v) {
    // 0x1C is vector 7, at four bytes a vector.
    M68000.Interrupt(ram_lpeek(0x1C));
    TM68000::InstructionTimeRound(0);
    TM68000::InstructionTime(30);
    TM68000::InstructionTimeRound(4);
  } else {
    TM68000::InstructionTime(4);
    M68000.PrefetchIrc();
  }
}

void m68k_chk()
{
  if (ea_mode() == 1) {
    m68k_unrecognised();
    return;
  }
  M68000.GetSourceWord();
  M68000.PrefetchIrc();
  TM68000::InstructionTime(6);
  // Both sides compare as signed words. With a bound of 100, 101 traps with N clear and -1 traps
  // with N set; 0 to 100 pass and leave N alone.
  int16_t value = (int16_t)r[(ir >> 9) & 7];
  int16_t bound = (int16_t)m68k_src_w;
  bool trap = false;
  if (value < 0) {
    sr.n = -1;
    trap = true;
  } else if (value > bound) {
    sr.n = 0;
    trap = true;
  }
  if (trap) {
    M68000.Interrupt(ram_lpeek(0x18));
    TM68000::InstructionTime(36);
    TM68000::InstructionTimeRound(4);
  }
}

void m68k_link()
{
  TM68000::InstructionTime(12);
  unsigned n = ea_reg();
  uint32_t displacement = m68k_fetch_displacement();
  r[15] -= 4; // LINK A7 stores the lowered stack pointer
  m68k_set_dest_l((uint32_t)r[15]);
  set_dest_l((uint32_t)r[8 + n]);
  r[8 + n] = r[15];
  // A negative displacement reserves space: with A7 at 0x1000 and -8, the old register goes to
  // 0xFFC, the register becomes 0xFFC and A7 0xFF4.
  r[15] += (int32_t)displacement;
  M68000.PrefetchIrc();
}

void m68k_unlk()
{
  TM68000::InstructionTime(8);
  unsigned n = ea_reg();
  r[15] = r[8 + n];
  abus = (uint32_t)r[15];
  TM68000::m68kReadLFromAddr();
  M68000.PrefetchIrc();
  // A7 is raised before the register is loaded, so UNLK A7 ends with the value from memory.
  r[15] += 4;
  r[8 + n] = (int32_t)m68k_src_l;
}

void m68k_move_to_usp()
{
  if (!privileged())
    return;
  // In supervisor mode other_sp holds the user stack pointer.
  other_sp = r[8 + ea_reg()];
  M68000.PrefetchIrc();
}

void m68k_move_from_usp()
{
  if (!privileged())
    return;
  r[8 + ea_reg()] = other_sp;
  M68000.PrefetchIrc();
}

void m68k_reset()
{
  if (!privileged())
    return;
  reset_peripherals(false);
  TM68000::InstructionTime(128);
  M68000.PrefetchIrc();
}

void m68k_nop() { M68000.PrefetchIrc(); }

void m68k_stop()
{
  // A stopped processor runs this opcode again and again. The first pass loads SR; later ones just
  // let time go by until Unstop() moves pc past the instruction.
  if (!cpu_stopped) {
    if (!privileged())
      return;
    TM68000::InstructionTimeRound(4);
    uint16_t imm = m68k_fetch_extension();
    sr = imm & SR_VALID_BITS;
    sr_changed_from_supervisor();
    cpu_stopped = true;
    // Opcode and operand are four bytes, so pc returns to the opcode. A later pass has read the
    // opcode alone and goes back by 2.
    M68000.SetPC((pc - 4) | pc_high_byte);
    ioaccess |= IOACCESS_FLAG_FOR_CHECK_INTRS;
    return;
  }
  M68000.SetPC((pc - 2) | pc_high_byte);
  // While the blitter is busy, time passes in steps of four cycles. Otherwise the rest of the time
  // slice is given up at once; a negative count is kept, so cycles already overdrawn are not lost.
  if (Blit.busy)
    TM68000::InstructionTimeRound(4);
  else if (cpu_cycles > 0)
    cpu_cycles = 0;
}
