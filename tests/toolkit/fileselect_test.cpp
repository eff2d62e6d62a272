// The file chooser's rules, each case a user's actions in the chooser and the
// answer it gives, with the message boxes it asks on the way.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "gui_fixture.h"
#include "toolkit/fileselect.h"

namespace {

int only_images(char* path, struct stat* st) {
  if (S_ISDIR(st->st_mode)) return 50;
  std::string p = path;
  return p.size() > 4 && p.compare(p.size() - 4, 4, ".img") == 0 ? 125 : 0;
}

int everything(char*, struct stat* st) { return S_ISDIR(st->st_mode) ? 50 : 100; }

class FileSelectTest : public GuiTest {
 protected:
  // One folder for the whole test: what one case creates is still there for the next.
  TempDir dir;
  // The chooser is a global object, so its state carries over from one run to the next.
  qvk_fileselect& fs = fileselect;
  std::vector<std::string> boxes;  // titles of the message boxes seen
  void SetUp() override {
    GuiTest::SetUp();
    if (!d) return;
    dir.Write("a.img", "x");
    dir.Write("notes.txt", "x");
    dir.Write(".hidden.img", "x");
    dir.Write("plain", "x");
    dir.Write("existing.sts", "old");
    dir.Write("sub/inner.img", "x");
    dir.Write("home/mine.img", "x");
    // Puts ~ inside the test folder, so that ~/mine.img has a known answer whoever runs the test.
    setenv("HOME", (dir / "home").c_str(), 1);
    boxes.clear();
  }
  void TearDown() override {
    // Steps left over refer to this fixture and its display, so they go before the display is
    // closed.
    clear_steps();
    GuiTest::TearDown();
  }
  std::string title_of(Window w) { return window_title(d, w); }
  // Steps a user takes.
  std::function<void()> name(std::string text) {
    // The step runs later, inside the chooser, so it keeps its own copy of the text. Control+a and
    // BackSpace empty the field first, which is all that happens for an empty name.
    return [this, text] {
      XSetInputFocus(d, fs.fil_ed.win, RevertToParent, CurrentTime);
      xs.key(XK_a, ControlMask);
      xs.key(XK_BackSpace);
      xs.type(text.c_str());
    };
  }
  std::function<void()> path(const char* text) {
    // Ends with Return, so the folder is opened at once. Only the pointer is kept, so the text
    // must outlive the run, as a literal does.
    return [this, text] {
      XSetInputFocus(d, fs.dir_ed.win, RevertToParent, CurrentTime);
      xs.key(XK_a, ControlMask);
      xs.key(XK_BackSpace);
      xs.type(text);
      xs.key(XK_Return);
    };
  }
  std::function<void()> key(unsigned long k) { return [this, k] { xs.key(k); }; }
  // Holds a reference to the button, because its window must be looked up when the step runs and
  // the chooser is open, not when the list of steps is built.
  std::function<void()> click(qvk_button& b) { return [this, &b] { xs.click(b.win, 10, 10); }; }
  // Answers the open message box with its button n, noting its title.
  std::function<void()> answer(int n) {
    // An entry is added even if no box is open, so a box that failed to appear shows up when the
    // titles are compared. In the cases below button 0 is Yes or OK and button 1 is No.
    return [this, n] {
      boxes.push_back(title_of(fs.msgbox.window));
      if (fs.msgbox.window) xs.click(fs.msgbox.buttons[n].win, 10, 10);
    };
  }
  std::function<void()> check(std::function<void()> f) { return f; }
  // Runs the chooser with the steps; a chooser still open when they are done is cancelled.
  std::string run(const std::string& folder, int mode, LPFILESELECTFILTER filter, const char* ext,
                  std::vector<std::function<void()>> steps) {
    // Empty steps before, between and after the user's steps give windows time to open and events
    // time to be handled.
    std::vector<std::function<void()>> all = {[] {}, [] {}};
    for (auto& s : steps) {
      all.push_back(s);
      all.push_back([] {});
    }
    for (int i = 0; i < 4; i++) all.push_back([] {});
    // A box nobody answered would keep the run from ending. It is noted under a title no case
    // expects, then ended with result 2; the event wakes the loop that waits for it. This comes
    // before the chooser is cancelled, because the box was opened from within it.
    all.push_back([this] {
      if (fs.msgbox.window) {
        boxes.push_back("left open: " + title_of(fs.msgbox.window));
        qvk::modal_result = 2;
        qvk::send_event(d, fs.msgbox.window, XInternAtom(d, "VEMRA_TEST_WAKE", False));
      }
    });
    // Cases that expect "" because nothing was chosen end here: setting ret_val alone would go
    // unnoticed until the next event, so one is sent.
    all.push_back([this] {
      if (fs.Win && fs.ret_val == FS_CHOOSING) {
        fs.ret_val = FS_CANCELLED;
        qvk::send_event(d, fs.Win, XInternAtom(d, "VEMRA_TEST_WAKE", False));
      }
    });
    // Starts from an empty script. All steps must be in place before choose, which returns only
    // when the chooser has its answer.
    script_steps({});
    for (auto& s : all) script_steps_add(s);
    std::string got = fs.choose(d, folder.c_str(), nullptr, "Choose", mode, filter, ext).c_str();
    clear_steps();
    return got;
  }
  // Reads the rows in the order shown, so a comparison checks the sorting as well as the filter.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int i = 0; i < fs.fil_lv.item_list.count; i++) names.push_back(fs.fil_lv.item_list[i].String);
    return names;
  }
};

}  // namespace

