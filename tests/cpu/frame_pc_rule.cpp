#include "frame_pc_rule.h"

namespace {

enum Size { BYTE = 1, WORD = 2, LONG = 4 };

// Extension words of an addressing mode.
int extension_words(int mode, int reg, int size)
{
  if (mode == 5 || mode == 6)
    return 1;
  if (mode != 7)
    return 0;
  if (reg == 1)
    return 2;
  if (reg == 4)
    return size == LONG ? 2 : 1;
  return 1;
}

// What a source operand's addressing adds to the address after the opcode.
int source_advance(int mode, int reg, int size)
{
  if (mode == 4)
    return size == LONG ? 0 : 2;
  if (mode == 7 && (reg == 0 || reg == 1 || reg == 4))
    return 2 * extension_words(mode, reg, size);
  return 0;
}

// The same for a destination that the instruction reads before writing.
int read_modify_write_advance(int mode, int reg, int size)
{
  if (mode == 4)
    return size == LONG ? 0 : 2;
  if (mode == 7 && (reg == 0 || reg == 1))
    return 2 * extension_words(mode, reg, size);
  return 0;
}

int size_field(uint16_t op) { return op >> 6 & 3; }
int size_of(int field) { return field == 0 ? BYTE : field == 1 ? WORD : LONG; }

} // namespace

bool predicted_frame_pc(uint16_t op, exception_action action, uint32_t opcode_address, uint32_t& stacked_pc)
{
  int mode = op >> 3 & 7, reg = op & 7;
  uint32_t after_opcode = opcode_address + 2;
  // Every fault whose instruction moves nothing keeps the address after the opcode.
  uint32_t advance = 0;
  bool write = action == EA_WRITE;
  int line = op >> 12;
  switch (line) {
  case 0x0: {
    if (op & 0x100) { // dynamic bit operations; MOVEP moves bytes and cannot fault on parity
      if (mode == 1)
        return false;
      advance = size_field(op) == 0 ? source_advance(mode, reg, BYTE) : 2;
    } else if ((op & 0xF00) == 0x800) { // static bit operations: the bit number word comes first
      advance = size_field(op) == 0 ? source_advance(mode, reg, BYTE) : 4;
    } else if ((op & 0xF00) == 0xC00) { // CMPI reads its destination without moving anything
      advance = 0;
    } else { // ORI, ANDI, SUBI, ADDI, EORI: past the immediate words, plus 2
      advance = (size_field(op) == 2 ? 4 : 2) + 2;
    }
    break;
  }
  case 0x1:
  case 0x2:
  case 0x3: { // MOVE: a source fault by the source's rule, a destination fault after the source's words
    int size = line == 1 ? BYTE : line == 3 ? WORD : LONG;
    advance = write ? 2 * extension_words(mode, reg, size) + 2 : source_advance(mode, reg, size);
    break;
  }
  case 0x4: {
    if ((op & 0xFB80) == 0x4880 && mode != 0) { // MOVEM
      bool to_memory = !(op & 0x400), is_long = op & 0x40;
      advance = to_memory && !is_long ? 0 : 2 + 2 * extension_words(mode, reg, WORD) + 2;
    } else if ((op & 0xF900) == 0x4000 && size_field(op) != 3) { // NEGX, CLR, NEG, NOT
      advance = read_modify_write_advance(mode, reg, size_of(size_field(op)));
    } else if ((op & 0xFFC0) == 0x40C0 || (op & 0xFFC0) == 0x4AC0 || (op & 0xFFC0) == 0x4800) {
      // MOVE from SR, TAS, NBCD
      advance = read_modify_write_advance(mode, reg, (op & 0xFFC0) == 0x40C0 ? WORD : BYTE);
    } else if ((op & 0xFDC0) == 0x44C0 || (op & 0x1C0) == 0x180) { // MOVE to CCR or SR, CHK
      advance = source_advance(mode, reg, WORD);
    } else if ((op & 0xFFC0) == 0x4840) { // PEA: its push, past absolute address words
      advance = mode == 7 && reg < 2 ? 2 * extension_words(mode, reg, LONG) : 0;
    } else {
      advance = 0; // TST, JSR, JMP, RTS, RTE, RTR, TRAP, LINK, UNLK
    }
    break;
  }
  case 0x5: // ADDQ, SUBQ, Scc read their destination first; DBcc moves nothing
    advance = mode == 1 ? 0 : read_modify_write_advance(mode, reg, size_field(op) == 3 ? BYTE : size_of(size_field(op)));
    break;
  case 0x8:
  case 0x9:
  case 0xB:
  case 0xC:
  case 0xD: {
    int opmode = op >> 6 & 7;
    if (opmode == 3 || opmode == 7) { // DIVU, DIVS, MULU, MULS, SUBA, CMPA, ADDA
      int size = line == 0x9 || line == 0xB || line == 0xD ? (opmode == 7 ? LONG : WORD) : WORD;
      advance = source_advance(mode, reg, size);
    } else if (opmode < 3) { // to a data register
      advance = source_advance(mode, reg, size_of(opmode));
    } else if (mode < 2) { // ADDX, SUBX, ABCD, SBCD, CMPM, EXG: no addressing words
      advance = 0;
    } else { // a data register into memory
      int size = size_of(opmode - 4);
      bool rmw = line == 0x8 || line == 0xB || (line == 0xC && size != BYTE) || ((line == 0x9 || line == 0xD) && size != LONG);
      advance = rmw ? read_modify_write_advance(mode, reg, size) : 2;
    }
    break;
  }
  case 0xE: // memory shifts and rotates read their word first
    advance = read_modify_write_advance(mode, reg, WORD);
    break;
  default: // Bcc, BSR, MOVEQ
    advance = 0;
  }
  stacked_pc = after_opcode + advance;
  return true;
}
