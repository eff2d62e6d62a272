#include "test_machine.h"

#include <cstring>

#include "cpu/dispatch.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/run.h"
#include "video/shifter.h"

TestMachine::TestMachine(uint32_t ram_bytes, uint32_t rom_base)
  : ram(ram_bytes + MEM_EXTRA_BYTES, 0), rom(0x40000, 0xFF)
{
  memset(ram.data(), 0xFF, MEM_EXTRA_BYTES);
  mem_len = himem = ram_bytes;
  Mem_End = ram.data() + ram.size();
  Mem_End_minus_1 = Mem_End - 1;
  Mem_End_minus_2 = Mem_End - 2;
  Mem_End_minus_4 = Mem_End - 4;
  rom_addr = rom_base;
  tos_high = rom_base == MEM_TOS_HIGH_BASE;
  tos_len = tos_high ? 0x30000 : 0x40000;
  Rom_End = rom.data() + tos_len;
  Rom_End_minus_1 = Rom_End - 1;
  Rom_End_minus_2 = Rom_End - 2;
  Rom_End_minus_4 = Rom_End - 4;
  cart = nullptr;
  mmu_confused = false;
  memset(palette_exec_mem, 0, sizeof(palette_exec_mem));
  // A test that went through a reset of the ST leaves a VBL pending and the screen
  // where power-on puts it; every machine starts without them.
  hbl_pending = vbl_pending = false;
  xbios2 = shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = 0;
  cpu_routines_init();
  pJmpBuf = nullptr;
}

TestMachine::~TestMachine()
{
  Mem_End = Mem_End_minus_1 = Mem_End_minus_2 = Mem_End_minus_4 = nullptr;
  Rom_End = Rom_End_minus_1 = Rom_End_minus_2 = Rom_End_minus_4 = nullptr;
  mem_len = himem = 0;
}

void TestMachine::poke(uint32_t a, uint8_t v) { *(Mem_End_minus_1 - a) = v; }
void TestMachine::dpoke(uint32_t a, uint16_t v) { host_wr16(Mem_End_minus_2 - a, v); }
void TestMachine::lpoke(uint32_t a, uint32_t v) { host_wr32(Mem_End_minus_4 - a, v); }
uint8_t TestMachine::peek(uint32_t a) const { return ram_peek(a); }
uint16_t TestMachine::dpeek(uint32_t a) const { return ram_dpeek(a); }
uint32_t TestMachine::lpeek(uint32_t a) const { return ram_lpeek(a); }

void TestMachine::put_words(uint32_t address, std::initializer_list<uint16_t> words)
{
  for (uint16_t w : words) {
    dpoke(address, w);
    address += 2;
  }
}

void TestMachine::rom_dpoke(uint32_t address, uint16_t value) { host_wr16(Rom_End_minus_2 - (address - rom_addr), value); }

void TestMachine::start(uint32_t start_pc, bool supervisor, uint32_t ssp, uint32_t usp)
{
  for (int32_t& reg : r)
    reg = 0;
  sr = supervisor ? 0x2700 : 0x0000;
  r[15] = (int32_t)(supervisor ? ssp : usp);
  other_sp = (int32_t)(supervisor ? usp : ssp);
  ioaccess = 0;
  interrupt_depth = 0;
  cpu_stopped = false;
  cpu_cycles = 1 << 24;
  cpu_timer = cpu_cycles;
  M68000.Reset();
  M68000.SetPC(start_pc);
}

int TestMachine::step()
{
  int32_t before = cpu_time_now();
  faulted = false;
  jmp_buf recovery;
  jmp_buf* saved = pJmpBuf;
  pJmpBuf = &recovery;
  if (setjmp(recovery) == 0) {
    m68k_process();
  } else {
    faulted = true;
    fault = ExceptionObject;
    cycles_to_fault = cpu_time_now() - before;
    m68k_exception copy = ExceptionObject;
    copy.crash();
  }
  pJmpBuf = saved;
  return cpu_time_now() - before;
}

int TestMachine::run_loop(int32_t budget)
{
  int32_t before = cpu_time_now();
  // The run loop's time of the next event is a multiple of 4, so that rounding the
  // count of cycles left rounds the time up to the bus grain.
  int32_t end = time_add(before, budget + 3) & -4;
  jmp_buf recovery;
  jmp_buf* saved = pJmpBuf;
  pJmpBuf = &recovery;
  runstate = RUNSTATE_RUNNING;
  // The interrupt check may end the loop early for an event of the machine's: the
  // budget is given again until it is spent.
  while (time_diff(cpu_time_now(), end) < 0) {
    cpu_cycles = time_diff(end, cpu_time_now());
    cpu_timer = end;
    if (setjmp(recovery) == 0) {
      M68000.ProcessWhileRunning();
    } else {
      m68k_exception copy = ExceptionObject;
      copy.crash();
    }
  }
  runstate = RUNSTATE_STOPPED;
  pJmpBuf = saved;
  return cpu_time_now() - before;
}

int64_t TestMachine::run_until(uint32_t stop_pc, int max_steps)
{
  int64_t cycles = 0;
  for (int i = 0; i < max_steps && pc != stop_pc; i++)
    cycles += step();
  return cycles;
}
