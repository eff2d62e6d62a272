// m68k-vectors FOLDER [--floor N] [--min-group-rate PERCENT] [--only GROUP] [--verbose] [--break NAME]
//
// Runs every case of the 68000 single-instruction vector files (*.json.gz) in
// FOLDER (or those whose name starts with GROUP) on the ST memory map with 4 MB
// of RAM and compares registers, SR, PC, every listed RAM byte and the cycle
// count, each through the allowances for what the system does otherwise on
// purpose. A case is skipped when an address it touches is not plain RAM on an
// ST. --verbose lists the failing cases. --break NAME runs a deliberately broken
// core instead and succeeds only when the cases catch it. Exit status: 0 when
// the floor is met, 1 when not, 2 for bad arguments or unreadable files, 77 when
// the folder does not exist.
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/divide.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "frame_pc_rule.h"
#include "json_value.h"
#include "test_machine.h"
#include "video/shifter.h"

namespace {

const uint32_t RAM_SIZE = 0x400000;

struct CaseState {
  uint32_t d[8], a[7], usp, ssp, sr, pc;
  uint16_t prefetch[2];
  std::vector<std::pair<uint32_t, uint8_t>> ram;
};

bool read_gz(const std::string& path, std::string& out)
{
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr)
    return false;
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0)
    out.append(buf, (size_t)n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

bool load_state(const JsonValue& v, CaseState& s)
{
  if (v.kind != JsonValue::OBJECT)
    return false;
  static const char* dnames[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
  static const char* anames[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
  for (int i = 0; i < 8; i++)
    s.d[i] = (uint32_t)v[dnames[i]].number;
  for (int i = 0; i < 7; i++)
    s.a[i] = (uint32_t)v[anames[i]].number;
  s.usp = (uint32_t)v["usp"].number;
  s.ssp = (uint32_t)v["ssp"].number;
  s.sr = (uint32_t)v["sr"].number;
  s.pc = (uint32_t)v["pc"].number;
  const JsonValue& pf = v["prefetch"];
  s.prefetch[0] = pf.size() > 0 ? (uint16_t)pf[0].number : 0;
  s.prefetch[1] = pf.size() > 1 ? (uint16_t)pf[1].number : 0;
  for (const JsonValue& e : v["ram"].items) {
    if (e.size() < 2)
      return false;
    s.ram.emplace_back((uint32_t)e[0].number & 0xFFFFFF, (uint8_t)e[1].number);
  }
  return true;
}

// A bus access of the case that an ST would not serve from plain RAM.
bool touches_non_ram(const JsonValue& transactions)
{
  for (const JsonValue& t : transactions.items) {
    if (t.size() < 5 || t[0].text == "n")
      continue;
    uint32_t fc = (uint32_t)t[2].number;
    uint32_t address = (uint32_t)t[3].number & 0xFFFFFF;
    uint32_t last = address + (t[4].text == ".b" ? 0 : 1);
    bool user = fc == 1 || fc == 2;
    bool write = t[0].text == "w" || t[0].text == "t";
    if (last >= RAM_SIZE)
      return true;
    if (user && address < MEM_FIRST_WRITEABLE)
      return true;
    if (write && address < 8)
      return true;
  }
  return false;
}

// One difference between the state after the instruction and the vector's.
struct Difference {
  enum Kind { REGISTER, STATUS, MEMORY } kind;
  std::string name; // register name
  uint32_t address; // memory byte
  uint32_t got, want;
};

// What the allowances may know of a case besides its differences.
struct CaseContext {
  std::string group;
  uint16_t opcode;
  const CaseState* in;
  const CaseState* out;
  bool faulted;       // the instruction raised an abandoning exception
  m68k_exception fault;
  uint32_t frame;     // our final supervisor stack pointer: where the frame starts
  uint32_t frame_address_got, frame_address_want; // access address of a 14-byte frame, low 24 bits
  uint32_t frame_pc_got;  // program counter in our 14-byte frame
  int length;             // the vector's cycle count
  int cycles;             // our charge
  int cycles_to_fault;    // our charge up to the abandoning exception
  uint16_t source_word;   // the word operand the instruction read
};

bool group_is(const CaseContext& c, const char* prefix) { return c.group.compare(0, strlen(prefix), prefix) == 0; }

bool bus_error_frame(const CaseContext& c)
{
  return c.faulted && (c.fault.number == BOMBS_BUS_ERROR || c.fault.number == BOMBS_ADDRESS_ERROR);
}

bool frame_byte(const CaseContext& c, const Difference& d, uint32_t offset)
{
  return d.kind == Difference::MEMORY && d.address == ((c.frame + offset) & 0xFFFFFF);
}

uint8_t initial_byte(const CaseState& s, uint32_t address)
{
  for (auto& b : s.ram)
    if (b.first == (address & 0xFFFFFF))
      return b.second;
  return 0;
}

// An address register of a state, A7 being the stack pointer of its mode.
uint32_t address_register(const CaseState& s, int n)
{
  if (n < 7)
    return s.a[n];
  return (s.sr & SR_SUPER) ? s.ssp : s.usp;
}

bool has_non_bcd_digit(uint8_t v) { return (v & 0x0F) > 9 || (v >> 4) > 9; }

// SBCD's operands as the instruction reads them, and where its result goes.
struct SbcdOperands {
  bool not_bcd;          // a digit of either operand is above 9
  bool memory;           // -(Ay),-(Ax) form
  int rx;                // destination register number
  uint32_t dest_address; // the destination byte of the memory form
};

SbcdOperands sbcd_operands(const CaseContext& c)
{
  int rx = (c.opcode >> 9) & 7, ry = c.opcode & 7;
  SbcdOperands o{false, (c.opcode & 8) != 0, rx, 0};
  uint8_t s, d;
  if (o.memory) {
    uint32_t a[8];
    for (int i = 0; i < 8; i++)
      a[i] = address_register(*c.in, i);
    a[ry] -= ry == 7 ? 2 : 1;
    s = initial_byte(*c.in, a[ry]);
    a[rx] -= rx == 7 ? 2 : 1;
    d = initial_byte(*c.in, a[rx]);
    o.dest_address = a[rx] & 0xFFFFFF;
  } else {
    s = (uint8_t)c.in->d[ry];
    d = (uint8_t)c.in->d[rx];
  }
  o.not_bcd = has_non_bcd_digit(s) || has_non_bcd_digit(d);
  return o;
}

// The address register of an (An)+ operand of the opcode whose access faulted:
// the one that held the fault address. -1 when there is none.
int faulting_postincrement_register(const CaseContext& c)
{
  uint16_t op = c.opcode;
  int candidates[2], n = 0;
  bool cmpm = (op & 0xF138) == 0xB108 && (op & 0xC0) != 0xC0;
  if ((op >> 3 & 7) == 3 || cmpm)
    candidates[n++] = op & 7;
  bool move = (op >> 12) >= 1 && (op >> 12) <= 3;
  if ((move && (op >> 6 & 7) == 3) || cmpm)
    candidates[n++] = op >> 9 & 7;
  for (int i = 0; i < n; i++)
    if ((address_register(*c.in, candidates[i]) & 0xFFFFFF) == (c.fault.address & 0xFFFFFF))
      return candidates[i];
  return -1;
}

// Each allowance returns the bits of a difference that it hides.
struct Allowance {
  const char* name;
  const char* hides;
  uint32_t (*mask)(const CaseContext&, const Difference&);
  long used;
};

Allowance allowances[] = {
  {"frame-pc",
   "the program counter in a bus- or address-error frame, when it is the one the system's rule gives: the "
   "address after the opcode moved over the words its addressing rules count",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     uint32_t predicted;
     if (!bus_error_frame(c) || !predicted_frame_pc(c.opcode, c.fault.action, c.in->pc, predicted))
       return 0;
     if (c.frame_pc_got != (predicted & 0xFFFFFF))
       return 0;
     for (uint32_t i = 10; i < 14; i++)
       if (frame_byte(c, d, i))
         return 0xFF;
     return 0;
   },
   0},
  {"frame-address-top",
   "the top byte of the access address in a bus- or address-error frame: the system stacks the 24-bit "
   "address with the program counter's top byte",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     return bus_error_frame(c) && frame_byte(c, d, 2) ? 0xFF : 0;
   },
   0},
  {"frame-status-in",
   "the instruction/not-instruction bit (0x08) of a bus- or address-error frame's status word, which the "
   "system leaves clear",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     return bus_error_frame(c) && frame_byte(c, d, 1) ? 0x08 : 0;
   },
   0},
  {"frame-status-rw",
   "the read/write bit (0x10) of the status word when a destination operand faults: the system reports "
   "such faults as writes even where the 68000 reads the operand first",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     return bus_error_frame(c) && c.fault.action == EA_WRITE && frame_byte(c, d, 1) ? 0x10 : 0;
   },
   0},
  {"frame-status-fc",
   "data against program function code in the status word when the target of JSR, RTR or DBcc faults: "
   "the system reports the target read as a data access",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c) || c.fault.action != EA_READ || !frame_byte(c, d, 1))
       return 0;
     bool flow = group_is(c, "JSR") || group_is(c, "RTR") || group_is(c, "DBcc");
     uint32_t fc_diff = (d.got ^ d.want) & 3;
     return flow && fc_diff == 3 ? 3 : 0;
   },
   0},
  {"postincrement-on-fault",
   "the address register of the (An)+ operand whose access faults: the system raises it only after a successful "
   "access",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c) || d.kind != Difference::REGISTER || d.name[0] != 'A')
       return 0;
     int reg = faulting_postincrement_register(c);
     if (reg < 0 || d.name[1] - '0' != reg)
       return 0;
     uint32_t step = d.want - d.got;
     return step == 1 || step == 2 || step == 4 ? 0xFFFFFFFF : 0;
   },
   0},
  {"move-predecrement-on-fault",
   "the address register of MOVE's -(An) destination when the write faults: the system lowers it only after "
   "a successful write, the 68000 before (by one word for a long)",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c) || !group_is(c, "MOVE") || d.kind != Difference::REGISTER || d.name[0] != 'A')
       return 0;
     uint32_t step = d.got - d.want;
     return step == 1 || step == 2 ? 0xFFFFFFFF : 0;
   },
   0},
  {"long-predecrement-fault",
   "a long access through -(An) that faults: the system accesses the long at An - 4, the 68000 moves it as two "
   "words, the low one first at An - 2, so the fault address and the lowered register differ by 2",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c) || c.frame_address_want - c.frame_address_got != 2)
       return 0;
     if (frame_byte(c, d, 3) || frame_byte(c, d, 4) || frame_byte(c, d, 5))
       return 0xFF;
     if (d.kind == Difference::REGISTER && d.name[0] == 'A' && d.want - d.got == 2)
       return 0xFFFFFFFF;
     return 0;
   },
   0},
  {"bcd-nv",
   "N and V after ABCD, SBCD and NBCD, which Motorola leaves undefined and the system sets by its own rules",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     bool bcd = group_is(c, "ABCD") || group_is(c, "SBCD") || group_is(c, "NBCD");
     return bcd && d.kind == Difference::STATUS ? (SR_N | SR_V) : 0;
   },
   0},
  {"sbcd-not-bcd",
   "the destination byte and the flags of SBCD on operands with a digit above 9, which Motorola leaves undefined",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!group_is(c, "SBCD"))
       return 0;
     SbcdOperands o = sbcd_operands(c);
     if (!o.not_bcd)
       return 0;
     if (d.kind == Difference::STATUS)
       return SR_X | SR_N | SR_Z | SR_V | SR_C;
     if (o.memory)
       return d.kind == Difference::MEMORY && d.address == o.dest_address ? 0xFF : 0;
     return d.kind == Difference::REGISTER && d.name[0] == 'D' && d.name[1] - '0' == o.rx ? 0xFF : 0;
   },
   0},
  {"chk-zvc",
   "Z, V and C after CHK (also in the stacked status register), which the system leaves unchanged",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!group_is(c, "CHK"))
       return 0;
     if (d.kind == Difference::STATUS || (c.faulted == false && frame_byte(c, d, 1)))
       return SR_Z | SR_V | SR_C;
     return 0;
   },
   0},
  {"asr-beyond-size",
   "X and C of ASR on a register by more bits than the operand has: the system gives the sign bit",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!group_is(c, "ASR") || d.kind != Difference::STATUS || (c.opcode & 0xC0) == 0xC0)
       return 0;
     int count = (c.opcode & 0x20) ? c.in->d[(c.opcode >> 9) & 7] & 63 : ((c.opcode >> 9) & 7 ? (c.opcode >> 9) & 7 : 8);
     int bits = 8 << ((c.opcode >> 6) & 3);
     return count > bits ? (SR_X | SR_C) : 0;
   },
   0},
  {"divide-overflow-nz",
   "N and Z after a DIVU or DIVS overflow, which Motorola leaves undefined: the system sets N and keeps Z",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     bool div = group_is(c, "DIVU") || group_is(c, "DIVS");
     return div && d.kind == Difference::STATUS && (c.out->sr & SR_V) ? (SR_N | SR_Z) : 0;
   },
   0},
};

