/*
 * Matches names against masks in upper case, so the case of letters does not count. Between stars,
 * match_until_star compares character by character; after a star, matches_mask searches for the
 * next literal run. The file-name variant settles the extension first and leaves the rest to
 * matches_mask.
 */
#include "support/wildcard.h"

#include <cstring>

#include "support/easystr.h"
#include "support/strfuncs.h"

namespace {

// Matches literal characters and "?" until the mask reaches a "*" or its end.
// Returns 1 matched to the end, 0 no match, 2 stopped at a "*" (n and m moved on).
int match_until_star(const char *name, const char *mask, int &n, int &m) {
  for (;;) {
    char c = mask[m];
    if (c == '*') return 2;
    if (c == 0) return name[n] == 0;
    if (name[n] == 0) return 0;
    if (c != '?' && c != name[n]) return 0;
    n++;
    m++;
  }
}

}  // namespace

bool matches_mask(const char *name_in, const char *mask_in) {
  EasyStr name = EasyStr(name_in).UpperCase(), mask = EasyStr(mask_in).UpperCase();
  int n = 0, m = 0;
  for (;;) {
    int r = match_until_star(name, mask, n, m);
    if (r != 2) return r == 1;
    while (mask[m] == '*' || mask[m] == '?') {
      // Each "?" next to a star uses up one character, so "*?" rejects an empty rest.
      if (mask[m] == '?') {
        if (name[n] == 0) return false;
        n++;
      }
      m++;
    }
    if (mask[m] == 0) return true;
    int run = int(strcspn(mask.text + m, "*?"));
    EasyStr literal = mask.Mids(m, run);
    const char *found = strstr(name.text + n, literal);
    if (!found) return false;
    // "A*CD" on "ABCD": the star is met at n = 1, "CD" is found at 2, and n becomes 4.
    n = int(found - name.text) + run;
    m += run;
  }
}

bool filename_matches_mask(const char *name_in, const char *mask_in) {
  EasyStr name = name_in, mask = mask_in;
  int star_ext = mask.InStr(".*");
  if (star_ext >= 0) {
    // "GAME.*" becomes "GAME", and "GAME.ST" is cut to the same.
    mask.SetLength(star_ext);
    if (char *dot = strchr(name, '.')) *dot = 0;
  }
  if (!strchr(mask, '.') && strchr(name, '.')) return false;
  return matches_mask(name, mask);
}

bool name_fits_83(const char *name) {
  const char *dot = strchr(name, '.');
  if (!dot) return strlen(name) <= 8;
  // The 4 includes the dot itself.
  return dot - name <= 8 && strlen(dot) <= 4;
}
