// Text and number helpers under their DOS and Windows names.
#ifndef VEMRA_SUPPORT_STRFUNCS_H
#define VEMRA_SUPPORT_STRFUNCS_H

#include "support/easystr.h"

char *itoa(int value, char *buffer, int base);             // base 10 or 16, else untouched
char *ultoa(unsigned long value, char *buffer, int base);  // base 10 or 16, else untouched
char *strupr(char *text);                                  // letters only, in place
char *strlwr(char *text);
EasyStr HEXSl(long value, int digits);  // upper-case hex, 0 to 8 digits, zero-padded or cut
int HexToVal(const char *text);         // "$1f", "0x1F", "1F"; 0 when no digit
inline int abs_quick(int n) { return n < 0 ? -n : n; }

#endif
