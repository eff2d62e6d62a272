// The information dialog: its pages, the text pages and their search, the links read from the
// news file, and a link starting the browser from its command line without a shell.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "dialog_fixture.h"
#include "app/shell.h"
#include "app/xgui.h"
#include "dialogs/infobox.h"
#include "machine/shell_services.h"
#include "settings/options_paths.h"
#include "support/clock.h"
#include "toolkit/qvk.h"
#include "video/host/xshell.h"

namespace {

// A single line end becomes a space, while blank lines, a line end before a "." and the first and
// last line ends stay. CR and LF are replaced one by one, so "a\r\nb" gets two spaces.
TEST(InfoText, ShortLinesFlowAsParagraphs) {
  struct Case {
    const char *in, *out;
  } const cases[] = {
      {"one\ntwo\n\nthree\n.four\nfive\n", "one two\n\nthree\n.four five\n"},
      {"a\r\nb\r\n\r\n\r\nc", "a  b\r\n\r\n\r\nc"},
      {"\nlead", "\nlead"},
  };
  for (const Case &c : cases) {
    std::string t = c.in;
    // The text is changed in place through a bare pointer. That works with the string's fixed size
    // because characters are replaced, not added or removed.
    join_text_lines(&t[0]);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

// Copies the list into strings of its own, so the result can still be compared after the list has
// been filled again.
std::vector<std::string> strings(const EasyStringList &l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.count; i++) out.push_back(l[i].String);
  return out;
}

// The first call, without a news file, records the built-in links. The second must give those
// again, once only, followed by the links from the file, although it gets the same lists.
TEST(InfoLinks, TheLinksSectionOfTheNewsFile) {
  TempDir dir;
  RunDir = dir.path.c_str();
  EasyStringList titles, addresses;
  TGeneralInfo::GetHyperlinkLists(titles, addresses);
  ASSERT_EQ(titles.count, 3);  // no news file: the built-in links only
  const std::vector<std::string> builtin = strings(titles);

  // Marks the limit on line length: the line of 5000 characters is dropped as if it were not
  // there, and the one of 4999 is kept as a title.
  std::string too_long(5000, 'x');
  dir.Write("vemra.new",
            "[SCROLLERS]\nA scroller\n\nTitle before\nhttp://before/\n"
            "[LINKS]\r\n...Emulation\r\nTitle A\r\nhttp://a/\r\n\r\nTitle B\nftp://b/\n" +
                too_long + "\nTitle C\nhttp://c/\n" + std::string(4999, 'y') + "\nhttp://long/\n" +
                "Last title\n[LINKSEND]\nAfter\nhttp://after/\n");
  TGeneralInfo::GetHyperlinkLists(titles, addresses);
  std::vector<std::string> want_titles = builtin, want_addresses = strings(addresses);
  want_addresses.resize(3);
  // Titles and addresses pair up line by line. A heading begins with "..." and has an empty
  // address. The line after a title is its address whatever it says, so "[LINKSEND]" becomes the
  // address of "Last title" and reading goes on to "After".
  for (const char *t : {"Emulation", "Title A", "Title B", "Title C"}) want_titles.push_back(t);
  want_titles.push_back(std::string(4999, 'y'));
  want_titles.push_back("Last title");
  want_titles.push_back("After");
  for (const char *a : {"", "http://a/", "ftp://b/", "http://c/", "http://long/", "[LINKSEND]", "http://after/"})
    want_addresses.push_back(a);
  EXPECT_EQ(strings(titles), want_titles);
  EXPECT_EQ(strings(addresses), want_addresses);
  EXPECT_EQ(titles[3].Data[0], 1);  // the heading
  EXPECT_EQ(titles[4].Data[0], 0);
}

// Points the run folder and the settings file at a temporary folder, so the pages offered depend
// on the files a test writes there before showing the dialog.
class InfoDialogTest : public DialogGuiTest {
 protected:
  TempDir dir;
  void SetUp() override {
    DialogGuiTest::SetUp();
    RunDir = dir.path.c_str();
    INIFile = (dir / "vemra.ini").c_str();
  }
  void TearDown() override {
    InfoBox.Hide();
    DialogGuiTest::TearDown();
  }
  std::vector<std::string> pages() { return strings(InfoBox.PageList.item_list); }
  // Selects the row with this title and calls the list's notification itself, without a pointer
  // event. A title that is not in the list changes nothing.
  void choose_page(const char *title) {
    qvk_listview &lv = InfoBox.PageList;
    for (int i = 0; i < lv.item_list.count; i++) {
      if (std::string(lv.item_list[i].String) == title) {
        lv.changesel(i);
        lv.notify(&lv, LVN_SELCHANGE_MOUSE, i);
      }
    }
    xs.pump(100);
  }
  void press_return() {
    xs.key(XK_Return);
    xs.pump(100);
  }
  // The search field's text typed by the user.
  void type_search(const char *text) {
    XSetInputFocus(XD, InfoBox.SearchEd.win, RevertToParent, CurrentTime);
    xs.pump(50);
    xs.type(text);
    xs.pump(100);
  }
  // The highlighted line, or -1 when there is none or more than one.
  static int highlighted() {
    const qvk_textdisplay &t = InfoBox.Readme;
    return t.highlight_lines.NumItems == 1 ? t.highlight_lines[0] : -1;
  }
};

// Takes the search through a word found once and a word found twice. Each Return goes on from the
// line after the last match and wraps to the top.
TEST_F(InfoDialogTest, PagesFollowTheFilesAndTheSearchGoesOnFromWhereItStopped) {
  std::string readme;
  for (int i = 0; i < 30; i++) readme += "A line of the read-me broken at seventy-two columns, as plain text is\n";
  readme += "\n.keep this line\nThe end has the word PENGUIN once.\n";
  dir.Write("README", readme);
  std::string faq;
  for (int i = 0; i < 60; i++) faq += "Q" + std::to_string(i) + ": Why? Because.\n";
  faq += "Q60: the answer hidden here.\nQ61: the answer again.\n";
  dir.Write("FAQ", faq);
  InfoBox.Page = 5;  // the how-to, which is not there: the About page instead
  InfoBox.Show();
  ASSERT_TRUE(InfoBox.IsVisible());
  xs.pump(100);
  EXPECT_EQ(pages(), (std::vector<std::string>{"X Readme", "FAQ", "About", "Links"}));
  EXPECT_EQ(InfoBox.Page, 0);
  xs.screenshot("info_about");

  choose_page("X Readme");
  EXPECT_EQ(InfoBox.Page, 4);
  EXPECT_GE(InfoBox.Readme.text.InStr("\n.keep this line"), 0);  // a line beginning with "." starts its own
  EXPECT_LT(InfoBox.Readme.text.InStr("is\nA line"), 0);  // the short lines flow
  type_search("penguin");
  EXPECT_EQ(GetCSFStr("Info", "SearchText", "", INIFile), "penguin");  // saved as it changes
  press_return();
  int line = highlighted();
  ASSERT_GE(line, 0);
  // The highlighted line must not start after the word, which is compared by its offset in the
  // joined text.
  EXPECT_GE(InfoBox.Readme.text.InStr("PENGUIN"), InfoBox.Readme.line_starts[line]);
  press_return();  // found only once: the search starts again from the top and finds it again
  EXPECT_EQ(highlighted(), line);
  xs.screenshot("info_readme_search");

  choose_page("FAQ");
  EXPECT_EQ(InfoBox.SearchEd.text, "penguin");
  XSetInputFocus(XD, InfoBox.SearchEd.win, RevertToParent, CurrentTime);
  xs.pump(50);
  // The old search text is still in the field after the page change, so it is cleared or the typed
  // word would be added to it.
  InfoBox.SearchEd.set_text("", false);
  type_search("ANSWER");
  press_return();
  // FAQ lines are not joined, so Q60 is row 60 counting from 0. The typed ANSWER finds "answer",
  // so case does not matter.
  EXPECT_EQ(highlighted(), 60);
  EXPECT_GT(InfoBox.Readme.scroll_y, 0);
  press_return();  // on from the line after
  EXPECT_EQ(highlighted(), 61);
  press_return();  // past the last one: from the top again
  EXPECT_EQ(highlighted(), 60);
  xs.screenshot("info_faq_search");
}

// The address is full of characters a shell would act on. It must reach the program unchanged,
// inside the one argument that holds [URL].
TEST_F(InfoDialogTest, ALinkStartsTheBrowserWithItsAddressAsOneArgument) {
  const std::string address = "http://example.org/a b;touch \"$HOME/x\"|`id`&'q'";
  dir.Write("vemra.new", "[LINKS]\n...Shell characters\nTricky link\n" + address + "\n[LINKSEND]\n");
  std::string out = dir / "argv.bin";
  // The browser's command line holds shell characters of its own too.
  Comlines[0] = (EasyStr(ARGV_DUMP) + " " + out.c_str() + " \"--page=[URL]; echo no\" $(true)").c_str();
  InfoBox.Page = 2;
  InfoBox.Show();
  ASSERT_TRUE(InfoBox.IsVisible());
  xs.pump(150);
  xs.screenshot("info_links");
  qvk_button *link = nullptr;
  // Goes through the toolkit's list of controls and keeps those inside the links area. The cast
  // relies on these being buttons. The link is recognised by the first 12 characters of its text,
  // the title and the "|" after it.
  for (qvk *q = qvk::first_qvk; q; q = q->next) {
    if (q->parent_win != InfoBox.LinksArea.win) continue;
    qvk_button *b = static_cast<qvk_button *>(q);
    if (std::string(b->text.c_str()).compare(0, 12, "Tricky link|") == 0) link = b;
  }
  ASSERT_NE(link, nullptr);
  xs.click(link->win, 3, 3);
  xs.pump(100);
  std::string got;
  // The browser is a separate process, so its output file is polled for up to about four seconds,
  // 200 times 20 ms.
  for (int i = 0; i < 200 && got.empty(); i++) {
    usleep(20000);
    got = TempDir::Read(out);
  }
  // The dump ends each argument with a zero byte. The quotes are gone, "; echo no" is still part
  // of the first argument, and $(true) arrives as plain text, which a shell would have run.
  EXPECT_EQ(got, "--page=" + address + "; echo no" + std::string(1, '\0') + "$(true)" + std::string(1, '\0'));
  Comlines[0] = "";
}

}  // namespace
