// Memory patches: the number forms of search and value strings, the search through ST RAM and
// the TOS ROM, and patch files applied to a machine with EmuTOS in its ROM: exactly the bytes
// named change, only inside ST RAM and the I/O area.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../machine/machine_fixture.h"
#include "../support/tempdir.h"
#include "dialogs/patch_engine.h"
#include "dialogs/patches.h"
#include "machine/iodecoder.h"
#include "machine/shell_services.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const char *tos_path() { return VEMRA_EMUTOS; }

Bytes parse(const char *text, bool sizes, bool *aligned = nullptr) {
  Bytes b;
  bool flag = sizes;
  acc_parse_search_string(text, b, &flag);
  if (aligned) *aligned = flag;
  return b;
}

class PatchTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(load_TOS(tos_path()), 0) << "no TOS image at " << tos_path();
    ASSERT_EQ(rom_addr, 0xE00000u);  // the patch files below aim at its start
    memset(Mem_End - mem_len, 0, mem_len);
  }
  static uint8_t ram(uint32_t a) { return ram_peek(a); }
  static void put(uint32_t a, const Bytes &b) {
    for (size_t i = 0; i < b.size(); i++) *(Mem_End_minus_1 - (a + i)) = b[i];
  }
  // Every RAM byte that differs from zero, as (address, byte).
  static std::vector<std::pair<uint32_t, int>> changed() {
    std::vector<std::pair<uint32_t, int>> out;
    for (uint32_t a = 0; a < mem_len; a++) {
      if (ram(a)) out.push_back({a, ram(a)});
    }
    return out;
  }
  static uint8_t rom(uint32_t a) { return *(Rom_End_minus_1 - (a - rom_addr)); }
};

TEST(PatchStrings, NumberFormsAndTheirSizes) {
  struct Case {
    const char *text;
    Bytes bytes;
    bool aligned;
  } const cases[] = {
      {"$4E71 $4E71", {0x4E, 0x71, 0x4E, 0x71}, false},
      {"0x1234 ABC", {0x12, 0x34, 0x0A, 0xBC}, false},  // three hexadecimal digits: a word
      {"$123456789", {0x23, 0x45, 0x67, 0x89}, false},  // at most four bytes, the low ones
      {"$ 0X", {}, false},                              // a prefix without digits gives nothing
      {"65536", {0x01, 0x00, 0x00}, false},             // decimal sizes follow the value
      {"65536.L 5.W 255 256", {0, 1, 0, 0, 0, 5, 0xFF, 1, 0}, false},
      {"0 -0 +0", {0, 0}, false},                       // zero only when written with a 0
      {"-1", {0xFF, 0xFF, 0xFF, 0xFF}, false},          // every negative number is a long
      {"%101 %1000000001 %", {0x05, 0x02, 0x01}, false},
      {"\"GEM\" TOS\"", {'G', 'E', 'M', 'T', 'O', 'S'}, false},
      {"\t$4E75W", {0x4E, 0x75}, true},
      {"100W", {100}, true},
  };
  for (const Case &c : cases) {
    bool aligned = false;
    EXPECT_EQ(parse(c.text, false, &aligned), c.bytes) << c.text;
    EXPECT_EQ(aligned, c.aligned) << c.text;
  }
  // Values carry the size of their number after each byte; text bytes count as single bytes.
  EXPECT_EQ(parse("$4E71 7 \"A\" 65536", true),
            (Bytes{0x4E, 2, 0x71, 2, 7, 1, 'A', 1, 1, 3, 0, 3, 0, 3}));
}

TEST_F(PatchTest, SearchFindsRamAndRomButNeverAcrossTheirEnds) {
  put(0x2001, {0x4E, 0x75});
  put(0x3000, {0x4E, 0x75});
  Bytes rts = {0x4E, 0x75};
  EXPECT_EQ(acc_find_bytes(rts, false, 0, 1), 0x2001);
  EXPECT_EQ(acc_find_bytes(rts, true, 0, 1), 0x3000);      // word-aligned: odd places pass by
  EXPECT_EQ(acc_find_bytes(rts, false, 0x2FFF, -1), 0x2001);
  EXPECT_EQ(acc_find_bytes({}, false, 0, 1), -1);
  // Past RAM the search goes on in the ROM; the text is where TOS has it.
  Bytes name = {'E', 'm', 'u', 'T', 'O', 'S'};
  long in_rom = acc_find_bytes(name, false, 0, 1);
  ASSERT_GE(in_rom, long(rom_addr));
  EXPECT_EQ(rom(uint32_t(in_rom)), 'E');
  EXPECT_EQ(acc_find_bytes(name, false, long(rom_addr + tos_len), 1), -1);
  // A pattern running over the top of RAM is not found there.
  put(himem - 1, {0x12});
  EXPECT_NE(acc_find_bytes({0x12, 0xFF}, false, himem - 4, 1), long(himem - 1));
}

