// The HD6301's on-chip ports, serial interface and timer, the ROM image as the
// keyboard processor's wrapper takes it, and a key-scanning ROM of our own that
// talks to the keyboard ACIA.
#include <sys/stat.h>

#include <algorithm>

#include "../machine/machine_fixture.h"
#include "../storage/disk_fixtures.h"
#include "machine/shell_services.h"
#include "hd6301_fixture.h"
#include "input/joystick.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "video/shifter.h"

namespace {

uint8_t rd(int reg) { return hd6301_getb(unsigned(reg)); }
void wr(int reg, uint8_t v) { hd6301_putb(unsigned(reg), v); }

TEST_F(Hd6301Test, KeyMatrixAnswersFromTheRomTablesAndTheHeldKeys) {
  hd6301_mem[0xF319 + 2 + (5 - 4) * 8] = 0x2A;  // column 2, row 5
  hd6301_mem[0xF312 + 1] = 0x10;                // column 0, row 1
  hd6301_mem[0xF206 + 1] = 0x11;                // column 5, row 1
  hd6301_mem[0xF319 + 7 + (12 - 4) * 8] = 0x12;  // column 7, row 12 (port 4 bit 5)
  wr(HD6301_DDR1, 0x00);
  wr(HD6301_DDR3, 0xFF);
  wr(HD6301_DDR4, 0xFF);
  wr(HD6301_PORT4, 0xFF);
  wr(HD6301_DDR2, 0x01);
  wr(HD6301_PORT2, 0x01);  // stored 0: the columns are read
  struct {
    uint8_t key, port3, port4, expect;
  } cases[] = {
      {0x2A, 0xBF, 0xFF, 0xFB},  // row 5 is port 3 bit 6, driven low
      {0x2A, 0xDF, 0xFF, 0xFF},  // another row selected
      {0x2A, 0xFF, 0xFF, 0xFF},  // no row selected
      {0x10, 0xFB, 0xFF, 0xFE},  // row 1 is port 3 bit 2
      {0x11, 0xFB, 0xFF, 0xDF},
      {0x12, 0xFF, 0xDF, 0x7F},
      {0x13, 0x00, 0x00, 0xFF},  // a key that is nowhere in the matrix
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.key);
    memset(ST_Key_Down, 0, sizeof ST_Key_Down);
    ST_Key_Down[c.key] = 1;
    wr(HD6301_PORT3, c.port3);
    wr(HD6301_PORT4, c.port4);
    EXPECT_EQ(rd(HD6301_PORT1), c.expect);
  }
  memset(ST_Key_Down, 0, sizeof ST_Key_Down);
  ST_Key_Down[0x2A] = 1;
  wr(HD6301_PORT3, 0xBF);
  wr(HD6301_DDR3, 0x00);  // the row line is an input now: not driven
  EXPECT_EQ(rd(HD6301_PORT1), 0xFF);
  wr(HD6301_DDR3, 0xFF);
  wr(HD6301_PORT3, 0xBF);
  wr(HD6301_DDR1, 0x04);  // column 2 is an output: skipped
  EXPECT_EQ(rd(HD6301_PORT1), 0xFF);
  wr(HD6301_DDR1, 0x00);
  wr(HD6301_PORT2, 0x00);  // stored port 2 bit 0 set: no column is read
  EXPECT_EQ(rd(HD6301_PORT1), 0xFF);
  EXPECT_EQ(rd(HD6301_DDR1), 0xFF);  // direction registers read as 0xFF
}

TEST_F(Hd6301Test, MouseButtonsOnPort2) {
  const uint8_t expect[4] = {0xFF, 0x02, 0x04, 0x00};  // none, right, left, both
  for (int k = 0; k < 4; k++) {
    mousek = k;
    EXPECT_EQ(rd(HD6301_PORT2), expect[k]) << k;
  }
  mousek = 0;
}

