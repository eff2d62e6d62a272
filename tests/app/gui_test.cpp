/*
 * Drives the program's windows as a user would: fake pointer and key events go through the X
 * server, and the tests then read the globals, window sizes and return values that result.
 * Message-box tests queue their answer beforehand, because the call that opens a box returns only
 * after it has been answered. Main-window tests build the window in SetUp and must pump events
 * themselves, since nothing else dispatches them. Run state, shortcuts, the keyboard buffer and
 * the window settings are globals shared between tests, so tests set the ones they depend on and
 * put changed ones back.
 */
#include <gtest/gtest.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "dialog_fixture.h"
#include "app/mainwin.h"
#include "app/shortcuts.h"
#include "app/shell.h"
#include "app/wingeom.h"
#include "app/xgui.h"
#include "dialogs/harddiskman.h"
#include "input/ikbd.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/emudetect.h"
#include "machine/option.h"
#include "sound/sound.h"
#include "storage/gemdos.h"
#include "video/display.h"
#include "video/osd.h"
#include "machine/run.h"
#include "video/draw.h"
#include "video/shifter.h"
#include "support/clock.h"
#include "input/paste.h"
#include "toolkit/alert.h"
#include "toolkit/popup.h"
#include "toolkit/qvk.h"

namespace {

class ShellGuiTest : public DialogGuiTest {
 protected:
  // Steps still queued are dropped before the base fixture takes its own part down, and only when
  // there is a display.
  void TearDown() override {
    if (XD) clear_steps();
    DialogGuiTest::TearDown();
  }
  // Presses button `press` of the next message box (-1: the close box).
  void answer_with(int press) {
    // The steps are queued before the box exists and run while it is open. The first two do
    // nothing, so the answer comes at the third.
    script_steps({[] {}, [] {},
               [press] {
                 if (press < 0) {
                   qvk::send_event(XD, alert.window, qvk::XA_WM_PROTOCOLS,
                                   long(qvk::XA_WM_DELETE_WINDOW));
                 } else {
                   Window w = alert.buttons[press].win;
                   int rx, ry;
                   Window child;
                   // XTest moves the pointer in root-window coordinates, so the point (5, 5)
                   // inside the button is translated first. The screen argument -1 in the motion
                   // call means the screen the pointer is already on.
                   XTranslateCoordinates(XD, w, DefaultRootWindow(XD), 5, 5, &rx, &ry, &child);
                   XTestFakeMotionEvent(XD, -1, rx, ry, 0);
                   XTestFakeButtonEvent(XD, 1, True, 0);
                   XTestFakeButtonEvent(XD, 1, False, 0);
                 }
                 // Xlib buffers requests, so the fake events are pushed out to the server before
                 // the step ends.
                 XFlush(XD);
               }});
  }
};

}  // namespace

// Each case queues the answer, opens the box and compares the result and the number of buttons.
// The button count is read after the box has closed, from the state it leaves in alert.
TEST_F(ShellGuiTest, MessageBoxButtonsAndResults) {
  struct Case {
    unsigned flags;
    int press;  // -1: closed through the window manager
    int result;
    int buttons;
  };
  // The low digit picks the buttons: 0x24 is layout 4 (Yes, No) with icon bits 0x20. Closing the
  // box does not always mean cancel: it gives No for layout 4, Retry for layout 2 and Cancel for
  // layouts 1 and 5. Layout 9 gets a lone OK button, as layout 0 does.
  const Case cases[] = {
      {0x24, 0, IDYES, 2},  {0x24, 1, IDNO, 2},       {0x24, -1, IDNO, 2},
      {0x2, 2, IDIGNORE, 3}, {0x2, -1, IDRETRY, 3},   {0x0, 0, IDOK, 1},
      {0x1, -1, IDCANCEL, 2}, {0x3, 0, IDYES, 3},     {0x3, 2, IDCANCEL, 3},
      {0x5, 0, IDRETRY, 2},  {0x5, -1, IDCANCEL, 2},  {0x9, 0, IDOK, 1},
  };
  for (const Case& c : cases) {
    answer_with(c.press);
    EXPECT_EQ(MessageBox(0, "Question?", "Title", c.flags), c.result) << std::hex << c.flags;
    EXPECT_EQ(alert.button_count, c.buttons) << std::hex << c.flags;
    // Timers are stopped here so that none started during this box fires during the next one.
    qvk::kill_all_timers();
  }
}

