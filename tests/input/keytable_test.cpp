#include "host_keyboards.h"
#include "input_fixture.h"

namespace {

class KeyTableTest : public InputTest {
protected:
  void TearDown() override {
    EnableShiftSwitching = false;
    DestroyKeyTable();
  }
  // One host key event as the main window passes it on.
  static void key(int evdev, bool down) {
    SetKeyState(xkey(evdev), down, false);
    HandleKeyPress(unsigned(xkey(evdev)), !down, 0);
  }
  static void tap(int evdev) {
    key(evdev, true);
    key(evdev, false);
  }
  // The ST's left Shift, as the frame work brings it into line with the host's.
  static void st_left_shift(bool down) { HandleKeyPress(unsigned(VK_LSHIFT), !down, 2); }
};

struct LayoutCase {
  const char *host;
  uint32_t lang;
  std::vector<std::pair<int, int>> keys;  // Linux key number, ST scan code
};

TEST_F(KeyTableTest, HostLayoutsGiveTheirLanguagesScanCodes) {
  const LayoutCase cases[] = {
      {"us", KEYLANG_US,
       {{2, 2}, {12, 12}, {13, 13}, {16, 16}, {26, 26}, {30, 30}, {39, 39}, {40, 40}, {41, 41},
        {43, 43}, {44, 44}, {53, 53}, {1, 1}, {14, 14}, {15, 15}, {28, 28}, {57, 57}, {59, 59},
        {87, 99}, {88, 100}, {104, 98}, {109, 97}, {102, 71}, {103, 72}, {105, 75}, {106, 77},
        {108, 80}, {110, 82}, {111, 83}, {71, 103}, {74, 74}, {78, 78}, {82, 112}, {83, 113},
        {96, 114}, {98, 101}, {55, 102}, {29, 29}, {97, 29}, {42, 42}, {54, 54}, {56, 56},
        {58, 58}}},
      {"gb", KEYLANG_UK, {{3, 3}, {4, 4}, {40, 40}, {41, 41}, {43, 43}, {86, 96}, {53, 53}}},
      {"de", KEYLANG_GERMAN,
       {{2, 2}, {11, 11}, {12, 12}, {13, 13}, {21, 21}, {26, 26}, {27, 27}, {39, 39}, {40, 40},
        {41, 43}, {43, 41}, {44, 44}, {51, 51}, {52, 52}, {53, 53}, {86, 96}}},
      {"fr", KEYLANG_FRENCH,
       {{2, 2}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {12, 12}, {13, 53}, {16, 16}, {17, 17}, {26, 0},
        {27, 27}, {30, 30}, {39, 39}, {40, 40}, {43, 102}, {44, 44}, {50, 50}, {51, 51},
        {52, 52}, {53, 9}, {86, 96}}},
  };
  for (const LayoutCase &c : cases) {
    build_key_table(c.host, c.lang);
    for (auto k : c.keys) EXPECT_EQ(key_table[xkey(k.first)], k.second) << c.host << " key " << k.first;
  }
  EXPECT_EQ(key_table[VK_CONTROL], 29);
  EXPECT_EQ(key_table[VK_MENU], 56);
}

// X servers' keymaps also give KP_Decimal, plain, to key code 129 (the keypad comma of some
// keyboards); the keypad's own "." key, which has it shifted, still types the ST's keypad ".".
TEST_F(KeyTableTest, EveryKeyOfAFixedKeysymTakesItsScanCode) {
  load_host_keyboard("us");
  HostKeyMap.SetKey(xkey(121), {XK_KP_Decimal});
  UNIX_get_fake_VKs();
  KeyboardLangID = KEYLANG_US;
  InitKeyTable();
  EXPECT_EQ(key_table[xkey(83)], 113);
  EXPECT_EQ(key_table[xkey(121)], 113);
}

TEST_F(KeyTableTest, GermanSsharpAndDeadCircumflexTakeTheirKeys) {
  load_host_keyboard("de");
  // A key whose shifted symbol gives it an entry before the layout is applied.
  HostKeyMap.SetKey(xkey(41), {XK_dead_circumflex, XK_grave});
  UNIX_get_fake_VKs();
  KeyboardLangID = KEYLANG_GERMAN;
  InitKeyTable();
  EXPECT_EQ(key_table[xkey(12)], 12);
  EXPECT_EQ(key_table[xkey(41)], 43);
  EXPECT_EQ(key_table[xkey(13)], 13);
}

TEST_F(KeyTableTest, ShiftedSymbolNeverTakesAKeyThatHasAnEntry) {
  // On the French host "." is the shifted symbol of the ";" key: the base row
  // leaves that key's entry alone, and "/" (shifted ":") fills an empty one.
  build_key_table("fr", 0x30000 | 1);  // French layout, a variant that maps backslash to 43
  EXPECT_EQ(key_table[xkey(51)], 51);
  EXPECT_EQ(key_table[xkey(52)], 52);
}

TEST_F(KeyTableTest, PressAndReleaseSendMakeAndBreakCodes) {
  build_key_table("us", KEYLANG_US);
  tap(30);
  EXPECT_EQ(queued(), (Bytes{30, 30 | 0x80}));
  EXPECT_EQ(ST_Key_Down[30], 0);
  key(30, true);
  EXPECT_EQ(ST_Key_Down[30], 1);
  clear_queue();
  key(30, false);
  HandleKeyPress(unsigned(xkey(85)), false, 0);  // no ST key: ignored
  EXPECT_EQ(queued(), (Bytes{30 | 0x80}));
}

TEST_F(KeyTableTest, InputPauseAndJoystickMonitoringSwallowKeys) {
  build_key_table("us", KEYLANG_US);
  disable_input_vbl_count = 5;
  tap(30);
  EXPECT_TRUE(queued().empty());
  disable_input_vbl_count = 0;
  ikbd.joy_mode = IKBD_JOY_MODE_MONITOR;
  tap(30);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(ST_Key_Down[30], 0);
}

TEST_F(KeyTableTest, SimulatedKeyboardProcessorOnlySeesHeldKeys) {
  build_key_table("us", KEYLANG_US);
  KVLOption.HD6301Emu = 1;
  key(30, true);
  EXPECT_EQ(ST_Key_Down[30], 1);
  EXPECT_TRUE(queued().empty());
  KVLOption.HD6301Emu = 0;
}

TEST_F(KeyTableTest, ShiftSwitchingSendsTheExtraShiftCodes) {
  build_key_table("gb", KEYLANG_AUSTRALIA, true);
  ASSERT_TRUE(ShiftSwitchingAvailable);
  st_left_shift(true);
  clear_queue();
  tap(3);  // host Shift+2: the ST's Shift is wanted and already held
  EXPECT_EQ(queued(), (Bytes{40, 40 | 0x80}));
  clear_queue();
  tap(4);  // host Shift+3: the ST key is unshifted
  EXPECT_EQ(queued(), (Bytes{42 | 0x80, 43, 42, 43 | 0x80}));
  clear_queue();
  key(3, true);  // the release uses the row of the press, whatever the modifiers are by then
  st_left_shift(false);
  clear_queue();
  key(3, false);
  EXPECT_EQ(queued(), (Bytes{40 | 0x80}));
  EXPECT_EQ(ST_Key_Down[40], 0);
}

TEST_F(KeyTableTest, ShiftSwitchingAddsShiftForAnUnshiftedPress) {
  load_host_keyboard("de");
  HostKeyMap.SetKey(xkey(41), {XK_asciicircum, XK_degree});  // the layout without dead keys
  UNIX_get_fake_VKs();
  KeyboardLangID = KEYLANG_GERMAN;
  EnableShiftSwitching = true;
  InitKeyTable();
  tap(41);
  EXPECT_EQ(queued(), (Bytes{42, 41, 42 | 0x80, 41 | 0x80}));
  // Shift held, the "#" key: switched it is the ST's unshifted 13; flag 8 leaves it to the key table.
  st_left_shift(true);
  clear_queue();
  HandleKeyPress(unsigned(xkey(43)), false, 8);
  HandleKeyPress(unsigned(xkey(43)), true, 8);
  EXPECT_EQ(queued(), (Bytes{41, 41 | 0x80}));
  clear_queue();
  HandleKeyPress(unsigned(xkey(43)), false, 0);
  EXPECT_EQ(queued(), (Bytes{42 | 0x80, 13, 42}));
}

TEST_F(KeyTableTest, ShiftSwitchingTablesExistOnlyForLayoutsThatHaveEntries) {
  build_key_table("us", KEYLANG_US, true);
  EXPECT_FALSE(ShiftSwitchingAvailable);
  EXPECT_EQ(shift_key_table[0], nullptr);
  build_key_table("de", KEYLANG_GERMAN, false);
  EXPECT_TRUE(ShiftSwitchingAvailable);  // the choice can be offered
  EXPECT_EQ(shift_key_table[0], nullptr);
}

TEST_F(KeyTableTest, UpdateSTKeysReleasesEveryHeldKey) {
  build_key_table("us", KEYLANG_US);
  key(30, true);
  key(31, true);
  clear_queue();
  UpdateSTKeys();
  EXPECT_EQ(queued(), (Bytes{30 | 0x80, 31 | 0x80}));
  EXPECT_EQ(ST_Key_Down[30] + ST_Key_Down[31], 0);
}

TEST_F(KeyTableTest, HostKeyStates) {
  build_key_table("us", KEYLANG_US);
  SetKeyState(VK_RCONTROL, true, false);
  EXPECT_EQ(GetKeyState(VK_CONTROL), -1);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);  // no display: no pointer buttons
  SetKeyState(xkey(69), false, true);
  EXPECT_EQ(GetKeyStateSym(XK_Num_Lock), 1);
  TModifierStates m = GetLRModifierStates();
  EXPECT_TRUE(m.RControl);
  EXPECT_FALSE(m.LControl || m.LShift || m.RShift || m.LAlt || m.RAlt);
}

}  // namespace
