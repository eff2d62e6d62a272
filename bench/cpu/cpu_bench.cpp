// cpu-bench [SECONDS]: runs a mix of ordinary 68000 code from RAM (copies,
// arithmetic, branches, MOVEM, DBRA loops) the way the run loop does, in
// budgets of one scan line, and prints the emulated cycles per host second
// and the ratio to the ST's 8 MHz.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

long exceptions_taken;

// Instructions until the budget is used up, with the run loop's recovery point.
void run_budget()
{
  jmp_buf recovery;
  pJmpBuf = &recovery;
  if (setjmp(recovery) != 0) {
    exceptions_taken++;
    m68k_exception copy = ExceptionObject;
    copy.crash();
  }
  while (cpu_cycles > 0)
    m68k_process();
  pJmpBuf = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
  double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  FILE* f = fopen(CPU_MIX_BIN, "rb");
  if (f == nullptr) {
    fprintf(stderr, "cpu-bench: cannot open %s\n", CPU_MIX_BIN);
    return 1;
  }
  std::vector<uint8_t> program;
  int c;
  while ((c = fgetc(f)) != EOF)
    program.push_back((uint8_t)c);
  fclose(f);

  TestMachine m;
  for (size_t i = 0; i < program.size(); i++)
    m.poke(0x1000 + (uint32_t)i, program[i]);
  m.start(0x1000);
  // The screen sits at the top of RAM, as after power-on.
  xbios2 = shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = 0x400000 - 0x8000;
  cpu_cycles = 0;
  cpu_timer = 0;

  const int32_t line = 512;
  int64_t emulated = 0;
  auto begin = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    for (int lines = 0; lines < 313; lines++) {
      cpu_cycles += line;
      cpu_timer += line;
      run_budget();
    }
    emulated += 313 * line;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  double per_second = (double)emulated / elapsed;
  printf("emulated cycles: %lld in %.2f s of host time\n", (long long)emulated, elapsed);
  printf("emulated cycles per host second: %.0f\n", per_second);
  printf("ratio to the ST's 8 MHz: %.1f\n", per_second / 8e6);
  if (exceptions_taken)
    printf("exceptions taken: %ld\n", exceptions_taken);
  return 0;
}