TEST_F(ShellGuiTest, MessageBoxIconsComeFromTheFlags) {
  struct Case {
    unsigned flags;
    int icon;  // -1: none
  };
  // The second hex digit selects the icon: 0x10 to 0x40 map to 9, 8, 7 and 10, while 0x50 leaves
  // the box without one. The low digit is 0, so there is one button and answer_with(0) presses it.
  for (Case c : {Case{0x10, 9}, Case{0x20, 8}, Case{0x30, 7}, Case{0x40, 10}, Case{0x50, -1}}) {
    answer_with(0);
    MessageBox(0, "Text", "Title", c.flags);
    qvk::kill_all_timers();
    if (c.icon < 0) {
      EXPECT_EQ(alert.icon_group, nullptr);
    } else {
      EXPECT_EQ(alert.icon_group, &Ico32);
      EXPECT_EQ(alert.icon_index, c.icon);
      EXPECT_EQ(alert.window_icon_group, &Ico16);
      EXPECT_EQ(alert.height, 32 + 16 + 60);
    }
  }
}

TEST_F(ShellGuiTest, AlertPrintsBeforeTheBoxShows) {
  // The captured output is collected inside the step, while the box is still open. A message
  // printed only after the box closed would leave this string empty. The step then closes the box,
  // which lets Alert return.
  std::string printed_during_box;
  script_steps({[] {}, [&] {
                  fflush(stdout);
                  printed_during_box = testing::internal::GetCapturedStdout();
                  qvk::send_event(XD, alert.window, qvk::XA_WM_PROTOCOLS,
                                  long(qvk::XA_WM_DELETE_WINDOW));
                }});
  testing::internal::CaptureStdout();
  Alert("Something happened", "Notice", 0);
  EXPECT_EQ(printed_during_box, "Notice: Something happened\n");
}

TEST_F(ShellGuiTest, XErrorsArePrintedAndTheProgramGoesOn) {
  // The error handler belongs to the whole process, so the old one is kept and put back before the
  // checks.
  XErrorHandler old = XSetErrorHandler(HandleXError);
  testing::internal::CaptureStdout();
  XMapWindow(XD, 0x7654321);  // no such window
  // XMapWindow only queues a request, and its error comes back later. XSync waits for the server
  // to work through the queue, so the handler has run before the output is collected.
  XSync(XD, False);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  XSetErrorHandler(old);
  // rfind with position 0 can match only at the start, so this is a prefix test: what follows
  // BadWindow may vary.
  EXPECT_EQ(out.rfind("X Error, oh dear, things may be going wrong.\nBadWindow", 0), 0u) << out;
  EXPECT_EQ(XError.words[2], 0x7654321);  // the resource the failed request named
}

// The filters are given a stat record filled in by hand, so no real files are needed. For the
// cartridge 131072 bytes (128 x 1024) gives 0 and four bytes more gives 125. The ROM and disk
// filters are tried with upper-case names, and the folder filter answers 50 for TOS.IMG because
// the mode now says directory.
TEST_F(ShellGuiTest, CartridgeFilterWantsTheExactSize) {
  struct stat st = {};
  st.st_mode = S_IFREG;
  st.st_size = 131072;
  char name[] = "game.stc";
  EXPECT_EQ(cartfile_parse_routine(name, &st), 0);
  st.st_size = 131076;
  EXPECT_EQ(cartfile_parse_routine(name, &st), 125);
  char tos[] = "TOS.IMG";
  EXPECT_EQ(romfile_parse_routine(tos, &st), 125);
  char disk[] = "a.MSA";
  EXPECT_EQ(diskfile_parse_routine(disk, &st), 127);
  st.st_mode = S_IFDIR;
  EXPECT_EQ(folder_parse_routine(tos, &st), 50);
}

