/*
 * Feeds command bytes to the emulated keyboard processor and compares the bytes that come back,
 * the modes it keeps and, in some tests, the scan line on which a byte arrives. Commands go in
 * through send, or through the ACIA in one reset test, while held host keys are picked up by
 * IKBD_VBL, which queues reports in keyboard_buffer. A test then reads that queue directly, or
 * runs scan lines so that the agenda moves the bytes into the ACIA. Queue, agenda and modes
 * persist between steps, which is why tests clear the queue before the next expectation.
 */
#include "input/hd6301.h"
#include "input_fixture.h"
#include "machine/agenda.h"
#include "support/clock.h"

namespace {

// Host keys the tests bind to ST stick directions and fire.
enum { KEY_UP = 100, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_FIRE };

// Both sticks are active with their own block of keys: 100 to 104 for stick 0 and 110 to 114 for
// stick 1, so KEY_FIRE + 10 is stick 1's fire. The loop pairs keys with DirID by index, so the
// enum has to keep the order of DirID.
class IkbdTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    for (int j = 0; j < 2; j++) {
      Joy[j].ToggleKey = 1;
      for (int d = 0; d < 5; d++) Joy[j].DirID[d] = KEY_UP + d + 10 * j;
    }
  }
  static void hold(int key, bool down) { SetKeyState(key, down, false); }
  // Everything queued or due to be queued, as TOS reads it.
  Bytes drain() {
    Bytes all;
    // Stops once no byte is queued and no agenda is pending; the cap of 5000 lines ends the loop
    // if an agenda keeps renewing itself.
    for (int i = 0; i < 5000 && (keyboard_buffer_length || agenda_length); i++) {
      Bytes b = lines(1);
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }
  Bytes reply(std::initializer_list<int> command) {
    // Bytes left by earlier commands are thrown away first, so the result holds only what this
    // command caused.
    clear_queue();
    send(command);
    return drain();
  }
};

