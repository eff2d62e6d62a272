#include "machine/reset.h"

#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"

void reset_peripherals(bool)
{
  cpu_stopped = false;
  ioaccess = 0;
}

// The 68000's own reset: supervisor mode, interrupts masked, stack pointer
// and program counter from the first two longs of memory.
void reset_st(unsigned long flags)
{
  reset_peripherals(!(flags & RESET_WARM));
  M68000.Reset();
  sr = 0x2700;
  if (Mem_End != nullptr) {
    r[15] = (int32_t)ram_lpeek(0);
    M68000.SetPC(ram_lpeek(4));
  }
}
