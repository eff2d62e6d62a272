// An open pop-up menu and a shown hint do not stop the emulation: while they
// are there, the run loop's frames go on, serving their X events and the
// toolkit's timers from the frame hook, and the ST's 200 Hz counter advances.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <string>

#include "../toolkit/xtest_display.h"
#include "app/gui.h"
#include "headless.h"
#include "machine/run.h"
#include "toolkit/hints.h"
#include "toolkit/popup.h"
#include "toolkit/qvk.h"

namespace {

const uint32_t HZ_200 = 0x4BA;  // the ST's 200 Hz system counter

std::string tos_image() { return std::string(VEMRA_EMUTOS); }

int menu_messages = 0;
int menu_np(qvk_popup*, int, int) {
  menu_messages++;
  return 0;
}

}  // namespace

TEST(NonBlocking, FramesGoOnWhileAMenuAndAHintAreOpen) {
  if (access(tos_image().c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos_image();
  TestDisplay xs;
  XD = xs.open();
  if (!XD) GTEST_SKIP() << "no X server";
  qvk::load_res(XD);
  HeadlessOptions o;
  o.tos = tos_image();
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(150);  // TOS is up and counting

  // A window with a hint under the pointer, and a menu open elsewhere.
  XSetWindowAttributes swa;
  swa.override_redirect = True;
  swa.background_pixel = qvk::col_bk;
  Window w = XCreateWindow(XD, DefaultRootWindow(XD), 100, 100, 200, 100, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &swa);
  XMapWindow(XD, w);
  XTestFakeMotionEvent(XD, -1, 150, 150, 0);
  XSync(XD, False);
  hints.XD = XD;
  hints.add(w, "A hint while the ST runs", 0);
  hints.start();
  disable_speed_limiting = false;  // frames at their real pace
  struct Phase {
    const char* what;
    bool menu;
  } const phases[] = {{"hint", false}, {"menu", true}};
  for (const Phase& p : phases) {
    if (p.menu) {
      // An open menu keeps hints away; it is served by the frame hook too.
      pop.menu.Add("First", -1, 1);
      pop.menu.Add("Second", -1, 2);
      pop.create(XD, 0, 600, 100, menu_np, nullptr);
      ASSERT_NE(pop.window, 0u);
    }
    uint32_t before = headless_lpeek(HZ_200);
    uint32_t ms = headless_run_frames(100);
    uint32_t after = headless_lpeek(HZ_200);
    // 100 frames of 50 or 60 Hz are 400 or 333 ticks of the counter.
    EXPECT_GE(ms, 1500u) << p.what;
    EXPECT_GE(after - before, 325u) << p.what;
    EXPECT_LE(after - before, 410u) << p.what;
    if (p.menu) {
      EXPECT_NE(pop.window, 0u);
      EXPECT_EQ(qvk::popup_active, pop.window);
      EXPECT_EQ(menu_messages, 0);
      EXPECT_EQ(hints.window, 0u);
    } else {
      // The hint came during those frames, after its half second.
      EXPECT_NE(hints.window, 0u);
    }
    xs.screenshot(p.menu ? "nonblocking_menu" : "nonblocking_hint");
  }

  pop.close(true);
  hints.stop();
  hints.hints.DeleteAll();
  hints.XD = nullptr;
  qvk::kill_all_timers();
  XDestroyWindow(XD, w);
  qvk::free_res(XD);
  xs.close();
  XD = nullptr;
}