namespace {

// Gives each test a mapped main window with the keyboard focus and the run state stopped. No event
// loop runs behind it: after sending something a test calls pump or pump_until, or reads the queue
// itself.
class MainWindowTest : public ShellGuiTest {
 protected:
  // A writable array and a null-terminated argv, shaped like the arguments of main. They are
  // members so that the pointer stored in _argv stays valid for the whole test.
  char arg0[16] = "vemra";
  char* argv[2] = {arg0, nullptr};
  void SetUp() override {
    ShellGuiTest::SetUp();
    if (!XD) return;
    _argc = 1;
    _argv = argv;
    runstate = RUNSTATE_STOPPED;
    RunMessagePosted = false;
    // A failed ASSERT in SetUp keeps googletest from running the test body, so no test goes on
    // without a window.
    ASSERT_EQ(MakeGUI(), 1);
    InitKeyTable();
    XMapWindow(XD, VemrWin);
    // The window must be viewable before it is given the focus, or the server answers
    // XSetInputFocus with BadMatch.
    pump_until(MapNotify);
    XSetInputFocus(XD, VemrWin, RevertToParent, CurrentTime);
    pump(50);
  }
  // Dispatches events for ms milliseconds; returns the last main-window procedure result.
  int pump(int ms, int stop_on_result = -1) {
    // Only non-zero results from the main window are kept, so 0 means that it had nothing to
    // report. The stop test below looks at the result for whichever window the event was for.
    int last = 0;
    XEvent ev;
    unsigned end = timeGetTime() + unsigned(ms);
    // The signed difference keeps working when the millisecond counter wraps: with end at 5 and
    // the time at 0xFFFFFFFB it is still 10.
    while (int(end - timeGetTime()) > 0) {
      if (!qvk::wait_for_event(XD, &ev, 10)) continue;
      int r = ProcessEvent(&ev);
      if (ev.xany.window == VemrWin && r) last = r;
      // Returning at once keeps a later event from replacing the result, and leaves the events
      // behind it in the queue.
      if (stop_on_result >= 0 && r == stop_on_result) return r;
    }
    return last;
  }
  // Dispatches events until one of the given type has been handled for the main window. It gives
  // up silently after 200 rounds, about two seconds when nothing arrives, so callers cannot tell a
  // timeout from success.
  void pump_until(int type) {
    XEvent ev;
    for (int i = 0; i < 200; i++) {
      if (!qvk::wait_for_event(XD, &ev, 10)) continue;
      ProcessEvent(&ev);
      if (ev.type == type && ev.xany.window == VemrWin) return;
    }
  }
  // XTest works with key codes, so the symbol is looked up in the server's current layout. The
  // press and release go to whichever window has the focus, and nothing is handled until the
  // caller pumps.
  void key(KeySym sym) {
    KeyCode code = XKeysymToKeycode(XD, sym);
    XTestFakeKeyEvent(XD, code, True, 0);
    XTestFakeKeyEvent(XD, code, False, 0);
    XFlush(XD);
  }
};

}  // namespace

// Needs no display, since the screen width is an argument. The search starts at the chosen index
// and moves to smaller entries until one fits: index 3 at width 1024 rejects 1280 and settles on
// 960. The screen height plays no part.
TEST(WindowSizeTest, LargestChosenSizeThatFitsTheScreen) {
  struct Case {
    int res, index;
    bool borders;
    int screen_w, w, h;
  } const cases[] = {
      {0, 3, false, 1024, 960, 600},   // 1280 x 800 is too wide
      {2, 1, true, 1280, 768, 540},    // 1536 is too wide
      {0, 1, false, 400, 320, 200},    // narrower than every larger entry: the first
      {1, 0, false, 1024, 640, 200},   // medium resolution at its smallest
      {1, 1, true, 1024, 768, 540},
      {2, 0, false, 300, 640, 400},    // the row's first entry even when too wide
      {0, 9, false, 4000, 1280, 800},  // an index past the row: its last entry
      {0, 0, true, 1024, 384, 270},
  };
  for (const Case& c : cases) {
    WinSizeEntry e = WinSizeFor(c.res, c.index, c.borders, c.screen_w);
    EXPECT_EQ(e.x, c.w) << c.res << " " << c.index << " " << c.borders << " " << c.screen_w;
    EXPECT_EQ(e.y, c.h) << c.res << " " << c.index << " " << c.borders << " " << c.screen_w;
  }
}

