#include "speed_workloads.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu/registers.h"
#include "cpu_alone.h"
#include "headless.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/test_output.h"
#include "test_machine.h"
#include "video/shifter.h"

const SpeedWorkload speed_workloads[] = {
  // The mix of cpu-bench as a ROM on an STF with 1 MB, its interrupts masked.
  {"mix-cpu", "CPU-bound program, CPU alone", CPU_MIX_ROM, STF, true, true, false, false, 5},
  {"mix-machine", "CPU-bound program, machine without drawing", CPU_MIX_ROM, STF, true, false, false, false, 5},
  {"mix-drawn", "CPU-bound program, machine drawn", CPU_MIX_ROM, STF, true, false, true, false, 5},
  // EmuTOS on an STE with 1 MB and a colour monitor, still on its desktop (shown from about
  // frame 1400 on).
  {"desktop-machine", "EmuTOS desktop, without drawing", VEMRA_EMUTOS, STE, false, false, false, false, 1800},
  {"desktop-drawn", "EmuTOS desktop, drawn", VEMRA_EMUTOS, STE, false, false, true, false, 1800},
  {"desktop-sound", "EmuTOS desktop, drawn with sound", VEMRA_EMUTOS, STE, false, false, true, true, 1800},
  // The STE scroller; its picture is made over the first 45 frames.
  {"scroll-drawn", "STE hardware scroller, drawn", SCROLL_ROM, STE, false, false, true, false, 60},
};
const int speed_workload_count = int(sizeof speed_workloads / sizeof speed_workloads[0]);

const SpeedWorkload *speed_workload(const std::string &name)
{
  for (const SpeedWorkload &w : speed_workloads)
    if (name == w.name)
      return &w;
  return nullptr;
}

namespace {

// A PAL frame of an STF: 313 lines of 512 cycles.
const int64_t FRAME_CYCLES = 313 * 512;
const uint32_t RAM_BYTES = 0x100000;

bool read_file(const char *path, std::vector<uint8_t> &bytes)
{
  FILE *f = fopen(path, "rb");
  if (f == nullptr)
    return false;
  int c;
  while ((c = fgetc(f)) != EOF)
    bytes.push_back(uint8_t(c));
  fclose(f);
  return true;
}

// The ROM in the test machine's ROM block, the CPU started at its reset address and the
// video counter at the top of RAM, as after power-on (writes below it are the CPU's fast
// case).
bool start_cpu_alone(TestMachine &m, const char *image)
{
  std::vector<uint8_t> rom;
  if (!read_file(image, rom) || rom.size() < 8)
    return false;
  rom.push_back(0xFF);
  for (size_t i = 0; i + 1 < rom.size(); i += 2)
    m.rom_dpoke(0xE00000 + uint32_t(i), uint16_t(rom[i] << 8 | rom[i + 1]));
  m.start(uint32_t(rom[4] << 24 | rom[5] << 16 | rom[6] << 8 | rom[7]));
  xbios2 = shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = RAM_BYTES - 0x8000;
  cpu_cycles = 0;
  cpu_timer = 0;
  return true;
}

uint64_t nanoseconds_since(std::chrono::steady_clock::time_point t0)
{
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
}

} // namespace

bool speed_workload_run(const SpeedWorkload &w, int frames, SpeedRun &run, std::string &error)
{
  if (w.cpu_alone) {
    TestMachine m(RAM_BYTES);
    if (!start_cpu_alone(m, w.image))
      return error = std::string("cannot read ") + w.image, false;
    cpu_alone_run(w.start_frames * FRAME_CYCLES);
    auto t0 = std::chrono::steady_clock::now();
    cpu_alone_run(frames * FRAME_CYCLES);
    run.host_ns = nanoseconds_since(t0);
    run.cycles = uint64_t(frames * FRAME_CYCLES);
    run.hz = CPU_STF_HZ;
    return true;
  }
  // Every run the same, so that the start-up costs as much in a short run as in a long one:
  // the write folder a new empty one (not a look through a shared temporary folder), the
  // host's clock out of the picture, and without drawing every frame begun as on a host
  // faster than the ST (the automatic frame skip would follow the host's speed, which
  // callgrind brings close to the ST's).
  const char *tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/speed_bench-write.XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr)
    return error = "cannot make a write folder " + folder, false;
  HeadlessOptions o;
  o.tos = w.image;
  o.model = w.model;
  o.mem_kb = 1024;
  o.draw = w.draw;
  o.write_dir = folder;
  bool started = headless_start(o, error);
  if (started) {
    frameskip = 1;
    if (w.sound) {
      SoundUseTestOutput();
      sound_test_play_frames = true;
    }
    headless_run_frames(1);
    headless_fix_clock();
    headless_run_frames(w.start_frames - 1);
    uint64_t before = headless_emulated_cycles();
    auto t0 = std::chrono::steady_clock::now();
    headless_run_frames(frames);
    run.host_ns = nanoseconds_since(t0);
    run.cycles = headless_emulated_cycles() - before;
    run.hz = CpuNormalHz;
  }
  rmdir(folder.c_str());
  return started;
}

long speed_mix_instructions(int frames_before, uint64_t cycles)
{
  TestMachine m(RAM_BYTES);
  if (!start_cpu_alone(m, CPU_MIX_ROM))
    return 0;
  cpu_alone_run(frames_before * FRAME_CYCLES);
  long count = 0;
  cpu_alone_run(int64_t(cycles), &count);
  return count;
}
