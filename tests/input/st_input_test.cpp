// EmuTOS without an X server: a host key press given to the input layer lands in TOS's
// keyboard buffer, and host mouse motion moves GEM's mouse.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../storage/disk_fixtures.h"
#include "../storage/fat12.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "host_keyboards.h"
#include "input/ikbd.h"
#include "machine/option.h"
#include "storage/blank_disk.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

uint16_t dpeek(uint32_t a) { return uint16_t(headless_peek(a) << 8 | headless_peek(a + 1)); }

// Where the AUTO program left its mark, 0 while it has not run.
uint32_t find_mark(const std::string &mark) {
  for (uint32_t a = 0x800; a + mark.size() + 8 < mem_len; a++) {
    size_t k = 0;
    while (k < mark.size() && headless_peek(a + uint32_t(k)) == uint8_t(mark[k])) k++;
    if (k == mark.size()) return a;
  }
  return 0;
}

class StInputTest : public ::testing::Test {
protected:
  ScratchFolder dir;
  uint32_t iorec = 0, linea = 0;
  std::string keyboard_rom_dir;  // set: the keyboard processor is simulated with this ROM

  void SetUp() override {
    struct stat st;
    if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
    std::string image = dir / "input.st";
    ASSERT_EQ(floppy_create_blank_image(image.c_str(), 1440, 9, 2), 1);
    Bytes img = read_file(image);
    Fat12(img).add_file_in_folder("AUTO       ", "IOREC   PRG", read_file(IOREC_PRG));
    write_file(image, img);

    load_host_keyboard("us");
    KeyboardLangID = KEYLANG_US;
    HeadlessOptions o;
    o.tos = tos_path();
    o.disk[0] = image;
    o.keyboard_rom_dir = keyboard_rom_dir;
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
    uint32_t mark = 0;
    for (int frames = 0; frames < 1500 && !mark; frames += 50) {
      headless_run_frames(50);
      mark = find_mark("VEMRA IOREC ");
    }
    ASSERT_NE(mark, 0u) << "the AUTO program did not run";
    iorec = headless_lpeek(mark + 12);
    linea = headless_lpeek(mark + 16);
    headless_run_frames(300);  // on to the desktop
  }
  void TearDown() override {
    std::string error;
    headless_eject_disks(error);
  }
};

void key_reaches_tos_keyboard_buffer(uint32_t iorec) {
  ASSERT_GT(iorec, 0x800u);
  uint32_t buf = headless_lpeek(iorec);
  uint16_t size = dpeek(iorec + 4), tail = dpeek(iorec + 8);
  ASSERT_GT(size, 0);
  headless_key(xkey(30), true);  // the host key that the table maps to the ST's A
  headless_run_frames(5);
  headless_key(xkey(30), false);
  headless_run_frames(5);
  uint16_t new_tail = dpeek(iorec + 8);
  EXPECT_EQ(new_tail, uint16_t((tail + 4) % size));
  EXPECT_EQ(headless_lpeek(buf + new_tail) & 0x00FFFFFF, 0x001E0061u);  // scan code 0x1E, 'a'
}

TEST_F(StInputTest, HostKeyPressReachesTosKeyboardBuffer) { key_reaches_tos_keyboard_buffer(iorec); }

// The keyboard processor simulated, running our key-scanning ROM: the key press only
// marks the ST key held; the ROM finds it in the key matrix and sends its code over the
// serial interface to the keyboard ACIA, and TOS reads it from there.
class StInputSimulatedTest : public StInputTest {
protected:
  void SetUp() override {
    Bytes rom = read_file(KEYSCAN_ROM);
    ASSERT_EQ(rom.size(), 4096u) << KEYSCAN_ROM << " is made by dasm (scripts/install-deps.sh installs it)";
    keyboard_rom_dir = dir / "rom";
    mkdir(keyboard_rom_dir.c_str(), 0755);
    write_file(keyboard_rom_dir + "/HD6301V1ST.img", rom);
    StInputTest::SetUp();
  }
};

TEST_F(StInputSimulatedTest, HostKeyPressReachesTosThroughTheKeyMatrix) {
  ASSERT_EQ(KVLOption.HD6301Emu, 1);
  key_reaches_tos_keyboard_buffer(iorec);
  EXPECT_EQ(HD6301.crashed, 0);
}

TEST_F(StInputTest, HostMouseMotionMovesGemMouse) {
  ASSERT_GT(linea, 0x800u);
  const uint32_t gcurx = linea - 0x25A, gcury = linea - 0x258;
  int16_t x = int16_t(dpeek(gcurx)), y = int16_t(dpeek(gcury));
  headless_mouse_move(40, 20);
  headless_run_frames(5);
  EXPECT_EQ(int16_t(dpeek(gcurx)), x + 40);
  EXPECT_EQ(int16_t(dpeek(gcury)), y + 20);
  headless_mouse_move(-15, 0);
  headless_run_frames(5);
  EXPECT_EQ(int16_t(dpeek(gcurx)), x + 25);
}

}  // namespace