TEST_F(FileSelectTest, NamesExtensionsAndConfirmations) {
  std::string d0 = dir.path;
  // One visit to the chooser: the steps, the path it should return ("" for no choice) and the
  // titles of the boxes in the order they come up.
  struct Case {
    const char* what;
    int mode;
    const char* ext;
    std::vector<std::function<void()>> steps;
    std::string result;
    std::vector<std::string> boxes;
  };
  // "game" with the extension "sts" gives game.sts, the dot put in; "plain" is there already and
  // "game.old" has a dot, so both stay as typed. In the overwrite case the name is still in the
  // field after No, so Return alone asks again and two boxes are expected.
  std::vector<Case> cases = {
      {"default extension added", FSM_SAVE, "sts", {name("game"), key(XK_Return)}, d0 + "/game.sts", {}},
      {"no extension when the file is there", FSM_SAVE, ".sts", {name("plain"), key(XK_Return)}, d0 + "/plain", {}},
      {"a name with a dot keeps it", FSM_SAVE, ".sts", {name("game.old"), key(XK_Return)}, d0 + "/game.old", {}},
      {"must exist: refused, then a file that is there",
       FSM_LOAD | FSM_LOAD_MUSTEXIST, nullptr,
       {name("missing.img"), key(XK_Return), answer(0), name("a.img"), click(fs.load_but)},
       d0 + "/a.img", {"Can't find file"}},
      {"overwrite: No keeps the chooser, Yes takes it",
       FSM_SAVE | FSM_CONFIRMREPLACE, nullptr,
       {name("existing.sts"), key(XK_Return), answer(1), key(XK_Return), answer(0)},
       d0 + "/existing.sts", {"Overwrite File?", "Overwrite File?"}},
      {"a full path whatever the folder", FSM_LOAD, nullptr, {name(d0 + "/sub/inner.img"), key(XK_Return)},
       d0 + "/sub/inner.img", {}},
      {"typed ~ in the name field", FSM_LOAD, nullptr, {name("~/mine.img"), key(XK_Return)}, d0 + "/home/mine.img", {}},
      {"relative path with ..", FSM_LOAD, nullptr, {name("sub/../a.img"), key(XK_Return)}, d0 + "/a.img", {}},
      {"a typed folder is opened, not chosen", FSM_LOAD, nullptr,
       {name("sub"), key(XK_Return), name("inner.img"), key(XK_Return)}, d0 + "/sub/inner.img", {}},
      {"load and save: Return does not choose", FSM_LOAD | FSM_SAVE, nullptr, {name("a.img"), key(XK_Return)}, "", {}},
      {"empty name: Load does nothing", FSM_LOAD, nullptr, {name(""), click(fs.load_but)}, "", {}},
      {"cancel", FSM_LOAD, nullptr, {name("a.img"), click(fs.cancel_but)}, "", {}},
      {"close box", FSM_LOAD, nullptr,
       {name("a.img"), [this] { qvk::send_event(d, fs.Win, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW)); }},
       "", {}},
      {"confirm load: No", FSM_LOAD | FSM_CONFIRMLOAD, nullptr, {name("a.img"), key(XK_Return), answer(1)}, "", {"Confirm Load"}},
      {"confirm create on load: Yes creates nothing", FSM_LOAD | FSM_CONFIRMCREATE, nullptr,
       {name("new.img"), key(XK_Return), answer(0)}, d0 + "/new.img", {"Confirm Create"}},
      {"save into a folder that is not there", FSM_SAVE, nullptr,
       {name("nowhere/x.sts"), key(XK_Return), answer(0)}, "", {"Can't find file"}},
  };
  for (Case& c : cases) {
    // run only adds to the list, so each case has to start with an empty one.
    boxes.clear();
    std::string got = run(d0, c.mode, nullptr, c.ext, c.steps);
    EXPECT_EQ(got, c.result) << c.what;
    EXPECT_EQ(boxes, c.boxes) << c.what;
  }
  // Yes to Confirm Create on a load only lets the name through; making the file is left to the
  // caller.
  EXPECT_EQ(access((d0 + "/new.img").c_str(), F_OK), -1);
  // The last case was a save that ended without a choice, so the option expected is that of the
  // load before it.
  EXPECT_EQ(fs.chose_option, FSM_LOAD);
}

