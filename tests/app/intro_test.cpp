// The first-run introduction, answered box by box and chooser by chooser as a user would: the
// TOS image chosen until one loads, the home folder with its blank disk, the hard drives.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "../toolkit/xtest_display.h"
#include "app/intro.h"
#include "app/xgui.h"
#include "dialogs/diskman.h"
#include "dialogs/harddiskman.h"
#include "machine/mmu.h"
#include "machine/tos.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/configstorefile.h"
#include "toolkit/alert.h"
#include "toolkit/fileselect.h"
#include "toolkit/qvk.h"

namespace {

struct Answer {
  enum Kind { BOX, FILE, FOLDER, CANCEL, CLOSE } kind;
  int button;
  std::string name;
};
Answer box(int button) { return {Answer::BOX, button, ""}; }
Answer file(const std::string& name) { return {Answer::FILE, 0, name}; }
Answer folder(const std::string& name) { return {Answer::FOLDER, 0, name}; }
Answer cancel() { return {Answer::CANCEL, 0, ""}; }
Answer close_box() { return {Answer::CLOSE, 0, ""}; }

bool viewable(Window w) {
  XWindowAttributes wa;
  return w && XGetWindowAttributes(XD, w, &wa) && wa.map_state == IsViewable;
}

class IntroTest : public ::testing::Test {
 protected:
  TestDisplay xs;
  TempDir dir;
  std::vector<Answer> answers;
  size_t next = 0;
  int rest = 0;
  int ticks = 0;  // a box or chooser that never comes fails the test after about 30 s
  std::vector<std::string> titles;  // of the boxes answered, in order
  std::vector<bool> st_picture;     // whether each showed the ST's picture

  void SetUp() override {
    XD = xs.open();
    if (!XD) GTEST_SKIP() << "no X server";
    std::string tos = std::string(VEMRA_EMUTOS);
    if (access(tos.c_str(), R_OK) != 0) GTEST_SKIP() << "no TOS image at " << tos;
    InitColoursAndIcons();
    qvk::load_res(XD);
    ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_0), 0u);
    ASSERT_TRUE(make_Rom());
    RunDir = dir.path.c_str();
    std::filesystem::copy_file(tos, dir / "etos.img");
    dir.Write("bad.img", "not a TOS image");
    forget_hard_drives();
  }
  void TearDown() override {
    if (!XD) return;
    clear_steps();
    FloppyDrive[0].RemoveDisk();
    forget_hard_drives();
    free_Mem();
    free_Rom();
    qvk::kill_all_timers();
    CleanupGUI();
    qvk::free_res(XD);
    xs.close();
    XD = nullptr;
  }

  // Acts on the next answer once its window is up, then waits a little for it to go.
  void step() {
    if (next < answers.size()) {
      if (rest > 0) {
        rest--;
      } else if (act(answers[next])) {
        next++;
        rest = 4;
      }
    }
    // Done, or given up: the steps end, and a loop still open ends with them.
    if (next < answers.size() && ++ticks < 500) script_steps_add([this] { step(); });
  }
  bool act(const Answer& a) {
    if (a.kind == Answer::BOX || a.kind == Answer::CLOSE) {
      if (!viewable(alert.window)) return false;
      titles.push_back(window_title(XD, alert.window));
      st_picture.push_back(alert.icon_group == &Ico64 && alert.icon_index == 0);
      if (a.kind == Answer::CLOSE) {
        qvk::send_event(XD, alert.window, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
      } else {
        xs.click(alert.buttons[a.button].win, 5, 5);
      }
      XFlush(XD);
      return true;
    }
    if (!viewable(fileselect.Win)) return false;
    if (a.kind == Answer::CANCEL) {
      xs.click(fileselect.cancel_but.win, 5, 5);
      return true;
    }
    XSetInputFocus(XD, fileselect.fil_ed.win, RevertToParent, CurrentTime);
    xs.key(XK_a, ControlMask);
    xs.key(XK_BackSpace);
    xs.type(a.name.c_str());
    if (a.kind == Answer::FILE) {
      xs.key(XK_Return);
    } else {
      xs.click(fileselect.choose_fol_but.win, 5, 5);
    }
    return true;
  }
  int run(std::vector<Answer> list) {
    answers = std::move(list);
    next = 0;
    rest = 2;
    ticks = 0;
    titles.clear();
    st_picture.clear();
    script_steps({});
    step();
    int r = VemraIntro();
    clear_steps();
    EXPECT_EQ(next, answers.size()) << "answers left over";
    return r;
  }
  static void forget_hard_drives() {
    HardDiskMan.nDrives = 0;
    HardDiskMan.update_mount();
  }
  static int mounted() {
    int n = 0;
    for (int d = 2; d < 26; d++) n += mount_flag[d] ? 1 : 0;
    return n;
  }
  // The rest of the first start: the settings loaded (which mounts the drives) and saved at
  // the end; then a second start reads the drives back from the file.
  void restart() {
    std::string ini = dir / "vemra.ini";
    {
      ConfigStoreFile f(ini.c_str());
      HardDiskMan.LoadData(true, &f);
      HardDiskMan.SaveData(true, &f);
    }
    forget_hard_drives();
    ConfigStoreFile f(ini.c_str());
    HardDiskMan.LoadData(true, &f);
  }
};

}  // namespace

