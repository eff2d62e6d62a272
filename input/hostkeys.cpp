/*
 * Keeps a table of keysyms, one row of PerCode columns per key code, and looks it up in both
 * directions. Clear must size it before SetKey, which stores nothing while PerCode is 0. Code
 * searches through Sym, so it also finds the capitals that Sym derives.
 */
#include "input/hostkeys.h"

THostKeyMap HostKeyMap;

void THostKeyMap::Clear(int min_code, int max_code, int per_code) {
  if (min_code < 0) min_code = 0;
  if (max_code < min_code) max_code = min_code;
  if (per_code < 0) per_code = 0;
  MinCode = min_code;
  MaxCode = max_code;
  PerCode = per_code;
  Syms.assign(size_t(max_code - min_code + 1) * size_t(per_code), 0);
}

void THostKeyMap::SetKey(int code, std::initializer_list<HostKeySym> syms) {
  if (code < MinCode || code > MaxCode) return;
  int column = 0;
  for (HostKeySym s : syms) {
    if (column >= PerCode) break;
    Syms[size_t(code - MinCode) * size_t(PerCode) + size_t(column++)] = s;
  }
  while (column < PerCode) Syms[size_t(code - MinCode) * size_t(PerCode) + size_t(column++)] = 0;
}

// Upper case of a Latin-1 keysym, as Xlib's case conversion gives it for these.
static HostKeySym latin1_upper(HostKeySym s) {
  if (s >= 'a' && s <= 'z') return s - 0x20;
  // 0xF7 is the division sign, and 0xFF is left out because its capital lies outside Latin-1.
  if ((s >= 0xE0 && s <= 0xFE) && s != 0xF7) return s - 0x20;
  return s;
}

HostKeySym THostKeyMap::Sym(int code, int column) const {
  if (code < MinCode || code > MaxCode || column < 0 || column >= PerCode) return 0;
  const HostKeySym *k = &Syms[size_t(code - MinCode) * size_t(PerCode)];
  // The range check above makes k[1] exist here; a key without a distinct capital, such as a
  // digit, stays 0.
  if (column == 1 && k[1] == 0 && k[0] != 0) {
    HostKeySym up = latin1_upper(k[0]);
    return up != k[0] ? up : 0;
  }
  return k[column];
}

int THostKeyMap::Code(HostKeySym sym) const {
  if (sym == 0) return 0;
  for (int column = 0; column < PerCode; column++) {
    for (int code = MinCode; code <= MaxCode; code++) {
      if (Sym(code, column) == sym) return code;
    }
  }
  return 0;
}
