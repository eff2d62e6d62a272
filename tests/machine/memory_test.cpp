/*
 * Checks how RAM is sized and mapped, how TOS and cartridge images are accepted, and what a change
 * of ST model does to clocks and event plans. Images are built as byte vectors and written to
 * temporary files, whose paths go to the loaders. The outcome is read from the machine's globals,
 * such as mem_len, rom_addr and cart. Several tests follow a good load with a failing one, to show
 * that the earlier state survives.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "machine/tos.h"
#include "machine_fixture.h"

namespace {

// mkstemp fills in the X's in place, so the name has to be a writable array. fclose also closes
// fd, which the stream took over; deleting the file is left to the caller.
std::string temp_file(const std::vector<uint8_t> &bytes) {
  char name[] = "/tmp/vemra-machine-XXXXXX";
  int fd = mkstemp(name);
  FILE *f = fdopen(fd, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return name;
}

uint8_t st_byte(uint32_t a) { return ram_peek(a); }

class MemoryTest : public MachineTest {
protected:
  std::vector<std::string> files;
  void TearDown() override {
    for (auto &f : files) remove(f.c_str());
  }
  // Notes the path for TearDown to delete. The returned string is a temporary, so its c_str()
  // lasts only for the call it is passed to.
  std::string file(const std::vector<uint8_t> &bytes) {
    files.push_back(temp_file(bytes));
    return files.back();
  }
  // Fills in the header fields these tests use, big-endian: the branch at 0, the version at 2 and
  // the reset address at 8. The length must be at least 12. The 0x11 filler is recognisable
  // against padding and patches.
  std::vector<uint8_t> tos_image(size_t len, uint32_t reset, uint16_t version) {
    std::vector<uint8_t> img(len, 0x11);
    img[0] = 0x60;
    img[1] = 0x2E;
    img[2] = uint8_t(version >> 8);
    img[3] = uint8_t(version);
    for (int k = 0; k < 4; k++) img[8 + k] = uint8_t(reset >> (24 - 8 * k));
    return img;
  }
};

TEST_F(MemoryTest, BankCodesGiveSizesAndTheRegister) {
  EXPECT_EQ(make_Mem(MEMCONF_512, MEMCONF_0), 0x80000u);
  EXPECT_EQ(mmu_memory_configuration, 0x04);
  EXPECT_EQ(mmu_read_config(), 0x04);
  EXPECT_EQ(ram_peek(mem_len), 0xFF);  // the 320 bytes above the top read as ones
  EXPECT_EQ(make_Mem(MEMCONF_2MB, MEMCONF_2MB), 0x400000u);
  uint8_t codes[2];
  GetCurrentMemConf(codes);
  EXPECT_EQ(codes[0], MEMCONF_2MB);
  EXPECT_EQ(codes[1], MEMCONF_2MB);
  make_Mem(MEMCONF_7MB, MEMCONF_0);
  EXPECT_EQ(mmu_read_config(), 10);
  uint8_t before = mmu_memory_configuration;
  old_pc = 0xE00100;
  // With the 7 MB setup even a write made from ROM changes neither the register nor the mapping.
  mmu_write_config(0x05);
  EXPECT_FALSE(mmu_confused);
  EXPECT_EQ(mmu_memory_configuration, before);
}

TEST_F(MemoryTest, FailedSizeChangeKeepsTheOldRam) {
  make_Mem(MEMCONF_512, MEMCONF_512);
  host_wr32(Mem_End_minus_4 - 0x1000, 0x12345678);
  // A size change that fails must not free or move the block in use, so the pointer is compared as
  // well as the contents.
  uint8_t *block = Mem;
  EXPECT_EQ(make_Mem(MEMCONF_512, 9), 0u);
  EXPECT_EQ(Mem, block);
  EXPECT_EQ(mem_len, 0x100000u);
  EXPECT_EQ(ram_lpeek(0x1000), 0x12345678u);
}

TEST_F(MemoryTest, ConfusedMappingFollowsTheRomOnly) {
  make_Mem(MEMCONF_512, MEMCONF_512);
  // Each 16-byte row gets its own value, so a read at 0x800 that returns 0x40 can only have come
  // from 0x400.
  for (uint32_t a = 0; a < 0x1000; a++) *(Mem_End_minus_1 - a) = uint8_t(a >> 4);
  old_pc = 0x1000;  // a program in RAM changes the register, not the mapping
  mmu_write_config(0x0A);
  EXPECT_EQ(mmu_memory_configuration, 0x0A);
  EXPECT_FALSE(mmu_confused);
  EXPECT_EQ(himem, mem_len);
  old_pc = 0xE00200;  // TOS probing the sizes
  // 0x0A describes two 2 MB banks while 512 KB are installed in each. Bank 1 then starts at
  // 0x200000, and 0x200800 lands at 0x80000 + 0x400.
  mmu_write_config(0x0A);
  EXPECT_TRUE(mmu_confused);
  EXPECT_EQ(himem, 0u);
  EXPECT_EQ(mmu_confused_address(0x800), 0x400u);
  EXPECT_EQ(mmu_confused_peek(0x800, false), st_byte(0x400));
  // 0xFFFFFF means that no RAM answers. The flag passed to the peeks decides whether that raises a
  // bus error or just reads as 0.
  EXPECT_EQ(mmu_confused_address(0x500000), 0xFFFFFFu);
  EXPECT_EQ(raises([] { mmu_confused_dpeek(0x500000, true); }), 1);
  EXPECT_EQ(mmu_confused_dpeek(0x500000, false), 0u);
  // Bank 1 lands above bank 0's installed size.
  EXPECT_EQ(mmu_confused_address(0x200800), 0x80400u);
  old_pc = 0xE00200;
  // 0x05 matches the installed 512 KB banks, which ends the confusion.
  mmu_write_config(0x05);
  EXPECT_FALSE(mmu_confused);
}

TEST_F(MemoryTest, TosHeaderDecidesWhereItLoads) {
  struct Case {
    std::vector<uint8_t> head;
    uint32_t address;
  };
  // With the 0x06 branch the address field is ignored: it says 0xE00000, yet the result is
  // 0xFC0000. With 0x2E the field counts, without its top byte, so 0xABE00000 gives 0xE00000. The
  // cartridge's address is refused with 0.
  std::vector<uint8_t> branch = {0x60, 0x06, 0, 0, 0, 0, 0, 0, 0x00, 0xE0, 0x00, 0x00};
  std::vector<uint8_t> high = {0x60, 0x2E, 0, 0, 0, 0, 0, 0, 0xAB, 0xE0, 0x00, 0x00};
  std::vector<uint8_t> fc = {0x60, 0x2E, 0, 0, 0, 0, 0, 0, 0x00, 0xFC, 0x00, 0x00};
  std::vector<uint8_t> cart_addr = {0x60, 0x2E, 0, 0, 0, 0, 0, 0, 0x00, 0xFA, 0x00, 0x00};
  for (const Case &c : {Case{branch, 0xFC0000}, Case{high, 0xE00000}, Case{fc, 0xFC0000}, Case{cart_addr, 0}}) {
    EXPECT_EQ(get_TOS_address(file(c.head).c_str()), c.address);
  }
  EXPECT_EQ(get_TOS_address(""), 0u);
  EXPECT_EQ(get_TOS_address("/nonexistent/tos.img"), 0u);
  EXPECT_EQ(load_TOS(file(cart_addr).c_str()), 1);
}

TEST_F(MemoryTest, ShortTosPadsWithOnesAndKeepsTheOldOnFailure) {
  ASSERT_EQ(load_TOS(file(tos_image(100, 0xE00000, 0x0206)).c_str()), 0);
  EXPECT_EQ(rom_addr, 0xE00000u);
  EXPECT_EQ(tos_len, 0x40000u);
  EXPECT_FALSE(tos_high);
  EXPECT_EQ(tos_version, 0x0206);
  // Offset 99 is the last byte from the file and 100 the first of the padding, which runs up to
  // the full 256 KB.
  EXPECT_EQ(ROM_PEEK(99), 0x11);
  EXPECT_EQ(ROM_PEEK(100), 0xFF);
  EXPECT_EQ(load_TOS("/nonexistent/tos.img"), 1);
  EXPECT_EQ(rom_addr, 0xE00000u);
  EXPECT_EQ(tos_version, 0x0206);
}

TEST_F(MemoryTest, SteTosPatchOnlyForItsVersionsWithHacksOn) {
  struct Case {
    uint16_t version;
    bool hacks, patched;
  };
  for (const Case &c : {Case{0x0106, true, true}, Case{0x0162, true, true}, Case{0x0104, true, false},
                        Case{0x0206, true, false}, Case{0x0106, false, false}}) {
    // Set before loading, because the patch is applied to the image as it is loaded.
    KVLOption.SpecificHacks = c.hacks;
    ASSERT_EQ(load_TOS(file(tos_image(0x30000, 0xFC0000, c.version)).c_str()), 0);
    // Two NOPs, 0x4E71 each, mark the patch; an untouched image still has the 0x11 filler here.
    uint32_t at = uint32_t(ROM_PEEK(0x576)) << 24 | ROM_PEEK(0x577) << 16 | ROM_PEEK(0x578) << 8 | ROM_PEEK(0x579);
    EXPECT_EQ(at == 0x4E714E71, c.patched) << std::hex << c.version;
  }
}

TEST_F(MemoryTest, CartridgeForms) {
  // Puts offset zero bytes before the magic, which for an offset of 4 makes the form with a
  // header.
  auto image = [](size_t len, size_t offset, std::vector<uint8_t> magic) {
    std::vector<uint8_t> img(len, 0x22);
    for (size_t k = 0; k < offset; k++) img[k] = 0;
    for (size_t k = 0; k < 4; k++) img[offset + k] = magic[k];
    return img;
  };
  std::vector<uint8_t> ok = {0xAB, 0xCD, 0xEF, 0x42}, diag = {0xFA, 0x52, 0x23, 0x5F}, bad = {1, 2, 3, 4};
  EXPECT_EQ(load_cart(file(image(0x10000, 0, ok)).c_str()), 0);
  // The cartridge is stored backwards like RAM. The end pointer is read at each call, so this
  // follows a newly loaded image.
  auto cart_byte = [](uint32_t a) { return *(Cart_End_minus_1 - (a - CART_ADDRESS)); };
  EXPECT_EQ(cart_byte(0xFA0000), 0xAB);
  EXPECT_EQ(cart_byte(0xFAFFFF), 0x22);
  EXPECT_EQ(cart_byte(0xFB0000), 0xFF);
  uint8_t *kept = cart;
  // The three rejected files have a nonzero header byte, an odd length and an unknown magic; none
  // may replace the cartridge in place.
  auto headed_bad = image(0x20004, 4, ok);
  headed_bad[0] = 1;
  EXPECT_EQ(load_cart(file(headed_bad).c_str()), 1);
  EXPECT_EQ(load_cart(file(image(0x20001, 0, ok)).c_str()), 1);
  EXPECT_EQ(load_cart(file(image(0x20000, 0, bad)).c_str()), 1);
  EXPECT_EQ(cart, kept);
  EXPECT_EQ(load_cart(file(image(0x20004, 4, ok)).c_str()), 0);
  EXPECT_EQ(cart_byte(0xFBFFFF), 0x22);
  // Moves the PC away first, so that 0xFA0004, just past the four magic bytes, can only come from
  // loading the diagnostic cartridge.
  M68000.SetPC(IDLE_PC);
  EXPECT_EQ(load_cart(file(image(0x20000, 0, diag)).c_str()), 0);
  EXPECT_EQ(pc, 0xFA0004u);
  remove_cart();
  EXPECT_EQ(cart, nullptr);
}

TEST_F(MemoryTest, FreshOptionRecordAndModelSwitch) {
  TOption fresh;
  // Comparing raw bytes pins the layout as well as the defaults: moving an option within the first
  // eight bytes can fail this even if its value is unchanged.
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&fresh);
  const uint8_t expected[8] = {0x00, 0x00, 0x00, 0x19, 0x46, 0x02, 0x91, 0x01};
  for (int i = 0; i < 8; i++) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  EXPECT_TRUE(fresh.SpecificHacks && fresh.PsgFilter && fresh.CaptureMouse && fresh.OsdDriveInfo &&
              fresh.SuppressImageNameScroll && fresh.MC68901);

  SwitchSTType(STF);
  EXPECT_EQ(event_plan_50hz[0].time, 448);
  EXPECT_EQ(event_plan_60hz[0].time, 448);
  EXPECT_EQ(event_plan_70hz[0].time, 200);
  EXPECT_EQ(CpuNormalHz, 8021247u);
  SwitchSTType(STE);
  EXPECT_EQ(event_plan_50hz[0].time, 444);
  EXPECT_DOUBLE_EQ(CpuMfpRatio, 8021030.0 / 2457600);

  // The custom clock goes into the ratio alone, 8000000 / 2457600 = 3.2552; CpuNormalHz doesn't
  // take it.
  KVLOption.FinetuneCPUclock = 1;
  CpuCustomHz = 8000000;
  SwitchSTType(STF);
  EXPECT_NEAR(CpuMfpRatio, 3.2552083333, 1e-9);
  EXPECT_EQ(CpuNormalHz, 8021030u);
  KVLOption.FinetuneCPUclock = 0;

  // A 16 MHz clock survives the model switch, while 9 MHz is replaced by the model's standard
  // clock.
  n_cpu_cycles_per_second = 16000000;
  SwitchSTType(STF);
  EXPECT_EQ(n_cpu_cycles_per_second, 16000000u);
  n_cpu_cycles_per_second = 9000000;
  SwitchSTType(STF);
  EXPECT_EQ(n_cpu_cycles_per_second, 8021247u);
}

}  // namespace
