/*
 * Turns the text of a patch file into writes to the emulated ST's memory. ApplyPatchText
 * upper-cases the text, searches memory for the patterns of the OFFSETS section and only then
 * works through the PATCH section, so no write can disturb a search. Both sections share one token
 * parser, which can follow each byte with the size of its number; the PATCH loop uses those sizes
 * to put the numbers together again for PatchPoke. Searches and writes use the machine's global
 * memory pointers and limits, and I/O writes borrow the global pJmpBuf.
 */
#include "dialogs/patch_engine.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu/exception.h"
#include "cpu/stmemory.h"
#include "machine/iodecoder.h"
#include "support/strfuncs.h"

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The number of bytes a decimal value takes without a size suffix.
int size_of_value(uint32_t v) {
  if (v < 0x100) return 1;
  if (v <= 0xFFFF) return 2;
  if (v <= 0xFFFFFF) return 3;
  return 4;
}

void put_number(std::vector<uint8_t> &out, uint32_t value, int size, bool sizes) {
  for (int i = size - 1; i >= 0; i--) {
    out.push_back(uint8_t(value >> (8 * i)));
    if (sizes) out.push_back(uint8_t(size));
  }
}

// The first character picks the kind: a quote or G to Z means text, $, 0X or A to F hexadecimal, %
// binary, the rest decimal. Text beginning with A to F therefore needs its quote. The token must
// not be empty, as tok[0] is read unchecked.
void parse_token(std::string tok, std::vector<uint8_t> &out, bool sizes, bool &aligned) {
  char first = upper(tok[0]);
  if (first == '"' || (first >= 'G' && first <= 'Z')) {
    if (tok[0] == '"') tok.erase(0, 1);
    if (!tok.empty() && tok.back() == '"') tok.pop_back();
    for (char c : tok) {
      out.push_back(uint8_t(c));
      if (sizes) out.push_back(1);
    }
    return;
  }
  bool x_prefix = first == '0' && tok.size() > 1 && upper(tok[1]) == 'X';
  if (first == '$' || x_prefix || (first >= 'A' && first <= 'F')) {
    if (upper(tok.back()) == 'W') aligned = true;
    size_t i = first == '$' ? 1 : x_prefix ? 2 : 0;
    size_t k = 0;
    while (i + k < tok.size() && is_hex_digit(tok[i + k])) k++;
    // Leading zeros count, since the size comes from the digits written: $123 has three and takes
    // two bytes, $0001 also two. More than eight digits are held to four bytes.
    int size = int((k + 1) / 2);
    if (size > 4) size = 4;
    if (size > 0) put_number(out, uint32_t(HexToVal(tok.c_str())), size, sizes);
    return;
  }
  if (first == '%') {
    size_t k = 0;
    uint32_t v = 0;
    while (1 + k < tok.size() && (tok[1 + k] == '0' || tok[1 + k] == '1')) v = v << 1 | uint32_t(tok[1 + k++] - '0');
    if (k >= 1 && k <= 32) put_number(out, v, int((k + 7) / 8), sizes);
    return;
  }
  int size = 0;
  size_t n = tok.size();
  // Tested before the bare W, so 4.W is the word 00 04 and asks for no alignment, while 4W is one
  // byte and does.
  if (n >= 2 && tok[n - 2] == '.' && (upper(tok[n - 1]) == 'W' || upper(tok[n - 1]) == 'L')) {
    size = upper(tok[n - 1]) == 'W' ? 2 : 4;
    tok.resize(n - 2);
  } else if (upper(tok[n - 1]) == 'W') {
    aligned = true;
    tok.pop_back();
  }
  // A negative number wraps to 32 bits, so -1 without a suffix takes four bytes and -1.W gives FF
  // FF.
  uint32_t v = uint32_t(atoi(tok.c_str()));
  if (size == 0) {
    // atoi also gives 0 for what is no number; without a size suffix, only a token starting with 0
    // or -0 may stand for zero.
    bool zero_written = tok.compare(0, 1, "0") == 0 || tok.compare(0, 2, "-0") == 0;
    if (v == 0 && !zero_written) return;
    size = size_of_value(v);
  }
  put_number(out, v, size, sizes);
}