// ---- Cycles ----
//
// A case's charge, rounded up to the 4-cycle grain of the ST bus, must be the
// vector's count rounded up as well, except by the figures below, each one a
// count that the system sets on purpose for one instruction form. In an address
// error the 68000 spends 50 cycles on the frame and the system 46 and 4 with
// rounding from the aligned time of the fault: that part is compared exactly on
// its own, and the figures apply to the time before the fault.

int round4(int n) { return (n + 3) & ~3; }

const int CHIP_ADDRESS_ERROR_CYCLES = 50;
const int FRAME_CYCLES = 52;
const int NO_FIGURE = 1000;

int ea_mode_of(uint16_t op) { return op >> 3 & 7; }
int ea_reg_of(uint16_t op) { return op & 7; }

bool is_move(uint16_t op) { return (op >> 12) >= 1 && (op >> 12) <= 3; }

// An operand of the opcode addressed with -(An), d8(An,Xn) or d8(PC,Xn), whose
// 2 cycles of address arithmetic the system rounds up before the access.
bool has_unaligned_addressing(const CaseContext& c)
{
  uint16_t op = c.opcode;
  int mode = ea_mode_of(op), reg = ea_reg_of(op);
  if (mode == 4 || mode == 6 || (mode == 7 && reg == 3))
    return true;
  int dest_mode = op >> 6 & 7;
  return is_move(op) && (dest_mode == 4 || dest_mode == 6);
}

