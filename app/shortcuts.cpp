/*
 * Turns held keys, buttons and joystick directions into shortcut actions. ShortcutsCheck resets
 * the disable tables, then works through the lists in use: each record's state is set from its
 * inputs, less specific shortcuts are silenced, and the down and up actions run.
 * UpdateDisableIfDownLists prepares the silencing by storing in each record references to the
 * records that override it. Those references are list positions, so it has to run again whenever
 * records are added, removed or given other inputs. CurrentCuts takes part only while the set
 * being edited is active; Cuts always does.
 */
#include "app/shortcuts.h"

#include <cstring>

#include "app/shortcutbox.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "machine/shell_services.h"

DynamicArray<TYPE_SHORTCUTINFO> Cuts, CurrentCuts;
// A record's macro_index is a position in one of these lists. Sorting them would put other names
// under the stored indices.
EasyStringList CutsStrings(eslNoSort, eslNoSort), CurrentCutsStrings(eslNoSort, eslNoSort);
EasyStringList CutFiles(eslSortByNameI, eslNoSort);

// Records hold the id, not the row, so rows may be moved but an id must keep its meaning. Row
// order is the order in the dialog's action list, and the first null text ends the table.
const SHORTCUTNAME ShortcutNames[] = {
    {"Press ST Key ->", 0},
    {"Type ST Character ->", 39},
    {"Take Screenshot", 29},
    {"Take Multiple Screenshots (Hold)", 43},
    {"Fast Forward", 6},
    {"Fast Forward (Toggle)", 51},
    {"Searchlight Fast Forward", 28},
    {"Searchlight Fast Forward (Toggle)", 52},
    {"Slow Motion", 33},
    {"Slow Motion 10%", 35},
    {"Slow Motion 25%", 36},
    {"Slow Motion 50%", 37},
    {"Start Emulation", 1},
    {"Stop Emulation", 2},
    {"Toggle Emulation Start/Stop", 3},
    {"Save Over Last Memory Snapshot", 53},
    {"Load Last Memory Snapshot", 54},
    {"Toggle Hard Drives On/Off", 231},
    {"Load Default Memory Snapshot", 232},
    {"Toggle Port 1 Joystick Active", 50},
    {"Toggle Port 0 Joystick Active", 49},
    {"Swap Disks In Drives", 13},
    {"Play Macro ->", 44},
    {"Stop Playing Macro", 48},
    {"Record New Macro Start/Stop", 45},
    {"Record New Macro (Hold)", 46},
    {"Stop Macro Recording", 47},
    {"Cold Reset", 4},
    {"Cold Reset and Run", 5},
    {"Warm Reset", 27},
    {"Capture Mouse", 7},
    {"Release Mouse", 8},
    {"Toggle Mouse Capture", 9},
    {"Toggle Mute", 12},
    {"Show Borders (Auto Border Mode Only)", 34},
    {"Load Memory Snapshot", 10},
    {"Save Memory Snapshot", 11},
    {"Hide Scrolling Message", 14},
    {"Switch to Fullscreen", 15},
    {"Switch to Windowed", 16},
    {"Toggle Fullscreen/Windowed", 17},
    {"Press ST Left Mouse Button", 18},
    {"Press ST Right Mouse Button", 19},
    {"Increase ST CPU Speed", 20},
    {"Decrease ST CPU Speed", 21},
    {"Normal ST CPU Speed", 22},
    {"Exit Vemra", 23},
    {"Show OSD", 24},
    {"Hide OSD", 25},
    {"Toggle OSD Hide/Show", 26},
    {"Start Paste", 40},
    {"Stop Paste", 41},
    {"Toggle Paste Start/Stop", 42},
    {"Start Sound Recording", 30},
    {"Stop Sound Recording", 31},
    {"Toggle Sound Record On/Off", 32},
    {"Pause Until Next SysEx (MIDI)", 38},
    {nullptr, 0},
    {nullptr, 0},
};

