// The options dialog's frame: the page list, opening and closing, page changes and the
// notify procedures that hand each control's news to its page by the control's id.
#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/dialog_util.h"
#include "settings/option_page_util.h"
#include "settings/optionbox.h"
#include "support/translate.h"
#include "toolkit/edit.h"
#include "toolkit/hints.h"
#include "toolkit/scrollbar.h"
#include "video/host/xshell.h"

qvk_dir_lv TOptionBox::dir_lv;

namespace {

// Kept clear of the ids that listview_notify_proc tests for the pages' own lists, since all of
// them report to that one procedure.
const int ID_PAGE_LIST = 60000;
const int PANEL_W = 400, DIALOG_H = 400;

struct PageEntry {
  const char *label;  // translated, but for "TOS"; null: "Brightness" + "/" + "Contrast"
  int icon, id;
  // The member function that fills the panel; CreatePage calls it on the dialog.
  void (TOptionBox::*build)();
};

// The order here is the order of the list on screen. Rows carry their page id as data, so entries
// can be moved without changing the ids kept in settings files.
const PageEntry kPages[] = {
    {"Machine", 46, OPT_PAGE_MACHINE, &TOptionBox::CreateMachinePage},
    {"TOS", 24, OPT_PAGE_TOS, &TOptionBox::CreateTOSPage},
    {"Macros", 47, OPT_PAGE_MACROS, &TOptionBox::CreateMacrosPage},
    {"Ports", 12, OPT_PAGE_PORTS, &TOptionBox::CreatePortsPage},
    {"General", 22, OPT_PAGE_GENERAL, &TOptionBox::CreateGeneralPage},
    {"Sound", 25, OPT_PAGE_SOUND, &TOptionBox::CreateSoundPage},
    {"Display", 32, OPT_PAGE_DISPLAY, &TOptionBox::CreateDisplayPage},
    {"On Screen Display", 13, OPT_PAGE_OSD, &TOptionBox::CreateOSDPage},
    {nullptr, 31, OPT_PAGE_BRIGHTNESS, &TOptionBox::CreateBrightnessPage},
    {"Profiles", 45, OPT_PAGE_PROFILES, &TOptionBox::CreateProfilesPage},
    {"Startup", 38, OPT_PAGE_STARTUP, &TOptionBox::CreateStartupPage},
    {"Paths", 38, OPT_PAGE_PATHS, &TOptionBox::CreatePathsPage},
    {"KVL", 65, OPT_PAGE_KVL, &TOptionBox::CreateKVLPage},
};

EasyStr page_label(const PageEntry &p) {
  if (!p.label) return Translation("Brightness") + "/" + Translation("Contrast");
  return strcmp(p.label, "TOS") == 0 ? EasyStr("TOS") : Translation(p.label);
}

// Valid only for widgets created with the dialog as their owner, which the notify procedures below
// rely on.
TOptionBox *box_of(qvk *w) { return static_cast<TOptionBox *>(w->owner); }

}  // namespace

TOptionBox::~TOptionBox() { test_group.FreeIcons(); }

void TOptionBox::Show() {
  if (Handle) return;
  // The list outlives the window, so the rows of an earlier opening have to go before the pages
  // are added again.
  page_list.item_list.DeleteAll();
  page_list.selection = -1;
  int sel = -1;
  for (const PageEntry &p : kPages) {
    // The second number becomes Data[1], which listview_notify_proc reads as the page id. The
    // Machine row holds 147 (46 + 101) and 9.
    int i = page_list.item_list.Add(page_label(p), long(p.icon + 101), long(p.id));
    // An id within 0 to 16 that has no entry, such as 3, leaves sel at -1, and CreatePage then
    // adds nothing to the panel.
    if (p.id == Page) sel = i;
  }
  page_list.icon_group = &Ico16;
  page_list.icon_mode = 1;
  // Measured once the rows and icons are set and before the window exists, because the dialog's
  // width is this plus PANEL_W.
  const int list_w = page_list.get_max_width(XD);
  page_width = 380;
  if (StandardShow(list_w + PANEL_W, DIALOG_H, Translation("Options"), 22, ButtonPressMask, WinProc)) return;
  page_panel.create(XD, Handle, list_w, 0, PANEL_W, DIALOG_H, nullptr, this, BUTTON_LABEL, "", 0, qvk::col_bk);
  // The page builders put their controls into this window, so it must be set before CreatePage
  // runs.
  page_window = page_panel.win;
  page_left = 10;
  page_list.selection = sel;
  page_list.id = ID_PAGE_LIST;
  page_list.create(XD, Handle, 0, 0, list_w, DIALOG_H, listview_notify_proc, this);
  CreatePage(Page);
  if (VemrWin && OptBut) OptBut->set_check(true);
  XMapWindow(XD, Handle);
  XFlush(XD);
}

