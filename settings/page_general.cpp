// The General page (run speed, slow motion and fast-forward sliders and the run-control
// switches), the Startup page (the automatic snapshot, the shared-memory switch) and the
// Paths page (the external programs' command lines with their ready-made choices).
#include <cstring>
#include <initializer_list>

#include "app/mainwin.h"
#include "app/shell.h"
#include "app/xgui.h"
#include "machine/run.h"
#include "machine/snapshot_front.h"
#include "settings/option_page_util.h"
#include "settings/options_paths.h"
#include "storage/fdc.h"
#include "support/configstorefile.h"
#include "support/translate.h"
#include "toolkit/edit.h"
#include "toolkit/hints.h"
#include "toolkit/scrollbar.h"
#include "video/palette.h"

namespace {

// The number 100 serves both a tick box and an edit field; this works because buttons and edits
// are handled and looked up separately. A path row uses 15000 + 10 * row for its edit and one more
// for its arrow. ID_BRIGHTNESS and ID_CONTRAST must agree with page_display.cpp.
enum {
  ID_SLOW_MOTION = 0, ID_FAST_FORWARD = 1, ID_RUN_SPEED = 2, ID_BRIGHTNESS = 10, ID_CONTRAST = 11,
  ID_PAUSE_INACTIVE = 110, ID_HIGH_PRIORITY = 120, ID_SHOW_TIPS = 121, ID_DISK_FF = 130, ID_START_ON_CLICK = 140,
  ID_AUTO_SNAPSHOT = 100, ID_SNAPSHOT_NAME = 100, ID_NO_SHM = 101, ID_PATH_EDIT = 15000,
};

// The ready-made command lines of each external program, each row ended by a null.
const char *const kComlinesDefault[5][8] = {
    {"netscape \"[URL]\"", "konqueror \"[URL]\"", "galeon \"[URL]\"", "opera \"[URL]\"", "firefox \"[URL]\"",
     "mozilla \"[URL]\"", nullptr},
    {"netscape \"[URL]\"", "konqueror \"[URL]\"", "galeon \"[URL]\"", "opera \"[URL]\"", "firefox \"[URL]\"",
     "mozilla \"[URL]\"", nullptr},
    {"netscape \"mailto:[ADDRESS]\"", "mozilla \"mailto:[ADDRESS]\"", "kmail \"[ADDRESS]\"",
     "galeon \"mailto:[ADDRESS]\"", nullptr},
    {"konqueror \"[PATH]\"", "nautilus \"[PATH]\"", "xfm \"[PATH]\"", nullptr},
    {"kfind \"[PATH]\"", "gnome-search-tool \"[PATH]\"", nullptr},
};

// A label that is not on the current page is passed over, which lets slider_change set the texts
// of two pages without asking which is open.
void set_label(TOptionBox *box, int slider, const EasyStr &text) {
  if (qvk_button *l = opt_find_button(box->page_window, OPT_VALUE_LABEL + slider)) l->set_text(text);
}

qvk_scrollbar *slider(TOptionBox *box, int y, int id, int range, int page, int position) {
  qvk_scrollbar *sb = opt_owned<qvk_scrollbar>();
  sb->horizontal = true;
  sb->id = id;
  sb->create(XD, box->page_window, box->page_left, y, box->page_width, 25, TOptionBox::scrollbar_notify_proc, box);
  sb->init(range, page, position);
  sb->draw();
  return sb;
}

}  // namespace