TEST_F(IkbdTest, StatusInquiriesAnswerTheModes) {
  struct Case {
    std::vector<int> setup;
    int inquiry;
    Bytes answer;
  };
  // An answer is eight bytes: 0xF6, a mode code, the parameters, then zeros. The code is the
  // inquiry with bit 7 cleared, except that 0x92 and 0x9A give 0 while the mouse or the sticks are
  // on. A zero step given to 0x0A reads back as 1.
  const Case cases[] = {
      {{}, 0x87, {0xF6, 0x07, 0, 0, 0, 0, 0, 0}},
      {{0x07, 0x05}, 0x87, {0xF6, 0x07, 0x05, 0, 0, 0, 0, 0}},
      {{}, 0x88, {0xF6, 0x08, 0, 0, 0, 0, 0, 0}},
      {{0x09, 0x01, 0x3F, 0x00, 0xC7}, 0x89, {0xF6, 0x09, 0x01, 0x3F, 0x00, 0xC7, 0, 0}},
      {{0x0A, 0x05, 0x00}, 0x8A, {0xF6, 0x0A, 0x05, 0x01, 0, 0, 0, 0}},
      {{0x0B, 0x03, 0x04}, 0x8B, {0xF6, 0x0B, 0x03, 0x04, 0, 0, 0, 0}},
      {{0x0C, 0x05, 0x06}, 0x8C, {0xF6, 0x0C, 0x05, 0x06, 0, 0, 0, 0}},
      {{0x0F}, 0x8F, {0xF6, 0x0F, 0, 0, 0, 0, 0, 0}},
      {{}, 0x90, {0xF6, 0x10, 0, 0, 0, 0, 0, 0}},
      {{0x12}, 0x92, {0xF6, 0x12, 0, 0, 0, 0, 0, 0}},
      {{}, 0x92, {0xF6, 0x00, 0, 0, 0, 0, 0, 0}},
      {{}, 0x94, {0xF6, 0x14, 0, 0, 0, 0, 0, 0}},
      {{0x15}, 0x95, {0xF6, 0x15, 0, 0, 0, 0, 0, 0}},
      {{0x19, 1, 2, 3, 4, 5, 6}, 0x99, {0xF6, 0x19, 1, 2, 3, 4, 5, 6}},
      {{0x1A}, 0x94, {0xF6, 0x14, 0, 0, 0, 0, 0, 0}},
      {{0x1A}, 0x9A, {0xF6, 0x1A, 0, 0, 0, 0, 0, 0}},
      {{}, 0x9A, {0xF6, 0x00, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    // A cold reset before each case keeps one setup from showing in the next answer.
    ikbd_reset(true);
    for (int b : c.setup) ikbd_command_byte(uint8_t(b));
    EXPECT_EQ(reply({c.inquiry}), c.answer) << "inquiry " << std::hex << c.inquiry;
  }
  EXPECT_TRUE(reply({0x00, 0x42, 0xFF}).empty());  // unknown commands are ignored
}

TEST_F(IkbdTest, ResetThroughTheAciaAnswersF1AfterFiftyMilliseconds) {
  std::vector<int> at;
  set_now(1000);
  acia_io_write(0xFFFC02, 0x80);
  lines(20);
  set_now(20000);
  acia_io_write(0xFFFC02, 0x01);
  // Counted from the second command byte: the reset's own delay, then the time the ACIA needs to
  // pass one byte on. Reading 100 lines further would reveal a second byte.
  int expected = 5 + int(MILLISECONDS_TO_HBLS(50)) + ACIAClockToHBLS(acia[ACIA_IKBD].clock_divide) + 1;
  Bytes got = lines(expected + 100, &at);
  ASSERT_EQ(got, (Bytes{0xF1}));
  EXPECT_EQ(at[0], expected);
}

TEST_F(IkbdTest, ResetCommandNeedsItsOneParameter) {
  EXPECT_TRUE(reply({0x80, 0x02}).empty());
  // A thousand lines is long enough for a full reset to answer, as the next half shows, so a late
  // reply would be caught here.
  EXPECT_TRUE(lines(1000).empty());
  ST_Key_Down[30] = 1;  // a key held through the reset is released after the reply
  send({0x80, 0x01});
  EXPECT_EQ(lines(1000), (Bytes{0xF1, 30 | 0x80}));
}

TEST_F(IkbdTest, CommandsDuringTheResetWindowAreUndone) {
  send({0x80, 0x01, 0x12, 0x1A});
  lines(1000);
  EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_RELATIVE);
  EXPECT_EQ(ikbd.joy_mode, IKBD_JOY_MODE_EVENT);
  // The same two commands outside the window do take effect, so the checks above cannot pass
  // merely because the commands do nothing.
  send({0x12, 0x1A});
  EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_OFF);
  EXPECT_EQ(ikbd.joy_mode, IKBD_JOY_MODE_OFF);
  send({0x80, 0x01, 0x08, 0x0B, 0x01, 0x01, 0x14});
  lines(1000);
  EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_RELATIVE);
  EXPECT_EQ(ikbd.port0_is_joystick, 0);
}