TEST_F(MainWindowTest, WindowFollowsTheResolution) {
  // The border setting is a global, so it is saved here and put back once the border checks are
  // done.
  uint8_t old_border = border;
  border = 0;
  // Sets the resolution, asks for the resize and lets the events through before reading the size.
  // The size comes from the server, so it is what the window really has, not what was requested.
  auto size_for = [&](int res) {
    screen_res = res;
    VemrWinResize(0, 0);
    pump(150);
    XWindowAttributes wa;
    XGetWindowAttributes(XD, VemrWin, &wa);
    return std::make_pair(wa.width, wa.height);
  };
  // The window is the picture plus 4 across and 24 down, so 640 x 200 gives 644 x 224.
  EXPECT_EQ(size_for(1), std::make_pair(644, 224));
  EXPECT_FALSE(CanUse_400);
  EXPECT_EQ(size_for(2), std::make_pair(644, 424));
  EXPECT_TRUE(CanUse_400);  // the window holds the picture at double height
  EXPECT_EQ(DiskBut->x, 644 - 20);
  EXPECT_EQ(size_for(0), std::make_pair(324, 224));
  EXPECT_FALSE(CanUse_400);
  // Borders opening by themselves grow the window.
  border = 3;
  change_window_size_for_border_change(2, 3);
  pump(150);
  XWindowAttributes wa;
  XGetWindowAttributes(XD, VemrWin, &wa);
  // The resolution is still 0 from the last size_for call, so the 320 x 200 picture grows to 384 x
  // 270 with borders.
  EXPECT_EQ(wa.width, 384 + 4);
  EXPECT_EQ(wa.height, 270 + 24);
  border = old_border;
  // An extended monitor gives its own size, within the screen less the frame and tool bar.
  extended_monitor = 1;
  const int sw = GetScreenWidth(), sh = GetScreenHeight();
  // The first monitor fits: 800 + 4 by 600 + 24. The second is cut down to the full screen width,
  // and to a picture height of the screen less 59, to which the usual 24 is added.
  const struct {
    int w, h, want_w, want_h;
  } monitors[] = {{800, 600, 804, 624}, {4000, 3000, sw, sh - 59 + 24}};
  for (const auto& m : monitors) {
    em_width = m.w;
    em_height = m.h;
    EXPECT_EQ(size_for(2), std::make_pair(m.want_w, m.want_h)) << m.w << "x" << m.h;
  }
  // Left on, the extended monitor would go on overriding the size that belongs to the resolution.
  extended_monitor = 0;
  em_width = em_height = 0;
}

TEST_F(MainWindowTest, ModifierReachesTheStBeforeTheKeyTypedWithIt) {
  // Emptied first, so that the count checked below covers this test's bytes alone.
  keyboard_buffer_length = 0;
  KeyCode control = XKeysymToKeycode(XD, XK_Control_L), z = XKeysymToKeycode(XD, XK_z);
  // All four within one frame, as a quick tap gives them.
  XTestFakeKeyEvent(XD, control, True, 0);
  XTestFakeKeyEvent(XD, z, True, 0);
  XTestFakeKeyEvent(XD, z, False, 0);
  XTestFakeKeyEvent(XD, control, False, 0);
  XFlush(XD);
  pump(100);
  ASSERT_EQ(keyboard_buffer_length, 4);
  // Newest byte first: Control make, Z make, Z break, Control break.
  EXPECT_EQ(keyboard_buffer[3], 0x1D);
  EXPECT_EQ(keyboard_buffer[2], 0x2C);
  EXPECT_EQ(keyboard_buffer[1], 0xAC);
  EXPECT_EQ(keyboard_buffer[0], 0x9D);
  keyboard_buffer_length = 0;
}

TEST_F(MainWindowTest, KeysTypedReachTheKeyboardProcessor) {
  keyboard_buffer_length = 0;
  key(XK_a);
  pump(100);
  ASSERT_EQ(keyboard_buffer_length, 2);
  // Newest byte first: the make code of A, then its break code.
  EXPECT_EQ(keyboard_buffer[1], 0x1E);
  EXPECT_EQ(keyboard_buffer[0], 0x9E);
  keyboard_buffer_length = 0;
}

// The first call sets RunMessagePosted, and while it is set a second call sends nothing. Handling
// the message clears the flag, so a later request can be posted again.
TEST_F(MainWindowTest, RunRequestsArePostedOnceAndStartARun) {
  PostRunMessage();
  PostRunMessage();
  // The message travels through the server, so the round trip makes sure it is in the local queue
  // before XPending looks.
  XSync(XD, False);
  int messages = 0, run = 0;
  XEvent ev;
  while (XPending(XD)) {
    // Events are taken by hand here, not with pump, because each has to be inspected and counted
    // before it is dispatched.
    XNextEvent(XD, &ev);
    if (ev.type == ClientMessage && ev.xclient.message_type == RunVemraAtom) messages++;
    if (ProcessEvent(&ev) == WINPROC_RUN) run++;
  }
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(run, 1);
  EXPECT_FALSE(RunMessagePosted);

  // A request that arrives during a run stops it.
  runstate = RUNSTATE_RUNNING;
  PostRunMessage();
  pump(50);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  runstate = RUNSTATE_STOPPED;
}

