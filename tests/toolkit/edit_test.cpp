// The edit field and the prompt, typed into through XTest; the PRIMARY
// selection exchanged with xclip as another client.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gui_fixture.h"
#include "support/clock.h"
#include "toolkit/edit.h"
#include "toolkit/prompt.h"
#include "widget_recorder.h"

namespace {

// Holds what the field reported through ed_np, in the order it came. Tests clear it just before an
// action, so the counts they then take belong to that action alone.
Messages g_ed;
// A plain function has no fixture to write to, which is why the record above is a global.
int ed_np(qvk_edit*, int mess, int data) {
  g_ed.push_back({mess, data});
  return 0;
}

class EditTest : public GuiTest {
 protected:
  qvk_edit ed;
  // GTEST_SKIP in the base SetUp returns only from that function, so this one has to test d itself
  // before it touches the display.
  void SetUp() override {
    GuiTest::SetUp();
    if (!d) return;
    g_ed.clear();
    make_top(400, 200);
  }
  // Keys sent through XTest go to the window with the focus, so the field takes it here, and the
  // pump lets that be handled before the first key arrives.
  void make_field(const char* text, int w = 300) {
    ed.create(d, top, 10, 10, w, 25, ed_np);
    ed.set_text(text, false);
    XSetInputFocus(d, ed.win, RevertToParent, CurrentTime);
    xs.pump(40);
  }
  std::string text() const { return ed.text.c_str(); }
  // x in the field of the boundary before character i.
  int x_of(int i) { return ed.border_width + ed.margin - ed.scroll_x + XTextWidth(qvk::font, ed.text, i); }
  // Runs a program with the test's display until it ends, serving our
  // windows meanwhile; returns what it printed.
  std::string run_client(std::vector<std::string> args, const std::string& input = "") {
    // Index 0 of each pair is the reading end: out brings back the client's output, in feeds its
    // input.
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // A client that kept its own copy of this writing end would never see the end of its input.
      close(in[1]);
      close(out[0]);
      // The display may be an Xvfb started for the test, so the client can't rely on the DISPLAY
      // it inherits.
      setenv("DISPLAY", DisplayString(d), 1);
      // The pointers borrow the strings in args, and execvp needs a null pointer after the last
      // one.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only if execvp failed. _exit leaves without running the exit handlers of the test
      // process, of which this child is a copy.
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {}
    close(in[1]);
    // Reading must not block: the client may be waiting for our window to answer its selection
    // request, which happens only inside xs.pump. A blocking read would leave both sides waiting.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string got;
    int status = 0;
    unsigned end = timeGetTime() + 5000;
    for (;;) {
      xs.pump(20);
      char buf[256];
      ssize_t n;
      while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      // The difference is taken unsigned and then read as signed, so it survives a wrap of the
      // counter: with end at 0x10 and the clock at 0xFFFFFFF0 it is 32, still to come.
      if (int(end - timeGetTime()) <= 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
    }
    // Output written between the last read and the client's end is still in the pipe, so it is
    // drained once more.
    ssize_t n;
    char buf[256];
    while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    close(out[0]);
    return got;
  }
};

bool have_xclip() { return system("command -v xclip >/dev/null 2>&1") == 0; }

}  // namespace

TEST_F(EditTest, KeysMoveTheCaretSelectAndEdit) {
  // One key and the state expected after it. The steps run on one field without a reset, so each
  // starts from what the one before left: Shift+End selects all nine characters of "llo world",
  // and the x after it replaces them. A new row changes the start of every row below it.
  struct Step {
    unsigned long key;
    unsigned mods;
    int caret;
    const char* text;
    int sel_from, sel_to;  // -1: no selection
    bool change;
  } const steps[] = {
      {XK_Left, ControlMask, 6, "hello world", -1, -1, false},
      {XK_Left, ControlMask, 0, "hello world", -1, -1, false},
      {XK_Right, ControlMask, 6, "hello world", -1, -1, false},
      {XK_Right, ControlMask, 11, "hello world", -1, -1, false},
      {XK_Left, 0, 10, "hello world", -1, -1, false},
      {XK_Home, 0, 0, "hello world", -1, -1, false},
      {XK_Right, 0, 1, "hello world", -1, -1, false},
      {XK_Right, 0, 2, "hello world", -1, -1, false},
      {XK_Right, 0, 3, "hello world", -1, -1, false},
      {XK_Right, 0, 4, "hello world", -1, -1, false},
      {XK_Right, 0, 5, "hello world", -1, -1, false},
      {XK_Home, ShiftMask, 0, "hello world", 0, 5, false},   // Shift+Home from 5 selects 0-5
      {XK_Right, 0, 1, "hello world", -1, -1, false},        // a plain Right drops it
      {XK_BackSpace, 0, 0, "ello world", -1, -1, true},
      {XK_Delete, 0, 0, "llo world", -1, -1, true},
      {XK_End, ShiftMask, 9, "llo world", 0, 9, false},
      {XK_x, 0, 1, "x", -1, -1, true},                       // typing replaces the selection
      {XK_a, ControlMask, 1, "x", 0, 1, false},              // Control+a selects all
      {XK_Up, 0, 1, "x", -1, -1, false},
      {XK_Shift_L, 0, 1, "x", -1, -1, false},                // modifiers alone change nothing
  };
  make_field("hello world");
  for (const Step& s : steps) {
    g_ed.clear();
    xs.key(s.key, s.mods);
    xs.pump(30);
    std::string what = std::string(XKeysymToString(KeySym(s.key))) + (s.mods ? "+mod" : "");
    EXPECT_EQ(ed.caret, s.caret) << what;
    EXPECT_EQ(text(), s.text) << what;
    EXPECT_EQ(ed.sel_active, s.sel_from >= 0) << what;
    // A selection made leftwards can have its anchor after its end, so the two are put in order
    // first. Without a selection the bounds mean nothing and are not compared.
    if (s.sel_from >= 0 && ed.sel_active) {
      EXPECT_EQ(std::min(ed.sel_anchor, ed.sel_end), s.sel_from) << what;
      EXPECT_EQ(std::max(ed.sel_anchor, ed.sel_end), s.sel_to) << what;
    }
    EXPECT_EQ(of_kind(g_ed, EDN_CHANGE).size(), s.change ? 1u : 0u) << what;
  }
  // Return is reported once as EDN_RETURN and must not count as a change of the text.
  g_ed.clear();
  xs.key(XK_Return);
  xs.pump(30);
  EXPECT_EQ(of_kind(g_ed, EDN_RETURN).size(), 1u);
  EXPECT_EQ(of_kind(g_ed, EDN_CHANGE).size(), 0u);
}

TEST_F(EditTest, MouseCaretWordSelectionAndFocus) {
  make_field("hello world");
  // A double click on the second word selects it, on the space just the space.
  struct Case {
    // The character clicked and the range it should select: index 8 lies in "world", which runs
    // from 6 to 11.
    int index;
    int from, to;
  } const cases[] = {{8, 6, 11}, {5, 5, 6}, {1, 0, 5}};
  for (const Case& c : cases) {
    // Without the pause the first click could pair with the last one of the round before and count
    // as a double click.
    usleep(300000);
    // Halfway between the boundaries on both sides of the character, so the click falls clearly
    // inside it.
    int x = (x_of(c.index) + x_of(c.index + 1)) / 2;
    xs.click(ed.win, x, 12);
    xs.click(ed.win, x, 12);
    xs.pump(30);
    ASSERT_TRUE(ed.sel_active) << c.index;
    EXPECT_EQ(std::min(ed.sel_anchor, ed.sel_end), c.from) << c.index;
    EXPECT_EQ(std::max(ed.sel_anchor, ed.sel_end), c.to) << c.index;
    EXPECT_EQ(ed.caret, c.to) << c.index;
  }
  // A single click puts the caret at the nearest boundary.
  usleep(300000);
  // One pixel past boundary 3 is still nearer to it than to boundary 4.
  xs.click(ed.win, x_of(3) + 1, 12);
  xs.pump(30);
  EXPECT_FALSE(ed.sel_active);
  EXPECT_EQ(ed.caret, 3);
  // Dragging selects.
  usleep(300000);
  // The drag goes by way of boundary 2, so the caret has to follow a second motion and not stop at
  // the first.
  xs.move_to(ed.win, x_of(0), 12);
  xs.press(1);
  xs.move_to(ed.win, x_of(2), 12);
  xs.move_to(ed.win, x_of(4), 12);
  xs.release(1);
  xs.pump(30);
  EXPECT_TRUE(ed.sel_active);
  EXPECT_EQ(ed.caret, 4);
  // Clicking into the unfocused field that shows a selection only focuses it.
  ed.select_all();
  // The field must have handled the loss of focus before the click. The first click then keeps the
  // selection, and a second at the same place, late enough not to make a double click, drops it
  // and sets the caret.
  XSetInputFocus(d, top, RevertToParent, CurrentTime);
  xs.pump(30);
  usleep(300000);
  xs.click(ed.win, x_of(2), 12);
  xs.pump(30);
  EXPECT_TRUE(IsFocussed(d, ed.win));
  EXPECT_TRUE(ed.sel_active);
  usleep(300000);
  xs.click(ed.win, x_of(2), 12);
  xs.pump(30);
  EXPECT_FALSE(ed.sel_active);
  EXPECT_EQ(ed.caret, 2);
  xs.screenshot("edit_field");
}

TEST_F(EditTest, LongTextScrollsInsideTheField) {
  make_field("", 100);
  xs.type("the quick brown fox jumps over the lazy dog");
  xs.pump(40);
  EXPECT_EQ(text(), "the quick brown fox jumps over the lazy dog");
  EXPECT_GT(ed.scroll_x, 0);
  // x_of takes off scroll_x, so this is where the caret stands in the window, and it must lie
  // between the borders.
  int caret_x = x_of(ed.caret);
  EXPECT_LE(caret_x, ed.w - ed.border_width);
  EXPECT_GE(caret_x, ed.border_width);
  // Walking right past the visible end jumps by at least half the inside.
  xs.key(XK_Home);
  xs.pump(30);
  EXPECT_EQ(ed.scroll_x, 0);
  int before = 0;
  // Stops at the first scroll, so the distance checked below comes from a single key.
  for (int i = 0; i < int(strlen(ed.text)) && ed.scroll_x == 0; i++) {
    before = ed.scroll_x;
    xs.key(XK_Right);
    xs.pump(10);
  }
  // Half of the field's width of 100, less a little for the borders. The number belongs to the
  // width given to make_field and must change with it.
  EXPECT_GE(ed.scroll_x - before, 49);
  xs.screenshot("edit_long_text");
}

TEST_F(EditTest, CopyAndPasteThroughThePrimarySelection) {
  if (!have_xclip()) GTEST_SKIP() << "xclip is not installed";
  make_field("hello world");
  // Copy: another client reads what the field offers.
  ed.sel_active = true;
  ed.sel_anchor = 6;
  ed.sel_end = 11;
  // Characters 6 to 11 are "world". Control+c makes the field's window the owner of PRIMARY, and
  // the client's request is then answered while run_client pumps.
  xs.key(XK_c, ControlMask);
  xs.pump(30);
  EXPECT_EQ(XGetSelectionOwner(d, XA_PRIMARY), ed.win);
  EXPECT_EQ(run_client({"xclip", "-o", "-selection", "primary"}), "world");
  // Paste: another client owns the selection; the middle button fetches it.
  pid_t owner = fork();
  // Two forks, so that xclip outlives the process waited for: the middle one feeds it "pasted" and
  // exits, and the waitpid below returns while xclip goes on holding the selection.
  if (owner == 0) {
    setenv("DISPLAY", DisplayString(d), 1);
    int fd[2];
    if (pipe(fd) != 0) _exit(1);
    if (fork() == 0) {
      dup2(fd[0], 0);
      close(fd[1]);
      // With one loop xclip serves a single request and then ends by itself.
      execlp("xclip", "xclip", "-i", "-selection", "primary", "-loops", "1", (char*)nullptr);
      _exit(127);
    }
    close(fd[0]);
    if (write(fd[1], "pasted", 6) != 6) _exit(1);
    close(fd[1]);
    _exit(0);
  }
  waitpid(owner, nullptr, 0);
  // The end of the middle process does not mean that xclip has claimed the selection yet, so the
  // owner is polled for up to three seconds.
  unsigned end = timeGetTime() + 3000;
  while (XGetSelectionOwner(d, XA_PRIMARY) == ed.win && int(end - timeGetTime()) > 0) xs.pump(20);
  ASSERT_NE(XGetSelectionOwner(d, XA_PRIMARY), ed.win);
  g_ed.clear();
  usleep(300000);
  // Button 2 pastes at boundary 5, between "hello" and the space. The text arrives only when xclip
  // answers, hence the wait that follows.
  xs.click(ed.win, x_of(5), 12, 2);
  end = timeGetTime() + 3000;
  while (text() == "hello world" && int(end - timeGetTime()) > 0) xs.pump(20);
  EXPECT_EQ(text(), "hellopasted world");
  EXPECT_EQ(of_kind(g_ed, EDN_CHANGE).size(), 1u);
  // Cut: the selection leaves the text and is offered again.
  ed.sel_active = true;
  // "pasted" went in at 5 and has six characters, so it ends at 11.
  ed.sel_anchor = 5;
  ed.sel_end = 11;
  xs.key(XK_x, ControlMask);
  xs.pump(30);
  EXPECT_EQ(text(), "hello world");
  EXPECT_EQ(run_client({"xclip", "-o", "-selection", "primary"}), "pasted");
  // A paste from the field's own selection inserts it at once.
  xs.key(XK_End);
  xs.key(XK_v, ControlMask);
  xs.pump(30);
  EXPECT_EQ(text(), "hello worldpasted");
}

TEST_F(EditTest, PromptAnswers) {
  // One prompt serves all cases, so an answer left over from one would show in the next.
  qvk_prompt prompt;
  struct Case {
    const char* what;
    const char* answer;
  } const cases[] = {{"return", "start"}, {"typed ok", "new name"}, {"cleared ok", ""},
                     {"cancel", ""}, {"close box", ""}};
  for (const Case& c : cases) {
    std::string what = c.what;
    Window dlg = 0;
    // prompt.ask does not return until the prompt is answered, so the user's actions are scripted
    // beforehand and run while it waits. The two empty steps give the window time to open. The
    // steps refer to what and dlg, so they are cleared before those go out of scope.
    script_steps({[] {}, [] {},
                  [&] {
                    // The prompt's window: the parent of the field that has the focus.
                    Window focus;
                    int revert;
                    XGetInputFocus(d, &focus, &revert);
                    for (qvk* q = qvk::first_qvk; q; q = q->next) {
                      if (q->display && q->win == focus) dlg = q->parent_win;
                    }
                    if (what == "return") xs.key(XK_Return);
                    // A single BackSpace has to empty the field, which it does only if "start" is
                    // selected when the prompt opens.
                    if (what == "typed ok" || what == "cleared ok") xs.key(XK_BackSpace);
                    if (what == "typed ok") xs.type("new name");
                  },
                  [&] {
                    if (what == "typed ok") xs.screenshot("prompt");
                    // Control 1 accepts and control 2 cancels. The lookup is tested first, as dlg
                    // is still 0 if the focused field was not found.
                    if ((what == "typed ok" || what == "cleared ok") && qvk::find(dlg, 1)) {
                      xs.click(qvk::find(dlg, 1)->win, 10, 10);
                    }
                    if (what == "cancel" && qvk::find(dlg, 2)) xs.click(qvk::find(dlg, 2)->win, 10, 10);
                    if (what == "close box") {
                      // The message a window manager sends when the close box is clicked.
                      qvk::send_event(d, dlg, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
                      XFlush(d);
                    }
                  }});
    EXPECT_EQ(std::string(prompt.ask(d, "start", "Enter Name").c_str()), c.answer) << c.what;
    clear_steps();
  }
}