namespace {

// Codes from 0xFF00 up stand for an empty slot.
bool slot_used(uint16_t code) { return code < 0xFF00; }

int empty_slots(const TYPE_SHORTCUTINFO &inf) {
  int e = 0;
  for (uint16_t code : inf.ids) e += slot_used(code) ? 0 : 1;
  return e;
}

// The lists a check walks, in its order, with the reference base of each.
struct CutList {
  DynamicArray<TYPE_SHORTCUTINFO> *list;
  int32_t ref_base;
};
// Fills out and returns how many entries are valid, 1 or 2. The edited set comes first, so its
// records are checked first and are first to fill a suppressor array.
int lists_in_use(CutList out[2]) {
  int n = 0;
  if (CurrentCutsInUse()) out[n++] = {&CurrentCuts, CUT_REF_CURRENT};
  out[n++] = {&Cuts, 0};
  return n;
}

bool any_suppressor_not_up(const TYPE_SHORTCUTINFO &inf) {
  for (int32_t ref : inf.suppressors) {
    // References are packed from the front, so the first empty one ends the list.
    if (ref == CUT_REF_NONE) break;
    const TYPE_SHORTCUTINFO *d = CutFromRef(ref);
    // A suppressor that is itself blocked also counts, not just one that is down.
    if (d && d->state != CUT_UP) return true;
  }
  return false;
}

// Steps of one list: which records are held, then suppression, then the actions.
void check_list(DynamicArray<TYPE_SHORTCUTINFO> &list) {
  // The whole list gets its new states before anything is silenced, because silencing reads the
  // states of other records.
  for (int i = 0; i < list.NumItems; i++) {
    TYPE_SHORTCUTINFO &inf = list[i];
    int used = 0, missing = 0, missing_code = CUT_NO_INPUT;
    for (uint16_t code : inf.ids) {
      if (!slot_used(code)) continue;
      used++;
      // With the application inactive each input counts as missing, so a held shortcut is
      // released.
      if (!bAppActive || !IsDirIDPressed(code, 50, false, true)) {
        if (++missing == 1) missing_code = code;
        // Two missing inputs mean that no single press can complete the shortcut, so nothing is
        // disabled for it. With Ctrl+A, A is disabled only once Ctrl is held; a shortcut on A
        // alone keeps A disabled all the time.
        if (missing == 2) break;
      }
    }
    bool down = missing == 0 && used > 0;
    if (missing == 1) {
      // Its press must not reach the ST before the shortcut sees it.
      CutDisableID(uint16_t(missing_code));
    } else if (down) {
      for (uint16_t code : inf.ids) CutDisableID(code);
    }
    uint8_t old = inf.state;
    inf.prev_state = old;
    if (old == CUT_BLOCKED) {
      // Both states are set, so the release of a blocked shortcut does not run an up action.
      if (!down) inf.state = inf.prev_state = CUT_UP;
    } else {
      inf.state = down ? CUT_DOWN : CUT_UP;
    }
  }
  for (int i = 0; i < list.NumItems; i++) {
    TYPE_SHORTCUTINFO &inf = list[i];
    if (!any_suppressor_not_up(inf)) continue;
    // Its down action has already run, so the matching up action must follow before it is
    // silenced.
    if (inf.prev_state == CUT_DOWN) DoShortcutUp(inf);
    inf.state = CUT_BLOCKED;
  }
  for (int i = 0; i < list.NumItems; i++) {
    TYPE_SHORTCUTINFO &inf = list[i];
    // The down action runs on each check while the shortcut is held; the up action runs once, on
    // the change from down to up.
    if (inf.state == CUT_DOWN) {
      DoShortcutDown(inf);
    } else if (inf.state == CUT_UP && inf.prev_state == CUT_DOWN) {
      DoShortcutUp(inf);
    }
  }
  // A shortcut silenced by a more specific one acts as a fresh press once that is up.
  for (int i = 0; i < list.NumItems; i++) {
    TYPE_SHORTCUTINFO &inf = list[i];
    if (inf.state != CUT_BLOCKED || any_suppressor_not_up(inf)) continue;
    // For A and Shift+A, letting go of Shift while A is held ends up here, and A starts as a new
    // press. A newly cleared record whose inputs are already held gets here too, as it begins
    // blocked.
    inf.prev_state = CUT_UP;
    inf.state = CUT_DOWN;
    DoShortcutDown(inf);
  }
}

}  // namespace

// The caller must set macro_names beforehand: it is read before the memset and put back after it.
// Zero is a real key code and a valid index, so those fields get their own empty values.
void ClearSHORTCUTINFO(TYPE_SHORTCUTINFO *inf) {
  EasyStringList *names = inf->macro_names;
  memset(inf, 0, sizeof *inf);
  for (uint16_t &code : inf->ids) code = CUT_NO_INPUT;
  inf->st_key = CUT_NO_INPUT;
  inf->prev_state = inf->state = CUT_BLOCKED;
  for (int32_t &ref : inf->suppressors) ref = CUT_REF_NONE;
  inf->macro_index = -1;
  inf->macro_names = names;
}

bool CurrentCutsInUse() { return ShortcutBox.CurrentCutSelType == 2; }