TEST_F(FileSelectTest, FoldersChosenCreatedAndShown) {
  std::string d0 = dir.path;
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
    std::string result;
    std::vector<std::string> boxes;
  };
  // "plain" is a file, so the folder plain/below cannot be made even after Yes: the error box
  // follows the question, the chooser stays open and run cancels it.
  std::vector<Case> cases = {
      {"the folder shown", {click(fs.choose_fol_but)}, d0, {}},
      {"a selected file gives the folder shown", {name("a.img"), click(fs.choose_fol_but)}, d0, {}},
      {"a missing folder made on Yes", {name("made"), click(fs.choose_fol_but), answer(0)}, d0 + "/made", {"Confirm Create"}},
      {"a missing folder refused on No", {name("refused"), click(fs.choose_fol_but), answer(1)}, "", {"Confirm Create"}},
      {"one that cannot be made", {name("plain/below"), click(fs.choose_fol_but), answer(0), answer(0)}, "",
       {"Confirm Create", "Error"}},
      {"the root, named /", {path("/"), click(fs.choose_fol_but)}, "/", {}},
  };
  for (Case& c : cases) {
    boxes.clear();
    std::string got = run(d0, FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, nullptr, nullptr, c.steps);
    EXPECT_EQ(got, c.result) << c.what;
    EXPECT_EQ(boxes, c.boxes) << c.what;
  }
  struct stat st;
  // The answers above show only what the chooser said. These two lines look at the disk: Yes made
  // a real folder, No left nothing behind.
  EXPECT_TRUE(stat((d0 + "/made").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_NE(access((d0 + "/refused").c_str(), F_OK), 0);
}

TEST_F(FileSelectTest, ListingFiltersAndFolders) {
  std::string d0 = dir.path;
  std::vector<std::string> plain, filtered, all, home, up;
  std::string shown_vanished, shown_root;
  // The list is copied by a step, while the chooser is still open and showing it.
  run(d0, FSM_LOAD, nullptr, nullptr, {[&] { plain = listed(); }});
  run(d0, FSM_LOAD, only_images, nullptr, {[&] { filtered = listed(); }});
  run(d0, FSM_LOAD, everything, nullptr, {[&] { all = listed(); }});
  run(d0, FSM_LOAD, FS_KEEP_FILTER, nullptr, {path("~"), [&] { home = listed(); }});
  // Without a filter hidden entries are left out and folders come first.
  EXPECT_EQ(plain, (std::vector<std::string>{"home", "sub", "a.img", "existing.sts", "notes.txt", "plain"}));
  // With a filter, the filter alone decides: the hidden image is there.
  EXPECT_EQ(filtered, (std::vector<std::string>{"home", "sub", ".hidden.img", "a.img"}));
  // Two folders and five files, .hidden.img among them, since this filter turns nothing away.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(home, std::vector<std::string>{"mine.img"});
  // A folder that has gone since: its nearest parent still there is shown.
  run(d0 + "/gone/deeper", FSM_LOAD, nullptr, nullptr, {[&] { shown_vanished = fs.fol.c_str(); }});
  // Both "gone" and "deeper" are missing, so the search for a parent climbs two levels.
  EXPECT_EQ(shown_vanished, d0);
  // Up from a folder just below the root shows the root, held as "".
  run("/tmp", FSM_LOAD, nullptr, nullptr,
      {click(fs.up_but), [&] { shown_root = std::string("[") + fs.fol.c_str() + "]" + fs.dir_ed.text.c_str(); }});
  // The brackets make the empty string visible: the folder is held as "" while the path field
  // shows "/".
  EXPECT_EQ(shown_root, "[]/");
  // A relative path typed into the path field is taken from the folder shown.
  std::string rel;
  // The second path starts from the folder the first one opened, so ".." leads from sub back to
  // the start. The field shows both with a slash at the end.
  run(d0, FSM_LOAD, nullptr, nullptr, {path("sub"), [&] { rel = fs.dir_ed.text.c_str(); }, path(".."),
                                       [&] { rel += std::string(" ") + fs.dir_ed.text.c_str(); }});
  EXPECT_EQ(rel, d0 + "/sub/ " + d0 + "/");
  // A double click on a file chooses in a Load chooser.
  std::string picked = run(d0, FSM_LOAD, nullptr, nullptr, {[&] {
    int row = 2;  // a.img after the two folders
    // One pixel for the top edge, the rows above, then half a row to hit the middle: with rows 20
    // high, 1 + 40 + 10 = 51.
    int y = 1 + row * fs.fil_lv.item_height + fs.fil_lv.item_height / 2;
    xs.click(fs.fil_lv.win, 30, y);
    // No pause between the two, so they count as a double click.
    xs.click(fs.fil_lv.win, 30, y);
  }});
  EXPECT_EQ(picked, d0 + "/a.img");
  run(d0, FSM_LOAD | FSM_SAVE, only_images, nullptr, {[&] { xs.screenshot("fileselect"); }});
}

TEST_F(FileSelectTest, AFolderThatCannotBeReadIsReported) {
  std::string d0 = dir.path;
  // A folder without read permission stops only others than root; a file in
  // place of a folder cannot be opened by anyone.
  std::vector<std::string> unreadable = {d0 + "/plain"};
  if (geteuid() != 0) {
    mkdir((d0 + "/locked").c_str(), 0);
    unreadable.push_back(d0 + "/locked");
  }
  for (const std::string& p : unreadable) {
    boxes.clear();
    // Starts as false, so the test fails if the step that reads the list never runs.
    bool empty = false;
    unsigned long bk = 0;
    std::string pp = p;
    run(d0, FSM_LOAD, nullptr, nullptr,
        {[this, pp] {
           XSetInputFocus(d, fs.dir_ed.win, RevertToParent, CurrentTime);
           xs.key(XK_a, ControlMask);
           xs.key(XK_BackSpace);
           xs.type(pp.c_str());
           xs.key(XK_Return);
         },
         answer(0), [&] {
           // Read after the box is answered and before Up, while the chooser still stands on the
           // folder it could not read.
           empty = fs.fil_lv.item_list.count == 0;
           bk = fs.fil_lv.bk_colour;
           xs.screenshot("fileselect_unreadable");
         },
         click(fs.up_but)});
    // Exactly one box: neither staying on the folder nor going up from it may report the error
    // again.
    EXPECT_EQ(boxes, std::vector<std::string>{"Access Error"}) << p;
    EXPECT_TRUE(empty) << p;
    EXPECT_EQ(bk, qvk::col_bk) << p;
  }
  // Gives the permissions back so that the folder can be removed with the rest. For root it was
  // never made, and the call just fails.
  chmod((d0 + "/locked").c_str(), 0755);
}