// WINPROC_RUN is the signal to start a run; the window procedure returns it and starts nothing
// itself. The pump stops at that result, so the test ends with the state still stopped.
TEST_F(MainWindowTest, PauseWhileStoppedStartsARun) {
  key(XK_Pause);
  EXPECT_EQ(pump(150, WINPROC_RUN), WINPROC_RUN);
}

TEST_F(MainWindowTest, CloseRequestQuits) {
  Quitting = false;
  // No run is really going on, so the state stays at stopping until the test resets it.
  runstate = RUNSTATE_RUNNING;
  qvk::send_event(XD, VemrWin, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
  pump(50);
  EXPECT_TRUE(Quitting);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  runstate = RUNSTATE_STOPPED;
  Quitting = false;
}

// Follows fast_forward through its values: 3 when the press itself asked for the run, -1 once the
// release has asked it to stop, 3 again when a new press calls the stop off, and 0 after
// GUIRunEnd.
TEST_F(MainWindowTest, FastForwardPressedWhileStoppedStartsTheRunItsReleaseStops) {
  fast_forward = 0;
  fast_forward_change(true, false);
  EXPECT_EQ(fast_forward, 3);
  EXPECT_TRUE(RunMessagePosted);
  runstate = RUNSTATE_RUNNING;  // the run has started
  fast_forward_change(false, false);
  EXPECT_EQ(fast_forward, -1);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  // Pressed again before the run stopped: the stop is cancelled.
  fast_forward_change(true, false);
  EXPECT_EQ(fast_forward, 3);
  EXPECT_EQ(runstate, RUNSTATE_RUNNING);
  GUIRunEnd();
  EXPECT_EQ(fast_forward, 0);
  runstate = RUNSTATE_STOPPED;
  RunMessagePosted = false;
}

// The left-hand buttons have fixed places, 23 apart: the paste button at 115 is the sixth slot, 5
// x 23. The disk and information buttons keep their distance from the right edge, so at width 500
// they move to 480 and 365.
TEST_F(MainWindowTest, ToolBarButtonsArePlacedByTheWidth) {
  ASSERT_NE(RunBut, nullptr);
  ASSERT_NE(DiskBut, nullptr);
  EXPECT_EQ(RunBut->x, 0);
  EXPECT_EQ(FastBut->x, 23);
  EXPECT_EQ(PasteBut->x, 115);
  XResizeWindow(XD, VemrWin, 500, 300);
  // The buttons move when the window's size change is handled, so their geometry is read only
  // after pumping.
  pump(100);
  Window root;
  int x, y;
  unsigned w, h, bw, d;
  XGetGeometry(XD, DiskBut->win, &root, &x, &y, &w, &h, &bw, &d);
  EXPECT_EQ(x, 500 - 20);
  XGetGeometry(XD, InfBut->win, &root, &x, &y, &w, &h, &bw, &d);
  EXPECT_EQ(x, 500 - 135);
  EXPECT_EQ(w, 20u);
}

TEST_F(MainWindowTest, ToolBarMenuStaysOpenAndItsChoiceTakesEffect) {
  ASSERT_NE(PasteBut, nullptr);
  // Starts from a value other than the one the menu choice sets, so that the change can be seen.
  PasteSpeed = 2;
  // The right button on the paste button opens its menu below it.
  int rx, ry;
  Window child;
  XTranslateCoordinates(XD, PasteBut->win, DefaultRootWindow(XD), 5, 5, &rx, &ry, &child);
  XTestFakeMotionEvent(XD, -1, rx, ry, 0);
  XTestFakeButtonEvent(XD, 3, True, 0);
  XTestFakeButtonEvent(XD, 3, False, 0);
  XFlush(XD);
  pump(150);
  ASSERT_NE(pop.window, 0u);
  EXPECT_EQ(pop.menu.count, 11);
  // A second wait with no input would show a menu that closes by itself shortly after opening.
  pump(300);
  ASSERT_NE(pop.window, 0u);  // still open: nothing chosen yet
  // Choosing "Delay - 5" sets the speed the item stands for.
  XTranslateCoordinates(XD, pop.window, DefaultRootWindow(XD), 20, 1 + 5 * pop.item_height + 4, &rx, &ry, &child);
  XTestFakeMotionEvent(XD, -1, rx, ry, 0);
  XTestFakeButtonEvent(XD, 1, True, 0);
  XTestFakeButtonEvent(XD, 1, False, 0);
  XFlush(XD);
  pump(150);
  EXPECT_EQ(pop.window, 0u);
  // The click lands 4 pixels into the item with index 5, below a 1-pixel edge and five items. That
  // item is the delay of 5, stored as speed 6.
  EXPECT_EQ(PasteSpeed, 6);
  PasteSpeed = 2;
}

namespace {

// One shortcut on one key, held through one check and released through the next.
struct CutActionCase {
  int action;
  int run;  // the run state while the key is held
  // May be empty. It runs just before the key goes down, to put the globals into a state in which
  // the effect can be seen.
  std::function<void()> setup;
  std::function<bool()> pressed, released;  // released: null when nothing is to be seen
};

// Compares the whole buffer, so an extra byte fails as well as a missing one. New bytes go in at
// index 0, hence the walk down from the end: 0x9E at 0 and 0x1E at 1 read as 0x1E, 0x9E.
bool buffer_holds(std::initializer_list<int> codes) {
  // Oldest first, as the ST reads them.
  std::vector<int> got;
  for (int i = keyboard_buffer_length - 1; i >= 0; i--) got.push_back(keyboard_buffer[i]);
  return got == std::vector<int>(codes);
}

}  // namespace

// Resets what one shortcut case may leave set. A RunMessagePosted left true would make the next
// start or stop case pass without its shortcut doing anything.
void clear_run_state() {
  Quitting = false;
  RunMessagePosted = false;
  fast_forward = slow_motion = 0;
  fast_forward_stuck_down = false;
}

// Binds each action in turn to F9, then runs ShortcutsCheck once with the key down and once with
// it up, looking at the action's effect after each.
TEST_F(MainWindowTest, ShortcutActionsTakeEffect) {
  const int key = XKeysymToKeycode(XD, XK_F9);
  const int a = XKeysymToKeycode(XD, XK_a);
  // The low byte is the ST key code 0x10, and 0x100 asks for Shift. That is why the
  // typed-character case expects a Shift make and break around 0x10 and 0x90.
  const uint32_t shifted_q = 0x10 | 0x100;
  unsigned normal = CpuNormalHz, speed = n_cpu_cycles_per_second;
  // Declared ahead of the table because a setup function holds a reference to it.
  TempDir hd;  // drive C:'s folder
  const CutActionCase cases[] = {
      {CUT_FAST_FORWARD, RUNSTATE_RUNNING, {}, [] { return fast_forward == 1; },
       [] { return fast_forward == 0; }},
      {51, RUNSTATE_RUNNING, {}, [] { return fast_forward == 1 && fast_forward_stuck_down; },
       [] { return fast_forward == 1; }},  // sticky: stays on when released
      {33, RUNSTATE_RUNNING, {}, [] { return slow_motion == 1; }, [] { return slow_motion == 0; }},
      {CUT_START, RUNSTATE_STOPPED, {}, [] { return RunMessagePosted; }, nullptr},
      {CUT_STOP, RUNSTATE_RUNNING, {}, [] { return RunMessagePosted; }, nullptr},
      {CUT_TOGGLE_RUN, RUNSTATE_STOPPED, {}, [] { return RunMessagePosted; }, nullptr},
      {9, RUNSTATE_RUNNING, {}, [] { return vemr_mousemode == 1; }, nullptr},
      {12, RUNSTATE_STOPPED, [] { sound_mode = 2; },
       [] { return sound_mode == 0 && sound_last_mode == 2; }, nullptr},
      {14, RUNSTATE_RUNNING, [] { osd_scroller_finish_time = timeGetTime() + 10000; },
       [] { return osd_scroller_finish_time == 0; }, nullptr},
      // No video-mode extension on this server: full screen is not offered, nothing changes.
      {CUT_TOGGLE_FULLSCREEN, RUNSTATE_RUNNING, {},
       [] { return !Disp.GoToFullscreenOnRun && runstate == RUNSTATE_RUNNING; }, nullptr},
      {18, RUNSTATE_RUNNING, {}, [] { return CutButtonDown[0] == 1; },
       [] { return CutButtonDown[0] == 0; }},
      {19, RUNSTATE_STOPPED, {}, [] { return CutButtonDown[1] == 1; },
       [] { return CutButtonDown[1] == 0; }},
      {22, RUNSTATE_RUNNING, [] { CpuNormalHz = 8000000; n_cpu_cycles_per_second = 16000000; },
       [] { return n_cpu_cycles_per_second == 8000000; }, nullptr},
      {CUT_EXIT, RUNSTATE_STOPPED, {}, [] { return Quitting; }, nullptr},
      {CUT_SCREENSHOT, RUNSTATE_RUNNING, [] { DoSaveScreenShot = 0; },
       [] { return DoSaveScreenShot == 1; }, nullptr},
      {43, RUNSTATE_RUNNING, [] { DoSaveScreenShot = 0; }, [] { return DoSaveScreenShot == 2; },
       [] { return DoSaveScreenShot == 0; }},
      {34, RUNSTATE_RUNNING, [] { overscan = 0; }, [] { return overscan == 50; }, nullptr},
      {38, RUNSTATE_RUNNING, {},
       [] { return int(CutPauseUntilSysEx_Time - timeGetTime()) > 4000; }, nullptr},
      {42, RUNSTATE_RUNNING, [] { PasteText = "abc"; }, [] { return PasteText.Empty(); }, nullptr},
      {49, RUNSTATE_RUNNING, [] { Joy[0].ToggleKey = 0; }, [] { return Joy[0].ToggleKey == 1; },
       nullptr},
      // Hard drives off: the mount table follows at once.
      {231, RUNSTATE_RUNNING,
       [&hd] {
         // The drive is mounted as C: before the key press, so that an empty mount slot 2
         // afterwards can only come from the shortcut.
         HardDiskMan.nDrives = 0;
         HardDiskMan.NewDrive(hd.path.c_str());
         HardDiskMan.DisableHardDrives = false;
         HardDiskMan.update_mount();
       },
       [] { return HardDiskMan.DisableHardDrives && !mount_flag[2]; }, nullptr},
      {CUT_PRESS_ST_KEY, RUNSTATE_RUNNING, [] { keyboard_buffer_length = 0; },
       [] { return buffer_holds({0x1E}); }, [] { return buffer_holds({0x1E, 0x9E}); }},
      {CUT_TYPE_ST_CHAR, RUNSTATE_RUNNING, [] { keyboard_buffer_length = 0; },
       [] {
         // Shift goes down around the character and up again.
         return buffer_holds({ST_KEY_LSHIFT, 0x10, 0x90, ST_KEY_LSHIFT | 0x80});
       },
       nullptr},
  };
  for (const CutActionCase &c : cases) {
    Cuts.DeleteAll(true);
    TYPE_SHORTCUTINFO inf;
    inf.macro_names = &CutsStrings;
    ClearSHORTCUTINFO(&inf);
    inf.ids[0] = uint16_t(key);
    inf.action = uint8_t(c.action);
    inf.st_key = uint16_t(a);
    inf.st_char = shifted_q;
    Cuts.Add(inf);
    UpdateDisableIfDownLists();
    // This check runs with the key up and before the state is cleared, so whatever it does is
    // wiped before the case's own setup.
    ShortcutsCheck();
    clear_run_state();
    bAppActive = true;
    // An empty std::function tests false, and calling one would throw.
    if (c.setup) c.setup();
    runstate = c.run;
    // Writes the key state directly, without an X event, so the outcome does not depend on focus
    // or on the timing of the server.
    SetKeyState(key, true, false);
    ShortcutsCheck();
    EXPECT_TRUE(c.pressed()) << "action " << c.action << " pressed";
    SetKeyState(key, false, false);
    ShortcutsCheck();
    if (c.released) {
      EXPECT_TRUE(c.released()) << "action " << c.action << " released";
    }
    runstate = RUNSTATE_STOPPED;
    // Action 9 turns the mouse mode on, so it is switched off before the next case.
    SetVemrMouseMode(0);
  }
  Cuts.DeleteAll(true);
  UpdateDisableIfDownLists();
  ShortcutsCheck();
  clear_run_state();
  HardDiskMan.nDrives = 0;
  HardDiskMan.DisableHardDrives = false;
  HardDiskMan.update_mount();
  // The speed case sets both clock values, so the ones saved at the start go back.
  CpuNormalHz = normal;
  n_cpu_cycles_per_second = speed;
  keyboard_buffer_length = 0;
  PasteText = "";
  pump(50);
}

// Here the keys do come through the X server, so the path from event to ST keyboard is tested. Q
// is typed before A, so bytes from Q would show up in the buffer comparison.
TEST_F(MainWindowTest, AKeyBoundToAShortcutIsNotTypedIntoTheSt) {
  TYPE_SHORTCUTINFO inf;
  inf.macro_names = &CutsStrings;
  ClearSHORTCUTINFO(&inf);
  inf.ids[0] = uint16_t(XKeysymToKeycode(XD, XK_q));
  inf.action = 18;
  Cuts.Add(inf);
  UpdateDisableIfDownLists();
  ShortcutsCheck();
  keyboard_buffer_length = 0;
  key(XK_q);
  key(XK_a);
  pump(100);
  EXPECT_TRUE(buffer_holds({0x1E, 0x9E}));  // A only
  keyboard_buffer_length = 0;
  Cuts.DeleteAll(true);
  ShortcutsCheck();
}

TEST_F(MainWindowTest, OnlyTheProgramsOwnRunAndSnapshotRequestsAreActedOn) {
  // A second connection to the same display acts as a separate client.
  Display* other = XOpenDisplay(DisplayString(XD));
  ASSERT_NE(other, nullptr);
  // Builds a request as another program could send it, with the same token in data items 1 to 3.
  // XSendEvent with an empty event mask delivers to the client that created the window, whoever
  // sends it.
  auto forge = [&](Atom type, long l0, long token) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = VemrWin;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    for (int i = 1; i <= 3; i++) ev.xclient.data.l[i] = token;
    XSendEvent(other, VemrWin, False, 0, &ev);
    XFlush(other);
  };
  // A request of ours waits, and another client sends one of its own: only ours starts a run.
  RunMessagePosted = true;
  forge(RunVemraAtom, 0, 0);
  forge(RunVemraAtom, 0, 0x12345678);
  EXPECT_EQ(pump(150, WINPROC_RUN), 0);
  // A foreign message must not use up the flag either, or the program's own waiting request would
  // be lost.
  EXPECT_TRUE(RunMessagePosted);
  // Cleared by hand, because PostRunMessage sends nothing while a request counts as posted.
  RunMessagePosted = false;
  PostRunMessage();
  EXPECT_EQ(pump(150, WINPROC_RUN), WINPROC_RUN);
  // A forged snapshot load during a run leaves the run alone; our own stops it first.
  runstate = RUNSTATE_RUNNING;
  forge(LoadSnapShotAtom, 207, 0);
  pump(100);
  EXPECT_EQ(runstate, RUNSTATE_RUNNING);
  PostLoadSnapShotMessage(207);
  pump(100);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
  // Drop the request the window sent itself again while the run stops: carrying out the load
  // is the snapshot tests' part.
  XSync(XD, False);
  XEvent ev;
  // XCheckTypedWindowEvent does not wait: it returns False once no such event is queued, which
  // ends the loop.
  while (XCheckTypedWindowEvent(XD, VemrWin, ClientMessage, &ev)) {
  }
  runstate = RUNSTATE_STOPPED;
  XCloseDisplay(other);
}

