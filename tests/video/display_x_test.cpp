// The display back-end on X servers of its own (Xvfb) at depths 8, 15, 16 and 24: shared
// memory and plain images, the pixel formats, what reaches the window, and full screen.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/shell_services.h"
#include "video/host/xshell.h"
#include "cpu/stmemory.h"
#include "machine/mfp.h"
#include "tests/toolkit/xtest_display.h"
#include "toolkit/alert.h"
#include "toolkit/qvk.h"
#include "video/host/display_x.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"
#include "video_support.h"

namespace {

// An Xvfb of the test's own, started with extra arguments and, when run_as is set, under
// that user id; stopped when the object goes. Servers started side by side can race for a
// display number: a failed start is tried again.
struct Xvfb {
  pid_t pid = 0;
  Display *d = nullptr;

  Xvfb(int depth, const std::vector<std::string> &extra, uid_t run_as = 0) {
    for (int attempt = 0; attempt < 5 && !d; attempt++) {
      if (attempt) usleep(useconds_t(100000 * attempt));
      d = xvfb_open("800x600x" + std::to_string(depth), extra, run_as, &pid);
    }
  }
  ~Xvfb() { xvfb_close(d, pid); }
};

// The shell's part: the display connection, a main window with its context, and on 8-bit
// displays the private colormap.
void open_shell(Display *d) {
  draw_routines_init();
  XD = d;
  int scr = DefaultScreen(d);
  VemrWin = XCreateSimpleWindow(d, RootWindow(d, scr), 0, 0, 388, 294, 0, 0, 0);
  XMapWindow(d, VemrWin);
  DispGC = XCreateGC(d, VemrWin, 0, nullptr);
  if (!cWinProc) cWinProc = XUniqueContext();
  if (!cWinThis) cWinThis = XUniqueContext();
  if (!qvk::cModal) qvk::cModal = XUniqueContext();
  // A message box the display shows is closed at once, as a user would.
  qvk::set_timer(0, 1, 20, [](void *, Window, int) {
    if (alert.window && qvk::modal_result == 0) {
      qvk::send_event(XD, alert.window, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
    }
    return 0;
  }, nullptr);
  if (DefaultDepth(d, scr) == 8) {
    colormap = XCreateColormap(d, VemrWin, DefaultVisual(d, scr), AllocAll);
    for (int i = 0; i < 257; i++) {
      logpal[i] = 0;
    }
    for (int i = 0; i < 8; i++) logpal[i] = -1;
    XSetWindowColormap(d, VemrWin, colormap);
  }
  XSync(d, False);
}

void close_shell() {
  qvk::kill_timer(0, 1);
  Disp.Release();
  if (colormap) XFreeColormap(XD, colormap);
  colormap = 0;
  XFreeGC(XD, DispGC);
  XDestroyWindow(XD, VemrWin);
  XSync(XD, False);
  DispGC = nullptr;
  VemrWin = 0;
  XD = nullptr;
}

// Draws a low-resolution frame from ST memory (colour 1 in the left half of every line,
// colour 2 in the right half) and presents it.
void draw_test_frame() {
  vtest::make_ram(0x80000);
  xbios2 = 0x10000;
  for (uint32_t line = 0; line < 200; line++) {
    for (uint32_t g = 0; g < 20; g++) {
      uint32_t a = xbios2 + line * 160 + g * 8;
      vtest::ram_dpoke(a + (g < 10 ? 0 : 2), 0xFFFF);
    }
  }
  screen_res = 0;
  shifter_freq = 50;
  border = 0;
  STpal[0] = 0x000;
  STpal[1] = 0xF00;
  STpal[2] = 0x00F;
  init_screen();
  palette_convert_all();
  shifter_first_draw_line = 0;
  shifter_last_draw_line = 200;
  draw(false);
}

// Colour of a window pixel as 8-bit channels, 0xRRGGBB.
uint32_t window_colour(Display *d, int x, int y) {
  XImage *img = XGetImage(d, VemrWin, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFF;
  XColor c;
  c.pixel = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  XQueryColor(d, colormap ? colormap : DefaultColormap(d, DefaultScreen(d)), &c);
  return uint32_t((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
}

class DisplayX : public ::testing::TestWithParam<int> {};

TEST_P(DisplayX, SharedMemoryImageAndWhatReachesTheWindow) {
  int depth = GetParam();
  Xvfb x(depth, {});
  if (!x.d) GTEST_SKIP() << "no Xvfb at depth " << depth;
  open_shell(x.d);
  Disp.SetMethods(DISP_METHOD_XSHM, DISP_METHOD_X, 0);
  ASSERT_EQ(DISP_METHOD_XSHM, Disp.Init());
  EXPECT_EQ(depth == 8 ? 1 : depth <= 16 ? 2 : 4, BytesPerPixel);
  if (depth == 15 || depth == 16) {
    EXPECT_EQ(depth == 15, rgb555 == 1);
  }
  EXPECT_EQ(768, Disp.SurfaceWidth);
  EXPECT_EQ(540, Disp.SurfaceHeight);
  // The segment is this user's alone and already marked for removal.
  struct shmid_ds ds;
  ASSERT_EQ(0, shmctl(DispX.XSHM_Info.shmid, IPC_STAT, &ds));
  EXPECT_EQ(0600, ds.shm_perm.mode & 0777);
  EXPECT_TRUE(ds.shm_perm.mode & SHM_DEST);

  draw_test_frame();
  XSync(x.d, False);
  // The 320 x 200 picture is centred in the window's display area below the tool bar.
  int left = 2 + (388 - 4 - 320) / 2, top = 22 + (294 - 24 - 200) / 2;
  uint32_t red = window_colour(x.d, left + 10, top + 10);
  // Clear of the on-screen display's icon in the bottom right corner.
  uint32_t blue = window_colour(x.d, left + 300, top + 150);
  EXPECT_GE(red >> 16, 0xE0u) << std::hex << red;
  EXPECT_EQ(0u, red & 0xFFFF) << std::hex << red;
  EXPECT_GE(blue & 0xFF, 0xE0u) << std::hex << blue;
  EXPECT_EQ(0u, blue & 0xFFFF00) << std::hex << blue;
  close_shell();
}

TEST_P(DisplayX, PlainImageWhenSharedMemoryIsNotWanted) {
  int depth = GetParam();
  Xvfb x(depth, {});
  if (!x.d) GTEST_SKIP() << "no Xvfb at depth " << depth;
  open_shell(x.d);
  Disp.SetMethods(DISP_METHOD_X, 0);  // what "NOSHM" asks for
  ASSERT_EQ(DISP_METHOD_X, Disp.Init());
  EXPECT_EQ(reinterpret_cast<char *>(-1), DispX.XSHM_Info.shmaddr);  // no segment
  draw_test_frame();
  XSync(x.d, False);
  int left = 2 + (388 - 4 - 320) / 2, top = 22 + (294 - 24 - 200) / 2;
  EXPECT_GE(window_colour(x.d, left + 10, top + 10) >> 16, 0xE0u);
  close_shell();
}

// A main window smaller than the picture shows its middle part; one with no room below the
// tool bar shows nothing and the presentation still counts as done.
TEST(DisplayXServer, SmallWindows) {
  Xvfb x(24, {});
  if (!x.d) GTEST_SKIP() << "no Xvfb";
  open_shell(x.d);
  Disp.SetMethods(DISP_METHOD_X, 0);
  ASSERT_EQ(DISP_METHOD_X, Disp.Init());
  draw_test_frame();
  XResizeWindow(x.d, VemrWin, 164, 124);
  XSync(x.d, False);
  EXPECT_TRUE(draw_blit());
  XSync(x.d, False);
  // The middle of the picture, where red (left half) meets blue (right half).
  EXPECT_GE(window_colour(x.d, 2 + 78, 22 + 50) >> 16, 0xE0u);
  EXPECT_GE(window_colour(x.d, 2 + 82, 22 + 50) & 0xFF, 0xE0u);
  XResizeWindow(x.d, VemrWin, 100, 24);
  XSync(x.d, False);
  EXPECT_TRUE(draw_blit());
  close_shell();
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayX, ::testing::Values(8, 15, 16, 24),
                         [](const testing::TestParamInfo<int> &i) {
                           return "depth" + std::to_string(i.param);
                         });

TEST(DisplayXServer, WithoutTheExtensionAPlainImage) {
  Xvfb x(24, {"-extension", "MIT-SHM"});
  if (!x.d) GTEST_SKIP() << "no Xvfb";
  open_shell(x.d);
  Disp.SetMethods(DISP_METHOD_XSHM, DISP_METHOD_X, 0);
  EXPECT_EQ(DISP_METHOD_X, Disp.Init());
  close_shell();
}

// A server that may not attach the segment (it runs as another user and the segment is
// this user's alone) reports an X error during the attach; it is caught, not missed.
TEST(DisplayXServer, RefusedAttachFallsBackToAPlainImage) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to start the server as another user";
  Xvfb x(24, {}, 65534);
  if (!x.d) GTEST_SKIP() << "no Xvfb as user 65534";
  open_shell(x.d);
  Disp.SetMethods(DISP_METHOD_XSHM, DISP_METHOD_X, 0);
  EXPECT_EQ(DISP_METHOD_X, Disp.Init());
  EXPECT_EQ(0, DispX.XSHM_Attached);
  close_shell();
}

TEST(DisplayXServer, FullScreenOnlyWithVidMode) {
  Xvfb plain(24, {"-extension", "XFree86-VidModeExtension"});
  if (!plain.d) GTEST_SKIP() << "no Xvfb";
  XD = plain.d;
  EXPECT_FALSE(Disp.CanGoToFullScreen());
  Disp.ChangeToFullScreen();
  EXPECT_EQ(0, FullScreen);
  XD = nullptr;
}

}  // namespace
