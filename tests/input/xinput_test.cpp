// The input code on a real X server: the key map read from the display, the pointer's
// buttons and the request for the primary selection.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "../toolkit/xtest_display.h"
#include "machine/shell_services.h"
#include "video/host/xshell.h"
#include "input/hostkeys.h"
#include "input/keytable.h"
#include "input/paste.h"

namespace {

// XD and VemrWin are globals through which the input code reaches the server, so they are set
// before each test and cleared before the display closes.
class XInputTest : public ::testing::Test {
protected:
  TestDisplay xs;
  Display *d = nullptr;
  void SetUp() override {
    d = xs.open();
    if (!d) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
    XD = d;
    VemrWin = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no window or connection to release.
    if (!d) return;
    XDestroyWindow(d, VemrWin);
    VemrWin = 0;
    XD = nullptr;
    xs.close();
  }
};

TEST_F(XInputTest, KeyMapComesFromTheDisplayAndAgreesWithXlib) {
  UNIX_get_fake_VKs();
  // XK_a and XK_A sit on one key, so the map must find shifted symbols as well as plain ones.
  const KeySym syms[] = {XK_a, XK_A, XK_1, XK_exclam, XK_space, XK_Return, XK_Shift_L,
                         XK_Control_R, XK_KP_7, XK_KP_Home, XK_F12, XK_backslash, XK_grave};
  for (KeySym s : syms) EXPECT_EQ(HostKeyMap.Code(s), int(XKeysymToKeycode(d, s))) << XKeysymToString(s);
  EXPECT_EQ(VK_LSHIFT, int(XKeysymToKeycode(d, XK_Shift_L)));
  KeyboardLangID = KEYLANG_US;
  EnableShiftSwitching = false;
  InitKeyTable();
  // The table is indexed by host keycode and gives the ST scan code: 30 is 0x1E, the A key.
  EXPECT_EQ(key_table[XKeysymToKeycode(d, XK_a)], 30);
  EXPECT_EQ(key_table[XKeysymToKeycode(d, XK_Escape)], 1);
  EXPECT_EQ(host_pointer_buttons(), 0u);
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(XInputTest, PasteAsksTheSelectionOwner) {
  EXPECT_FALSE(paste_request_selection());
  Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSetSelectionOwner(d, XA_PRIMARY, owner, CurrentTime);
  // The server sends SelectionRequest to the owner whatever its event mask; the owner is on this
  // same connection, so the request lands in the test's own queue.
  XSelectInput(d, owner, NoEventMask);
  PasteIntoSTAction(1);
  XSync(d, False);
  XEvent ev;
  bool asked = false;
  // Waits about a second at most: 100 rounds of 10 ms.
  for (int i = 0; i < 100 && !asked; i++) {
    while (XPending(d)) {
      XNextEvent(d, &ev);
      if (ev.type == SelectionRequest && ev.xselectionrequest.requestor == VemrWin &&
          ev.xselectionrequest.target == XA_STRING)
        asked = true;
    }
    if (!asked) usleep(10000);
  }
  EXPECT_TRUE(asked);
  XDestroyWindow(d, owner);
}

}  // namespace