// The 6-byte frame lowers SSP by 6; (A7)+ and -(A7) move it by 2 besides.
bool chk_trapped(const CaseContext& c) { return (int32_t)(c.in->ssp - c.out->ssp) >= 4; }

// What the system charges before an address error that the 68000 does not spend:
// the bus cycles of the faulting operand access, 4 for a byte or word and 8 for a
// long, which the addressing charge includes; for the instructions below, what
// their own order of charges puts before the faulting access.
int address_error_figure(const CaseContext& c)
{
  static const struct {
    const char* group;
    int figure;
  } own_order[] = {
    {"MOVEM.w", 8},  // the mask fetch's closing prefetch and the first word
    {"MOVEM.l", 12}, // the prefetch and the first long
    {"RTS", 8},      // the target's prefetch, charged with the stack reads
    {"RTE", 8},
    {"RTR", 8},
    {"JSR", 4},      // the round before the target read
    {"Bcc", 4},
    {"DBcc", 4},
    {"JMP", 0},      // the target read comes before any charge
    {"BSR", -12},    // the push and the 2 idle cycles are charged after the target read
  };
  for (const auto& o : own_order)
    if (c.group == o.group)
      return o.figure;
  int access = c.group.compare(c.group.size() - 2, 2, ".l") == 0 ? 8 : 4;
  // ADDX and SUBX charge the destination's access after resolving it: only a
  // faulting source access was charged beforehand.
  if (group_is(c, "ADDX") || group_is(c, "SUBX")) {
    int ry = c.opcode & 7;
    uint32_t source = address_register(*c.in, ry) - (uint32_t)(access == 8 ? 4 : 2);
    return (source & 0xFFFFFF) == (c.fault.address & 0xFFFFFF) ? access : 0;
  }
  // MOVE from memory to an absolute long address reads the address's second word
  // after the write on the 68000, before it in the system.
  uint16_t op = c.opcode;
  bool memory_source = ea_mode_of(op) >= 2 && (op & 0x3F) != 0x3C;
  if (is_move(op) && (op & 0xFC0) == 0x3C0 && memory_source && c.fault.action == EA_WRITE)
    return access + 4;
  return access;
}

