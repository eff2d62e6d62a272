/*
 * Checks a list of strings with optional numbers attached, kept in order by a main and a second
 * sort rule given to the constructor. Adding returns the index where the item landed, which
 * depends on those rules. The other tests use unsorted lists, so that indexes are predictable
 * while they check clamping, searching, editing and clearing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/easystringlist.h"

namespace {
// Copies the strings in list order so that the whole order can be compared at once; String must
// not be null for an item below count.
std::vector<std::string> names(const EasyStringList &l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.count; i++) r.push_back(l[i].String);
  return r;
}
}  // namespace

TEST(EasyStringList, SortsByNameIgnoringCaseThenWithCase) {
  EasyStringList l(eslSortByNameI, eslSortByName);
  l.Add("b");
  l.Add("A");
  // "a" equals "A" when case is ignored, so the second rule decides and puts the capital first.
  EXPECT_EQ(l.Add("a"), 1);
  EXPECT_EQ(names(l), (std::vector<std::string>{"A", "a", "b"}));
}

TEST(EasyStringList, UnsortedKeepsOrderOfAddition) {
  EasyStringList l(eslNoSort, eslNoSort);
  EXPECT_EQ(l.Add("z"), 0);
  EXPECT_EQ(l.Add("a"), 1);
  EXPECT_EQ(l.Add("m", 5), 2);
  EXPECT_EQ(names(l), (std::vector<std::string>{"z", "a", "m"}));
}

TEST(EasyStringList, SortsByDataColumn) {
  EasyStringList l(eslSortByData0, eslNoSort);
  l.Add("nodata");      // sinks below every later item with a value
  l.Add("first", 0);
  l.Add("second", 0);  // ties keep their order of addition
  l.Add("minus", -1);
  l.Add("big", 7);
  l.Add("nodata2");    // no value: appended
  EXPECT_EQ(names(l),
            (std::vector<std::string>{"minus", "first", "second", "big", "nodata", "nodata2"}));
  EXPECT_EQ(l[0].NumData, 1);
  EXPECT_EQ(l[0].Data[0], -1);

  EasyStringList c(eslSortByData1, eslSortByNameI);
  // The leading number counts the values: here Data[0] is 9 and Data[1] is 1. Column 1 puts "c"
  // with 0 first; "a" and "b" tie at 1 and are ordered by name.
  c.Add(2, "b", 9, 1);
  c.Add(2, "a", 8, 1);
  c.Add(3, "c", 7, 0, 99);
  c.Add(1, "d", 6);  // too few values for column 1: appended
  EXPECT_EQ(names(c), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(c[0].NumData, 3);
  EXPECT_EQ(c[0].Data[2], 99);
}

TEST(EasyStringList, GetClampsAndEmptyListGivesZeroedSlot) {
  EasyStringList l(eslNoSort, eslNoSort);
  EXPECT_EQ(l.Get(-5).String, nullptr);
  EXPECT_EQ(l[1000].NumData, 0);
  l.Add("x");
  l.Add("y");
  EXPECT_STREQ(l.Get(-5).String, "x");
  EXPECT_STREQ(l.Get(1000).String, "y");
  l.Delete(0);
  l.Delete(0);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.Get(0).String, nullptr);
}

TEST(EasyStringList, GrowsFindsEditsAndClears) {
  EasyStringList l(eslNoSort, eslNoSort);
  for (int i = 0; i < 40; i++) l.Add(std::to_string(i).c_str(), long(i));
  EXPECT_EQ(l.count, 40);
  EXPECT_GE(l.capacity, 40);
  EXPECT_EQ(l.FindString("17"), 17);
  EXPECT_EQ(l.FindString("x"), -1);
  l.SetString(3, "Hello");
  EXPECT_EQ(l.FindString("hello"), -1);
  EXPECT_EQ(l.FindString_I("hello"), 3);
  // The new text is the item's own old text, so it must be copied before the old one is released.
  l.SetString(3, l[3].String);
  EXPECT_STREQ(l[3].String, "Hello");
  l.Delete(3);
  EXPECT_STREQ(l[3].String, "4");
  // The list holds 39 items after the deletion, so index 100 is clamped to 39, the end; -3 below
  // becomes 0.
  EXPECT_EQ(l.InsertAt(100, 1, "end", 5), 39);
  EXPECT_EQ(l.InsertAt(-3, 0, "start"), 0);
  EXPECT_STREQ(l[0].String, "start");
  l.DeleteAll();
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.capacity, 16);
  EXPECT_EQ(l[0].String, nullptr);
  EXPECT_EQ(l.Add("again"), 0);
  EXPECT_STREQ(l[0].String, "again");
}
