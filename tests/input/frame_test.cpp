/*
 * Drives the keyboard processor's once-a-frame work by hand and checks what it leaves behind:
 * bytes queued for the ST, stick states, the MFP's port bits and the sound chip's ports. Each test
 * sets host keys or pointer motion, lets a frame pass with IKBD_VBL and compares. Key states and
 * joystick bindings are globals that last from frame to frame, so the steps within a test build on
 * each other.
 */
#include "host_keyboards.h"
#include "input/macro.h"
#include "input_fixture.h"
#include "machine/mfp.h"
#include "machine/sound_regs.h"

namespace {

class FrameInputTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    build_key_table("us", KEYLANG_US);
    // A withheld key or a shortcut's modifier left in these globals would change the modifier
    // bytes the tests expect.
    memset(CutDisableKey, 0, sizeof CutDisableKey);
    CutModDown = 0;
  }
  void TearDown() override { macro_start_after_ikbd_read_count = 0; }
  // Emptying the queue first means the result holds just what this one frame added. Tests that
  // need earlier bytes kept call IKBD_VBL themselves.
  static Bytes frame() {
    clear_queue();
    IKBD_VBL();
    return queued();
  }
};

TEST_F(FrameInputTest, StModifiersFollowTheHostsWhileTheWindowHasTheFocus) {
  SetKeyState(VK_LSHIFT, true, false);
  SetKeyState(VK_RCONTROL, true, false);
  EXPECT_EQ(frame(), (Bytes{42, 29}));
  EXPECT_TRUE(frame().empty());
  bAppActive = false;  // focus lost: released at the next frame
  EXPECT_EQ(frame(), (Bytes{42 | 0x80, 29 | 0x80}));
  CutModDown = 48;  // a shortcut holds Alternate
  EXPECT_EQ(frame(), (Bytes{56}));
  CutModDown = 0;
  bAppActive = true;
  CutDisableKey[VK_LSHIFT] = 1;  // withheld keys count as up
  // Right Control is still held, so the returning focus presses it again (29), while the Alternate
  // of the ended shortcut is released (56 | 0x80 = 0xB8).
  EXPECT_EQ(frame(), (Bytes{29, 56 | 0x80}));
  CutDisableKey[VK_LSHIFT] = 0;
  Joy[2].ToggleKey = 1;
  Joy[2].DirID[JOYDIR_FIRE] = VK_LSHIFT;  // a joystick binding takes the key
  EXPECT_TRUE(frame().empty());
  Joy[2].ToggleKey = 0;
  // The host key was down throughout, so ending the binding is enough to send its press.
  EXPECT_EQ(frame(), (Bytes{42}));
}

TEST_F(FrameInputTest, WaitingForKeyboardReadsStopsAllButTheClock) {
  Joy[1].ToggleKey = 1;
  Joy[1].DirID[JOYDIR_UP] = 100;
  SetKeyState(100, true, false);
  keyboard_buffer_write(0x11);
  keyboard_buffer_write(0x22);
  macro_start_after_ikbd_read_count = 2;
  int clock = ikbd.clock_frames;
  // This motion is made during the wait and must not be lost: it comes out as the packet F8 3 0 in
  // the first frame after both bytes have been read.
  ikbd_pointer_moved(3, 0);
  IKBD_VBL();
  EXPECT_EQ(ikbd.clock_frames, clock + 1);
  EXPECT_EQ(stick[1], 0);
  EXPECT_EQ(queued(), (Bytes{0x11, 0x22}));
  EXPECT_EQ(lines(100), (Bytes{0x11, 0x22}));
  EXPECT_EQ(macro_start_after_ikbd_read_count, 0);
  IKBD_VBL();
  EXPECT_EQ(stick[1], 0x01);
  EXPECT_EQ(queued(), (Bytes{0xF8, 3, 0}));
}