TEST_F(IkbdTest, ClockSetReadAndTick) {
  // Values are two decimal digits per byte. Month 0x13 reads back as 0x01 and hour 0x24 as 0x00,
  // with no carry into the year. In the next call 0x9A keeps the clock's low 9 and gives 0x99, and
  // 0xF2 keeps the month's high 0 and gives 0x02.
  EXPECT_EQ(reply({0x1B, 0x99, 0x13, 0x32, 0x24, 0x60, 0x60, 0x1C}), (Bytes{0xFC, 0x99, 0x01, 0x00, 0x00, 0x00, 0x00}));
  // Digits above 9 keep the clock's digit.
  EXPECT_EQ(reply({0x1B, 0x9A, 0xF2, 0x15, 0x10, 0x20, 0x30, 0x1C}), (Bytes{0xFC, 0x99, 0x02, 0x15, 0x10, 0x20, 0x30}));
  send({0x1B, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59});
  // Forty-nine ticks leave the seconds alone; the fiftieth completes a second, and the carry runs
  // up from 59 seconds as far as the year, 0x99 to 0x00.
  for (int f = 0; f < 49; f++) ikbd_clock_tick();
  EXPECT_EQ(reply({0x1C}), (Bytes{0xFC, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59}));
  ikbd_clock_tick();
  EXPECT_EQ(reply({0x1C}), (Bytes{0xFC, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(IkbdTest, MemoryLoadAndRead) {
  EXPECT_TRUE(reply({0x20, 0x00, 0x7E, 0x04, 0x11, 0x22, 0x33, 0x44}).empty());
  // The answer carries six bytes from the address on. Four were loaded from 0x7E, but 0x7E and
  // 0x7F read as zero because the RAM starts at 0x80, where 0x33 and 0x44 landed.
  EXPECT_EQ(reply({0x21, 0x00, 0x7E}), (Bytes{0xF6, 0x20, 0x00, 0x00, 0x33, 0x44, 0x00, 0x00}));
  EXPECT_EQ(reply({0x21, 0x00, 0x10}), (Bytes{0xF6, 0x20, 0, 0, 0, 0, 0, 0}));
  send({0x20, 0x00, 0xFF, 0x02, 0x55, 0x66});  // the second byte lies beyond the RAM
  EXPECT_EQ(reply({0x21, 0x00, 0xFD}), (Bytes{0xF6, 0x20, 0x00, 0x00, 0x55, 0x00, 0x00, 0x00}));
  // The two address bytes of 0x22 are swallowed as parameters, so 0x87 is still recognised as a
  // command.
  EXPECT_TRUE(reply({0x22, 0x00, 0x80, 0x87}) == (Bytes{0xF6, 0x07, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, RelativeMouseSplitsLargeMotion) {
  // One report carries at most 15 steps per axis, so 40 goes out as 15, 15 and 10, and the -3 fits
  // whole into the first report.
  ikbd_pointer_moved(40, -3);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0xF8, 15, 0xFD, 0xF8, 15, 0, 0xF8, 10, 0}));
  clear_queue();
  send({0x0F});  // y counts upwards
  ikbd_pointer_moved(0, 5);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0xF8, 0, 0xFB}));
  clear_queue();
  send({0x10});
  // Half the fixture's speed of 10: 8 becomes 4, while 1 is still sent as 1 instead of vanishing.
  mouse_speed = 5;  // scaled motion keeps its sign
  ikbd_pointer_moved(1, 8);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0xF8, 1, 4}));
}

TEST_F(IkbdTest, MouseButtonsTravelWithRelativeReports) {
  hold(KEY_FIRE, true);  // stick 0's fire is the left button
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0xFA, 0, 0}));
  clear_queue();
  hold(KEY_FIRE, false);
  // Stick 1's fire is the right button, bit 0 of the header: 0xF8 | 1. The left one is bit 1,
  // hence 0xFA above. A button change is reported even without motion.
  hold(KEY_FIRE + 10, true);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0xF9, 0, 0}));
}

TEST_F(IkbdTest, AbsoluteMouseLimitsOriginAndReports) {
  send({0x09, 0x01, 0x3F, 0x00, 0xC7});  // 319 x 199
  EXPECT_EQ(ikbd.abs_x, 159);
  EXPECT_EQ(ikbd.abs_y, 99);
  // From the centre at 159, 99 this overshoots both limits, so the position stops at 319, 0.
  // Nothing is sent until 0x0D asks.
  ikbd_pointer_moved(500, -500);
  IKBD_VBL();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(reply({0x0D}), (Bytes{0xF7, 0x00, 0x01, 0x3F, 0x00, 0x00}));
  send({0x0E, 0x00, 0x00, 0x0A, 0x00, 0x14});
  EXPECT_EQ(reply({0x0D}), (Bytes{0xF7, 0x00, 0x00, 0x0A, 0x00, 0x14}));
  // Presses reported as they happen when asked to; releases only gathered.
  send({0x07, 0x01});
  hold(KEY_FIRE, true);
  IKBD_VBL();
  hold(KEY_FIRE, false);
  IKBD_VBL();
  EXPECT_EQ(drain(), (Bytes{0xF7, 0x04, 0x00, 0x0A, 0x00, 0x14}));
  // 0x04 is the left press and 0x08 its release. The press is still included although it was
  // already reported on its own.
  EXPECT_EQ(reply({0x0D}), (Bytes{0xF7, 0x0C, 0x00, 0x0A, 0x00, 0x14}));
}

