/*
 * Takes the emulated 68000 into and out of its exception handlers. An instruction that cannot
 * finish calls exception(), which records the processor state and jumps to the recovery point;
 * crash() later builds the stack frame from that record and loads the vector. TRAP, TRAPV and CHK
 * use Interrupt() instead, with a six-byte frame and no jump, and PerformRte() undoes such a
 * frame. The status register must be saved before the switch to supervisor mode, since the frame
 * holds the old one.
 */
#include "cpu/exception.h"

#include <cstdio>

#include "machine/shell_services.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/iodecoder.h"
#include "machine/reset.h"
#include "support/translate.h"
#include "video/osd.h"

m68k_exception ExceptionObject;
jmp_buf* pJmpBuf;
// Interrupt() and the six-byte frame of crash() raise it and m68k_rte lowers it, which lets an
// armed RTE hook recognise its own return.
int interrupt_depth;

void m68k_exception::init(int num, exception_action act, uint32_t addr)
{
  number = num;
  action = act;
  address = addr;
  stacked_pc = (pc & 0xFFFFFF) | pc_high_byte;
  instruction_pc = old_pc;
  saved_sr = sr;
  saved_ir = ir;
}

void exception(int number, exception_action action, uint32_t address)
{
  io_word_access = false;
  // The trace state stays as it is: the frame's builder clears it.
  ioaccess &= IOACCESS_TRACE_PENDING;
  M68000.ReadModifyWrite = false;
  ExceptionObject.init(number, action, address);
  if (pJmpBuf == nullptr) {
    printf("Unhandled exception! pc=%06X action=%d address involved=%06X\n", (unsigned)(old_pc & 0xFFFFFF), (int)action,
           (unsigned)(address & 0xFFFFFF));
    return;
  }
  longjmp(*pJmpBuf, 1);
}

namespace {

bool is_flow_instruction(uint16_t op)
{
  return op == 0x4E73 || op == 0x4E75 || (op >> 12) == 6 || (op & 0xFFC0) == 0x4EC0;
}

// Pushes of the 14-byte frame; a fault inside them lands in crash's own recovery point.
void push_bus_error_frame(const m68k_exception& e)
{
  // The low five bits are replaced: bit 4 is set unless the access was a write, bits 0-2 take the
  // function code. A user-mode data read with ir 0x3010 gives 0x3011.
  uint16_t status = (uint16_t)(e.saved_ir & ~0x1F);
  if (e.action != EA_WRITE)
    status |= 0x10;
  bool super = (e.saved_sr & SR_SUPER) != 0;
  if (e.action == EA_FETCH)
    status |= super ? 6 : 2;
  else
    status |= super ? 5 : 1;
  m68k_push_l(M68000.ExceptionPc | pc_high_byte);
  m68k_push_w(e.saved_sr);
  m68k_push_w(e.saved_ir);
  m68k_push_l((e.address & 0xFFFFFF) | pc_high_byte);
  m68k_push_w(status);
}

} // namespace

void m68k_exception::crash()
{
  uint32_t frame_size = (number == BOMBS_BUS_ERROR || number == BOMBS_ADDRESS_ERROR) ? 14 : 6;
  // In user mode r[15] is the user stack, so the supervisor stack pointer is in other_sp.
  uint32_t ssp = (uint32_t)(sr.supervisor() ? r[15] : other_sp) & 0xFFFFFF;
  if (frame_size == 14 && is_flow_instruction(saved_ir))
    action = EA_FETCH;
  if (ssp < frame_size || ssp > MEM_MAX_RAM) {
    perform_crash_and_burn();
  } else {
    TM68000::InstructionTimeRound(0);
    if (frame_size == 6) {
      if (!sr.supervisor())
        change_to_supervisor_mode();
      m68k_push_l((instruction_pc & 0xFFFFFF) | pc_high_byte);
      TM68000::InstructionTimeRound(8);
      m68k_push_w(saved_sr);
      TM68000::InstructionTimeRound(4);
      // An odd handler address turns the fault into an address error, whose 14-byte frame goes
      // below the six bytes already pushed.
      uint32_t handler = ram_lpeek(4 * (uint32_t)number);
      if (handler & 1) {
        number = BOMBS_ADDRESS_ERROR;
        address = handler;
        action = EA_FETCH;
        frame_size = 14;
      } else {
        M68000.SetPC(handler);
        sr.system &= (uint16_t)~SR_TRACE;
        TM68000::InstructionTimeRound(22);
        interrupt_depth++;
      }
    }
    if (frame_size == 14) {
      if (!sr.supervisor())
        change_to_supervisor_mode();
      jmp_buf frame_fault;
      jmp_buf* saved_recovery = pJmpBuf;
      pJmpBuf = &frame_fault;
      if (setjmp(frame_fault) == 0)
        push_bus_error_frame(*this);
      else
        r[15] = 0xF000;
      // frame_fault dies with this block, so the outer recovery point must be back in place first.
      pJmpBuf = saved_recovery;
      M68000.SetPC(ram_lpeek(4 * (uint32_t)number));
      sr.system &= (uint16_t)~SR_TRACE;
      TM68000::InstructionTimeRound(46);
      TM68000::InstructionTimeRound(4);
      M68000.PrefetchState = 2;
    }
  }
  M68000.TraceState = 0;
  ioaccess &= ~IOACCESS_TRACE_PENDING;
  PeekEvent();
}

void perform_crash_and_burn()
{
  reset_st(RESET_NOSTOP | RESET_NOBACKUP);
  osd_start_scroller(Translation("CRASH AND BURN - ST RESET").c_str());
}

void TM68000::Unstop()
{
  if (cpu_stopped) {
    cpu_stopped = false;
    SetPC((pc + 4) | pc_high_byte);
  }
}

void TM68000::Interrupt(uint32_t handler)
{
  // STOP holds pc on its own opcode; leaving it first makes the stacked address that of the next
  // instruction.
  Unstop();
  uint16_t saved_sr = sr;
  if (!sr.supervisor())
    change_to_supervisor_mode();
  PrefetchState = 2;
  m68k_push_l((pc & 0xFFFFFF) | pc_high_byte);
  m68k_push_w(saved_sr);
  SetPC(handler);
  sr.system &= (uint16_t)~SR_TRACE;
  interrupt_depth++;
}

// SR is restored before the jump so that a return to an odd address raises
// its address error with the restored status register, as the 68000 does.
void TM68000::PerformRte()
{
  uint32_t sp = (uint32_t)r[15];
  uint32_t new_pc = m68k_lpeek(sp + 2);
  uint16_t new_sr = m68k_dpeek(sp);
  // The frame is dropped before SR changes, because a return to user mode exchanges r[15] with
  // other_sp.
  r[15] += 6;
  sr = (uint16_t)(new_sr & SR_VALID_BITS);
  sr_changed_from_supervisor();
  SetPC(new_pc);
}
