// A tool dialog's test: the X server, the shell's colours and icons and the toolkit's
// resources, given back afterwards.
#ifndef VEMRA_TESTS_APP_DIALOG_FIXTURE_H
#define VEMRA_TESTS_APP_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include "../toolkit/xtest_display.h"
#include "app/xgui.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

// The X server with the shell's colours and icons and the toolkit's resources.
struct GuiSession {
  TestDisplay xs;
  // False when no X server can be had.
  bool open() {
    XD = xs.open();
    if (!XD) return false;
    InitColoursAndIcons();
    qvk::load_res(XD);
    return true;
  }
  void close() {
    if (!XD) return;
    qvk::kill_all_timers();
    CleanupGUI();
    qvk::free_res(XD);
    xs.close();
    XD = nullptr;
  }
};

class DialogGuiTest : public ::testing::Test {
 protected:
  GuiSession gui;
  TestDisplay &xs = gui.xs;
  void SetUp() override {
    if (!gui.open()) GTEST_SKIP() << "no X server: DISPLAY cannot be opened and Xvfb could not be started";
  }
  void TearDown() override { gui.close(); }
};

#endif
