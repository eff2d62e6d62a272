/*
 * Tables of names check DOS-style mask matching and the cut to eight-plus-three names; a failed
 * row is reported and the loop goes on.
 */
#include <gtest/gtest.h>

#include "support/dirsearch.h"
#include "support/wildcard.h"

// A mask without a dot refuses names with an extension, so "*" rejects A.TXT. "*A" rejects ABA
// although it ends in A.
TEST(Wildcard, DosFileNameMasks) {
  struct {
    const char *name, *mask;
    bool match;
  } cases[] = {
      {"README", "*.*", true},      {"A.B.C", "*.*", true},      {"README", "*", true},
      {"A.TXT", "*", false},        {"a.txt", "*.TXT", true},    {"ABC", "A?C", true},
      {"AC", "A?C", false},         {"ABA", "*A", false},        {"ABA", "*A*", true},
      {"FILE", "FILE.*", true},     {"file.st", "FILE.*", true}, {"FILE.ST", "FILE", false},
      {"disk.msa", "*.ST", false},  {"Game.St", "*.st", true},   {"x.tar.gz", "*.GZ", true},
      {"ab", "a??", false},         {"abc", "*?", true},         {"", "*", true},
      {"XBCD", "*B?D", true},       {"PROG.PRG", "P*G.PRG", true}, {"abc", "", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(filename_matches_mask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
  }
}

// The split is at the last dot: archive.tar.gz has the stem archive.tar, cut to eight characters
// as "archive.", hence the double dot in archive..gz.
TEST(Wildcard, EightThreeNames) {
  struct {
    const char *name, *shortname;
    bool fits;
  } cases[] = {
      {"ABCDEFGHIJKL.TEXT", "ABCDEFGH.TEX", false},
      {"README", "README", true},
      {"LONGFILENAME", "LONGFILE", false},
      {"Game.St", "Game.St", true},
      {"a.b.c", "a.b.c", true},
      {"archive.tar.gz", "archive..gz", false},
      {"12345678.123", "12345678.123", true},
      {"123456789.1", "12345678.1", false},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(ShortNameOf(c.name), c.shortname) << c.name;
    EXPECT_EQ(name_fits_83(c.name), c.fits) << c.name;
  }
}
