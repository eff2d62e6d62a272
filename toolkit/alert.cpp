/*
 * Runs a message box from measuring to answer in one blocking call. ask splits the button texts,
 * chooses a width and wraps the message to it, and derives the height before the window is
 * created. It then fills the window, waits in the modal loop and frees what it made. The buttons
 * report through qvk::modal_result, and set_icons must come before ask for an icon to show.
 */
#include "toolkit/alert.h"

#include <cstring>

#include "support/easystr.h"

qvk_alert alert;

namespace {
const int MAX_BUTTONS = 4;
const int MIN_BUTTON_TEXT = 80;
const int START_WIDTH = 300;
const int MAX_WIDTH = 600;
}  // namespace

qvk_alert::qvk_alert()
    : display(nullptr), window(0), default_button(0), failure_answer(0), width(0), height(0),
      has_icon(false), icon_area(0), lines(0), button_count(0), answer(0), icon_group(nullptr),
      window_icon_group(nullptr), icon_index(0), window_icon_index(0) {}

void qvk_alert::set_icons(IconGroup* group, int index, IconGroup* window_group, int window_index) {
  icon_group = group;
  icon_index = index;
  window_icon_group = window_group;
  window_icon_index = window_index;
}

int qvk_alert::button_notify_proc(qvk_button* b, int mess, int*) {
  // One is added so that the first button, id 0, differs from a result of 0; ask takes it off
  // again.
  if (mess == BN_CLICKED) qvk::modal_result = b->id + 1;
  return 0;
}

int qvk_alert::ask(Display* d, const char* msg, const char* title, const char* button_texts,
                   int def, int failure) {
  display = d;
  default_button = def;
  failure_answer = failure;
  qvk::load_res(d);
  XFontStruct* f = qvk::font;

  // Buttons: at most four pieces split at "|"; an empty list is one "Okay".
  EasyStr pieces[MAX_BUTTONS];
  EasyStr all = (button_texts && button_texts[0]) ? button_texts : "    Okay    ";
  button_count = 0;
  {
    const char* s = all;
    while (button_count < MAX_BUTTONS) {
      // Empty pieces count as buttons, and text after the fourth piece is dropped: "A|B|C|D|E"
      // gives A, B, C and D.
      const char* bar = strchr(s, '|');
      if (!bar) {
        pieces[button_count++] = s;
        break;
      }
      pieces[button_count++] = EasyStr(s).Lefts(int(bar - s));
      s = bar + 1;
    }
  }
  int bw = MIN_BUTTON_TEXT;
  for (int i = 0; i < button_count; i++) {
    int tw = f ? XTextWidth(f, (char*)pieces[i], int(strlen((char*)pieces[i]))) : 0;
    if (tw > bw) bw = tw;
  }
  // All buttons share the widest text's width plus 20, with gaps of 10: four at the minimum of 80
  // need 4 * 100 + 3 * 10 = 430.
  int row = button_count * (bw + 20) + (button_count - 1) * 10;

  text.border_width = 0;
  text.margin = 0;
  text.line_height = f ? f->ascent + f->descent + 2 : 20;
  text.set_text(msg ? msg : "");

  int ih = icon_group ? icon_group->IconHeight : 0;
  has_icon = icon_group && ih != 0;
  icon_area = has_icon ? ih + 20 : 0;

  width = START_WIDTH;
  if (width < row + 40) width = row + 40;
  int word = text.get_longest_word_width(f);
  if (word > MAX_WIDTH) word = MAX_WIDTH;
  if (width < word + icon_area + 40) width = word + icon_area + 40;
  lines = text.wordwrap(width - icon_area - 40, f, 2000000000);
  // Seven or more lines widen the box in steps of 100, wrapping again each time. The limit is
  // tested before the step, so a box of 590 can end at 690.
  while (lines >= 7 && width < MAX_WIDTH) {
    width += 100;
    lines = text.wordwrap(width - icon_area - 40, f, 2000000000);
  }
  int text_h = lines * text.line_height;
  if (has_icon) {
    height = (ih + 16 > text_h ? ih + 16 : text_h) + 60;
  } else {
    height = text_h + 60;
  }

  window = qvk::create_modal_dialog(d, width, height, title, false);
  if (!window) {
    qvk::free_res(d);
    return failure;
  }

  int text_y = 10, icon_y = 10;
  if (has_icon) {
    // The shorter of text and icon is centred on the taller: text 18 high beside an icon of 32
    // starts at 10 + 7 = 17.
    if (text_h < ih) {
      text_y += (ih - text_h) / 2;
    } else {
      icon_y += (text_h - ih) / 2;
    }
  }
  text.create(d, window, icon_area + 20, text_y, width - icon_area - 40, text_h > 0 ? text_h : 1,
              qvk::col_bk);
  Pixmap icon_pm = 0, icon_mask = 0;
  if (has_icon) {
    icon_button.create(d, window, 15, icon_y, ih, ih, nullptr, this, BUTTON_ICON | BUTTON_LABEL,
                       "", 0, qvk::col_grey);
    icon_button.set_icon(icon_group, icon_index);
    IconGroup* wg = window_icon_group ? window_icon_group : icon_group;
    int wi = window_icon_group ? window_icon_index : icon_index;
    icon_pm = wg->CreateIconPixmap(wi, qvk::gc);
    icon_mask = wg->CreateMaskBitmap(wi);
    SetWindowHints(d, window, true, NormalState, icon_pm, icon_mask, 0, true);
  }
  int bx = (width - row) / 2;
  for (int i = 0; i < button_count; i++) {
    buttons[i].create(d, window, bx, height - 38, bw + 20, 25, button_notify_proc, this,
                      BUTTON_TEXT, pieces[i], i, qvk::col_grey);
    bx += bw + 20 + 10;
  }

  answer = qvk::show_modal_dialog(d, window, true, 0) - 1;
  qvk::destroy_modal_dialog(d, window);
  window = 0;
  // The window hints refer to these pixmaps, so they are freed only once the window is gone.
  if (icon_pm) XFreePixmap(d, icon_pm);
  if (icon_mask) XFreePixmap(d, icon_mask);
  qvk::free_res(d);
  return answer;
}
