// The register pages of the sound chip (0xFF8800) and of the STE's DMA sound and Microwire
// (0xFF8900), through the I/O decoder's byte functions.
#include <gtest/gtest.h>

#include "input/joystick.h"
#include "machine/iodecoder.h"
#include "machine/mfp.h"
#include "machine/sound_regs.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "sound_fixture.h"

namespace {

class RegistersTest : public SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    io_word_access = false;
    stick[6] = stick[7] = 0;
    SF314[0].State = SF314[1].State = 0;
    WD1772.STR = 0;
    MicroWire_StartTime = 0;
    KVLOption.Microwire = 1;
  }
  static void Select(int reg) { psg_io_write(0xFF8800, uint8_t(reg)); }
  static void Data(uint8_t v) { psg_io_write(0xFF8802, v); }
};

TEST_F(RegistersTest, SelectAndDataLatches) {
  Select(PSGR_MIXER);
  Data(0x3F);
  EXPECT_EQ(psg_reg[PSGR_MIXER], 0x3F);
  EXPECT_EQ(psg_io_read(0xFF8800), 0x3F);
  EXPECT_EQ(psg_io_read(0xFF8801), 0x3F) << "odd bytes answer too";
  EXPECT_EQ(psg_io_read(0xFF8802), 0xFF) << "bit 1 set reads ones";
  Select(1);
  Data(0xFF);
  EXPECT_EQ(psg_reg[1], 0x0F) << "stored masked";
  EXPECT_EQ(psg_io_read(0xFF8800), 0xFF) << "a read shows the value written";
  Select(16);
  EXPECT_EQ(psg_io_read(0xFF8800), 0xFF);
  uint8_t before[16];
  memcpy(before, psg_reg, 16);
  Data(0x12);
  EXPECT_EQ(memcmp(before, psg_reg, 16), 0) << "register 16 does not exist";
  // The odd half of a word access is not the chip's.
  Select(PSGR_MIXER);
  io_word_access = true;
  EXPECT_EQ(psg_io_read(0xFF8801), 0xFF);
  psg_io_write(0xFF8801, 2);
  EXPECT_EQ(psg_reg_select, PSGR_MIXER);
}

TEST_F(RegistersTest, PortADriveBitsSetTheMotorsAndTheSideBitDoesNot) {
  Select(PSGR_PORT_A);
  Data(0x07);  // no drive
  WD1772.STR = FDC_STR_MOTOR_ON;
  Data(0x06);  // side 1 only: drive bits unchanged
  EXPECT_EQ(SF314[0].State & DRIVE_MOTOR, 0);
  EXPECT_EQ(SF314[1].State & DRIVE_MOTOR, 0);
  Data(0x04);  // drive A, side 1
  EXPECT_EQ(YM2149.drive, 0);
  EXPECT_EQ(YM2149.side, 1);
  EXPECT_EQ(SF314[0].State & DRIVE_MOTOR, DRIVE_MOTOR);
  EXPECT_EQ(SF314[1].State & DRIVE_MOTOR, 0);
  Data(0x03);  // drive B, side 0
  EXPECT_EQ(YM2149.drive, 1);
  EXPECT_EQ(YM2149.side, 0);
  EXPECT_EQ(YM2149.Drive(), 1);
  EXPECT_EQ(SF314[0].State & DRIVE_MOTOR, 0);
  EXPECT_EQ(SF314[1].State & DRIVE_MOTOR, DRIVE_MOTOR);
  WD1772.STR = 0;
  Data(0x05);  // drive A with the controller's motor off
  EXPECT_EQ(SF314[0].State & DRIVE_MOTOR, 0);
  EXPECT_EQ(SF314[1].State & DRIVE_MOTOR, 0);
  Data(0x07);
  EXPECT_EQ(YM2149.Drive(), 255);
}

TEST_F(RegistersTest, ParallelPortSticksReadThroughPortB) {
  stick[6] = 0x10 | 0x80 | 0x05;  // in use, fire, up and left
  stick[7] = 0x10 | 0x0A;
  Select(PSGR_PORT_B);
  EXPECT_EQ(psg_io_read(0xFF8800), uint8_t(~(0xA5)));
  Select(PSGR_PORT_A);
  Data(0xFF);
  EXPECT_EQ(psg_io_read(0xFF8800), 0xDF) << "the strobe bit shows the first fire button";
  stick[6] = 0x10;
  EXPECT_EQ(psg_io_read(0xFF8800), 0xFF);
}

