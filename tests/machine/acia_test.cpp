/*
 * Drives the keyboard and MIDI ACIAs through their I/O addresses as an ST program would, and
 * checks status bits, data and the MFP interrupt line. Two clocks matter: lines() advances the
 * scan-line count and runs the agenda jobs that deliver bytes, while set_now() moves the CPU cycle
 * count, which decides how close two writes are. A test has to advance the one its subject depends
 * on. Control and status share one address, and the data register follows two bytes later.
 */
#include "input/ikbd.h"
#include "input/stports.h"
#include "machine/acia.h"
#include "machine/iodecoder.h"
#include "machine_fixture.h"
#include "machine/reset.h"

namespace {

class AciaTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Set before the resets, since the state they leave depends on it; a test that changes the
    // option has to reset the ACIAs again.
    KVLOption.HD6301Emu = 0;
    ACIA_Reset(ACIA_IKBD, true);
    ACIA_Reset(ACIA_MIDI, true);
    ikbd_reset(true);
    STPort[0].Close();
    STPort[0].Type = PORTTYPE_NONE;
  }
  // Scan-line events: the agenda's clock runs on.
  void lines(int n) {
    for (int i = 0; i < n; i++) {
      int c = hbl_count.load();
      hbl_count = c + 1;
      // Compares the count from before the increment, so a job due at count n runs in the event
      // that takes the count to n + 1.
      if (c == agenda_next_time && agenda_length) agenda_process();
    }
  }
  // The line is active low: a clear bit means an ACIA requests an interrupt.
  bool acia_line_low() { return !(mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_ACIA_BIT)); }
};

TEST_F(AciaTest, KeyboardByteReachesTheReceiveRegisterAndRaisesChannel6) {
  mfp_write_reg(MFPR_IERB, 1 << MFP_INT_ACIA);
  acia_io_write(0xFFFC00, 0x96);  // divide by 64, receive interrupt on
  keyboard_buffer_write(0x39);
  // One event short of delivery: the byte must not show yet, and the next event must bring it.
  lines(ACIAClockToHBLS(acia[ACIA_IKBD].clock_divide) + 1);
  EXPECT_EQ(acia_io_read(0xFFFC00) & 1, 0);
  lines(1);
  EXPECT_EQ(acia_io_read(0xFFFC00), 0x83);  // receive full, transmit empty, interrupt
  EXPECT_TRUE(acia_line_low());
  EXPECT_TRUE(mfp_reg[MFPR_IPRB] & (1 << MFP_INT_ACIA));
  EXPECT_EQ(acia_io_read(0xFFFC02), 0x39);
  EXPECT_FALSE(acia_line_low());
  EXPECT_EQ(acia_io_read(0xFFFC00), 0x02);
}

TEST_F(AciaTest, OverrunIsReportedAfterTheNextDataRead) {
  acia_io_write(0xFFFC00, 0x96);
  keyboard_buffer_write(1);
  keyboard_buffer_write(2);
  lines(60);
  // The second byte is lost, but the status shows it only once the first has been read: 0x21 is
  // overrun with receive full. Another data read clears both.
  EXPECT_EQ(acia[ACIA_IKBD].overrun, ACIA_OVERRUN_COMING);
  EXPECT_EQ(acia_io_read(0xFFFC02), 1);
  EXPECT_EQ(acia_io_read(0xFFFC00) & 0x21, 0x21);
  acia_io_read(0xFFFC02);
  EXPECT_EQ(acia_io_read(0xFFFC00) & 0x21, 0);
}

TEST_F(AciaTest, SecondKeyboardWriteWithin512CyclesReplacesTheFirst) {
  set_now(10000);
  acia_io_write(0xFFFC02, 0x11);
  set_now(10300);
  acia_io_write(0xFFFC02, 0x22);
  int pos = agenda_get_queue_pos(agenda_ikbd_process);
  ASSERT_GE(pos, 0);
  // The writes are 300 cycles apart, so the queued job carries 0x22 in place of 0x11.
  EXPECT_EQ(agenda[pos].param, 0x22);
  agenda_delete(agenda_ikbd_process);
  EXPECT_EQ(agenda_get_queue_pos(agenda_ikbd_process), -1);
}