struct CycleAllowance {
  const char* name;
  const char* explains;
  int (*figure)(const CaseContext&); // cycles the charge exceeds the vector's by, or NO_FIGURE
  bool optional;                     // applies only where the rest leaves exactly its figure
  long used;
};

CycleAllowance cycle_allowances[] = {
  {"trapv-no-trap", "TRAPV with V clear: the system charges 4 and its prefetch, 8 where the 68000 takes 4",
   [](const CaseContext& c) { return !c.faulted && group_is(c, "TRAPV") && !(c.in->sr & SR_V) ? 4 : NO_FIGURE; },
   false, 0},
  {"chk-trap", "CHK that traps: the system charges 50 + EA where the 68000 takes 40 + EA",
   [](const CaseContext& c) { return !c.faulted && group_is(c, "CHK") && chk_trapped(c) ? 12 : NO_FIGURE; }, false,
   0},
  {"lea-pea-indexed",
   "LEA and PEA with d8(An,Xn) or d8(PC,Xn): the rounding after the extension-word charge makes them 16 and 24 "
   "where the 68000 takes 12 and 20",
   [](const CaseContext& c) {
     int mode = ea_mode_of(c.opcode), reg = ea_reg_of(c.opcode);
     bool indexed = mode == 6 || (mode == 7 && reg == 3);
     return !c.faulted && (group_is(c, "LEA") || group_is(c, "PEA")) && indexed ? 4 : NO_FIGURE;
   },
   false, 0},
  {"btst-register-immediate",
   "BTST Dn,#imm: the system charges the immediate operand and the prefetch, 8 where the 68000 takes 10",
   [](const CaseContext& c) {
     return !c.faulted && group_is(c, "BTST") && (c.opcode & 0x100) && (c.opcode & 0x3F) == 0x3C ? -4 : NO_FIGURE;
   },
   false, 0},
  {"divs-late-overflow",
   "DIVS whose quotient overflows though the dividend's high word is below the divisor: the system charges the "
   "exact count of the whole division, the 68000 the 16 or 18 of an early overflow",
   [](const CaseContext& c) {
     if (c.faulted || !group_is(c, "DIVS") || (c.out->sr & SR_V) == 0)
       return NO_FIGURE;
     int32_t dividend = (int32_t)c.in->d[c.opcode >> 9 & 7];
     int early = 2 * (6 + (dividend < 0) + 2);
     int full = getDivs68kCycles(dividend, (int16_t)c.source_word);
     return full != early ? round4(c.length - early + full) - round4(c.length) : NO_FIGURE;
   },
   false, 0},
  {"rounded-addressing",
   "-(An), d8(An,Xn) and d8(PC,Xn) operands: their 2 cycles of address arithmetic are rounded up to the grain "
   "before the access, so that a later plain charge ends 4 later; only 4, only where the rest leaves exactly 4",
   [](const CaseContext& c) { return has_unaligned_addressing(c) ? 4 : NO_FIGURE; }, true, 0},
  {"address-error-charged-access",
   "an address error: the system has charged the faulting access and its addressing time before it, where the "
   "68000 never starts the access",
   [](const CaseContext& c) { return c.faulted ? address_error_figure(c) : NO_FIGURE; }, false, 0},
};