void TOptionBox::Hide() {
  // Also called while the dialog is closed, as on the first load of the settings, and then does
  // nothing.
  if (!XD || !Handle) return;
  // The hints are found by their page window, so they are removed while page_window still holds
  // it.
  hints.remove_all_children(page_window);
  test_group.FreeIcons();
  test_image = nullptr;
  StandardHide();
  // With a zero root, opt_find gives null at once, so a lookup made after closing finds no
  // control.
  page_window = 0;
  if (VemrWin && OptBut) OptBut->set_check(false);
}

bool TOptionBox::ToggleVisible() { return ToggleDialog(*this); }

int TOptionBox::WinProc(void *box, Window, XEvent *ev) {
  // The window manager's close button arrives as a client message; the dialog answers it by hiding
  // itself.
  if (ev && ev->type == ClientMessage && ev->xclient.message_type == qvk::XA_WM_PROTOCOLS &&
      Atom(ev->xclient.data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
    static_cast<TOptionBox *>(box)->Hide();
  }
  return 0;
}

void TOptionBox::CreatePage(int page) {
  for (const PageEntry &p : kPages) {
    if (p.id == page) (this->*p.build)();
  }
}

void TOptionBox::change_page(int page) {
  // Choosing the page already shown must not rebuild it, which would throw away the state of its
  // controls.
  if (page == Page) return;
  // The panel stays unmapped while its controls are exchanged, so a half-built page is not seen.
  XUnmapWindow(XD, page_window);
  qvk::destroy_children_of(page_window);
  hints.remove_all_children(page_window);
  test_group.FreeIcons();
  test_image = nullptr;
  // Page is also what sync_first_load stores, so the last page shown is the one that opens next
  // time.
  Page = page;
  CreatePage(Page);
  XMapWindow(XD, page_window);
}

int TOptionBox::listview_notify_proc(qvk_listview *lv, int mess, long data) {
  TOptionBox *box = box_of(lv);
  if (lv->id == ID_PAGE_LIST) {
    if ((mess == LVN_SELCHANGE || mess == LVN_SELCHANGE_MOUSE) && lv->selection >= 0 &&
        lv->selection < lv->item_list.count) {
      box->change_page(int(lv->item_list[lv->selection].Data[1]));
    }
  } else if (lv->id == 1000) {
    if (mess == LVN_SELCHANGE || mess == LVN_SELCHANGE_MOUSE) box->tos_list_choice(lv);
  } else if (lv->id == 2112) {
    // Here the handler's result goes back to the list view; the other branches end with 0.
    if (mess == LVN_ICONCLICK) return box->profile_group_click(lv, data);
  } else if (lv->id >= 15000 && lv->id < 15100) {
    if (mess == LVN_RETURN || mess == LVN_DROPPED_PICK) box->paths_drop_list(lv, mess, data);
  }
  return 0;
}

int TOptionBox::button_notify_proc(qvk_button *b, int mess, int *) {
  if (mess != BN_CLICKED) return 0;
  TOptionBox *box = box_of(b);
  // The chain stops at the first handler that returns true. An id used on two pages would
  // therefore go to the earlier handler, so button ids must differ across pages.
  box->machine_button(b) || box->sound_button(b) || box->display_button(b) || box->macros_button(b) ||
      box->ports_button(b) || box->general_button(b) || box->profiles_button(b) || box->kvl_button(b);
  return 0;
}

int TOptionBox::dd_notify_proc(qvk_dropdown *dd, int mess, int index) {
  if (mess != DDN_SELCHANGE) return 0;
  TOptionBox *box = box_of(dd);
  // Handlers are tried in turn as for buttons; the pages without drop-down handlers are left out.
  box->machine_dd(dd, index) || box->sound_dd(dd, index) || box->display_dd(dd, index) ||
      box->macros_dd(dd, index) || box->ports_dd(dd, index);
  return 0;
}

int TOptionBox::edit_notify_proc(qvk_edit *ed, int mess, int) {
  if (mess != EDN_CHANGE) return 0;
  TOptionBox *box = box_of(ed);
  box->ports_edit(ed) || box->general_edit(ed);
  return 0;
}

int TOptionBox::scrollbar_notify_proc(qvk_scrollbar *sb, int mess, int data) {
  if (mess == SBN_SCROLL) {
    // SBN_SCROLL brings the new position itself, SBN_SCROLLBYONE a step to add: at position 10,
    // data of -1 gives 9.
    sb->position = data;
  } else if (mess == SBN_SCROLLBYONE) {
    sb->position += data;
  } else {
    return 0;
  }
  // Runs before the handler, because a step can carry the position past an end and slider_change
  // works from the slider's position.
  sb->rangecheck();
  box_of(sb)->slider_change(sb);
  return 0;
}
