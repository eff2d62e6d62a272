#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "support/wordrle.h"

namespace {

using Words = std::vector<uint16_t>;

Words compress(const Words &mem) {
  FILE *f = tmpfile();
  EasyCompressFromMem(mem.data(), long(mem.size() * 2), f);
  long len = ftell(f);
  rewind(f);
  Words out(size_t(len / 2));
  size_t got = out.empty() ? 0 : fread(out.data(), 2, out.size(), f);
  EXPECT_EQ(got, out.size());
  fclose(f);
  return out;
}

// Decodes stream into a buffer of len words followed by a guard that must stay untouched.
int uncompress(const Words &stream, Words &mem, size_t len) {
  FILE *f = tmpfile();
  if (!stream.empty()) fwrite(stream.data(), 2, stream.size(), f);
  rewind(f);
  std::vector<uint16_t> buf(len + 64, 0xA5A5);
  int r = EasyUncompressToMem(buf.data(), long(len * 2), f, 0);
  fclose(f);
  for (size_t i = len; i < buf.size(); i++) EXPECT_EQ(buf[i], 0xA5A5) << "written past the end";
  mem.assign(buf.begin(), buf.begin() + long(len));
  return r;
}

void expect_round_trip(const Words &mem, const char *what) {
  Words stream = compress(mem);
  Words back;
  EXPECT_EQ(uncompress(stream, back, mem.size()), EASYRLE_OK) << what;
  EXPECT_EQ(back, mem) << what;
  for (size_t i = 1; i + 1 < stream.size();) {  // no count word reaches the end mark
    uint16_t c = stream[i];
    EXPECT_NE(c, 0xFFFF) << what;
    i += (c & 0x8000) ? 2 : size_t(c) + 1;
  }
}

}  // namespace

TEST(WordRle, StreamLayout) {
  EXPECT_EQ(compress(Words(8, 0)), (Words{0, 0x8008, 0, 0xFFFF}));
  EXPECT_EQ(compress(Words(8, 5)), (Words{0, 1, 5, 0x8007, 5, 0xFFFF}));
  EXPECT_EQ(compress(Words{1, 2, 2, 2, 3}), (Words{0, 5, 1, 2, 2, 2, 3, 0xFFFF}));
  EXPECT_EQ(compress(Words{}), (Words{0, 0xFFFF}));
  EXPECT_EQ(compress(Words{0, 0, 9}), (Words{0, 3, 0, 0, 9, 0xFFFF}));
  EXPECT_EQ(compress(Words{4, 7, 7, 7}), (Words{0, 4, 4, 7, 7, 7, 0xFFFF}));

  Words distinct(40000);
  for (size_t i = 0; i < distinct.size(); i++) distinct[i] = uint16_t(i + 1);
  Words s = compress(distinct);
  ASSERT_EQ(s.size(), 1 + 3 + 40000 + 1u);
  EXPECT_EQ(s[1], 16000);
  EXPECT_EQ(s[1 + 16001], 16000);
  EXPECT_EQ(s[1 + 2 * 16001], 8000);

  Words same(40000, 0x1234);
  // Every block starts afresh, so each run is led by a literal of the word.
  EXPECT_EQ(compress(same),
            (Words{0, 1, 0x1234, 0x8000 | 16000, 0x1234, 1, 0x1234, 0x8000 | 16000, 0x1234, 1,
                   0x1234, 0x8000 | 7997, 0x1234, 0xFFFF}));
}

TEST(WordRle, RoundTripsRandomAndPathologicalImages) {
  std::mt19937 rng(1234);
  Words random(300000);
  for (auto &w : random) w = uint16_t(rng());
  expect_round_trip(random, "random");

  Words sparse(300000);
  for (auto &w : sparse) w = (rng() % 16 == 0) ? uint16_t(rng() % 3) : 0;
  expect_round_trip(sparse, "sparse");

  expect_round_trip(Words(300000, 0xFFFF), "all 0xFFFF");
  expect_round_trip(Words(300000, 0), "all zero");

  Words alternating(100001);
  for (size_t i = 0; i < alternating.size(); i++) alternating[i] = (i & 1) ? 0xFFFF : 0x8000;
  expect_round_trip(alternating, "alternating");

  for (int tail = 1; tail <= 6; tail++) {  // runs of every short length at the very end
    Words m(16003, 0);
    for (size_t i = 0; i < m.size(); i++) m[i] = uint16_t(i * 7 + 1);
    for (int i = 0; i < tail; i++) m[m.size() - 1 - size_t(i)] = 42;
    expect_round_trip(m, "run at the end");
  }
  Words edge(16000 + 3, 9);  // a literal that ends right where the repeats begin
  for (size_t i = 0; i < 15998; i++) edge[i] = uint16_t(i + 10);
  expect_round_trip(edge, "literal limit");
  expect_round_trip(Words{7}, "one word");
}

TEST(WordRle, CorruptOrTruncatedStreamsFailCleanly) {
  Words back;
  EXPECT_EQ(uncompress(Words{1, 0xFFFF}, back, 4), EASYRLE_BAD_STREAM);
  EXPECT_EQ(uncompress(Words{}, back, 4), EASYRLE_BAD_STREAM);
  EXPECT_EQ(uncompress(Words{0, 0x8005, 1, 0xFFFF}, back, 4), EASYRLE_TOO_LONG);
  EXPECT_EQ(back, (Words{0xA5A5, 0xA5A5, 0xA5A5, 0xA5A5}));
  EXPECT_EQ(uncompress(Words{0, 2, 1, 2, 3, 1, 2, 3, 0xFFFF}, back, 4), EASYRLE_TOO_LONG);
  EXPECT_EQ(back, (Words{1, 2, 0xA5A5, 0xA5A5}));
  EXPECT_EQ(uncompress(Words{0, 0x7FFE, 1, 2}, back, 4), EASYRLE_TOO_LONG);
  EXPECT_EQ(uncompress(Words{0, 2, 1}, back, 4), EASYRLE_BAD_STREAM);
  EXPECT_EQ(uncompress(Words{0, 0x8002}, back, 4), EASYRLE_BAD_STREAM);

  // Every cut of a valid stream before its end mark is refused.
  std::mt19937 rng(99);
  Words mem(3000);
  for (auto &w : mem) w = (rng() % 3) ? uint16_t(rng() % 4) : uint16_t(rng());
  Words stream = compress(mem);
  for (size_t cut = 0; cut < stream.size(); cut++) {
    EXPECT_EQ(uncompress(Words(stream.begin(), stream.begin() + long(cut)), back, mem.size()),
              EASYRLE_BAD_STREAM)
        << cut;
  }
  // The same stream into too small a memory block stops at its end.
  EXPECT_EQ(uncompress(stream, back, mem.size() - 1), EASYRLE_TOO_LONG);

  // Random garbage after a valid header never reads or writes outside the block.
  for (int round = 0; round < 300; round++) {
    Words junk{0};
    int n = int(rng() % 50);
    for (int i = 0; i < n; i++) junk.push_back(uint16_t(rng() % 4 ? rng() % 40 : rng()));
    int r = uncompress(junk, back, 64);
    EXPECT_TRUE(r == EASYRLE_OK || r == EASYRLE_TOO_LONG || r == EASYRLE_BAD_STREAM);
  }
}
