// The Machine page (ST model, wake-up state, CPU clock, memory, monitor, keyboard language
// and cartridge) and the TOS page (the image list). Model, clock, keyboard and cartridge act
// at once; memory, monitor and TOS image wait for the next cold reset.
#include <strings.h>

#include <initializer_list>

#include "app/xgui.h"
#include "input/keytable.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "settings/option_page_util.h"
#include "settings/tos_list.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"
#include "toolkit/textdisplay.h"
#include "video/host/xshell.h"
#include "video/osd.h"

namespace {

// The cold reset button and the TOS list share 1000. They are told apart by kind: machine_button
// receives buttons, while the list is looked up with qvk_listview's own delete function beside the
// id. Ids tested in one switch must differ, or the duplicate case values will not compile.
enum {
  ID_CPU_SPEED = 8, ID_MEMORY = 910, ID_MONITOR = 920, ID_KEYBOARD = 940, ID_SHIFT = 960,
  ID_CART_CHOOSE = 737, ID_CART_REMOVE = 747, ID_CART_FIELD = 748, ID_COLD_RESET = 1000,
  ID_ST_MODEL = 4005, ID_WAKE_UP = 4006, ID_TOS_LIST = 1000, ID_TOS_ADD = 1010, ID_TOS_REFRESH = 1011,
  ID_TOS_SORT = 1020,
};

const unsigned CPU_HZ_MIN = 8000000, CPU_HZ_MAX = 128000000;

// The memory choices with their two bank codes.
struct MemoryChoice {
  const char *text;
  int bank0, bank1;
};
// The rows must keep this order: memory_choice_for_length and memory_choice_for_codes return
// positions in this table as plain numbers, so 4 MB has to remain at 3 and 14 MB at 4.
const MemoryChoice kMemory[] = {{"512Kb", MEMCONF_512, MEMCONF_0},
                                {"1 MB", MEMCONF_512, MEMCONF_512},
                                {"2 MB", MEMCONF_2MB, MEMCONF_0},
                                {"4 MB", MEMCONF_2MB, MEMCONF_2MB},
                                {"14 MB", MEMCONF_7MB, MEMCONF_7MB}};

struct Language {
  const char *name;
  uint32_t id;
};
const Language kLanguages[] = {
    {"United States", KEYLANG_US},     {"United Kingdom", KEYLANG_UK}, {"Australia (UK TOS)", KEYLANG_AUSTRALIA},
    {"German", KEYLANG_GERMAN},        {"French", KEYLANG_FRENCH},     {"Spanish", KEYLANG_SPANISH},
    {"Italian", KEYLANG_ITALIAN},      {"Swedish", KEYLANG_SWEDISH},   {"Norwegian", KEYLANG_NORWEGIAN},
    {"Belgian", KEYLANG_BELGIAN}};

struct SortChoice {
  const char *text;
  int key, descend;
};
// CreateTOSPage falls back to row 0 and sets TOSSort to 0 and TOSSortDescend to false to match it,
// so a different first row needs that code changed too.
const SortChoice kSorts[] = {{"Version (Ascending)", 0, 0}, {"Version (Descending)", 0, 1}, {"Language", 1, 0},
                             {"Date (Ascending)", 2, 0},    {"Date (Descending)", 2, 1},    {"Name (Ascending)", -3, 0},
                             {"Name (Descending)", -3, 1}};

// The memory choice of the running machine (or of two bank codes).
int memory_choice_for_length(uint32_t len) {
  // Each bound is one byte short of the next size, so an exact size lands on its own row: 0x100000
  // bytes (1 MB) fails the first test and gives 1, 0xE00000 (14 MB) gives 4. A length between two
  // sizes counts as the smaller, such as 0x280000 (2.5 MB), which gives 2.
  return len <= 0xFFFFF ? 0 : len <= 0x1FFFFF ? 1 : len <= 0x3FFFFF ? 2 : len <= 0xDFFFFF ? 3 : 4;
}
// The first bank picks a pair of rows and the second decides between them: 2 MB with 2 MB gives 3,
// 2 MB with another second code gives 2. A first code other than these two is shown as 14 MB.
int memory_choice_for_codes(int bank0, int bank1) {
  if (bank0 == MEMCONF_512) return bank1 == MEMCONF_512 ? 1 : 0;
  if (bank0 == MEMCONF_2MB) return bank1 == MEMCONF_2MB ? 3 : 2;
  return 4;
}

// Expects the English text, since it does the translation itself. The note is 45 high and the
// button starts 55 below its top, so a call with y 340 puts the button at 395. machine_button
// answers the button for both pages.
void cold_reset_note(TOptionBox *box, int y, const char *text) {
  qvk_textdisplay *note = opt_owned<qvk_textdisplay>();
  note->set_text(Translation(text));
  note->create(XD, box->page_window, box->page_left, y, box->page_width, 45, qvk::col_white);
  note->draw();
  opt_push(box, box->page_window, box->page_left, y + 55, box->page_width, Translation("Perform Cold Reset Now"),
           ID_COLD_RESET, qvk::col_bk);
}

// The path of a TOS list item: its text after the last character 1.
EasyStr tos_item_path(const char *text) {
  const char *sep = strrchr(text, '\1');
  return sep ? sep + 1 : text;
}

}  // namespace

