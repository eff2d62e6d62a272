// An ST memory map with RAM and a ROM block for the CPU's tests, the vector
// runner and the benchmark, and a step that handles exceptions as the run loop does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/exception.h"

class TestMachine {
public:
  // RAM of ram_bytes from address 0; a 256 KB ROM block at rom_base (0xE00000 or 0xFC0000).
  explicit TestMachine(uint32_t ram_bytes = 0x400000, uint32_t rom_base = 0xE00000);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  void poke(uint32_t address, uint8_t value);
  void dpoke(uint32_t address, uint16_t value);
  void lpoke(uint32_t address, uint32_t value);
  uint8_t peek(uint32_t address) const;
  uint16_t dpeek(uint32_t address) const;
  uint32_t lpeek(uint32_t address) const;
  void put_words(uint32_t address, std::initializer_list<uint16_t> words);
  void rom_dpoke(uint32_t address, uint16_t value);

  // Registers cleared, the given mode and stack pointers, the program counter set.
  void start(uint32_t pc, bool supervisor = true, uint32_t ssp = 0x8000, uint32_t usp = 0x7000);

  // One instruction; an abandoning exception builds its frame as the run loop
  // does. Returns the cycles charged.
  int step();
  // Steps until pc reaches stop_pc or max_steps instructions ran; returns the cycles.
  int64_t run_until(uint32_t stop_pc, int max_steps = 100000);
  // The instruction loop of the run, for a budget of cycles: instructions until it is
  // spent, with exceptions handled as the run loop handles them. Returns the cycles.
  int run_loop(int32_t budget);

  bool faulted = false;           // the last step raised an abandoning exception
  m68k_exception fault;           // its record
  int cycles_to_fault = 0;        // cycles the step had charged when the exception was raised

private:
  std::vector<uint8_t> ram;
  std::vector<uint8_t> rom;
};