TEST_F(IntroTest, ClosingTheWelcomeBoxAbortsTheStart) {
  EXPECT_EQ(run({close_box()}), 1);
  EXPECT_EQ(titles, std::vector<std::string>{"Welcome to Vemra"});
}

TEST_F(IntroTest, ATosImageAHomeFolderWithABlankDiskAndTenHardDrives) {
  std::filesystem::create_directory(dir / "home");
  std::vector<Answer> list = {box(0), box(0), file("bad.img"), box(0), file("etos.img"),
                              box(0), folder("home"), box(0)};
  for (int k = 0; k < 10; k++) {
    std::string name = "drive" + std::to_string(k);
    std::filesystem::create_directory(dir / name);
    list.push_back(folder(name));
    if (k < 9) list.push_back(box(0));  // Yes to the next letter
  }
  list.push_back(box(0));
  EXPECT_EQ(run(list), 0);
  EXPECT_EQ(std::string(ROMFile.c_str()), dir / "etos.img");
  std::vector<std::string> want = {"Welcome to Vemra", "TOS Image", "Error Loading OS",
                                   "Disk Images", "Hard Drives"};
  for (int k = 0; k < 9; k++) want.push_back("Hard Drives");
  want.push_back("Get Ready For Vemra!");
  EXPECT_EQ(titles, want);  // no question after the tenth drive
  for (size_t k = 0; k < titles.size(); k++) {
    // The introduction's boxes show the ST, the error box its own icon.
    EXPECT_EQ(st_picture[k], titles[k] != "Error Loading OS") << titles[k];
  }
  EXPECT_EQ(std::string(DiskMan.HomeFolder.c_str()), dir / "home");
  std::string blank = dir / "home/Blank Disk.st";
  EXPECT_EQ(std::filesystem::file_size(blank), 1440u * 512u);
  EXPECT_EQ(std::string(FloppyDrive[0].GetDisk()), blank);
  EXPECT_EQ(std::string(DiskMan.InsertHistory[0][0].Path.c_str()), blank);
  ASSERT_EQ(HardDiskMan.nDrives, 10);
  EXPECT_EQ(HardDiskMan.Drive[9].Letter, 'L');
  restart();
  EXPECT_EQ(HardDiskMan.nDrives, 10);
  EXPECT_EQ(mounted(), 10);
  EXPECT_EQ(std::string(mount_path[2].c_str()), dir / "drive0");  // C:
  EXPECT_EQ(std::string(mount_path[11].c_str()), dir / "drive9");  // L:
}

TEST_F(IntroTest, AHomeFolderWithImagesGetsNoBlankDiskAndACancelledChooserKeepsTheDrives) {
  dir.Write("home/game.msa", "x");
  std::filesystem::create_directory(dir / "c");
  EXPECT_EQ(run({box(0), box(0), file("etos.img"), box(0), folder("home"), box(0), folder("c"),
                 box(0), cancel(), box(0)}),
            0);
  EXPECT_FALSE(std::filesystem::exists(dir / "home/Blank Disk.st"));
  EXPECT_EQ(HardDiskMan.nDrives, 1);
  restart();
  EXPECT_EQ(mounted(), 1);
  EXPECT_EQ(std::string(mount_path[2].c_str()), dir / "c");
}