void TOptionBox::CreateMachinePage() {
  const Window pw = page_window;
  const int x = page_left;
  qvk_dropdown *model = opt_dropdown(this, pw, x, 10, x + 160, Translation("ST Model"), ID_ST_MODEL, 350);
  // The item's position is stored in STType unchanged, so the order of these names is tied to the
  // values of that option. The wake-up list below has the same tie to WakeUpState.
  for (const char *m : {"STE", "STF", "Mega ST4"}) model->additem(m);
  model->changesel(KVLOption.STType);
  opt_hint(this, model->win, Translation("Some programs will run only with STF or STE."));
  qvk_dropdown *wake = opt_dropdown(this, pw, x + 160, 10, x + 390, Translation("Wake-up state"), ID_WAKE_UP, 350);
  for (const char *w : {"Ignore", "DL3 WU2 WS2", "DL4 WU2 WS4", "DL5 WU1 WS3", "DL6 WU1 WS1"}) wake->additem(w);
  wake->changesel(KVLOption.WakeUpState);
  opt_hint(this, wake->win, Translation("Very technical - Some demos will display correctly only in one of those states."));

  EasyStr mhz = Translation("Megahertz");
  qvk_dropdown *speed = opt_dropdown(this, pw, x, 40, x + 380, Translation("ST CPU speed"), ID_CPU_SPEED, 350);
  speed->additem(EasyStr("8 ") + mhz + " (" + Translation("ST standard") + ")", 8000000);
  for (int n : {9, 10, 11, 12, 14, 16, 20, 24, 28, 32, 36, 40, 44, 48, 56, 64, 80, 96, 128}) {
    speed->additem(EasyStr(n) + " " + mhz, long(n) * 1000000);
  }
  // A clock that matches no item gets one of its own, with the exact frequency as data. The label
  // is rounded down: 8021247 Hz would read 8 Megahertz, yet choosing the item gives back 8021247.
  if (speed->select_item_by_data(long(n_cpu_cycles_per_second), 0) < 0) {
    speed->additem(EasyStr(n_cpu_cycles_per_second / 1000000) + " " + mhz, long(n_cpu_cycles_per_second));
    speed->changesel(speed->list_items->count - 1);
  }

  qvk_dropdown *mem = opt_dropdown(this, pw, x, 75, x + page_width, Translation("Memory size"), ID_MEMORY, 200);
  for (const MemoryChoice &m : kMemory) mem->list_items->Add(m.text, long(m.bank0), long(m.bank1));
  qvk_dropdown *mon = opt_dropdown(this, pw, x, 110, x + page_width, Translation("Monitor"), ID_MONITOR, 200);
  mon->additem(Translation("Colour") + " (" + Translation("Low/Med Resolution") + ")");
  mon->additem(Translation("Monochrome") + " (" + Translation("High Resolution") + ")");
  // The extended sizes follow the two ST monitors, so extmon_res[0] is item 2. machine_dd compares
  // this position with GetCurrentMonitorSel, so both must count the same way.
  for (const extmon_size &m : extmon_res) {
    mon->additem(Translation("Extended Monitor At") + " " + m.width + "x" + m.height + "x" + m.planes);
  }

  qvk_button *keys = opt_group(this, pw, x, 145, page_width, 85, Translation("Keyboard"));
  qvk_dropdown *lang = opt_dropdown(this, keys->win, 10, 20, page_width - 10, Translation("Language"), ID_KEYBOARD, 200);
  for (const Language &l : kLanguages) lang->additem(Translation(l.name), long(l.id));
  // A stored language that cannot be selected in the list is replaced by United States.
  if (!opt_dd_select(lang, long(KeyboardLangID))) KeyboardLangID = KEYLANG_US;
  qvk_button *shift = opt_check(this, keys->win, 10, 50, Translation("Shift and alternate correction"), ID_SHIFT,
                                EnableShiftSwitching);
  opt_hint(this, shift->win,
           Translation("When checked this allows Vemra to emulate all keys correctly, it does this by changing the "
                       "shift and alternate state of the ST when you press them.") +
               " " +
               Translation("This could interfere with games and other programs, only use it if you are doing lots "
                           "of typing.") +
               " " +
               Translation("Please note that instead of pressing Alt-Gr or Control to access characters on the "
                           "right-hand side of a key, you have to press Alt or Alt+Shift (this is how it was done on "
                           "an ST)."));

  qvk_button *cart = opt_group(this, pw, x, 240, page_width, 90, Translation("Cartridge"));
  opt_file_field(this, cart->win, 10, 25, page_width - 20, CartFile)->id = ID_CART_FIELD;
  // Leaves a margin of 10 at both sides and a gap of 10 between the buttons: with a page width of
  // 300 they are 135 wide and cover 10 to 145 and 155 to 290.
  const int half = page_width / 2 - 15;
  opt_push(this, cart->win, 10, 55, half, Translation("Choose"), ID_CART_CHOOSE, BkCol);
  opt_push(this, cart->win, page_width / 2 + 5, 55, half, Translation("Remove"), ID_CART_REMOVE, BkCol);
  cold_reset_note(this, 340, "Memory and monitor changes don't take effect until the next cold reset of the ST");
  // Has to come last, as it finds the controls by id. The memory and monitor lists were given no
  // selection above and get it here.
  MachineUpdateIfVisible();
}

