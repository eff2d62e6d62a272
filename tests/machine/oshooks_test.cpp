/*
 * Checks how operating system traps are intercepted when the program counter reaches a known
 * vector. The tests build a 68000 exception frame by hand in ST memory, set the registers, then
 * call the hook code and look at what it changed. String transfers to and from ST memory and
 * big-endian file reads are checked as well.
 */
#include <cstdio>

#include "machine/oshooks.h"
#include "machine/tos.h"
#include "machine_fixture.h"

namespace {

class OsHookTest : public MachineTest {
protected:
  void poke_l(uint32_t a, uint32_t v) { host_wr32(Mem_End_minus_4 - a, v); }
  void poke_w(uint32_t a, uint16_t v) { host_wr16(Mem_End_minus_2 - a, v); }
};

TEST_F(OsHookTest, UnknownVectorsNeverMatch) {
  os_gemdos_vector = os_bios_vector = os_xbios_vector = 0;
  M68000.SetPC(0);
  ioaccess = 0;
  intercept_os();
  // A vector of 0 means not known yet, so a program counter of 0 must not count as a match.
  EXPECT_EQ(ioaccess & IOACCESS_INTERCEPT_OS, 0u);
  os_bios_vector = 0x2000;
  M68000.SetPC(0x2000);
  r[15] = 0x7000;
  poke_w(0x7000, 0x2000);  // called from supervisor mode
  poke_w(0x7006, 1);       // Bconstat
  intercept_os();
  EXPECT_TRUE(ioaccess & IOACCESS_INTERCEPT_OS);
}

TEST_F(OsHookTest, ArgumentsOnTheCallersStack) {
  r[15] = 0x7000;
  other_sp = 0x6000;
  poke_w(0x7000, 0x0300);  // user mode caller
  bool error = false;
  EXPECT_EQ(get_sp_before_trap(&error), 0x6000u);
  poke_w(0x7000, 0x2300);
  // The frame is a status word and a return address, 2 + 4 bytes, so supervisor arguments start at
  // 0x7000 + 6.
  EXPECT_EQ(get_sp_before_trap(&error), 0x7006u);
  EXPECT_FALSE(error);
  r[15] = 0x7FFFFFFF;
  EXPECT_EQ(get_sp_before_trap(&error), mem_len - 128);
  EXPECT_TRUE(error);
}

TEST_F(OsHookTest, DetectionCallAnswersFromUserMode) {
  os_xbios_vector = 0x2000;
  M68000.SetPC(0x2000);
  r[15] = 0x7000;
  other_sp = 0x6000;
  poke_w(0x7000, 0x0300);
  poke_l(0x7002, 0x3000);
  poke_w(0x6000, 37);
  r[6] = r[7] = 0x456D753F;
  KVLOption.StealthMode = 1;
  intercept_os();
  EXPECT_EQ(uint32_t(r[6]), 0x456D753Fu);
  // The stealth call left the frame untouched, so the same one serves again.
  KVLOption.StealthMode = 0;
  sr = 0x2300;
  intercept_os();
  EXPECT_EQ(uint32_t(r[6]), 0x56454D72u);  // "VEMr"
  EXPECT_EQ(uint32_t(r[7]), 0x61456E67u);  // "aEng"
  EXPECT_EQ(uint32_t(r[8]), 0xFFC100u);
  EXPECT_EQ(pc, 0x3000u);  // returned from the trap at once
}

TEST_F(OsHookTest, StringsInStMemory) {
  const char *text = "HELLO";
  for (int k = 0; k < 5; k++) *(Mem_End_minus_1 - (mem_len - 5 + uint32_t(k))) = uint8_t(text[k]);
  // No terminator fits before the end of memory, so the read must stop there despite the limit of
  // 100.
  EXPECT_STREQ(read_string_from_memory(mem_len - 5, 100).c_str(), "HELLO");
  EXPECT_STREQ(read_string_from_memory(0, 100).c_str(), "");
  EXPECT_EQ(write_string_to_memory(4, "X"), 0u);
  // The result is the address after the terminator: 0x1000 + 2 + 1.
  EXPECT_EQ(write_string_to_memory(0x1000, "AB"), 0x1003u);
  EXPECT_STREQ(read_string_from_memory(0x1000, 1).c_str(), "A");
  EXPECT_STREQ(read_string_from_memory(0x1000, 10).c_str(), "AB");
}

TEST_F(OsHookTest, BigEndianFileReads) {
  FILE *f = tmpfile();
  const unsigned char bytes[] = {0x60, 0x1A, 0x01, 0x02, 0x03};
  fwrite(bytes, 1, sizeof bytes, f);
  rewind(f);
  EXPECT_EQ(STfile_read_word(f), 0x601A);
  // Only three bytes remain after the word, too few for a long.
  EXPECT_EQ(STfile_read_long(f), 0u);
  EXPECT_TRUE(STfile_read_error);
  rewind(f);
  EXPECT_EQ(STfile_read_long(f), 0x601A0102u);
  EXPECT_FALSE(STfile_read_error);
  fclose(f);
}

}  // namespace
