#include <string>
#include <vector>

#include "gui_fixture.h"
#include <X11/keysym.h>

#include "toolkit/textdisplay.h"

namespace {

// The wrapped lines of a text at a width given in characters of "n".
std::vector<std::string> wrap(const char* text, int chars) {
  qvk_textdisplay td;
  td.set_text(text);
  int n = td.wordwrap(XTextWidth(qvk::font, "n", 1) * chars, qvk::font, 2000000000);
  std::vector<std::string> lines;
  const char* s = td.text;
  for (int i = 0; i < n; i++) {
    std::string line(s + td.line_starts[i], size_t(td.line_starts[i + 1] - td.line_starts[i]));
    while (!line.empty() && (unsigned char)line.back() <= 32) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST_F(GuiTest, WordWrapBreaksAtSpacesHyphensAndLineEnds) {
  EXPECT_EQ(wrap("one two", 40), (std::vector<std::string>{"one two"}));
  EXPECT_EQ(wrap("first\nsecond", 40), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(wrap("first\r\nsecond", 40), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(wrap("", 40), std::vector<std::string>{});
  // Two words joined by a hyphen break after it when they do not fit together.
  std::vector<std::string> h = wrap("nnnnnnnn-nnnnnnnn", 10);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0], "nnnnnnnn-");
  // One word wider than the line is cut inside the word.
  std::vector<std::string> w = wrap("nnnnnnnnnnnnnnnnnnnnnnnnn", 10);
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[0].size() + w[1].size() + w[2].size(), 25u);
  // Spaces after a break do not start the next line.
  std::vector<std::string> s = wrap("nnnnnn    nnnnnn", 8);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1], "nnnnnn");
}

TEST_F(GuiTest, TextDisplayShowsAScrollbarOnlyWhenNeeded) {
  make_top(400, 300);
  qvk_textdisplay td;
  td.set_text("one\ntwo\nthree");
  td.create(d, top, 0, 0, 300, 10 * (qvk::font->ascent + qvk::font->descent + 2) + 2, qvk::col_white);
  xs.pump(30);
  EXPECT_FALSE(td.sb_shown);
  std::string many;
  for (int i = 0; i < 30; i++) many += "line\n";
  td.set_text(many.c_str());
  td.draw(true);
  EXPECT_TRUE(td.sb_shown);
  xs.pump(30);
  xs.screenshot("text_display");
  // End, then Home: back at the first line.
  td.handle_keypress(d, XK_End);
  EXPECT_GT(td.scroll_y, 0);
  td.handle_keypress(d, XK_Home);
  EXPECT_EQ(td.scroll_y, 0);
  qvk::destroy(&td);
}