TEST_F(FrameInputTest, InputPauseAfterReset) {
  Joy[1].ToggleKey = 1;
  Joy[1].DirID[JOYDIR_UP] = 100;
  SetKeyState(100, true, false);
  disable_input_vbl_count = 32;
  ikbd_pointer_moved(5, 0);
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(stick[1], 0);
  EXPECT_EQ(disable_input_vbl_count, 31);
  frame();
  ikbd_pointer_moved(5, 0);  // 30 frames or fewer left: the mouse counts again
  Bytes b = frame();
  // The packet says 5, not 10: motion from the paused first frame is dropped, not saved up. The
  // stick stays at 0 although its key is held, as the count has not run out.
  EXPECT_EQ(b, (Bytes{0xF8, 5, 0}));
  EXPECT_EQ(stick[1], 0);
}

TEST_F(FrameInputTest, ParallelPortStickDrivesTheBusyLine) {
  Joy[7].ToggleKey = 1;
  Joy[7].DirID[JOYDIR_FIRE] = 101;
  SetKeyState(101, true, false);
  IKBD_VBL();
  EXPECT_EQ(stick[7], 0x90);
  EXPECT_EQ(mfp_reg[MFPR_GPIP] & 1, 0);
  SetKeyState(101, false, false);
  IKBD_VBL();
  EXPECT_EQ(mfp_reg[MFPR_GPIP] & 1, 1);
  // Fire is pressed again so that the line is low before the unplugging. Otherwise the final 1
  // could be left over from the release.
  SetKeyState(101, true, false);
  IKBD_VBL();
  Joy[7].ToggleKey = 0;  // unplugged: the printer's line again
  IKBD_VBL();
  EXPECT_EQ(stick[7], 0);
  EXPECT_EQ(mfp_reg[MFPR_GPIP] & 1, 1);
}

TEST_F(FrameInputTest, ParallelPortSticksReadThroughTheSoundChipPorts) {
  for (int j = 6; j < 8; j++) {
    Joy[j].ToggleKey = 1;
    // Stick 6 gets keys 110 to 114 and stick 7 gets 120 to 124, in the order up, down, left,
    // right, fire.
    for (int d = 0; d < 5; d++) Joy[j].DirID[d] = 110 + d + 10 * (j - 6);
  }
  SetKeyState(110, true, false);  // stick 6 up
  SetKeyState(114, true, false);  // stick 6 fire
  SetKeyState(123, true, false);  // stick 7 right
  IKBD_VBL();
  psg_io_write(0xFF8800, 15);
  // Held directions read as 0, stick 6 in the low four bits and stick 7 in the high four: up
  // clears bit 0 and right clears bit 7, so 0xFF becomes 0x7E.
  EXPECT_EQ(psg_io_read(0xFF8800), 0x7E);
  psg_io_write(0xFF8800, 14);
  EXPECT_EQ(psg_io_read(0xFF8800) & 0x20, 0);  // fire on the strobe line
  SetKeyState(114, false, false);
  IKBD_VBL();
  // Register 14 is still selected from the write above, so the port can be read again directly.
  EXPECT_EQ(psg_io_read(0xFF8800) & 0x20, 0x20);
}

TEST_F(FrameInputTest, RunStart) {
  SetKeyState(xkey(30), true, false);
  HandleKeyPress(unsigned(xkey(30)), false, 0);
  ikbd_pointer_moved(4, 4);
  ikbd_run_start(false);  // keys held across a stop are released
  EXPECT_EQ(queued(), (Bytes{30, 30 | 0x80}));
  EXPECT_EQ(mouse_move_since_last_interrupt_x, 0);
  EXPECT_EQ(mouse_change_since_last_interrupt, 0);
  ikbd_run_start(true);  // at the ROM's start the buffer is emptied
  EXPECT_EQ(keyboard_buffer_length, 0);
  // A byte written after the emptying must still get through, and alone, with nothing left from
  // before.
  keyboard_buffer_write(0x39);
  EXPECT_EQ(lines(100), (Bytes{0x39}));
}

}  // namespace
