// A tool dialog's test: the X server, the shell's colours and icons and the toolkit's
// resources, given back afterwards.
#ifndef VEMRA_TESTS_APP_DIALOG_FIXTURE_H
#define VEMRA_TESTS_APP_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include "../toolkit/xtest_display.h"
#include "app/xgui.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

class DialogGuiTest : public ::testing::Test {
 protected:
  TestDisplay xs;
  void SetUp() override {
    XD = xs.open();
    if (!XD) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
    InitColoursAndIcons();
    qvk::load_res(XD);
  }
  void TearDown() override {
    if (!XD) return;
    qvk::kill_all_timers();
    CleanupGUI();
    qvk::free_res(XD);
    xs.close();
    XD = nullptr;
  }
};

#endif