void TOptionBox::CreateTOSPage() {
  const Window pw = page_window;
  const int x = page_left;
  qvk_dropdown *sort = opt_dropdown(this, pw, x, 10, x + page_width, Translation("Sort by"), ID_TOS_SORT, 200);
  int chosen = -1;
  for (const SortChoice &s : kSorts) {
    int i = sort->list_items->Add(Translation(s.text), long(s.key), long(s.descend));
    if (chosen < 0 && s.key == TOSSort && s.descend == int(TOSSortDescend)) chosen = i;
  }
  // When the stored pair matches no row, the settings are reset along with the selection, so that
  // they agree with what the dropdown shows.
  if (chosen < 0) {
    chosen = 0;
    TOSSort = 0;
    TOSSortDescend = false;
  }
  sort->changesel(chosen);
  qvk_listview *list = opt_owned<qvk_listview>();
  list->id = ID_TOS_LIST;
  list->icon_mode = 1;
  list->create(XD, pw, x, 45, page_width, 220, listview_notify_proc, this);
  const int half = page_width / 2 - 5;
  opt_push(this, pw, x, 270, half, Translation("Add To List"), ID_TOS_ADD, qvk::col_bk);
  opt_push(this, pw, x + page_width / 2 + 5, 270, half, Translation("Refresh"), ID_TOS_REFRESH, qvk::col_bk);
  cold_reset_note(this, 305, "TOS changes don't take effect until the next cold reset of the ST");
  TOSRefreshBox("");
}

