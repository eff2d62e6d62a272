// The dialog base: the window it makes and takes down, the positions it loads clamped to the
// screen, the Visible key, and the registry of dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "dialog_fixture.h"
#include "app/dialog.h"
#include "app/xgui.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

namespace {

// Counts across calls and is not reset; the test below is the only one that reads it.
int events_seen = 0;
int count_events(void *, Window, XEvent *) {
  events_seen++;
  return 0;
}

using DialogTest = DialogGuiTest;

TEST_F(DialogTest, ShowMakesACentredRegisteredWindowAndHideTakesItDown) {
  TVemrDialog dlg;
  dlg.StandardHide();  // hidden: nothing to do
  ASSERT_EQ(0, dlg.StandardShow(200, 100, "Test Dialog", 3, ExposureMask, count_events));
  ASSERT_TRUE(dlg.IsVisible());
  EXPECT_EQ("Test Dialog", window_title(XD, dlg.Handle));
  // The window carries its procedure and its dialog's address as numbers in two properties, which
  // can be read back through the handle.
  EXPECT_EQ(long(count_events), GetProp(XD, dlg.Handle, cWinProc));
  EXPECT_EQ(long(&dlg), GetProp(XD, dlg.Handle, cWinThis));
  XMapWindow(XD, dlg.Handle);
  XSync(XD, False);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(XD, dlg.Handle, &a));
  EXPECT_EQ(200, a.width);
  EXPECT_EQ(100, a.height);
  int rx, ry;
  Window child;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame, so the origin is translated to the root window. On a screen of 1024 by 768 the centre
  // puts it at (412, 334).
  XTranslateCoordinates(XD, dlg.Handle, DefaultRootWindow(XD), 0, 0, &rx, &ry, &child);
  EXPECT_EQ((GetScreenWidth() - 200) / 2, rx);
  EXPECT_EQ((GetScreenHeight() - 100) / 2, ry);
  XSizeHints hints;
  long supplied;
  ASSERT_TRUE(XGetWMNormalHints(XD, dlg.Handle, &hints, &supplied));
  EXPECT_EQ(200, hints.max_width);  // fixed size
  // The centre is asked of the window manager as the program's own place.
  EXPECT_TRUE(hints.flags & PPosition);
  EXPECT_EQ((GetScreenWidth() - 200) / 2, hints.x);
  EXPECT_EQ((GetScreenHeight() - 100) / 2, hints.y);
  xs.pump(100);
  EXPECT_GT(events_seen, 0);  // the expose reached the dialog's procedure

  // The handle is kept because the properties are still asked for after hiding.
  Window w = dlg.Handle;
  dlg.StandardHide();
  EXPECT_FALSE(dlg.IsVisible());
  EXPECT_EQ(0, GetProp(XD, w, cWinProc));
  EXPECT_EQ(0u, dlg.IconPixmap);
}

TEST_F(DialogTest, PositionsAreClampedOnLoadingAndVisibleIsWrittenOnlyWithASection) {
  // The limits in the table hold only for this screen size: Left goes up to 924, which is 1024 -
  // 100, and Top up to 698, which is 768 - 70. FSLeft and FSTop stop earlier, at 540 and 410. The
  // lower limits are -100 and -70 for both pairs.
  ASSERT_EQ(1024, GetScreenWidth());
  ASSERT_EQ(768, GetScreenHeight());
  TempDir dir;
  std::string ini = dir / "test.ini";
  struct Case {
    const char *key;
    int stored, loaded;
  } cases[] = {
      {"Left", 5000, 924}, {"Left", -500, -100}, {"Left", 300, 300},  {"Top", 9999, 698},
      {"Top", -71, -70},   {"FSLeft", 541, 540}, {"FSLeft", -101, -100}, {"FSTop", -500, -70},
      {"FSTop", 411, 410}, {"FSTop", 12, 12},
  };
  for (const Case &c : cases) {
    ConfigStoreFile f(ini.c_str());
    f.SetInt("Dlg", c.key, c.stored);
    TVemrDialog dlg;
    dlg.Section = "Dlg";
    dlg.LoadPosition(&f);
    const int got = std::string(c.key) == "Left"     ? dlg.Left
                    : std::string(c.key) == "Top"    ? dlg.Top
                    : std::string(c.key) == "FSLeft" ? dlg.FSLeft
                                                     : dlg.FSTop;
    EXPECT_EQ(c.loaded, got) << c.key << "=" << c.stored;
    f.Close();
    // Each case starts with a new file, so a key stored by an earlier case cannot be loaded.
    remove(ini.c_str());
  }

  ConfigStoreFile f(ini.c_str());
  TVemrDialog none;
  none.SavePosition(false, &f);
  none.SaveVisible(&f);
  // The default of -1 differs from the 0 saved for a hidden dialog, so it shows that the key is
  // absent.
  EXPECT_EQ(-1, f.GetInt("", "Visible", -1));
  TVemrDialog named;
  named.Section = "Named";
  named.Left = 7;
  named.SavePosition(true, &f);  // the final save leaves Visible alone
  EXPECT_EQ(7, f.GetInt("Named", "Left", 0));
  EXPECT_EQ(-1, f.GetInt("Named", "Visible", -1));
  named.SavePosition(false, &f);
  EXPECT_EQ(0, f.GetInt("Named", "Visible", -1));
  f.Close();
}

TEST(DialogRegistry, AtMostTwentyDialogsAreRegistered) {
  // Dialogs registered earlier keep their places, so the new ones are expected from this index on.
  const int before = nVemrDialogs;
  std::vector<std::unique_ptr<TVemrDialog>> made;
  // Two more than the limit are made, so at least two find no place. Holding them by pointer keeps
  // their addresses fixed while the vector grows, as the comparison with DialogList needs.
  for (int i = 0; i < MAX_DIALOGS + 2; i++) made.push_back(std::make_unique<TVemrDialog>());
  EXPECT_EQ(MAX_DIALOGS, nVemrDialogs);
  for (int i = before; i < MAX_DIALOGS; i++) EXPECT_EQ(made[i - before].get(), DialogList[i]);
}

}  // namespace