void TOptionBox::CreateGeneralPage() {
  const Window pw = page_window;
  const int x = page_left;
  opt_centred_label(this, pw, x, 10, page_width, "")->id = OPT_VALUE_LABEL + ID_RUN_SPEED;
  // The speed in percent is 100000 / ticks, and each step is 5 % from 50 % up: 1000 ticks give 100
  // % and position 10.
  slider(this, 35, ID_RUN_SPEED, 199, 10, (100000 / run_speed_ticks_per_second - 50) / 5);
  opt_centred_label(this, pw, x, 70, page_width, "")->id = OPT_VALUE_LABEL + ID_SLOW_MOTION;
  // The setting is in tenths of a percent: 10 (1 %) is position 0 and 800 (80 %) is position 79.
  qvk_scrollbar *slow = slider(this, 95, ID_SLOW_MOTION, 84, 5, (slow_motion_speed - 10) / 10);
  opt_centred_label(this, pw, x, 130, page_width, "")->id = OPT_VALUE_LABEL + ID_FAST_FORWARD;
  // The setting falls as the speed rises: 500 is position 0 and 100 is position 8. Zero, meaning
  // unlimited, and anything up to 50 count as 50, which gives position 18 and avoids a division by
  // zero.
  slider(this, 155, ID_FAST_FORWARD, 22, 4, 1000 / (fast_forward_max_speed > 50 ? fast_forward_max_speed : 50) - 2);
  opt_check(this, pw, x, 190, Translation("Show pop-up hints"), ID_SHOW_TIPS, ShowTips);
  qvk_button *high = opt_check(this, pw, x, 225, Translation("Make Vemra high priority"), ID_HIGH_PRIORITY, HighPriority);
  opt_hint(this, high->win,
           Translation("When this option is ticked Vemra will get first use of the CPU ahead of other applications, "
                       "this means Vemra will still run smoothly even if you start doing something else at the same "
                       "time, but everything else will run slower."));
  opt_check(this, pw, x, 260, Translation("Pause emulation when inactive"), ID_PAUSE_INACTIVE, PauseWhenInactive);
  opt_check(this, pw, x, 295, Translation("Automatic fast forward on disk access"), ID_DISK_FF, floppy_access_ff);
  qvk_button *click = opt_check(this, pw, x, 330, Translation("Start emulation on mouse click"), ID_START_ON_CLICK,
                                StartEmuOnClick);
  opt_hint(this, click->win,
           Translation("When this option is ticked clicking a mouse button on Vemra's main window will start "
                       "emulation."));
  // Fills the three labels created empty above. It also brings slow_motion_speed down to a
  // multiple of 10, the slider's step: 15 becomes 10.
  slider_change(slow);
}

// Turns a slider's position into its setting and then rewrites the labels of all five sliders. It
// serves the General and the Brightness page alike, and both call it once at the end of their
// creation to get the first texts.
void TOptionBox::slider_change(qvk_scrollbar *sb) {
  const int pos = sb->position;
  switch (sb->id) {
    case ID_SLOW_MOTION: slow_motion_speed = pos * 10 + 10; break;
    // Position 0 gives 500, shown as 200 %; position 18 gives 50, which is turned into unlimited
    // further down.
    case ID_FAST_FORWARD: fast_forward_max_speed = 1000 / (pos + 2); break;
    // Position 10 gives 100 %, so 1000 ticks.
    case ID_RUN_SPEED: run_speed_ticks_per_second = 100000 / (pos * 5 + 50); break;
    case ID_BRIGHTNESS:
    case ID_CONTRAST:
      (sb->id == ID_BRIGHTNESS ? brightness : contrast) = pos - 128;
      // The table must be rebuilt first, since the test picture is drawn from it.
      make_palette_table(brightness, contrast);
      if (!flashlight_flag) palette_convert_all();
      DrawBrightnessBitmap(test_image);
      // 122 is ID_TEST_PICTURE in page_display.cpp and must change along with it.
      if (qvk_button *pic = opt_find_button(page_window, 122)) pic->draw();
      break;
  }
  sb->draw();
  set_label(this, ID_RUN_SPEED, Translation("Run speed") + ": " + (100000 / run_speed_ticks_per_second) + "%");
  set_label(this, ID_SLOW_MOTION, Translation("Slow motion speed") + ": " + (slow_motion_speed / 10) + "%");
  EasyStr ff = Translation("Maximum fast forward speed") + ": ";
  // Values up to 50 are stored as 0 for unlimited. Testing this first also keeps zero out of the
  // division in the other branch.
  if (fast_forward_max_speed <= 50) {
    fast_forward_max_speed = 0;
    ff += Translation("Unlimited");
  } else {
    // Whole-number division makes this a full multiple of 100 %: 111 gives 9, shown as 900 %.
    ff += EasyStr((1000 / fast_forward_max_speed) * 100) + "%";
  }
  set_label(this, ID_FAST_FORWARD, ff);
  set_label(this, ID_BRIGHTNESS, Translation("Brightness") + ": " + brightness);
  set_label(this, ID_CONTRAST, Translation("Contrast") + ": " + contrast);
}

