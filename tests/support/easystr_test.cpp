/*
 * Checks a string class and a set of C-style text functions. The string tests look at text and
 * bufsize directly, because whether a buffer was kept, replaced or given up for the shared empty
 * text does not show in the characters. Several cases pass a string a piece of itself, where
 * source and target share memory. The number and case helpers are checked with plain character
 * buffers and need no string object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/easystr.h"
#include "support/strfuncs.h"

TEST(EasyStr, EmptyStringsShareTheStaticText) {
  EasyStr a, b("");
  EXPECT_EQ(a.text, EasyStr::Empty_Text);
  EXPECT_EQ(b.text, EasyStr::Empty_Text);
  EasyStr c("hello");
  EXPECT_EQ(c.bufsize, 5);
  // Assigning "" gives up the 5-character buffer and returns to the shared static text, so bufsize
  // falls to 0.
  c = "";
  EXPECT_EQ(c.text, EasyStr::Empty_Text);
  EXPECT_EQ(c.bufsize, 0);
  c.SetLength(0);
  EXPECT_EQ(c.text, EasyStr::Empty_Text);
}

TEST(EasyStr, DeleteInsertAndPieces) {
  EasyStr s("abcdef");
  s.Delete(3, 10);
  EXPECT_STREQ(s, "abc");
  s.Delete(1, 0);
  s.Delete(-1, 1);
  s.Delete(3, 1);
  EXPECT_STREQ(s, "abc");

  s.Insert("XY", 3);
  EXPECT_STREQ(s, "abcXY");
  // The text has 5 characters: index 5 would append, while 6 and -1 lie outside it and change
  // nothing.
  s.Insert("Q", 6);
  s.Insert("Q", -1);
  s.Insert("", 0);
  EXPECT_STREQ(s, "abcXY");
  // The source points into the buffer being changed, so "XY" has to survive any move or shift of
  // the text until it is copied.
  s.Insert(s.text + 3, 0);  // inserting its own tail
  EXPECT_STREQ(s, "XYabcXY");

  EasyStr t("abcdef");
  EXPECT_STREQ(t.Mids(2, 100), "cdef");
  EXPECT_STREQ(t.Mids(6, 1), "");
  EXPECT_STREQ(t.Mids(-1, 3), "");
  EXPECT_STREQ(t.Mids(1, 0), "");
  EXPECT_STREQ(t.Lefts(2), "ab");
  EXPECT_EQ(t.Lefts(2).bufsize, 2);
  EXPECT_STREQ(t.Lefts(0), "");
  EXPECT_STREQ(t.Lefts(99), "abcdef");
  EXPECT_STREQ(t.Rights(0), "");
  EXPECT_STREQ(t.Rights(2), "ef");
  EXPECT_STREQ(EasyStr("abc").Rights(10), "abc");
  EXPECT_EQ(t.RightChar(), 'f');
  EXPECT_EQ(EasyStr().RightChar(), 0);
  EXPECT_STREQ(EasyStr().Right(), "");
  EXPECT_EQ(t.InStr("cd"), 2);
  EXPECT_EQ(t.InStr("x"), -1);
  EXPECT_STREQ(EasyStr("aBc1").UpperCase(), "ABC1");
}

TEST(EasyStr, AssigningOwnTailKeepsTheBuffer) {
  EasyStr s("abcdef");
  char *buf = s.text;
  // One character in a buffer of 6 leaves 5 to spare, so the buffer stays.
  s = s.Right();
  EXPECT_STREQ(s, "f");
  EXPECT_EQ(s.text, buf);
  EXPECT_EQ(s.bufsize, 6);
}

TEST(EasyStr, AssignmentReusesBufferWithin128Spare) {
  EasyStr s;
  s.SetLength(200);
  char *buf = s.text;
  s = "x";  // 199 to spare: a new buffer of exactly 1
  EXPECT_NE(s.bufsize, 200);
  EXPECT_EQ(s.bufsize, 1);
  s.SetLength(100);
  buf = s.text;
  s = "short text";  // 90 to spare: kept
  EXPECT_EQ(s.text, buf);
  EXPECT_EQ(s.bufsize, 100);
  EXPECT_STREQ(s, "short text");
}

TEST(EasyStr, AppendingToItselfDoubles) {
  EasyStr s("ab");
  // Source and target are the same text; if growing frees the old buffer before copying, the
  // source is lost.
  s += s;
  EXPECT_STREQ(s, "abab");
  s += s.text + 2;
  EXPECT_STREQ(s, "ababab");
}

TEST(EasyStr, OperandsBecomeText) {
  EasyStr s(true);
  s += 5;
  s += 'x';
  EXPECT_STREQ(s, "15x");
  EXPECT_STREQ(EasyStr("") + short(-1), "-1");
  // An unsigned char becomes a number, whereas the plain char 'x' above stays a character.
  EXPECT_STREQ(EasyStr("") + (unsigned char)200, "200");
  EXPECT_STREQ(EasyStr("") + (unsigned short)65535, "65535");
  EXPECT_STREQ(EasyStr("") + 4000000000u, "4000000000");
  EXPECT_STREQ(EasyStr("") + -7L, "-7");
  EXPECT_STREQ(EasyStr("") + false, "0");
  EasyStr a("a");
  EasyStr b = a + "b";
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "ab");
  EXPECT_EQ(b.bufsize, 2);
  EXPECT_TRUE(b == "ab");
  EXPECT_TRUE(b != "AB");
  EXPECT_TRUE(EasyStr(12) == 12);
  EXPECT_TRUE(EasyStr('c') == 'c');
  EXPECT_TRUE(b == &b);
  s = 42u;
  EXPECT_STREQ(s, "42");
}

TEST(EasyStr, SetLengthAndRPad) {
  EasyStr s("abcdef");
  s.SetLength(3);
  EXPECT_EQ(s.bufsize, 3);
  EXPECT_STREQ(s, "abc");
  // A negative length counts as 0.
  s.SetLength(-4);
  EXPECT_EQ(s.bufsize, 0);
  s = "ab";
  s.RPad(5, '.');
  EXPECT_STREQ(s, "ab...");
  s.RPad(2, '.');
  EXPECT_STREQ(s, "ab...");
}

TEST(StrFuncs, HexTextAndValues) {
  EXPECT_STREQ(HEXSl(31, 4), "001F");
  // Too many digits lose the high ones: 0x12345 in 4 digits gives 2345.
  EXPECT_STREQ(HEXSl(0x12345, 4), "2345");
  EXPECT_STREQ(HEXSl(-1, 8), "FFFFFFFF");
  EXPECT_STREQ(HEXSl(0xAB, 0), "");
  // A "$" or "0x" prefix is skipped and a wrong character ends the number, so "0x12G" gives 0x12 =
  // 18. A blank between digits starts afresh: "A1 B2" gives 0xB2.
  struct {
    const char *text;
    int value;
  } cases[] = {{"$1f", 31}, {"0x1F", 31}, {"0X1f", 31}, {"0x12G", 18}, {"ZZ", 0},
               {"FFFFFFFFF", -1}, {"80000000", int(0x80000000u)}, {"", 0}, {"1F  ", 31},
               {"A1 B2", 0xB2}};
  for (const auto &c : cases) EXPECT_EQ(HexToVal(c.text), c.value) << c.text;
  std::string longtext(101, '1');
  EXPECT_EQ(HexToVal(longtext.c_str()), 0);
}

TEST(StrFuncs, ItoaAndCase) {
  char buf[16] = "unchanged";
  // Radix 8 leaves the buffer untouched.
  itoa(255, buf, 8);
  EXPECT_STREQ(buf, "unchanged");
  EXPECT_STREQ(itoa(-12, buf, 10), "-12");
  EXPECT_STREQ(itoa(255, buf, 16), "ff");
  EXPECT_STREQ(ultoa(4000000000ul, buf, 10), "4000000000");
  char t[] = "Mixed 1-Case";
  EXPECT_STREQ(strupr(t), "MIXED 1-CASE");
  EXPECT_STREQ(strlwr(t), "mixed 1-case");
  EXPECT_EQ(abs_quick(-5), 5);
}