TEST_F(RegistersTest, FrameAddressesMoveTheCounterOnlyWhileStopped) {
  dma_sound_io_write(0xFF8903, 0x01);
  dma_sound_io_write(0xFF8905, 0x00);
  dma_sound_io_write(0xFF8907, 0x07);
  EXPECT_EQ(next_dma_sound_start, 0x010006u) << "bit 0 cleared";
  EXPECT_EQ(dma_sound_fetch_address, 0x010006u);
  EXPECT_EQ(dma_sound_io_read(0xFF8909), 0x01);
  EXPECT_EQ(dma_sound_io_read(0xFF890D), 0x06);
  dma_sound_io_write(0xFF8913, 0x40);
  EXPECT_EQ(dma_sound_end, 0x40u);
  dma_sound_control = 1;  // playing
  dma_sound_io_write(0xFF8905, 0x20);
  EXPECT_EQ(next_dma_sound_start, 0x012006u);
  EXPECT_EQ(dma_sound_fetch_address, 0x010006u) << "only the next frame changes";
  EXPECT_EQ(dma_sound_io_read(0xFF8905), 0x20);
  dma_sound_io_write(0xFF8911, 0x01);
  EXPECT_EQ(dma_sound_end, 0x40u);
  dma_sound_io_write(0xFF8921, 0xFF);
  EXPECT_EQ(dma_sound_io_read(0xFF8921), 0x8F);
  EXPECT_EQ(dma_sound_freq, 50066);
  EXPECT_EQ(dma_sound_io_read(0xFF8931), 0xFF);
}

TEST_F(RegistersTest, MicrowireCommandsSetTheMixer) {
  struct Case { uint16_t data, mask; int *setting; int value; };
  for (Case c : {Case{0x04C3, 0x07FF, &dma_sound_volume, 3},    // master volume 3
                 Case{0x04C3, 0x0000, &dma_sound_volume, 40},   // no mask: nothing
                 Case{0x04FF, 0x07FF, &dma_sound_volume, 0},    // 63 is above 47: 0
                 Case{0x04EC, 0x07FF, &dma_sound_volume, 40},   // 44: at most 40
                 Case{0x0551, 0x07FF, &dma_sound_l_volume, 17},
                 Case{0x0511, 0x07FF, &dma_sound_r_volume, 17},
                 Case{0x0518, 0x07FF, &dma_sound_r_volume, 0},  // 24 is above 23
                 Case{0x0484, 0x07FF, &dma_sound_treble, 4},
                 Case{0x044D, 0x07FF, &dma_sound_bass, 6},      // 13 is above 12
                 Case{0x0402, 0x07FF, &dma_sound_mixer, 2},
                 Case{0x0643, 0x07FF, &dma_sound_bass, 6},      // address bits 1, 1: no command
                 Case{0x1004, 0x1FFC, &dma_sound_mixer, 1}}) {  // a mask two bits up
    SCOPED_TRACE(c.data);
    dma_sound_reset();
    dma_sound_mixer = 5;
    if (c.setting != &dma_sound_mixer) dma_sound_mixer = 1;
    set_cpu_time(1000);
    MicroWire_StartTime = 0;
    dma_sound_io_write(0xFF8924, uint8_t(c.mask >> 8));
    dma_sound_io_write(0xFF8925, uint8_t(c.mask));
    dma_sound_io_write(0xFF8922, uint8_t(c.data >> 8));
    dma_sound_io_write(0xFF8923, uint8_t(c.data));
    EXPECT_EQ(*c.setting, c.value);
  }
}

TEST_F(RegistersTest, MicrowireRegistersShiftWhileATransferRuns) {
  dma_sound_io_write(0xFF8924, 0x07);
  dma_sound_io_write(0xFF8925, 0xFF);
  dma_sound_io_write(0xFF8922, 0x04);
  set_cpu_time(5000);
  dma_sound_io_write(0xFF8923, 0xC3);
  EXPECT_EQ(MicroWire_StartTime, 5000);
  set_cpu_time(5024);  // three bits out
  EXPECT_EQ(dma_sound_io_read(0xFF8924) << 8 | dma_sound_io_read(0xFF8925), 0x3FF8);
  EXPECT_EQ(dma_sound_io_read(0xFF8922) << 8 | dma_sound_io_read(0xFF8923), (0x04C3 << 3) & 0xFFFF);
  // A write in the middle of a transfer is ignored with the hacks on.
  KVLOption.SpecificHacks = 1;
  dma_sound_io_write(0xFF8925, 0x00);
  EXPECT_EQ(MicroWire_Mask, 0x07FF);
  set_cpu_time(5000 + 200);  // over: one read shows the data, then it is empty
  EXPECT_EQ(dma_sound_io_read(0xFF8922), 0x04);
  EXPECT_EQ(dma_sound_io_read(0xFF8923), 0x00);
  EXPECT_EQ(dma_sound_io_read(0xFF8924) << 8 | dma_sound_io_read(0xFF8925), 0x07FF);
  set_cpu_time(100);  // the time base restarted: the transfer counts as over
  MicroWire_StartTime = 5000;
  EXPECT_EQ(dma_sound_io_read(0xFF8925), 0xFF);
  EXPECT_EQ(MicroWire_StartTime, 0);
}

}  // namespace
