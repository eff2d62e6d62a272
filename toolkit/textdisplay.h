// qvk_textdisplay: a read-only text of many lines, wrapped at word boundaries
// to its width, with a scrollbar when the text is taller than the window.
#pragma once

#include "support/dynamicarray.h"
#include "support/easystr.h"
#include "toolkit/qvk.h"
#include "toolkit/scrollbar.h"

// Holds the text, its wrap and the scroll offset. The fields line_starts, line_count and top_char
// are results of the last wrap or full draw and may be stale while wrapped is false; set_text and
// append_text leave painting to a later draw.
struct qvk_textdisplay : qvk {
  qvk_scrollbar scroll_bar;
  bool sb_shown;
  bool always_scrollbar;
  // In pixels, from 0 to the text height less the inner window height.
  int scroll_y;
  int border_width;
  int line_height;
  int margin;
  unsigned long bk_colour;
  bool wrapped;
  EasyStr text;
  int line_count;
  int top_char;
  bool keep_top;
  // Start index of each line and, after a complete wrap, the text length as the last entry.
  DynamicArray<int> line_starts;
  DynamicArray<int> highlight_lines;

  qvk_textdisplay();
  ~qvk_textdisplay();

  int create(Display* d, Window parent, int x, int y, int w, int h, unsigned long bg,
             bool always_scrollbar = false);
  void set_text(const char* t);
  void append_text(const char* t);
  void draw(bool full = true);
  int wordwrap(int width, XFontStruct* font, int limit);
  void scrollto(int y);
  int linesperscreen() const;
  int get_line_from_character_index(int index) const;
  int get_longest_line_width(XFontStruct* font = nullptr);
  int get_longest_word_width(XFontStruct* font = nullptr);
  void handle_keypress(Display* d, KeySym key);

  static int WinProc(void* td, Window w, XEvent* ev);
  static int scrollbar_notify_proc(qvk_scrollbar* sb, int mess, int data);
  static void destroy(qvk* q);
  static void delete_qvk_textdisplay(qvk* q);

 private:
  bool is_highlighted(int line) const;
};