void TOptionBox::CreateStartupPage() {
  const Window pw = page_window;
  const int x = page_left;
  opt_check(this, pw, x, 10, Translation("Restore previous state"), ID_AUTO_SNAPSHOT, AutoLoadSnapShot);
  qvk_button *l = opt_label(this, pw, x, 45, Translation("Filename"));
  int ex = l->x + l->w + 5;
  qvk_edit *name = new qvk_edit(XD, pw, ex, 45, x + page_width - ex, 25, edit_notify_proc, this);
  name->id = ID_SNAPSHOT_NAME;
  name->set_text(AutoSnapShotName, false);
  // This switch has no variable of its own: it is read straight from the settings file here, and
  // general_button writes it back there on each click.
  opt_check(this, pw, x, 85, Translation("Never use shared memory extension"), ID_NO_SHM,
            GetCSFInt("Options", "NoSHM", 0, INIFile) != 0);
}

void TOptionBox::CreatePathsPage() {
  const Window pw = page_window;
  const int x = page_left;
  // The row order must match Comlines and kComlinesDefault, which are indexed by the same number.
  const char *labels[5] = {"Web", "FTP", "E-mail", "File Manager", "Find File(s)"};
  for (int i = 0; i < 5; i++) {
    const int y = 10 + 30 * i;
    qvk_button *l = opt_label(this, pw, x, y, Translation(labels[i]));
    int ex = l->x + l->w + 5, arrow_x = x + page_width - 20;
    qvk_edit *ed = new qvk_edit(XD, pw, ex, y, arrow_x - ex, 25, edit_notify_proc, this);
    // Ids go up in tens so that the row can be recovered by division; the arrow beside the field
    // takes the next number.
    ed->id = ID_PATH_EDIT + 10 * i;
    ed->set_text(Comlines[i], false);
    qvk_button *arrow =
        new qvk_button(XD, pw, arrow_x, y, 20, 25, button_notify_proc, this, BUTTON_ICON, "", ID_PATH_EDIT + 10 * i + 1, BkCol);
    arrow->icon_index = 1;
    arrow->draw();
  }
}

// Takes over the text of an edit field as it changes. Returns false for a field that belongs to
// neither the Startup nor the Paths page.
bool TOptionBox::general_edit(qvk_edit *ed) {
  if (ed->id == ID_SNAPSHOT_NAME) {
    // A file name in the write folder, as the settings load takes it.
    const EasyStr &t = ed->text;
    // A name that is empty, holds a slash or is a dot entry is not taken over, so the last
    // accepted one stays in force while the field shows what was typed.
    if (t.NotEmpty() && !strchr(t, '/') && t != "." && t != "..") AutoSnapShotName = t;
    return true;
  }
  if (ed->id >= ID_PATH_EDIT && ed->id < ID_PATH_EDIT + 1000) {
    int row = (ed->id - ID_PATH_EDIT) / 10;
    // The id range above is wider than the five rows, so the row is checked before it is used as
    // an index.
    if (row >= 0 && row < 5) Comlines[row] = ed->text;
    return true;
  }
  return false;
}