// Controls that are not on the current page are not found and are skipped, so the call does not
// depend on which page is open.
void TOptionBox::MachineUpdateIfVisible() {
  TOSRefreshBox("");
  if (qvk_dropdown *model = opt_find_dd(page_window, ID_ST_MODEL)) {
    model->changesel(KVLOption.STType);
    model->draw();
  }
  if (qvk_dropdown *mem = opt_find_dd(page_window, ID_MEMORY)) {
    // A negative NewMemConf0 means no memory change is waiting, so the row comes from the running
    // machine's length; otherwise the waiting choice is shown. The monitor below follows the same
    // rule with NewMonitorSel.
    mem->changesel(NewMemConf0 < 0 ? memory_choice_for_length(mem_len)
                                   : memory_choice_for_codes(NewMemConf0, NewMemConf1));
    mem->draw();
  }
  if (qvk_dropdown *mon = opt_find_dd(page_window, ID_MONITOR)) {
    mon->changesel(NewMonitorSel >= 0 ? NewMonitorSel : GetCurrentMonitorSel());
    mon->draw();
  }
  if (qvk_button *field = opt_find_button(page_window, ID_CART_FIELD)) field->set_text(CartFile);
}

bool TOptionBox::machine_dd(qvk_dropdown *dd, int index) {
  switch (dd->id) {
    case ID_ST_MODEL:
      KVLOption.STType = uint8_t(index);
      SwitchSTType(index);
      return true;
    case ID_WAKE_UP: KVLOption.WakeUpState = uint8_t(index); return true;
    case ID_CPU_SPEED: {
      long hz = opt_dd_data(dd, index);
      // The limits matter for an item that CreateMachinePage added for an unlisted clock, which
      // could lie outside them: 200 MHz would become 128 MHz. The clock is assigned before the
      // calls below so that they run with the new value.
      n_cpu_cycles_per_second = unsigned(hz < long(CPU_HZ_MIN) ? CPU_HZ_MIN : hz > long(CPU_HZ_MAX) ? CPU_HZ_MAX : hz);
      if (runstate == RUNSTATE_RUNNING) osd_init_run(false);
      prepare_cpu_boosted_event_plans();
      return true;
    }
    case ID_MEMORY:
      NewMemConf0 = int(opt_dd_data(dd, index, 0));
      NewMemConf1 = int(opt_dd_data(dd, index, 1));
      // Choosing the size the machine already has withdraws a waiting change instead of making
      // one. Both banks must agree: on a 512Kb machine the 1 MB choice matches the first bank but
      // not the second, so it stays waiting.
      if (bank_length[0] == mmu_bank_length_from_config[NewMemConf0] &&
          bank_length[1] == mmu_bank_length_from_config[NewMemConf1]) {
        NewMemConf0 = NewMemConf1 = -1;
      }
      CheckResetIcon();
      return true;
    case ID_MONITOR:
      // Going back to the current monitor withdraws the request; -1 stands for none.
      NewMonitorSel = index == GetCurrentMonitorSel() ? -1 : index;
      CheckResetIcon();
      return true;
    case ID_KEYBOARD:
      KeyboardLangID = uint32_t(opt_dd_data(dd, index));
      InitKeyTable();
      return true;
    case ID_TOS_SORT:
      TOSSort = int(opt_dd_data(dd, index, 0));
      TOSSortDescend = opt_dd_data(dd, index, 1) != 0;
      TOSRefreshBox("");
      return true;
  }
  return false;
}