// Four units of motion at 50 Hz step the x lines at the reads at or after 0, 5000,
// 10000 and 15000 cycles into the frame, and once more at 20000.
TEST_F(Hd6301Test, MouseMotionIsSpreadOverTheFrame) {
  shifter_freq = 50;
  wr(HD6301_DDR4, 0x00);
  wr(HD6301_DDR2, 0x01);
  wr(HD6301_PORT2, 0x01);
  HD6301.mouse_dx = 4;
  HD6301.mouse_dy = 0;
  HD6301.mouse_steps_x = HD6301.mouse_steps_y = 0;
  struct {
    int cycles;
    uint8_t x_lines;
  } reads[] = {{0, 2}, {10, 2}, {4999, 2}, {5000, 3}, {9000, 3}, {10000, 1}, {15000, 0}, {19999, 0}, {20000, 2}};
  for (auto &r : reads) {
    hd6301_vbl_cycles = r.cycles;
    EXPECT_EQ(rd(HD6301_PORT4), 0xF0 | r.x_lines) << r.cycles;
  }
  EXPECT_EQ(HD6301.mouse_steps_x, 5);
  // Negative motion walks the other way; y sits in bits 2-3.
  hd6301_reset(0);
  HD6301.mouse_dx = 0;
  HD6301.mouse_dy = -1;
  HD6301.mouse_steps_y = 0;
  hd6301_vbl_cycles = 0;
  EXPECT_EQ(rd(HD6301_PORT4), 0xF0 | 1 << 2);
  HD6301.mouse_dy = 0;
  wr(HD6301_PORT2, 0x00);  // stored port 2 bit 0 set: the joystick lines
  // With a joystick direction held on port 1, the high nibble shows it (0 = held);
  // one on port 0 returns the mouse lines to their rest pattern.
  stick[1] = 0x01;  // up
  EXPECT_EQ(rd(HD6301_PORT4), 0xE4);
  stick[0] = 0x08;
  EXPECT_EQ(rd(HD6301_PORT4), 0xE0);
  stick[0] = stick[1] = 0;
}

TEST_F(Hd6301Test, OutputCompareFlagAndItsClearing) {
  wr(HD6301_OCR_HIGH, 0x00);
  wr(HD6301_OCR_LOW, 0x10);
  timer_inc(0x0F);
  EXPECT_EQ(rd(HD6301_TCSR) & TCSR_OCF, 0);
  timer_inc(1);  // the counter meets the compare value
  EXPECT_EQ(hd6301_iram[HD6301_TCSR] & TCSR_OCF, TCSR_OCF);
  wr(HD6301_OCR_LOW, 0x80);  // a compare write without a status read first
  EXPECT_EQ(hd6301_iram[HD6301_TCSR] & TCSR_OCF, TCSR_OCF);
  rd(HD6301_TCSR);
  wr(HD6301_OCR_LOW, 0x80);
  EXPECT_EQ(hd6301_iram[HD6301_TCSR] & TCSR_OCF, 0);
  timer_inc(0x100);  // passing the compare value within one step sets it too
  EXPECT_EQ(hd6301_iram[HD6301_TCSR] & TCSR_OCF, TCSR_OCF);
  EXPECT_EQ(rd(HD6301_FRC_HIGH), 0x01);
  EXPECT_EQ(rd(HD6301_FRC_LOW), 0x10);
  wr(HD6301_FRC_HIGH, 0x55);  // the counter's high byte cannot be written
  EXPECT_EQ(rd(HD6301_FRC_HIGH), 0x01);
  wr(HD6301_TCSR, 0xFF);  // only bits 0-4 take the value
  EXPECT_EQ(hd6301_iram[HD6301_TCSR], TCSR_OCF | 0x1F);
}