// Handles the tick boxes of the General and Startup pages first; what gets past the switch can
// only be the arrow of a path row, which opens the list of ready-made commands.
bool TOptionBox::general_button(qvk_button *b) {
  const bool on = b->check_state;
  switch (b->id) {
    case ID_SHOW_TIPS:
      ShowTips = on;
      if (on) {
        hints.start();
      } else {
        hints.stop();
      }
      return true;
    case ID_HIGH_PRIORITY: HighPriority = on; return true;
    case ID_PAUSE_INACTIVE: PauseWhenInactive = on; return true;
    case ID_DISK_FF: floppy_access_ff = on; return true;
    case ID_START_ON_CLICK: StartEmuOnClick = on; return true;
    case ID_AUTO_SNAPSHOT: AutoLoadSnapShot = on; return true;
    case ID_NO_SHM: WriteCSFStr("Options", "NoSHM", on ? "1" : "0", INIFile); return true;
  }
  // Only the arrows pass: 15001, 15011 and so on to 15041. The last digit tells them from the
  // edits, whose ids end in 0.
  if (b->id < ID_PATH_EDIT || b->id >= ID_PATH_EDIT + 50 || b->id % 10 != 1) return false;
  const int row = (b->id - ID_PATH_EDIT) / 10;
  qvk_edit *ed = opt_find_edit(page_window, ID_PATH_EDIT + 10 * row);
  if (!ed) return true;
  // The arrow stays pressed while the list is open; paths_drop_list releases it.
  b->set_check(true);
  qvk_listview &list = path_drop_list;
  // One list object serves all five rows, so a list still open must be closed before it is
  // refilled.
  if (list.win) qvk::destroy(&list);
  list.item_list.DeleteAll();
  // Stops at the null that ends the row, or after the row's eight places.
  for (int k = 0; k < 8 && kComlinesDefault[row][k]; k++) list.additem(kComlinesDefault[row][k]);
  // The height is needed before create, which is given the height of all the entries together.
  if (qvk::font) list.item_height = qvk::font->ascent + qvk::font->descent + 2;
  list.dropped_mode = true;
  list.selection = 0;
  // The list carries the id of the row's edit, from which paths_drop_list works out the row.
  list.id = ID_PATH_EDIT + 10 * row;
  // Placed just below the edit and made as wide as the edit and its arrow together.
  list.create(XD, ed->win, 0, ed->h + 1, ed->w + b->w, list.item_height * list.item_list.count + 2 * list.border_width,
              listview_notify_proc, this);
  XSetInputFocus(XD, list.win, RevertToParent, CurrentTime);
  XFlush(XD);
  return true;
}

// Ends a drop-down: closes the list, puts the chosen command into the row's edit and releases the
// arrow.
void TOptionBox::paths_drop_list(qvk_listview *lv, int mess, long data) {
  const int row = (lv->id - ID_PATH_EDIT) / 10;
  if (row < 0 || row >= 5) return;
  // The choice is read before the list is destroyed. A pick brings its index in data; for other
  // messages the list's selection is used.
  int choice = mess == LVN_DROPPED_PICK ? int(data) : lv->selection;
  qvk::destroy(lv);
  lv->dropped_mode = false;
  qvk_edit *ed = opt_find_edit(page_window, ID_PATH_EDIT + 10 * row);
  // The range is tested before the table is read, and a null entry past the end of a short row is
  // refused as well.
  if (ed && choice >= 0 && choice < 8 && kComlinesDefault[row][choice]) {
    ed->set_text(kComlinesDefault[row][choice], false);
    ed->draw();
    // Reporting the change by hand sends the new text the way of a typed one, so that general_edit
    // stores it in Comlines.
    edit_notify_proc(ed, EDN_CHANGE, 0);
  }
  opt_set_check(page_window, ID_PATH_EDIT + 10 * row + 1, false);
}
