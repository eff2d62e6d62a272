#include <fstream>
#include <iterator>

#include "input_fixture.h"
#include "machine/tos.h"

namespace {

const std::string tos_path = std::string(VEMRA_EMUTOS);

static std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

static TTosBytes view(const std::vector<uint8_t> &image) {
  TTosBytes t;
  t.data = image.data();
  t.length = long(image.size());
  return t;
}

static bool has(const DynamicArray<unsigned long> &chars, unsigned c, unsigned mods, unsigned scan) {
  for (int i = 0; i < chars.NumItems; i++) {
    if (chars[i] == (c << 16 | mods << 8 | scan)) return true;
  }
  return false;
}

class PasteTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    image = read_file(tos_path);
    if (image.empty()) GTEST_SKIP() << "no TOS image at " << tos_path;
  }
  void TearDown() override { PasteIntoSTAction(2); }
  std::vector<uint8_t> image;
};

TEST_F(PasteTest, KeyTablesOfARealTos) {
  long unshifted, shifted;
  GetTOSKeyTableAddresses(view(image), &unshifted, &shifted);
  ASSERT_GE(unshifted, 0);
  ASSERT_GE(shifted, 0);
  EXPECT_EQ(image[size_t(unshifted) + 16], 'q');
  EXPECT_EQ(image[size_t(shifted) + 16], 'Q');
  DynamicArray<unsigned long> chars;
  GetAvailablePressChars(view(image), chars);
  EXPECT_TRUE(has(chars, 'a', 0, 30));
  EXPECT_TRUE(has(chars, 'A', 1, 30));
  EXPECT_TRUE(has(chars, '!', 1, 2));
  EXPECT_TRUE(has(chars, '~', 1, 41));
  EXPECT_FALSE(has(chars, ' ', 0, 57));  // space and controls are not listed
  for (int i = 0; i < chars.NumItems; i++) EXPECT_LT(chars[i] & 0xFF, 128u);
}

TEST_F(PasteTest, ShortAndOddImagesAreReadWithinTheirLength) {
  struct Case {
    std::string bytes;
    long unshifted, shifted;
  };
  std::string table(22, 'x');
  const Case cases[] = {
      {"", -1, -1},
      {"uio", -1, -1},
      {"uiop", -1, -1},                                   // no room for the 22 bytes before it
      {table + "uiop", -1, -1},                           // the table would run past the end
      {table + "uiop" + std::string(102, 'y'), 0, -1},    // exactly one table, no shifted one
      {table + "uiop" + std::string(101, 'y') + "\x1b" + std::string(125, 'z'), 0, -1},  // one byte short
      {table + "uiop" + std::string(101, 'y') + "\x1b" + std::string(126, 'z'), 0, 126},
      {std::string(40, 'u') + "ui", -1, -1},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> img(c.bytes.begin(), c.bytes.end());  // exactly as long as the image
    long u, s;
    GetTOSKeyTableAddresses(view(img), &u, &s);
    EXPECT_EQ(u, c.unshifted) << c.bytes.size();
    EXPECT_EQ(s, c.shifted) << c.bytes.size();
    DynamicArray<unsigned long> chars;
    GetAvailablePressChars(view(img), chars);
  }
}

TEST_F(PasteTest, CountryAddsAlternateCharacters) {
  std::vector<uint8_t> img = image;
  img[29] = 3;  // German TOS
  DynamicArray<unsigned long> chars;
  GetAvailablePressChars(view(img), chars);
  EXPECT_TRUE(has(chars, '@', 2, 0x1A));
  EXPECT_TRUE(has(chars, '\\', 3, 0x1A));
  EXPECT_TRUE(has(chars, '}', 3, 0x28));
}

TEST_F(PasteTest, PastedTextIsTypedOneCharacterPerTurn) {
  ASSERT_EQ(load_TOS(tos_path.c_str()), 0);
  {
    DynamicArray<unsigned long> loaded, direct;
    GetAvailablePressChars(loaded);
    GetAvailablePressChars(view(image), direct);
    ASSERT_EQ(loaded.NumItems, direct.NumItems);  // the ROM as stored in ST memory reads the same
  }
  PasteSpeed = 2;
  PasteText = "a\nA\r \x01\xe9\tb";
  PasteVBLCount = PasteSpeed;
  std::vector<Bytes> frames;
  for (int f = 0; f < 20 && PasteText.NotEmpty(); f++) {
    clear_queue();
    PasteVBL();
    frames.push_back(queued());
  }
  const std::vector<Bytes> expected = {
      {},   {30, 30 | 0x80}, {}, {28, 28 | 0x80}, {}, {42, 30, 30 | 0x80, 42 | 0x80},
      {},   {},              {}, {57, 57 | 0x80}, {}, {}, {}, {}, {}, {15, 15 | 0x80},
      {},   {48, 48 | 0x80}};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(PasteText.Length(), 0);
}

TEST_F(PasteTest, CancelStopsAPaste) {
  PasteText = "hello";
  PasteVBLCount = 3;
  PasteIntoSTAction(2);
  EXPECT_TRUE(PasteText.Empty());
  EXPECT_EQ(PasteVBLCount, 0);
  PasteIntoSTAction(1);  // no display: no selection to ask for
  EXPECT_TRUE(PasteText.Empty());
}

}  // namespace

// A selection owner may answer with UTF-8 text: it is typed as the Latin-1 characters it codes.
TEST(PasteUtf8Test, TextIsTakenAsLatin1) {
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"echo HELLO\n", "echo HELLO\n"},
      {"caf\xC3\xA9 \xC2\xB0", "caf\xE9 \xB0"},        // two-byte characters within Latin-1
      {"a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c", "abc"},  // beyond Latin-1: left out
      {"x\xE9y", "x\xE9y"},                            // not UTF-8: the byte as it is
      {"\xC3", "\xC3"},                                // cut short at the end
      {std::string("a\0b", 3), "a"},                   // ends at a zero byte
  };
  for (const Case &c : cases) {
    EasyStr got = paste_text_from_utf8(reinterpret_cast<const uint8_t *>(c.in.data()), c.in.size());
    EXPECT_EQ(std::string(got.c_str()), c.out) << c.in;
  }
}