TEST_F(PatchTest, PatchFilesChangeExactlyTheBytesTheyName) {
  // Places to find: a text at an odd address, a word at an even one.
  struct Case {
    const char *what, *file;
    int count;
    std::vector<std::pair<uint32_t, int>> bytes;  // RAM bytes changed, besides the found places
  } const cases[] = {
      {"two words", "\n[PATCH]\n1000=$4E71 $4E71\n", 4,
       {{0x1000, 0x4E}, {0x1001, 0x71}, {0x1002, 0x4E}, {0x1003, 0x71}}},
      {"sizes and a three-byte value", ";\r\n[Patch]\r\n2000=65536 65536.L 1.W\r\n", 9,
       {{0x2000, 1}, {0x2004, 1}, {0x2008, 1}}},
      {"no header before the first line", "[PATCH]\n1000=$FF\n", 0, {}},
      {"offsets from found names", "x\n[OFFSETS]\nV=\"vect\"\nR=$4E75W\n[PATCH]\nV+3=$AA\nR-2=1 2\n", 3,
       {{0x8004, 0xAA}, {0x8FFE, 1}, {0x8FFF, 2}}},
      {"a name not found skips its lines", "x\n[OFFSETS]\nN=\"NOWHERE\"\n[PATCH]\nN-10=1\nN=2\nNM=3\n4000=4\n", 1,
       {{0x4000, 4}}},
      {"lines without = and other sections", "x\n[PATCH]\nno value\n4000=5\n[TEXT]\n5000=6\n", 1, {{0x4000, 5}}},
      {"aimed at the ROM: nothing written, nothing counted", "x\n[PATCH]\nE00000=$1234\nD00010=1\n", 0, {}},
      {"the top of RAM bounds every write", "x\n[PATCH]\n7FFFE=$11223344\n80000=$55\n", 2,
       {{0x7FFFE, 0x11}, {0x7FFFF, 0x22}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(Mem_End - mem_len, 0, mem_len);
    std::map<uint32_t, int> want = {{0x8001, 'V'}, {0x8002, 'E'}, {0x8003, 'C'}, {0x8004, 'T'},
                                    {0x9000, 0x4E}, {0x9001, 0x75}};
    for (auto &w : want) put(w.first, {uint8_t(w.second)});
    uint8_t rom_before = rom(rom_addr);
    EXPECT_EQ(ApplyPatchText(c.file), c.count);
    for (auto &b : c.bytes) want[b.first] = b.second;
    std::vector<std::pair<uint32_t, int>> expected(want.begin(), want.end());
    EXPECT_EQ(changed(), expected);
    EXPECT_EQ(rom(rom_addr), rom_before);
    EXPECT_EQ(*(Mem_End_minus_1 - mem_len), 0xFF);  // the guard bytes above RAM stay
  }
}

TEST_F(PatchTest, IoWritesGoThroughTheDecoderAndABusErrorSkipsOnlyThatWrite) {
  const char *file = "x\n[PATCH]\nFF8240=$0777\nFF8E00=$12\nFF8242=$0123\n";
  EXPECT_EQ(ApplyPatchText(file), 4);
  EXPECT_EQ(io_read_w(0xFF8240) & 0x0FFF, 0x0777);
  EXPECT_EQ(io_read_w(0xFF8242) & 0x0FFF, 0x0123);
  EXPECT_EQ(pJmpBuf, nullptr);  // the caller's recovery point is back
}

TEST_F(PatchTest, FilesThatCannotBeAppliedAreRefusedAndChangeNothing) {
  TempDir dir;
  PatchesBox.PatchDir = dir.path.c_str();
  std::string good = "x\n[PATCH]\n1000=$4E71\n";
  struct Case {
    const char *name;
    std::string content;
    const char *message;
  } const cases[] = {
      {"missing", "", "Patch Error: Couldn't open the patch file!"},
      {"huge", good + std::string(2 * 1024 * 1024, ' '), "Patch Error: Couldn't open the patch file!"},
      {"binary", good + std::string(1, '\0') + "x", "Patch Error: Couldn't open the patch file!"},
      {"idle", "x\n[PATCH]\nE00000=1\n", "Patch Error: This patch file doesn't appear to do anything!"},
      {"good", good, "Successful Patch: Patch successfully applied, number of bytes changed: 2"},
  };
  for (const Case &c : cases) {
    if (c.content.size()) dir.Write(std::string(c.name) + ".stp", c.content);
    PatchesBox.SelPatch = c.name;
    testing::internal::CaptureStdout();
    PatchesBox.ApplyPatch();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    if (std::string(c.name) != "good") {
      EXPECT_TRUE(changed().empty()) << c.name;
    }
  }
  EXPECT_EQ(ram(0x1000), 0x4E);
}

}  // namespace