TEST_F(IkbdTest, KeycodeMouseSendsCursorKeys) {
  send({0x0A, 0x03, 0x03});
  // With a step of 3, a motion of 7 gives two cursor key strokes. 0xF4 and 0xF5 are the break
  // codes of the two button keys.
  ikbd_pointer_moved(7, 0);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x4D, 0xCD, 0x4D, 0xCD, 0xF4, 0xF5}));
  clear_queue();
  ikbd_pointer_moved(0, -4);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x48, 0xC8, 0xF4, 0xF5}));
}

TEST_F(IkbdTest, MouseButtonsAsKeys) {
  send({0x07, 0x04});
  hold(KEY_FIRE, true);
  IKBD_VBL();
  hold(KEY_FIRE, false);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x74, 0xF4}));
}

TEST_F(IkbdTest, JoystickEventModeWatchesPortOneWhileTheMouseIsOn) {
  hold(KEY_FIRE + 10, true);  // fire alone belongs to the mouse
  IKBD_VBL();
  clear_queue();
  IKBD_VBL();
  lines(600);
  EXPECT_TRUE(queued().empty());
  hold(KEY_UP + 10, true);
  IKBD_VBL();
  int wait = ikbd_joy_poll_line;
  stick[1] = 0x08;  // the report carries the stick as it is when it goes out
  std::vector<int> at;
  EXPECT_EQ(lines(wait + 100, &at), (Bytes{0xFF, 0x08}));
  EXPECT_EQ(at[0], wait + ACIAClockToHBLS(2) + 1);
  send({0x12});  // mouse off: port 0 is watched too, and fire counts on both ports
  hold(KEY_FIRE, true);
  IKBD_VBL();
  // Port 0 reports fire alone, 0x80; port 1 reports fire and up, 0x80 | 0x01, since its fire key
  // has been held all along.
  EXPECT_EQ(drain(), (Bytes{0xFE, 0x80, 0xFF, 0x81}));
}

TEST_F(IkbdTest, JoystickInterrogation) {
  send({0x15});
  hold(KEY_RIGHT, true);
  hold(KEY_DOWN + 10, true);
  IKBD_VBL();
  clear_queue();
  send({0x16});
  std::vector<int> at;
  EXPECT_EQ(lines(100, &at), (Bytes{0xFD, 0x08, 0x02}));
  EXPECT_EQ(at[0], 20 + ACIAClockToHBLS(2) + 1);
  // A reply whose header is still queued is brought up to date; a later one is new.
  ikbd_send_joystick_message(-1);
  stick[1] = 0x01;
  ikbd_send_joystick_message(-1);
  EXPECT_EQ(queued(), (Bytes{0xFD, 0x08, 0x01}));
  // Just long enough for the header to leave. The two bytes behind it stay as they are, and the
  // next message is appended whole.
  lines(ACIAClockToHBLS(2) + 1);
  ikbd_send_joystick_message(-1);
  EXPECT_EQ(queued(), (Bytes{0x08, 0x01, 0xFD, 0x08, 0x01}));
}

TEST_F(IkbdTest, JoystickMonitoringModes) {
  send({0x17, 0x02});
  EXPECT_EQ(ikbd.monitor_rate, 20);
  hold(KEY_FIRE, true);
  hold(KEY_LEFT, true);
  hold(KEY_UP + 10, true);
  IKBD_VBL();
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x02, 0x41, 0x02, 0x41}));  // fire bits, then directions 0 << 4 | 1
  EXPECT_TRUE(ikbd_keys_disabled());
  clear_queue();
  send({0x18});
  IKBD_VBL();
  // Only port 1's fire is sampled: stick 0's fire has been held throughout and the first six bytes
  // were still zero.
  hold(KEY_FIRE + 10, true);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  send({0x00});  // any command ends fire-button monitoring
  EXPECT_EQ(ikbd.joy_mode, IKBD_JOY_MODE_OFF);
}

