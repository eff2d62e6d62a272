// The opcode table's handlers built per mode, condition, register, count or data, with
// their inline paths for registers and plain RAM, against the general handlers that the
// dispatch tables reach: every opcode must leave the machine as the general handler
// leaves it, in supervisor and in user mode, with its operands in plain RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/oshooks.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

const uint32_t CODE = 0x1000;

// The RAM an instruction may reach here: vectors, code, the operands and the stacks.
struct Window {
  uint32_t start, end;
};
const Window windows[] = {{0x0000, 0x0400}, {0x1000, 0x1100}, {0x2000, 0x2100}, {0x2E00, 0x4000}, {0x6F00, 0x8100}};

struct State {
  int32_t regs[16];
  int32_t other;
  uint16_t status;
  uint32_t program_counter, high_byte;
  uint16_t queue[2];
  uint16_t data_bus;
  int cycles;
  bool faulted;
  int fault_number;
  uint32_t fault_address;
  std::vector<uint8_t> ram;

  bool operator==(const State& o) const
  {
    return !memcmp(regs, o.regs, sizeof regs) && other == o.other && status == o.status &&
           program_counter == o.program_counter && high_byte == o.high_byte && queue[0] == o.queue[0] &&
           queue[1] == o.queue[1] && data_bus == o.data_bus && cycles == o.cycles && faulted == o.faulted &&
           fault_number == o.fault_number && fault_address == o.fault_address && ram == o.ram;
  }
};

// Operands in the windows: an address register points at 0x3000 + 0x100 n, and the words
// after the opcode, taken as immediates, displacements, brief extension words or
// absolute addresses, keep them there (an absolute long address is 0x44 or 0x46).
// The host bytes of a window (RAM is stored reversed: the window ends where they start).
uint8_t* window_bytes(const Window& w) { return Mem_End - w.end; }

void prepare(TestMachine& m, uint16_t op, bool supervisor)
{
  static std::vector<uint8_t> image;
  if (image.empty()) {
    for (const Window& w : windows)
      for (uint32_t a = w.start; a < w.end; a++)
        m.poke(a, (uint8_t)(a * 37 + (a >> 8)));
    for (uint32_t v = 2; v < 64; v++)
      m.lpoke(4 * v, 0x2000 + 4 * v);
    for (const Window& w : windows)
      image.insert(image.end(), window_bytes(w), window_bytes(w) + (w.end - w.start));
  }
  size_t at = 0;
  for (const Window& w : windows) {
    memcpy(window_bytes(w), image.data() + at, w.end - w.start);
    at += w.end - w.start;
  }
  m.put_words(CODE, {op, 0x0000, 0x0044, 0x0000, 0x0046, 0x0000, 0x4E71, 0x4E71});
  m.start(CODE, supervisor, 0x8000, 0x7000);
  // Data registers with every kind of high word and a small even low word, which an
  // index of a brief extension word adds.
  for (int i = 0; i < 8; i++)
    r[i] = (int32_t)(((0x80010203u * (uint32_t)(i + 1)) & 0xFFFF0000u) | (uint32_t)(0x12 * i));
  for (int i = 0; i < 7; i++)
    r[8 + i] = 0x3000 + 0x100 * i;
  sr = (uint16_t)((supervisor ? 0x2700 : 0) | (op & 0x1F));
  // The screen above the windows, so that MOVE takes the path of plain RAM.
  shifter_draw_pointer = 0x400000;
  on_rte = ON_RTE_NONE;
}

State capture(const TestMachine& m, int cycles)
{
  State s;
  memcpy(s.regs, r, sizeof s.regs);
  s.other = other_sp;
  s.status = sr;
  s.program_counter = pc;
  s.high_byte = pc_high_byte;
  s.queue[0] = prefetch_buf[0];
  s.queue[1] = prefetch_buf[1];
  s.data_bus = M68000.DataBus;
  s.cycles = cycles;
  s.faulted = m.faulted;
  s.fault_number = m.faulted ? m.fault.number : 0;
  s.fault_address = m.faulted ? m.fault.address : 0;
  for (const Window& w : windows)
    s.ram.insert(s.ram.end(), window_bytes(w), window_bytes(w) + (w.end - w.start));
  return s;
}

State run(TestMachine& m, uint16_t op, bool supervisor, m68k_routine handler)
{
  prepare(m, op, supervisor);
  m68k_routine built = m68k_opcode_table[op];
  m68k_opcode_table[op] = handler;
  int cycles = m.step();
  m68k_opcode_table[op] = built;
  return capture(m, cycles);
}

TEST(OpcodeTable, EveryOpcodeEndsAsTheGeneralHandlerEnds)
{
  TestMachine m;
  int differing = 0;
  for (uint32_t op = 0; op < 0x10000; op++) {
    // RESET resets the peripherals; STOP waits; the line-A and line-F handlers are the same.
    if (op == 0x4E70 || op == 0x4E72 || (op >> 12) == 0xA || (op >> 12) == 0xF)
      continue;
    for (bool supervisor : {true, false}) {
      State built = run(m, (uint16_t)op, supervisor, m68k_opcode_table[op]);
      State general = run(m, (uint16_t)op, supervisor, m68k_high_nibble_jump_table[op >> 12]);
      if (!(built == general) && ++differing <= 10)
        ADD_FAILURE() << std::hex << "opcode 0x" << op << (supervisor ? " in supervisor mode" : " in user mode")
                      << ": sr " << built.status << " / " << general.status << ", pc " << built.program_counter
                      << " / " << general.program_counter << ", cycles " << std::dec << built.cycles << " / "
                      << general.cycles;
    }
  }
  EXPECT_EQ(differing, 0);
}

} // namespace