bool in_ram(uint32_t a, uint32_t n) {
  uint32_t top = himem < mem_len ? himem : mem_len;
  // Subtracting from top rather than adding a and n keeps a large n from wrapping round 32 bits; a
  // < top comes first so the difference cannot go negative.
  return a < top && n <= top - a;
}
bool in_rom(uint32_t a, uint32_t n) { return a >= rom_addr && a - rom_addr < tos_len && n <= tos_len - (a - rom_addr); }

// The ROM lies in host memory back to front: address rom_addr is at Rom_End_minus_1 and higher ST
// addresses are at lower host ones.
uint8_t rom_byte(uint32_t a) { return *(Rom_End_minus_1 - (a - rom_addr)); }

bool matches_at(const std::vector<uint8_t> &bytes, uint32_t a) {
  uint32_t n = uint32_t(bytes.size());
  if (in_ram(a, n)) {
    for (uint32_t i = 0; i < n; i++) {
      if (ram_peek(a + i) != bytes[i]) return false;
    }
    return true;
  }
  if (Rom_End_minus_1 && in_rom(a, n)) {
    for (uint32_t i = 0; i < n; i++) {
      if (rom_byte(a + i) != bytes[i]) return false;
    }
    return true;
  }
  return false;
}

// One write through the I/O decoder; false when it raised a bus error.
bool io_poke(uint32_t a, int size, uint32_t value) {
  jmp_buf here;
  jmp_buf *old = pJmpBuf;
  volatile bool ok = true;
  // A bus error jumps to the buffer pJmpBuf points at, so it must point here before the access and
  // back at the old buffer afterwards on both paths.
  pJmpBuf = &here;
  if (setjmp(here) == 0) {
    if (size == 1) io_write_b(a, uint8_t(value));
    else if (size == 2) io_write_w(a, uint16_t(value));
    else io_write_l(a, value);
  } else {
    ok = false;
  }
  pJmpBuf = old;
  return ok;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The lines of a section: after "\n[NAME]" up to the next line beginning with "[".
std::vector<std::string> section_lines(const std::string &text, const char *name) {
  std::vector<std::string> lines;
  size_t at = text.find(std::string("\n[") + name + "]");
  if (at == std::string::npos) return lines;
  at = text.find_first_of("\r\n", at + 1);  // the header line itself is left out
  while (at != std::string::npos && at < text.size()) {
    size_t start = text.find_first_not_of("\r\n", at);
    if (start == std::string::npos) break;
    if (text[start] == '[') break;
    size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Callers rely on this: they split each line at '=' without checking that there is one.
    if (line.find('=') != std::string::npos) lines.push_back(line);
    at = end;
  }
  return lines;
}

struct Name {
  std::string name;
  long address;  // -1: its search found nothing
};

template <class Names>
auto find_name(Names &names, const std::string &n) -> decltype(&names[0]) {
  for (auto &x : names) {
    if (x.name == n) return &x;
  }
  return nullptr;
}

// A plain hexadecimal address: "$" or "0X" optional, then hexadecimal digits only.
bool plain_hex(const std::string &s) {
  size_t i = s.compare(0, 1, "$") == 0 ? 1 : s.compare(0, 2, "0X") == 0 ? 2 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); i++) {
    if (!is_hex_digit(s[i])) return false;
  }
  return true;
}

// The address of a PATCH line's left side; false when the line is to be skipped.
bool evaluate_address(const std::string &expr, const std::vector<Name> &names, uint32_t &out) {
  size_t sign = expr.find('-');
  if (sign == std::string::npos) sign = expr.find('+');
  std::string base = trim(expr.substr(0, sign));
  // A name is tried before a number, so a declared name such as ADD hides the address it could
  // also spell.
  const Name *n = find_name(names, base);
  if (sign == std::string::npos) {
    if (n) {
      if (n->address < 0) return false;
      out = uint32_t(n->address);
      return true;
    }
    // Anything else must be a number: a misspelt name is no address.
    if (!plain_hex(base)) return false;
    out = uint32_t(HexToVal(base.c_str()));
    return true;
  }
  // Only a found name can take an offset; a number with one, such as $1000+4, skips the line.
  if (!n || n->address < 0) return false;
  uint32_t offset = uint32_t(HexToVal(trim(expr.substr(sign + 1)).c_str()));
  out = expr[sign] == '-' ? uint32_t(n->address) - offset : uint32_t(n->address) + offset;
  return true;
}

}  // namespace