TEST_F(MainWindowTest, WindowSizeForEachResolutionBorderAndSize) {
  // The table holds only for a screen 1024 wide, since the width decides which sizes are passed
  // over.
  ASSERT_EQ(GetScreenWidth(), 1024);
  uint8_t old_border = border;
  struct Case {
    int res, border, index;
    int w, h;  // the window: picture + 4 by picture + 24
  } const cases[] = {
      {0, 0, 0, 324, 224},  {0, 0, 1, 644, 424},  {0, 0, 2, 964, 624},
      {0, 0, 3, 964, 624},  // 1280 is wider than the screen: the next smaller size
      {1, 0, 0, 644, 224},  {1, 0, 1, 644, 424},  {1, 0, 2, 644, 424},
      {2, 0, 0, 644, 424},  {2, 0, 1, 644, 424},
      {0, 1, 0, 388, 294},  {0, 1, 1, 772, 564},  {0, 1, 3, 772, 564},
      {1, 1, 0, 772, 294},  {2, 1, 0, 772, 564},  {2, 1, 1, 772, 564},
  };
  for (const Case& c : cases) {
    screen_res = c.res;
    border = uint8_t(c.border);
    // The chosen size is remembered per resolution, so the index goes into the slot of the
    // resolution under test. For resolution 0 with borders, index 3 is too wide and falls back to
    // 768 x 540, which makes the window 772 x 564.
    WinSizeForRes[c.res] = c.index;
    VemrWinResize(0, 0);
    pump(100);
    Window root;
    int x, y;
    unsigned w, h, bw, depth;
    XGetGeometry(XD, VemrWin, &root, &x, &y, &w, &h, &bw, &depth);
    EXPECT_EQ(int(w), c.w) << c.res << " " << c.border << " " << c.index;
    EXPECT_EQ(int(h), c.h) << c.res << " " << c.border << " " << c.index;
  }
  // Size choices are globals too; index 0 is the smallest size for each resolution.
  for (int& i : WinSizeForRes) i = 0;
  border = old_border;
}
