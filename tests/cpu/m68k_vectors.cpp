// m68k-vectors FOLDER [--floor N] [--min-group-rate PERCENT] [--verbose] [--show-cycles]
//
// Runs every case of the 68000 single-instruction vector files (*.json.gz) in
// FOLDER on the ST memory map with 4 MB of RAM and compares registers, SR, PC
// and every listed RAM byte. A case is skipped when an address it touches is
// not plain RAM on an ST. --verbose lists the failing cases, --show-cycles the
// cases whose charge, rounded up to 4, differs from the vector's. Exit status: 0 when the floor is met, 1 when not,
// 2 for bad arguments or unreadable files, 77 when the folder does not exist.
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

#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "json_value.h"
#include "test_machine.h"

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

bool has_non_bcd_digit(uint8_t v) { return (v & 0x0F) > 9 || (v >> 4) > 9; }

// SBCD operands as the instruction reads them.
bool sbcd_operands_not_bcd(const CaseContext& c)
{
  int rx = (c.opcode >> 9) & 7, ry = c.opcode & 7;
  uint8_t s, d;
  if (c.opcode & 8) {
    uint32_t a[8];
    for (int i = 0; i < 7; i++)
      a[i] = c.in->a[i];
    a[7] = (c.in->sr & SR_SUPER) ? c.in->ssp : c.in->usp;
    a[ry] -= ry == 7 ? 2 : 1;
    s = initial_byte(*c.in, a[ry]);
    a[rx] -= rx == 7 ? 2 : 1;
    d = initial_byte(*c.in, a[rx]);
  } else {
    s = (uint8_t)c.in->d[ry];
    d = (uint8_t)c.in->d[rx];
  }
  return has_non_bcd_digit(s) || has_non_bcd_digit(d);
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
   "the program counter in a bus- or address-error frame: the system stacks the address after the opcode "
   "moved over the extension words its addressing rules count",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c))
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
   "the address register of (An)+ when the access faults: the system raises it only after a successful access",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!bus_error_frame(c) || d.kind != Difference::REGISTER || d.name[0] != 'A')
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
   "the result and flags of SBCD on operands with a digit above 9, which Motorola leaves undefined",
   [](const CaseContext& c, const Difference& d) -> uint32_t {
     if (!group_is(c, "SBCD") || !sbcd_operands_not_bcd(c))
       return 0;
     if (d.kind == Difference::STATUS)
       return SR_X | SR_N | SR_Z | SR_V | SR_C;
     return 0xFF;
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

struct Result {
  bool passed;
  bool cycles_match;         // the charge equals the vector's count rounded up to 4
  bool rounded_cycles_match; // the same once the charge is rounded up to 4 as well
  int cycles;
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

Result run_case(TestMachine& m, const std::string& group, const CaseState& in, const CaseState& out, int length)
{
  Result res{true, false, false, 0, ""};
  m.dpoke(in.pc & 0xFFFFFF, in.prefetch[0]);
  m.dpoke((in.pc + 2) & 0xFFFFFF, in.prefetch[1]);
  for (auto& b : in.ram)
    m.poke(b.first, b.second);

  m.start(in.pc, (in.sr & SR_SUPER) != 0, in.ssp, in.usp);
  for (int i = 0; i < 8; i++)
    r[i] = (int32_t)in.d[i];
  for (int i = 0; i < 7; i++)
    r[8 + i] = (int32_t)in.a[i];
  sr = (uint16_t)in.sr;
  prefetch_buf[0] = in.prefetch[0];
  prefetch_buf[1] = in.prefetch[1];
  prefetched_2 = true;

  int cycles = m.step();
  res.cycles = cycles;
  res.cycles_match = cycles == ((length + 3) & ~3);
  res.rounded_cycles_match = ((cycles + 3) & ~3) == ((length + 3) & ~3);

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
  bool super = (sr & SR_SUPER) != 0;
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
  if (!diffs.empty()) {
    uint32_t frame = (uint32_t)(super ? r[15] : other_sp);
    uint32_t want_address = 0;
    for (uint32_t i = 3; i < 6; i++)
      want_address = (want_address << 8) | initial_byte(out, frame + i);
    uint32_t got_address = m.lpeek((frame + 2) & 0xFFFFFF) & 0xFFFFFF;
    CaseContext c{group, in.prefetch[0], &in, &out, m.faulted, m.fault, frame, got_address, want_address};
    if (!allowed(c, diffs)) {
      res.passed = false;
      char buf[160];
      for (const Difference& d : diffs) {
        if (d.kind == Difference::MEMORY)
          snprintf(buf, sizeof buf, " [%06X]=%02X(want %02X)", d.address, d.got, d.want);
        else
          snprintf(buf, sizeof buf, " %s=%08X(want %08X)", d.name.c_str(), d.got, d.want);
        res.detail += buf;
      }
      snprintf(buf, sizeof buf, " cycles=%d(vector %d)", cycles, length);
      res.detail += buf;
    }
  }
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
  long passed = 0, failed = 0, skipped = 0, cycles = 0, cycles_rounded = 0;
};

} // namespace

int main(int argc, char** argv)
{
  const char* folder = nullptr;
  long floor = 0;
  double min_group_rate = 0;
  bool verbose = false;
  bool show_cycles = false;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--floor") && i + 1 < argc)
      floor = atol(argv[++i]);
    else if (!strcmp(argv[i], "--min-group-rate") && i + 1 < argc)
      min_group_rate = atof(argv[++i]);
    else if (!strcmp(argv[i], "--verbose"))
      verbose = true;
    else if (!strcmp(argv[i], "--show-cycles"))
      show_cycles = true;
    else if (argv[i][0] != '-' && folder == nullptr)
      folder = argv[i];
    else {
      fprintf(stderr, "usage: m68k-vectors FOLDER [--floor N] [--min-group-rate PERCENT] [--verbose] [--show-cycles]\n");
      return 2;
    }
  }
  if (folder == nullptr) {
    fprintf(stderr, "usage: m68k-vectors FOLDER [--floor N] [--min-group-rate PERCENT] [--verbose] [--show-cycles]\n");
    return 2;
  }
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    printf("m68k-vectors: no vector folder at %s, nothing checked\n", folder);
    return 77;
  }
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder)) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0)
        files.push_back(name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());

  TestMachine machine(RAM_SIZE, MEM_TOS_LOW_BASE);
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
      if (res.passed) {
        group.passed++;
      } else {
        group.failed++;
        if (verbose)
          printf("  FAIL %s:%s\n", c["name"].text.c_str(), res.detail.c_str());
      }
      if (res.cycles_match)
        group.cycles++;
      if (res.rounded_cycles_match)
        group.cycles_rounded++;
      else if (show_cycles)
        printf("  CYCLES %s: %d, vector %d\n", c["name"].text.c_str(), res.cycles, (int)c["length"].number);
    }
    std::string group_name = name.substr(0, name.size() - 8);
    long run = group.passed + group.failed;
    double rate = run ? 100.0 * group.passed / run : 100.0;
    if (rate < min_group_rate)
      group_below_rate = true;
    printf("%-12s %5ld passed, %5ld failed, %5ld skipped (%.1f%%); cycles as the vector's rounded up to 4: %ld, "
           "once the charge is rounded too: %ld\n",
           group_name.c_str(), group.passed, group.failed, group.skipped, rate, group.cycles, group.cycles_rounded);
    all.passed += group.passed;
    all.failed += group.failed;
    all.skipped += group.skipped;
    all.cycles += group.cycles;
    all.cycles_rounded += group.cycles_rounded;
  }
  long run = all.passed + all.failed;
  printf("cases charging exactly the vector's cycle count rounded up to 4: %ld of %ld run (%.1f%%)\n", all.cycles, run,
         run ? 100.0 * all.cycles / run : 0.0);
  printf("the same with the charge rounded up to 4 (the next bus access waits for the grain): %ld (%.1f%%)\n",
         all.cycles_rounded, run ? 100.0 * all.cycles_rounded / run : 0.0);
  printf("allowances (cases that needed each):\n");
  for (const Allowance& a : allowances)
    printf("  %-26s %6ld  %s\n", a.name, a.used, a.hides);
  printf("%ld passed, %ld failed, %ld skipped\n", all.passed, all.failed, all.skipped);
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
