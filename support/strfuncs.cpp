/*
 * Converts numbers to text and back and changes the case of text in place. HexToVal upper-cases
 * its copy with strupr first, because hex_digit knows only the capitals.
 */
#include "support/strfuncs.h"

#include <cctype>
#include <cstdio>
#include <cstring>

char *itoa(int value, char *buffer, int base) {
  // Bases other than 10 and 16 leave the buffer as it was.
  if (base == 10) sprintf(buffer, "%i", value);
  else if (base == 16) sprintf(buffer, "%x", unsigned(value));
  return buffer;
}

char *ultoa(unsigned long value, char *buffer, int base) {
  if (base == 10) sprintf(buffer, "%lu", value);
  else if (base == 16) sprintf(buffer, "%lx", value);
  return buffer;
}

namespace {

// Case tables, built on first use; entry 0 marks a built table.
unsigned char upper_table[256], lower_table[256];

void build_case_tables() {
  for (int c = 0; c < 256; c++) {
    upper_table[c] = (unsigned char)(islower(c) ? toupper(c) : c);
    lower_table[c] = (unsigned char)(isupper(c) ? tolower(c) : c);
  }
  // The conversion loop stops at the zero byte and never looks up entry 0, which leaves it free as
  // the marker.
  upper_table[0] = lower_table[0] = 1;
}

char *convert_case(char *text, const unsigned char *table) {
  if (upper_table[0] == 0) build_case_tables();
  for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p; p++) *p = table[*p];
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char *strupr(char *text) { return convert_case(text, upper_table); }
char *strlwr(char *text) { return convert_case(text, lower_table); }

EasyStr HEXSl(long value, int digits) {
  if (digits < 0) digits = 0;
  if (digits > 8) digits = 8;
  char hex[16];
  int len = snprintf(hex, sizeof(hex), "%X", unsigned(value));
  EasyStr r;
  if (len >= digits) {
    // Keeps the last digits: 0x1234 with 2 digits gives "34". In the other branch 0xA with 4
    // digits gets three zeros and becomes "000A".
    r = hex + len - digits;
  } else {
    r.RPad(digits - len, '0');
    r += hex;
  }
  return r;
}

int HexToVal(const char *text) {
  size_t len = strlen(text);
  if (len > 100) return 0;
  char up[104];
  memcpy(up, text, len + 1);
  strupr(up);
  const char *p = up;
  if (p[0] == '$') p++;
  else if (p[0] && p[1] == 'X') p += 2;
  int i = int(strlen(p)) - 1;
  while (i >= 0 && hex_digit(p[i]) < 0) i--;
  unsigned int sum = 0;
  // Reads from the right, at most 8 digits, up to the first character that is not one. "$1Fh"
  // loses "$" and "H" above, then adds 15 and 1 << 4, giving 31. Text without digits gives 0, and
  // "FFFFFFFF" gives -1.
  for (int n = 0; n < 8 && i >= 0 && hex_digit(p[i]) >= 0; n++, i--) {
    sum |= unsigned(hex_digit(p[i])) << (4 * n);
  }
  return int(sum);
}
