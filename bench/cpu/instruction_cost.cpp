// cpu-instruction-cost [FRAMES]: host instructions spent per emulated 68000
// instruction, counted by callgrind (valgrind's instruction counter, which the
// load of the host does not change), for the CPU alone and for the whole machine
// running the same CPU-bound program (the mix of cpu-bench, started with the
// interrupts masked once EmuTOS has booted), over FRAMES frames (20 by default).
// It runs itself under valgrind once for each.
//
// cpu-instruction-cost --measure cpu|machine FRAMES COUNT_FILE is the part run under valgrind.
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "callgrind_profile.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "cpu_alone.h"
#include "headless.h"
#include "machine/run.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

const uint32_t PROGRAM_BASE = 0x1000;
const int32_t LINE_CYCLES = 512;

bool read_program(std::vector<uint8_t>& program)
{
  FILE* f = fopen(CPU_MIX_BIN, "rb");
  if (f == nullptr)
    return false;
  int c;
  while ((c = fgetc(f)) != EOF)
    program.push_back((uint8_t)c);
  fclose(f);
  return true;
}

// Runs the program from its start on the CPU alone for the given cycles, in budgets of
// one scan line; returns the instructions executed when counting.
long run_on_cpu(const std::vector<uint8_t>& program, int64_t cycles, bool counting)
{
  TestMachine m;
  for (size_t i = 0; i < program.size(); i++)
    m.poke(PROGRAM_BASE + (uint32_t)i, program[i]);
  m.start(PROGRAM_BASE);
  xbios2 = shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = 0x400000 - 0x8000;
  cpu_cycles = 0;
  cpu_timer = 0;
  long count = 0;
  if (!counting)
    CALLGRIND_TOGGLE_COLLECT;
  cpu_alone_run(cycles, counting ? &count : nullptr);
  if (!counting)
    CALLGRIND_TOGGLE_COLLECT;
  return count;
}

// The cycles of the measured part, on the whole machine: the program is started with
// the interrupts masked once EmuTOS has booted.
int64_t run_on_machine(const std::vector<uint8_t>& program, int frames)
{
  HeadlessOptions o;
  o.tos = VEMRA_EMUTOS;
  std::string error;
  if (!headless_start(o, error)) {
    fprintf(stderr, "cpu-instruction-cost: %s\n", error.c_str());
    return -1;
  }
  headless_run_frames(100); // EmuTOS boots
  for (size_t i = 0; i < program.size(); i++)
    m68k_poke(PROGRAM_BASE + (uint32_t)i, program[i]);
  // EmuTOS waits in STOP between interrupts; the program runs with them masked.
  cpu_stopped = false;
  sr = 0x2700;
  M68000.SetPC(PROGRAM_BASE);
  uint64_t before = headless_emulated_cycles();
  CALLGRIND_TOGGLE_COLLECT;
  headless_run_frames(frames);
  CALLGRIND_TOGGLE_COLLECT;
  return (int64_t)(headless_emulated_cycles() - before);
}

// The part run under valgrind: the program profiled on the CPU alone or on the
// machine, then the instructions it executed in those cycles counted on the CPU
// alone outside the profile (the same instructions: nothing interrupts it), written
// to count_file.
int measure(const std::vector<uint8_t>& program, const char* mode, int frames, const char* count_file)
{
  int64_t cycles = (int64_t)frames * 313 * LINE_CYCLES;
  if (!strcmp(mode, "machine"))
    cycles = run_on_machine(program, frames);
  else
    run_on_cpu(program, cycles, false);
  if (cycles < 0)
    return 1;
  long count = run_on_cpu(program, cycles, true);
  FILE* f = fopen(count_file, "w");
  if (f == nullptr)
    return 1;
  fprintf(f, "%ld %lld\n", count, (long long)cycles);
  fclose(f);
  return 0;
}

// Runs this program under callgrind in the given mode; false when valgrind could not run it.
bool profile(const char* self, const char* mode, int frames, double& per_instruction, long& count, long long& cycles)
{
  std::string out = bench_temp_file("cpu-instruction-cost"), counted = bench_temp_file("cpu-instruction-count");
  if (out.empty() || counted.empty())
    return false;
  bool ran = bench_spawn({"valgrind", "--tool=callgrind", "--collect-atstart=no", "--quiet",
                          "--callgrind-out-file=" + out, self, "--measure", mode, std::to_string(frames), counted});
  double instructions = callgrind_total(out);
  count = 0;
  FILE* f = fopen(counted.c_str(), "r");
  if (f != nullptr) {
    if (fscanf(f, "%ld %lld", &count, &cycles) != 2)
      count = 0;
    fclose(f);
  }
  unlink(out.c_str());
  unlink(counted.c_str());
  if (!ran || instructions <= 0 || count <= 0)
    return false;
  per_instruction = instructions / (double)count;
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<uint8_t> program;
  if (!read_program(program)) {
    fprintf(stderr, "cpu-instruction-cost: cannot open %s\n", CPU_MIX_BIN);
    return 1;
  }
  if (argc == 5 && !strcmp(argv[1], "--measure"))
    return measure(program, argv[2], atoi(argv[3]), argv[4]);
  int frames = argc > 1 ? atoi(argv[1]) : 20;
  if (frames < 1) {
    fprintf(stderr, "usage: cpu-instruction-cost [FRAMES]\n");
    return 2;
  }
  const char* modes[2] = {"cpu", "machine"};
  const char* titles[2] = {"the CPU alone", "the whole machine"};
  for (int i = 0; i < 2; i++) {
    double per_instruction = 0;
    long count = 0;
    long long cycles = 0;
    if (!profile(argv[0], modes[i], frames, per_instruction, count, cycles)) {
      fprintf(stderr, "cpu-instruction-cost: valgrind did not profile %s (is valgrind installed?)\n", titles[i]);
      return 1;
    }
    printf("host instructions per emulated 68000 instruction, %s: %.1f (%ld instructions, %lld cycles)\n",
           titles[i], per_instruction, count, cycles);
  }
  return 0;
}