TEST_F(AciaTest, KeyboardProcessorAnswersItsResetCommand) {
  acia_io_write(0xFFFC00, 0x96);
  acia_io_write(0xFFFC02, 0x80);
  // Keeps the two command bytes more than 512 cycles apart; closer, the 0x01 would replace the
  // 0x80.
  set_now(cpu_time_now() + 2000);
  acia_io_write(0xFFFC02, 0x01);
  lines(2000);
  EXPECT_EQ(acia_io_read(0xFFFC00) & 1, 1);
  EXPECT_EQ(acia_io_read(0xFFFC02), 0xF1);
}

TEST_F(AciaTest, MidiTransmitsThroughItsPortAndReceivesTheLoopback) {
  STPort[0].Type = PORTTYPE_LOOP;
  EasyStr error, title;
  ASSERT_TRUE(STPort[0].Create(error, title, false));
  acia_io_write(0xFFFC04, 0x95);  // divide by 16, receive interrupt on, transmit interrupt off
  EXPECT_EQ(acia[ACIA_MIDI].clock_divide, 1);
  EXPECT_EQ(acia[ACIA_MIDI].rx_irq_enabled, 1);
  EXPECT_EQ(acia[ACIA_MIDI].tx_irq_enabled, 0);
  acia_io_write(0xFFFC06, 0x90);
  acia_io_write(0xFFFC06, 0x3C);  // still sending: lost
  EXPECT_EQ(acia_io_read(0xFFFC04) & 2, 0);
  lines(ACIAClockToHBLS(1) + 1);
  EXPECT_EQ(acia_io_read(0xFFFC04), 0x83);
  EXPECT_EQ(acia_io_read(0xFFFC06), 0x90);
  EXPECT_FALSE(STPort[0].AreBytesToCome());  // the lost byte never went out
  acia_io_write(0xFFFC06, 0x3C);
  lines(ACIAClockToHBLS(1) + 1);
  EXPECT_EQ(acia_io_read(0xFFFC06), 0x3C);
  acia_io_write(0xFFFC04, 0x03);  // master reset
  EXPECT_EQ(acia[ACIA_MIDI].tx_flag, 0);
  EXPECT_EQ(agenda_get_queue_pos(agenda_acia_tx_delay_MIDI), -1);
  STPort[0].Close();
}

TEST_F(AciaTest, SimulatedKeyboardProcessorTiming) {
  KVLOption.HD6301Emu = 1;
  ACIA_Reset(ACIA_IKBD, true);
  ACIA_Reset(ACIA_MIDI, true);
  EXPECT_EQ(acia[ACIA_IKBD].clock_divide, 2);
  EXPECT_EQ(acia_io_read(0xFFFC00), 0x02);
  set_now(100000);
  acia_io_write(0xFFFC06, 0x42);
  set_now(101000);
  // No scan lines run here: the status read works from the cycle count. A MIDI byte is 10 bits at
  // 31250 baud, 320 us or about 2560 cycles at 8 MHz, so it is still going out after 1000 cycles
  // and gone after 3000.
  EXPECT_EQ(acia_io_read(0xFFFC04) & 2, 0);
  set_now(103000);
  EXPECT_EQ(acia_io_read(0xFFFC04) & 2, 2);
  EXPECT_EQ(acia[ACIA_MIDI].SR & 2, 2);
}

TEST_F(AciaTest, ResetsLeaveTheMachineAsExpected) {
  // A warm reset keeps the keyboard ACIA and the timer data; a cold one clears both.
  acia_io_write(0xFFFC00, 0x95);
  // Like the divider of 1 set above, a value that differs from what a cold reset leaves, so that
  // kept and cleared can be told apart.
  mfp_reg[MFPR_TCDR] = 192;
  reset_peripherals(false);
  EXPECT_EQ(acia[ACIA_IKBD].clock_divide, 1);
  EXPECT_EQ(mfp_reg[MFPR_TCDR], 192);
  EXPECT_EQ(mfp_reg[MFPR_GPIP], mfp_gpip_no_interrupt);
  EXPECT_EQ(mfp_reg[MFPR_AER], 0x04);
  EXPECT_EQ(mfp_reg[MFPR_TSR], 0x90);
  reset_peripherals(true);
  EXPECT_EQ(acia[ACIA_IKBD].clock_divide, 2);
  EXPECT_EQ(mfp_reg[MFPR_TCDR], 0);
}

}  // namespace