// The cycle figures that explain the difference between the charge and the vector's
// count; true when they add up to it exactly.
bool cycles_allowed(const CaseContext& c, std::string& detail)
{
  int got = c.cycles, want = c.length;
  char buf[120];
  if (c.faulted) {
    int frame = c.cycles - round4(c.cycles_to_fault);
    if (frame != FRAME_CYCLES) {
      snprintf(buf, sizeof buf, " frame cycles=%d(want %d)", frame, FRAME_CYCLES);
      detail += buf;
      return false;
    }
    got = c.cycles_to_fault;
    want = c.length - CHIP_ADDRESS_ERROR_CYCLES;
  }
  int diff = round4(got) - round4(want);
  std::vector<CycleAllowance*> used;
  int sum = 0;
  for (CycleAllowance& a : cycle_allowances) {
    int f = a.figure(c);
    if (f == NO_FIGURE || a.optional)
      continue;
    sum += f;
    used.push_back(&a);
  }
  for (CycleAllowance& a : cycle_allowances) {
    int f = a.figure(c);
    if (f != NO_FIGURE && a.optional && diff - sum == f) {
      sum += f;
      used.push_back(&a);
    }
  }
  if (diff != sum) {
    snprintf(buf, sizeof buf, " cycles=%d(vector %d%s)", c.cycles, c.length, c.faulted ? ", address error" : "");
    detail += buf;
    return false;
  }
  for (CycleAllowance* a : used)
    if (a->figure(c) != 0)
      a->used++;
  return true;
}

