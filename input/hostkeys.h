// The host keyboard as the X server describes it: the keysyms of every key code.
// Read from the display at start-up; without a display (the headless driver,
// tests) a map is given instead, so the key tables are built the same way.
#ifndef VEMRA_INPUT_HOSTKEYS_H
#define VEMRA_INPUT_HOSTKEYS_H

#include <initializer_list>
#include <cstddef>
#include <vector>

typedef unsigned long HostKeySym;  // an X keysym; 0 is NoSymbol

class THostKeyMap {
public:
  int MinCode = 8, MaxCode = 255;
  int PerCode = 0;               // keysym columns per key code
  std::vector<HostKeySym> Syms;  // (code - MinCode) * PerCode + column

  void Clear(int min_code, int max_code, int per_code);
  // Gives one key code its keysyms, column 0 first; codes outside the range are ignored.
  void SetKey(int code, std::initializer_list<HostKeySym> syms);
  // Column n of a key code as Xlib reports it: a letter given only in lower case
  // reads as its capital in column 1. NoSymbol outside the map.
  HostKeySym Sym(int code, int column) const;
  // The first key code carrying the keysym, searching column 0 of every code first,
  // then column 1 and so on, as Xlib does; 0 when no key carries it.
  int Code(HostKeySym sym) const;
};
extern THostKeyMap HostKeyMap;

#endif