TYPE_SHORTCUTINFO *CutFromRef(int32_t ref) {
  // Negative references name no record. Otherwise the CUT_REF_CURRENT bit picks the list and the
  // remaining bits are the index; one past the end gives null, which callers must expect.
  if (ref < 0) return nullptr;
  DynamicArray<TYPE_SHORTCUTINFO> &list = (ref & CUT_REF_CURRENT) ? CurrentCuts : Cuts;
  int i = ref & ~CUT_REF_CURRENT;
  return i < list.NumItems ? &list[i] : nullptr;
}

void CutDisableID(unsigned short code) {
  if (code >= 0xFF00) return;
  if (code < 0x100) {
    CutDisableKey[code] = 1;
    uint8_t scan = key_table[code];
    // The flag alone does nothing for a key the ST already has down, so that key is dealt with
    // here at once.
    if (scan && scan < 128 && ST_Key_Down[scan]) HandleKeyPress(code, true, 2);
    return;
  }
  if (code < DIRID_JOYSTICKS) return;  // mouse button and wheel
  int j = dirid_joystick(code);
  if (j < 0 || j > 7) return;
  // The low byte is the size and bit 0x100 the sign. Axis value -2 therefore marks entry 8 of
  // CutDisableAxis, and button 3 clears bit 3 of the mask. Hats are tested before buttons because
  // their numbers lie higher.
  int n = code & 0xFF;
  if (code & 0x100) n = -n;
  if (n >= DIRID_HAT) {
    if (n - DIRID_HAT < 9) CutDisablePOV[j][n - DIRID_HAT] = 1;
  } else if (n >= DIRID_BUTTON) {
    if (n - DIRID_BUTTON < 32) CutButtonMask[j] &= ~(1u << (n - DIRID_BUTTON));
  } else if (n + 10 >= 0 && n + 10 < 20) {
    CutDisableAxis[j][n + 10] = 1;
  }
}

void UpdateDisableIfDownLists() {
  CutList lists[2];
  int n = lists_in_use(lists);
  // The other lists' records drop out of every list that is not checked.
  for (int i = 0; i < CurrentCuts.NumItems; i++) {
    for (int32_t &ref : CurrentCuts[i].suppressors) ref = CUT_REF_NONE;
  }
  for (int l = 0; l < n; l++) {
    DynamicArray<TYPE_SHORTCUTINFO> &list = *lists[l].list;
    for (int i = 0; i < list.NumItems; i++) {
      TYPE_SHORTCUTINFO &s = list[i];
      for (int32_t &ref : s.suppressors) ref = CUT_REF_NONE;
      int es = empty_slots(s);
      // With no slot empty, no other record can be more specific.
      if (es == 0) continue;
      int found = 0;
      for (int dl = 0; dl < n && found < CUT_MAX_SUPPRESSORS; dl++) {
        DynamicArray<TYPE_SHORTCUTINFO> &other = *lists[dl].list;
        for (int j = 0; j < other.NumItems && found < CUT_MAX_SUPPRESSORS; j++) {
          const TYPE_SHORTCUTINFO &d = other[j];
          // Only a record with strictly fewer empty slots qualifies, so two records can never
          // silence each other.
          if (&d == &s || empty_slots(d) >= es) continue;
          int equal = 0;
          for (uint16_t a : s.ids) {
            if (!slot_used(a)) continue;
            for (uint16_t b : d.ids) equal += (a == b) ? 1 : 0;
          }
          // True when the used slots of s are matched in d. For s = A (2 empty) and d = Ctrl+A,
          // one match gives 3, so d silences s. For s = Ctrl+B (1 empty) and d = Ctrl+A+C, one
          // match gives only 2.
          if (es + equal > 2) s.suppressors[found++] = lists[dl].ref_base + j;
        }
      }
    }
  }
}

void ShortcutsCheck() {
  // CutDisableID only adds to these tables, so without the reset an input would stay disabled
  // after its shortcut was released. The button masks work the other way round: a set bit leaves
  // the button enabled.
  memset(CutDisableKey, 0, sizeof CutDisableKey);
  memset(CutDisableAxis, 0, sizeof CutDisableAxis);
  memset(CutDisablePOV, 0, sizeof CutDisablePOV);
  for (uint32_t &m : CutButtonMask) m = 0xFFFFFFFF;
  // Cleared before the actions run, so a shortcut that needs either of these has to set it again
  // on each check.
  DoSaveScreenShot &= ~2;
  CutModDown = 0;
  CutList lists[2];
  int n = lists_in_use(lists);
  for (int l = 0; l < n; l++) check_list(*lists[l].list);
  MouseWheelMove = 0;  // a wheel movement counts during one check only
}
