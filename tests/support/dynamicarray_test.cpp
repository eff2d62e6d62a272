/*
 * Checks the growth, shrinking and deletion rules of a growable array template, reading its item
 * count and buffer pointer directly.
 */
#include <gtest/gtest.h>

#include "support/dynamicarray.h"

TEST(DynamicArray, GrowsBySixteen) {
  DynamicArray<int> a;
  EXPECT_EQ(a.Items, nullptr);
  a.Add(1);
  // Room comes in steps of 16: the first element makes 16 slots and the 17th makes 32, while
  // NumItems counts the slots in use.
  EXPECT_EQ(a.GetSize(), 16);
  for (int i = 2; i <= 16; i++) a.Add(i);
  EXPECT_EQ(a.GetSize(), 16);
  a.Add(17);
  EXPECT_EQ(a.GetSize(), 32);
  EXPECT_EQ(a.NumItems, 17);
  for (int i = 0; i < 17; i++) EXPECT_EQ(a[i], i + 1);
  a.Add(a[0]);  // an element of the array itself
  EXPECT_EQ(a[17], 1);
}

TEST(DynamicArray, ResizeKeepsTheFirstElements) {
  DynamicArray<unsigned long> a;
  for (unsigned long i = 0; i < 10; i++) a.Add(i * 3);
  EXPECT_EQ(a.Resize(5), 5);
  EXPECT_EQ(a.GetSize(), 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(a[i], (unsigned long)i * 3);
  EXPECT_EQ(a.Resize(0), 0);
  EXPECT_EQ(a.Items, nullptr);
  a.Add(7);
  EXPECT_EQ(a[0], 7ul);
}

TEST(DynamicArray, DeleteAndDeleteAll) {
  DynamicArray<unsigned char> a;
  for (int i = 0; i < 4; i++) a.Add((unsigned char)i);
  a.Delete(4);  // index equal to the count: nothing
  EXPECT_EQ(a.NumItems, 4);
  a.Delete(-1);
  a.Delete(1);
  EXPECT_EQ(a.NumItems, 3);
  EXPECT_EQ(a[1], 2);
  a.Delete(2);  // the last one only lowers the count
  EXPECT_EQ(a.NumItems, 2);
  // Slot 2 now lies past the count but still holds 3, because lowering the count leaves the buffer
  // alone.
  EXPECT_EQ(a[2], 3);
  a.DeleteAll(false);
  EXPECT_EQ(a.NumItems, 0);
  EXPECT_EQ(a.GetSize(), 16);
  a.DeleteAll(true);
  EXPECT_EQ(a.Items, nullptr);
}
