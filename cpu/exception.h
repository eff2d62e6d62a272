// Exceptions that abandon an instruction (bus error, address error, illegal
// instruction, privilege violation), their record and the frame builder.
#pragma once

#include <csetjmp>
#include <cstdint>

enum exception_action {
  EA_READ = 0,
  EA_WRITE = 1,
  EA_FETCH = 2,
  EA_INST = 3,
};

enum {
  BOMBS_BUS_ERROR = 2,
  BOMBS_ADDRESS_ERROR = 3,
  BOMBS_ILLEGAL_INSTRUCTION = 4,
  BOMBS_PRIVILEGE_VIOLATION = 8,
};

class m68k_exception {
public:
  int32_t number;
  uint32_t stacked_pc;
  uint32_t instruction_pc;
  uint32_t address;
  uint16_t saved_sr;
  uint16_t saved_ir;
  exception_action action;

  m68k_exception() {}
  ~m68k_exception() {}
  void init(int number, exception_action action, uint32_t address);
  void crash();
};

extern m68k_exception ExceptionObject;

// The active recovery point: exception() jumps here; null outside a run.
extern jmp_buf* pJmpBuf;

// Signed count of entered exception handlers.
extern int interrupt_depth;

// Raise an abandoning exception. With no recovery point it prints a diagnostic
// line and returns to its caller.
void exception(int number, exception_action action, uint32_t address);

// Double fault: cold reset of the ST with a message on the on-screen display.
void perform_crash_and_burn();
