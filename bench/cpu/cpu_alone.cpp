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
  jmp_buf recovery;
  pJmpBuf = &recovery;
  if (setjmp(recovery) != 0) {
    m68k_exception copy = ExceptionObject;
    copy.crash();
  }
  if (count != nullptr) {
    while (cpu_cycles > 0) {
      M68000.Process();
      ++*count;
    }
  } else {
    runstate = RUNSTATE_RUNNING;
    M68000.ProcessWhileRunning();
    runstate = RUNSTATE_STOPPED;
  }
  pJmpBuf = nullptr;
}

} // namespace

void cpu_alone_run(int64_t cycles, long *count)
{
  for (int64_t done = 0; done < cycles; done += LINE_CYCLES) {
    int32_t budget = (int32_t)std::min<int64_t>(LINE_CYCLES, cycles - done);
    cpu_cycles += budget;
    cpu_timer += budget;
    run_budget(count);
  }
}