TEST_F(IkbdTest, JoystickKeycodeModeRepeats) {
  send({0x19, 10, 10, 2, 2, 5, 5});
  hold(KEY_LEFT, true);
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x4B, 0xCB}));
  clear_queue();
  IKBD_VBL();
  EXPECT_TRUE(queued().empty());
  int32_t now = int32_t(timeGetTime());
  // Moving the recorded times back stands in for waiting. At 500 ms held, a gap of 400 ms is too
  // short and 700 ms is enough; at 5000 ms held, 350 ms already repeats.
  ikbd.joy_key_start[0] = now - 500;  // before the breakpoint: repeats every half second
  ikbd.joy_key_last[0] = now - 400;
  IKBD_VBL();
  EXPECT_TRUE(queued().empty());
  ikbd.joy_key_last[0] = now - 700;
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x4B, 0xCB}));
  clear_queue();
  ikbd.joy_key_start[0] = now - 5000;  // after it: every 0.2 s
  ikbd.joy_key_last[0] = now - 350;
  IKBD_VBL();
  EXPECT_EQ(queued(), (Bytes{0x4B, 0xCB}));
}

TEST_F(IkbdTest, JoystickOffClearsTheSticksAndReportsNothing) {
  hold(KEY_UP + 10, true);
  IKBD_VBL();
  clear_queue();
  send({0x1A});
  EXPECT_EQ(stick[1], 0);
  hold(KEY_UP + 10, false);
  IKBD_VBL();
  send({0x16});
  EXPECT_TRUE(lines(600).empty());
}

TEST_F(IkbdTest, PauseHoldsOutputUntilTheNextByte) {
  send({0x87, 0x13});
  EXPECT_TRUE(lines(500).empty());
  EXPECT_GE(agenda_get_queue_pos(agenda_keyboard_replace), 0);  // the drain keeps its turn
  send({0x11});
  EXPECT_EQ(drain(), (Bytes{0xF6, 0x07, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IkbdTest, FullBufferDropsTheByteQueuedAfter1024) {
  // A period of 251 does not divide 1024, so lost or shifted bytes would break the comparison.
  for (int i = 0; i < 1025; i++) keyboard_buffer_write(uint8_t(i % 251));
  EXPECT_EQ(keyboard_buffer_length, MAX_KEYBOARD_BUFFER_SIZE);
  Bytes got = lines(1100 * 20);
  ASSERT_EQ(got.size(), 1024u);
  for (int i = 0; i < 1024; i++) ASSERT_EQ(got[size_t(i)], uint8_t(i % 251)) << i;
  EXPECT_EQ(agenda_get_queue_pos(agenda_keyboard_replace), -1);
}

TEST_F(IkbdTest, ColdResetEmptiesTheBufferAndRestoresDefaults) {
  send({0x12, 0x0F, 0x87});
  ikbd_reset(true);
  EXPECT_EQ(keyboard_buffer_length, 0);
  EXPECT_EQ(agenda_get_queue_pos(agenda_keyboard_replace), -1);
  EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_RELATIVE);
  EXPECT_EQ(ikbd.y_at_bottom, 0);
  EXPECT_EQ(ikbd.abs_max_x, 320);
  EXPECT_EQ(ikbd.abs_max_y, 200);
}

TEST_F(IkbdTest, SimulatedFormWithoutItsRomFallsBackAtTheNextReset) {
  HD6301.Init();  // no ROM image in the program folder
  EXPECT_EQ(HD6301.rom_loaded, 0);
  EXPECT_EQ(KVLConfig.Hd6301RomLoaded, 0);
  KVLOption.HD6301Emu = 1;
  // The missing ROM is noticed here: the reset clears the option, and commands are answered by the
  // ordinary emulation again.
  ikbd_reset(true);
  EXPECT_EQ(KVLOption.HD6301Emu, 0);
  EXPECT_EQ(reply({0x87}).size(), 8u);
}

}  // namespace
