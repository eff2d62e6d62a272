#include "cpu_alone.h"

#include <algorithm>
#include <csetjmp>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "machine/run.h"

namespace {

const int32_t LINE_CYCLES = 512;

// Instructions until the budget is used up.
void run_budget(long *count)
{
  if (count != nullptr) {
    while (cpu_cycles > 0) {
      M68000.Process();
      ++*count;
    }
  } else {
    M68000.ProcessWhileRunning();
  }
}

} // namespace

// The recovery point is set once for the whole run, as the run loop sets it once for
// its run: an exception that abandons an instruction has its frame built there, and
// the line it happened in goes on with what is left of its budget.
void cpu_alone_run(int64_t cycles, long *count)
{
  jmp_buf recovery;
  jmp_buf *saved = pJmpBuf;
  pJmpBuf = &recovery;
  volatile int64_t done = 0;
  runstate = RUNSTATE_RUNNING;
  if (setjmp(recovery) != 0) {
    m68k_exception copy = ExceptionObject;
    copy.crash();
  }
  for (;;) {
    run_budget(count);
    if (done >= cycles)
      break;
    int32_t budget = (int32_t)std::min<int64_t>(LINE_CYCLES, cycles - done);
    cpu_cycles += budget;
    cpu_timer += budget;
    done = done + LINE_CYCLES;
  }
  runstate = RUNSTATE_STOPPED;
  pJmpBuf = saved;
}