struct Result {
  bool values_match; // registers, SR, PC and RAM, with the allowances
  bool cycles_match; // the charge, with the cycle allowances
  std::string detail;
};

// Hides what the allowances cover; true when nothing else differs.
bool allowed(const CaseContext& c, const std::vector<Difference>& diffs)
{
  std::vector<Allowance*> used;
  for (const Difference& d : diffs) {
    uint32_t hidden = 0;
    for (Allowance& a : allowances) {
      uint32_t m = a.mask(c, d);
      if (m & (d.got ^ d.want)) {
        hidden |= m;
        used.push_back(&a);
      }
    }
    if ((d.got ^ d.want) & ~hidden)
      return false;
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (Allowance* a : used)
    a->used++;
  return true;
}

// A deliberately broken core, to show that the allowances still catch faults.
enum Breakage { BREAK_NONE, BREAK_SBCD_SOURCE, BREAK_FRAME_PC, BREAK_OTHER_REGISTER };
Breakage breakage = BREAK_NONE;

Result run_case(TestMachine& m, const std::string& group, const CaseState& in, const CaseState& out, int length)
{
  Result res{true, true, ""};
  m.dpoke(in.pc & 0xFFFFFF, in.prefetch[0]);
  m.dpoke((in.pc + 2) & 0xFFFFFF, in.prefetch[1]);
  for (auto& b : in.ram)
    m.poke(b.first, b.second);

  m.start(in.pc, (in.sr & SR_SUPER) != 0, in.ssp, in.usp);
  // The screen above the cases' RAM, as after power-on, so that their writes take the
  // path of plain RAM below the video counter, as most writes of ST programs do.
  shifter_draw_pointer = RAM_SIZE;
  for (int i = 0; i < 8; i++)
    r[i] = (int32_t)in.d[i];
  for (int i = 0; i < 7; i++)
    r[8 + i] = (int32_t)in.a[i];
  sr = (uint16_t)in.sr;
  prefetch_buf[0] = in.prefetch[0];
  prefetch_buf[1] = in.prefetch[1];
  m68k_src_w = 0;

  int cycles = m.step();
  bool super = (sr & SR_SUPER) != 0;
  uint32_t frame = (uint32_t)(super ? r[15] : other_sp);
  bool long_frame = m.faulted && (m.fault.number == BOMBS_BUS_ERROR || m.fault.number == BOMBS_ADDRESS_ERROR);
  // Only a frame that lies in RAM is read.
  long_frame = long_frame && (frame & 0xFFFFFF) + 14 <= RAM_SIZE;
  if (breakage == BREAK_FRAME_PC && long_frame)
    m.lpoke((frame + 10) & 0xFFFFFF, m.lpeek((frame + 10) & 0xFFFFFF) + 2);

  CaseContext c{group, in.prefetch[0], &in, &out, m.faulted, m.fault, frame, 0, 0, 0, length, cycles,
                m.cycles_to_fault, m68k_src_w};
  if (long_frame) {
    for (uint32_t i = 3; i < 6; i++)
      c.frame_address_want = (c.frame_address_want << 8) | initial_byte(out, frame + i);
    c.frame_address_got = m.lpeek((frame + 2) & 0xFFFFFF) & 0xFFFFFF;
    c.frame_pc_got = m.lpeek((frame + 10) & 0xFFFFFF) & 0xFFFFFF;
  }
  if (breakage == BREAK_OTHER_REGISTER && long_frame) {
    int reg = faulting_postincrement_register(c);
    if (reg >= 0)
      r[8 + (reg + 1) % 7] -= 2;
  }

  std::vector<Difference> diffs;
  auto reg = [&](const char* name, uint32_t got, uint32_t want) {
    if (got != want)
      diffs.push_back({Difference::REGISTER, name, 0, got, want});
  };
  static const char* dnames[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
  static const char* anames[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
  for (int i = 0; i < 8; i++)
    reg(dnames[i], (uint32_t)r[i], out.d[i]);
  for (int i = 0; i < 7; i++)
    reg(anames[i], (uint32_t)r[8 + i], out.a[i]);
  reg("USP", (uint32_t)(super ? other_sp : r[15]), out.usp);
  reg("SSP", (uint32_t)(super ? r[15] : other_sp), out.ssp);
  reg("PC", pc | pc_high_byte, out.pc);
  if (sr != out.sr)
    diffs.push_back({Difference::STATUS, "SR", 0, sr, out.sr});
  for (auto& b : out.ram) {
    uint8_t got = m.peek(b.first);
    if (got != b.second)
      diffs.push_back({Difference::MEMORY, "", b.first, got, b.second});
  }
  if (!diffs.empty() && !allowed(c, diffs)) {
    res.values_match = false;
    char buf[160];
    for (const Difference& d : diffs) {
      if (d.kind == Difference::MEMORY)
        snprintf(buf, sizeof buf, " [%06X]=%02X(want %02X)", d.address, d.got, d.want);
      else
        snprintf(buf, sizeof buf, " %s=%08X(want %08X)", d.name.c_str(), d.got, d.want);
      res.detail += buf;
    }
  }
  res.cycles_match = cycles_allowed(c, res.detail);
  // Leave RAM as it was found for the next case.
  for (auto& b : in.ram)
    m.poke(b.first, 0);
  for (auto& b : out.ram)
    m.poke(b.first, 0);
  for (int i = 0; i < 4; i++)
    m.poke((in.pc + (uint32_t)i) & 0xFFFFFF, 0);
  return res;
}

struct Totals {
  long passed = 0, failed = 0, skipped = 0, value_failures = 0, cycle_failures = 0;
  void add(const Totals& t)
  {
    passed += t.passed;
    failed += t.failed;
    skipped += t.skipped;
    value_failures += t.value_failures;
    cycle_failures += t.cycle_failures;
  }
};

// SBCD that, on operands with a digit above 9, also leaves its result in the
// source operand: a fault that hiding every byte of such cases let through.
m68k_routine sbcd_handler;
void sbcd_writing_the_source_too()
{
  int rx = ir >> 9 & 7, ry = ir & 7;
  bool memory = ir & 8;
  uint8_t s = memory ? m68k_peek(areg(ry) - (ry == 7 ? 2 : 1)) : (uint8_t)r[ry];
  uint8_t d = memory ? m68k_peek(areg(rx) - (rx == 7 ? 2 : 1)) : (uint8_t)r[rx];
  sbcd_handler();
  if ((ir >> 3 & 7) > 1 || !(has_non_bcd_digit(s) || has_non_bcd_digit(d)))
    return;
  if (memory)
    m68k_poke(areg(ry), m68k_peek(areg(rx)));
  else
    r[ry] = (int32_t)(((uint32_t)r[ry] & ~0xFFu) | ((uint32_t)r[rx] & 0xFF));
}

struct BreakageName {
  const char* name;
  Breakage breakage;
  const char* group; // the vector files it is tried on, by name prefix
};
const BreakageName breakages[] = {
  {"sbcd-source", BREAK_SBCD_SOURCE, "SBCD"},
  {"frame-pc", BREAK_FRAME_PC, ""},
  {"other-register", BREAK_OTHER_REGISTER, ""},
};

const char* usage = "usage: m68k-vectors FOLDER [--floor N] [--min-group-rate PERCENT] [--only GROUP] [--verbose] "
                    "[--break sbcd-source|frame-pc|other-register]\n";

} // namespace

int main(int argc, char** argv)
{
  const char* folder = nullptr;
  long floor = 0;
  double min_group_rate = 0;
  bool verbose = false;
  std::string only;
  const BreakageName* broken = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--floor") && i + 1 < argc) {
      floor = atol(argv[++i]);
    } else if (!strcmp(argv[i], "--min-group-rate") && i + 1 < argc) {
      min_group_rate = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--only") && i + 1 < argc) {
      only = argv[++i];
    } else if (!strcmp(argv[i], "--verbose")) {
      verbose = true;
    } else if (!strcmp(argv[i], "--break") && i + 1 < argc) {
      i++;
      for (const BreakageName& b : breakages)
        if (!strcmp(argv[i], b.name))
          broken = &b;
      if (broken == nullptr) {
        fprintf(stderr, "%s", usage);
        return 2;
      }
    } else if (argv[i][0] != '-' && folder == nullptr) {
      folder = argv[i];
    } else {
      fprintf(stderr, "%s", usage);
      return 2;
    }
  }
  if (folder == nullptr) {
    fprintf(stderr, "%s", usage);
    return 2;
  }
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    printf("m68k-vectors: no vector folder at %s, nothing checked\n", folder);
    return 77;
  }
  if (broken != nullptr && only.empty())
    only = broken->group;
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder)) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0 && name.compare(0, only.size(), only) == 0)
        files.push_back(name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());

  TestMachine machine(RAM_SIZE, MEM_TOS_LOW_BASE);
  if (broken != nullptr) {
    breakage = broken->breakage;
    if (breakage == BREAK_SBCD_SOURCE) {
      sbcd_handler = m68k_jump_line_8[4];
      m68k_jump_line_8[4] = sbcd_writing_the_source_too;
      m68k_build_opcode_table();
    }
  }
  Totals all;
  bool group_below_rate = false;
  for (const std::string& name : files) {
    std::string text, error;
    JsonValue cases;
    if (!read_gz(std::string(folder) + "/" + name, text) || !json_parse(text, cases, error) ||
        cases.kind != JsonValue::ARRAY) {
      fprintf(stderr, "m68k-vectors: cannot read %s %s\n", name.c_str(), error.c_str());
      return 2;
    }
    Totals group;
    for (const JsonValue& c : cases.items) {
      CaseState in, out;
      if (!load_state(c["initial"], in) || !load_state(c["final"], out)) {
        fprintf(stderr, "m68k-vectors: malformed case in %s\n", name.c_str());
        return 2;
      }
      if (touches_non_ram(c["transactions"])) {
        group.skipped++;
        continue;
      }
      Result res = run_case(machine, name.substr(0, name.size() - 8), in, out, (int)c["length"].number);
      if (res.values_match && res.cycles_match) {
        group.passed++;
      } else {
        group.failed++;
        group.value_failures += !res.values_match;
        group.cycle_failures += !res.cycles_match;
        if (verbose)
          printf("  FAIL %s:%s\n", c["name"].text.c_str(), res.detail.c_str());
      }
    }
    std::string group_name = name.substr(0, name.size() - 8);
    long run = group.passed + group.failed;
    double rate = run ? 100.0 * group.passed / run : 100.0;
    if (rate < min_group_rate)
      group_below_rate = true;
    printf("%-12s %5ld passed, %5ld failed (values %ld, cycles %ld), %5ld skipped (%.1f%%)\n", group_name.c_str(),
           group.passed, group.failed, group.value_failures, group.cycle_failures, group.skipped, rate);
    all.add(group);
  }
  printf("allowances of results (cases that needed each):\n");
  for (const Allowance& a : allowances)
    printf("  %-30s %6ld  %s\n", a.name, a.used, a.hides);
  printf("allowances of cycle counts, after rounding both counts up to 4 (cases that needed each):\n");
  for (const CycleAllowance& a : cycle_allowances)
    printf("  %-30s %6ld  %s\n", a.name, a.used, a.explains);
  printf("%ld passed, %ld failed, %ld skipped\n", all.passed, all.failed, all.skipped);
  if (broken != nullptr) {
    printf("m68k-vectors: the core broken by %s failed %ld cases: %s\n", broken->name, all.failed,
           all.failed ? "caught" : "NOT caught");
    return all.failed ? 0 : 1;
  }
  if (all.passed < floor) {
    printf("m68k-vectors: %ld passed is below the floor of %ld\n", all.passed, floor);
    return 1;
  }
  if (group_below_rate) {
    printf("m68k-vectors: a group passed less than %.1f%%\n", min_group_rate);
    return 1;
  }
  return 0;
}