void acc_parse_search_string(const char *text, std::vector<uint8_t> &bytes, bool *flag) {
  bool sizes = flag && *flag;
  bool aligned = false;
  bytes.clear();
  const char *p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    if (p > start) parse_token(std::string(start, size_t(p - start)), bytes, sizes, aligned);
  }
  if (flag) *flag = aligned;
}

long acc_find_bytes(const std::vector<uint8_t> &bytes, bool word_aligned, long start, int direction) {
  if (bytes.empty() || (direction != 1 && direction != -1)) return -1;
  long top = long(himem < mem_len ? himem : mem_len);
  long rom_end = long(rom_addr) + long(tos_len);
  for (long a = start; a >= 0;) {
    // Between the top of RAM and the ROM there is nothing to search: going up jumps to the ROM's
    // first byte, going down to RAM's last.
    if (a >= top && a < long(rom_addr)) a = direction > 0 ? long(rom_addr) : top - 1;
    if (a < 0 || a >= rom_end || a > 0xFFFFFF) return -1;
    if ((!word_aligned || !(a & 1)) && matches_at(bytes, uint32_t(a))) return a;
    a += direction;
  }
  return -1;
}

int PatchPoke(uint32_t address, int size, uint32_t value) {
  address &= 0xFFFFFF;
  if (address >= MEM_IO_BASE) {
    if (size == 1 || size == 2 || size == 4) return io_poke(address, size, value) ? size : 0;
    int written = 0;  // three bytes go one at a time
    for (int i = 0; i < size; i++) {
      if (io_poke((address + uint32_t(i)) & 0xFFFFFF, 1, value >> (8 * (size - 1 - i)))) written++;
    }
    return written;
  }
  int written = 0;
  for (int i = 0; i < size; i++) {
    uint32_t a = (address + uint32_t(i)) & 0xFFFFFF;
    // Tested byte by byte, so a long starting two bytes below the top of RAM writes two bytes and
    // returns 2.
    if (!in_ram(a, 1)) continue;
    *(Mem_End_minus_1 - a) = uint8_t(value >> (8 * (size - 1 - i)));
    written++;
  }
  return written;
}

int ApplyPatchText(const char *file_text) {
  std::string text = file_text;
  for (char &c : text) c = upper(c);

  std::vector<Name> names;
  for (const std::string &line : section_lines(text, "OFFSETS")) {
    size_t eq = line.find('=');
    std::vector<uint8_t> bytes;
    // Set afresh for each line: the parser takes true as a request for sizes, which would spoil
    // the pattern.
    bool aligned = false;
    acc_parse_search_string(line.substr(eq + 1).c_str(), bytes, &aligned);
    Name n = {trim(line.substr(0, eq)), acc_find_bytes(bytes, aligned, 0, 1)};
    // The first place found for a name is the one used.
    Name *known = find_name(names, n.name);
    if (!known) {
      names.push_back(n);
    } else if (known->address < 0) {
      known->address = n.address;
    }
  }

  int count = 0;
  for (const std::string &line : section_lines(text, "PATCH")) {
    size_t eq = line.find('=');
    uint32_t address;
    if (!evaluate_address(line.substr(0, eq), names, address)) continue;
    std::vector<uint8_t> v;
    bool sizes = true;
    acc_parse_search_string(line.substr(eq + 1).c_str(), v, &sizes);
    // v holds pairs of byte and size. For $1234 5 it is 12 02 34 02 05 01, which gives a word
    // 0x1234 at address and a byte 5 at address + 2.
    for (size_t i = 0; i + 1 < v.size();) {
      int size = v[i + 1];
      uint32_t value = 0;
      for (int k = 0; k < size && i + 1 < v.size(); k++, i += 2) value = value << 8 | v[i];
      count += PatchPoke(address, size, value);
      // Moves on by the full size even if fewer bytes were written, so later values keep their
      // places.
      address += uint32_t(size);
    }
  }
  return count;
}