void TOptionBox::tos_list_choice(qvk_listview *lv) {
  if (lv->selection < 0 || lv->selection >= lv->item_list.count) return;
  NewROMFile = tos_item_path(lv->item_list[lv->selection].String);
  // The path is made absolute before it is compared with ROMFile: tos/a.img becomes RunDir
  // followed by /tos/a.img. Picking the image already in use clears NewROMFile, so no change is
  // left waiting.
  if (NewROMFile.NotEmpty() && NewROMFile[0] != '/') NewROMFile = RunDir + "/" + NewROMFile;
  if (tos_same_file(NewROMFile, ROMFile)) NewROMFile = "";
  CheckResetIcon();
}

bool TOptionBox::machine_button(qvk_button *b) {
  switch (b->id) {
    case ID_SHIFT:
      EnableShiftSwitching = b->check_state;
      InitKeyTable();
      return true;
    case ID_CART_CHOOSE: {
      b->set_check(true);
      EasyStr path = opt_choose_file(LastCartFile, 24, Translation("Find a Cartridge"), FSM_LOAD | FSM_LOAD_MUSTEXIST,
                                     cartfile_parse_routine, ".stc");
      if (path.NotEmpty()) {
        // Remembered even if loading fails, so the next dialog is given this path. load_cart
        // returns non-zero on failure, and then CartFile and its field keep their old text.
        LastCartFile = path;
        if (load_cart(path)) {
          Alert(Translation("There was an error loading the cartridge."), Translation("Cannot Load Cartridge"),
                MB_ICONEXCLAMATION);
        } else {
          CartFile = path;
          if (qvk_button *field = opt_find_button(page_window, ID_CART_FIELD)) field->set_text(CartFile);
        }
        CheckResetDisplay(false);
      }
      b->set_check(false);
      return true;
    }
    case ID_CART_REMOVE:
      if (qvk_button *field = opt_find_button(page_window, ID_CART_FIELD)) field->set_text("");
      remove_cart();
      CheckResetDisplay(false);
      return true;
    case ID_COLD_RESET: reset_st(0); return true;
    case ID_TOS_ADD: {
      b->set_check(true);
      fileselect.set_corner_icon(&Ico16, 24);
      EasyStr path = fileselect.choose(XD, ROM_Add_Dir, "", Translation("Find a TOS"), FSM_LOAD | FSM_LOAD_MUSTEXIST,
                                       romfile_parse_routine, ".img");
      if (path.NotEmpty()) {
        ROM_Add_Dir = path;
        RemoveFileNameFromPath(ROM_Add_Dir.c_str(), true);
        // If the list is not found, the null test in the loop leaves listed false and the path is
        // handled as a new image.
        qvk_listview *lv = static_cast<qvk_listview *>(opt_find(page_window, ID_TOS_LIST, qvk_listview::delete_qvk_listview));
        bool listed = false;
        for (int i = 0; lv && i < lv->item_list.count; i++) {
          if (!tos_same_file(tos_item_path(lv->item_list[i].String), path)) continue;
          lv->changesel(i);
          listed = true;
        }
        if (!listed) {
          if (get_TOS_address(path) == 0) {
            Alert(path + " " + Translation("is not a valid TOS image."), Translation("Cannot use TOS"),
                  MB_ICONEXCLAMATION);
          } else {
            // The image has passed the validity test by now, so a rejected file leaves neither a
            // link nor a waiting change. The link is made before the refresh so that it exists
            // when the list is rebuilt.
            tos_link_in_write_folder(path);
            TOSRefreshBox(path);
            NewROMFile = path;
          }
        }
        CheckResetIcon();
      }
      b->set_check(false);
      return true;
    }
    case ID_TOS_REFRESH:
      b->set_check(true);
      TOSRefreshBox("");
      b->set_check(false);
      return true;
  }
  return false;
}
