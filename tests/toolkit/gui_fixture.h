#pragma once

#include <gtest/gtest.h>

#include "toolkit/qvk.h"
#include "xtest_display.h"

class GuiTest : public ::testing::Test {
 protected:
  TestDisplay xs;
  Display* d = nullptr;
  Window top = 0;

  void SetUp() override {
    d = xs.open();
    if (!d) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
    qvk::load_res(d);
  }
  void TearDown() override {
    if (!d) return;
    qvk::kill_all_timers();
    if (top) {
      qvk::destroy_children_of(top);
      XDestroyWindow(d, top);
    }
    qvk::free_res(d);
    // Every widget gave back what it took; a leak here would leave the next
    // test with the graphics context of a closed display.
    EXPECT_EQ(qvk::res_users, 0);
    qvk::res_users = 0;
    xs.close();
  }
  // A plain top-level window at (100, 100) to hold widgets.
  Window make_top(int w = 300, int h = 200) {
    XSetWindowAttributes swa;
    swa.background_pixel = qvk::col_bk;
    swa.override_redirect = True;
    top = XCreateWindow(d, DefaultRootWindow(d), 100, 100, unsigned(w), unsigned(h), 0,
                        CopyFromParent, InputOutput, CopyFromParent,
                        CWBackPixel | CWOverrideRedirect, &swa);
    XMapWindow(d, top);
    xs.pump(50);
    return top;
  }
};