TEST_F(Hd6301Test, SecondByteBeforeTheFirstIsReadIsLost) {
  EXPECT_EQ(rd(HD6301_TRCSR), TRCSR_TDRE);
  hd6301_transmit_byte(0x11);
  EXPECT_EQ(rd(HD6301_TRCSR), TRCSR_TDRE | TRCSR_RDRF);
  hd6301_transmit_byte(0x22);
  EXPECT_EQ(rd(HD6301_TRCSR), TRCSR_TDRE | TRCSR_RDRF | TRCSR_ORFE);
  EXPECT_EQ(rd(HD6301_RDR), 0x11);
  EXPECT_EQ(rd(HD6301_TRCSR), TRCSR_TDRE);
  EXPECT_EQ(rd(HD6301_RDR), 0x11);  // nothing new: the register keeps its byte
  hd6301_transmit_byte(0x33);
  EXPECT_EQ(rd(HD6301_RDR), 0x33);
}

// A byte written while the ACIA is still taking the last one waits in the transmit
// register (TDRE clear) and goes out when the ACIA reports the transfer complete.
TEST_F(Hd6301Test, TransmitWaitsWhileTheAciaIsBusy) {
  KVLOption.HD6301Emu = 1;
  keyboard_buffer_length = 0;
  acia[ACIA_IKBD].line_rx_busy = 1;
  wr(HD6301_TDR, 0x42);
  EXPECT_EQ(keyboard_buffer_length, 0);
  EXPECT_EQ(rd(HD6301_TRCSR) & TRCSR_TDRE, 0);
  acia[ACIA_IKBD].line_rx_busy = 0;
  hd6301_completed_transmission_to_MC6850 = 1;
  hd6301_mem[0xF000] = 0x01;
  hd6301_regs.pc = 0xF000;
  step();
  ASSERT_EQ(keyboard_buffer_length, 1);
  EXPECT_EQ(keyboard_buffer[0], 0x42);
  EXPECT_TRUE(hd6301_txinterrupts);  // taken once TIE is set
  keyboard_buffer_length = 0;
  agenda_delete(agenda_keyboard_replace);
  KVLOption.HD6301Emu = 0;
}

// ---------------------------------------------------------------- the ROM image

class Hd6301RomFile : public ::testing::Test {
protected:
  ScratchFolder dir;
  EasyStr saved_run_dir;
  void SetUp() override {
    saved_run_dir = RunDir;
    RunDir = dir.path.c_str();
  }
  void TearDown() override {
    RunDir = saved_run_dir;
    hd6301_destroy();
  }
  void write_rom(size_t size) { write_file(dir / "HD6301V1ST.img", Bytes(size, 0x5A)); }
};

TEST_F(Hd6301RomFile, TakenOnlyAtItsExactSizeAndReadOnly) {
  write_rom(4096);
  chmod((dir / "HD6301V1ST.img").c_str(), 0444);
  HD6301.Init();
  EXPECT_EQ(HD6301.rom_loaded, 1);
  EXPECT_EQ(KVLConfig.Hd6301RomLoaded, 1);
  ASSERT_NE(hd6301_mem, nullptr);
  EXPECT_EQ(hd6301_mem[0xFFFF], 0x5A);
  struct stat st;
  stat((dir / "HD6301V1ST.img").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  for (size_t size : {size_t(0), size_t(4095), size_t(4097), size_t(8192)}) {
    SCOPED_TRACE(size);
    chmod((dir / "HD6301V1ST.img").c_str(), 0644);
    write_rom(size);
    testing::internal::CaptureStdout();
    HD6301.Init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("is not a keyboard processor ROM image"), std::string::npos) << out;
    EXPECT_EQ(HD6301.rom_loaded, 0);
    EXPECT_EQ(KVLConfig.Hd6301RomLoaded, 0);
    EXPECT_EQ(hd6301_mem, nullptr);
  }
}

// Without an image the first reset turns the simulated form off.
TEST_F(Hd6301RomFile, MissingImageTurnsTheSimulatedFormOff) {
  HD6301.Init();
  EXPECT_EQ(HD6301.rom_loaded, 0);
  KVLOption.HD6301Emu = 1;
  ikbd_reset(true);
  EXPECT_EQ(KVLOption.HD6301Emu, 0);
}

// ---------------------------------------------------------------- our key-scanning ROM

class KeyscanRom : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(hd6301_init());
    Bytes rom = read_rom(KEYSCAN_ROM);
    ASSERT_EQ(rom.size(), 4096u) << KEYSCAN_ROM << " is made by dasm (scripts/install-deps.sh installs it)";
    memcpy(hd6301_mem + 0xF000, rom.data(), rom.size());
    HD6301.rom_loaded = 1;
    KVLConfig.Hd6301RomLoaded = 1;
    KVLOption.HD6301Emu = 1;
    shifter_freq = shifter_freq_at_start_of_vbl = 50;
    screen_res = 0;
    memset(ST_Key_Down, 0, sizeof ST_Key_Down);
    ACIA_Reset(ACIA_IKBD, true);
    ikbd_reset(true);
    HD6301.ResetChip(1);
    hd6301_carry_over = 0;
  }
  void TearDown() override {
    KVLOption.HD6301Emu = 0;
    KVLConfig.Hd6301RomLoaded = 0;
    HD6301.rom_loaded = 0;
    hd6301_destroy();
  }
  // Scan lines of 512 CPU cycles go by; every byte that reaches the ACIA is read.
  Bytes lines(int n) {
    Bytes got;
    for (int i = 0; i < n; i++) {
      int c = hbl_count.load();
      hbl_count = c + 1;
      if (agenda_length && hbl_count.load() - agenda_next_time >= 0) agenda_process();
      // As the scan-line event does: a crash hands the keyboard over to the direct form.
      if (!HD6301.crashed && hd6301_run_cycles(512 / 8) == -1) HD6301.crashed = 1;
      if (acia[ACIA_IKBD].SR & 0x01) got.push_back(acia_io_read(0xFFFC02));
    }
    return got;
  }
};

TEST_F(KeyscanRom, HeldKeyIsScannedAndSentToTheAcia) {
  EXPECT_EQ(lines(100), Bytes());
  ST_Key_Down[0x1E] = 1;  // A: row 7, column 5 of our table
  EXPECT_EQ(lines(100), Bytes{0x1E});
  ST_Key_Down[0x1E] = 0;
  ST_Key_Down[0x01] = ST_Key_Down[0x58] = 1;  // the first and the last key of the table
  Bytes got = lines(200);  // in the order the scan meets them
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Bytes{0x01, 0x58, 0x9E}));
}

TEST_F(KeyscanRom, ResetCommandFromTheStIsAnswered) {
  lines(10);
  acia_io_write(0xFFFC02, 0x80);
  lines(40);
  acia_io_write(0xFFFC02, 0x01);
  EXPECT_EQ(lines(100), Bytes{0xF0});  // our ROM's answer
  EXPECT_EQ(HD6301.crashed, 0);
}

// A program that jumps below its RAM crashes the processor; from then on the bytes from
// the ST go to the directly emulated keyboard processor's command parser, until the
// next reset.
TEST_F(KeyscanRom, CrashedProcessorLeavesTheBytesToTheDirectForm) {
  lines(10);
  const uint8_t jump_low[3] = {0x7E, 0x00, 0x50};  // jmp $0050, from RAM
  memcpy(hd6301_mem + 0xC0, jump_low, 3);
  hd6301_regs.pc = 0x00C0;
  lines(1);
  EXPECT_EQ(HD6301.crashed, 1);
  ASSERT_NE(ikbd.mouse_mode, IKBD_MOUSE_MODE_OFF);
  acia_io_write(0xFFFC02, 0x12);  // mouse off
  lines(40);
  EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_OFF);
  EXPECT_EQ(hd6301_rxinterrupts, 0);  // the simulator got nothing
  ikbd_reset(true);
  HD6301.ResetChip(1);
  EXPECT_EQ(HD6301.crashed, 0);
  ST_Key_Down[0x1E] = 1;
  EXPECT_EQ(lines(100), Bytes{0x1E});
}

}  // namespace
