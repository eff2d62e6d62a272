/*
 * Lets the user edit the global joystick records in place: the controls keep no settings of their
 * own and are filled again from JoyInfo (host joysticks) and Joy (ST sticks) by ShowAndUpdatePage.
 * The notify procedures write a change into those records, and where the change affects other
 * controls they refresh the page. Joy is a working copy of JoySetup[nJoySetup], so it has to be
 * copied back before another setup is chosen or the settings are saved. Show builds both pages at
 * once and one of them is visible at a time. While the PC page is up, a timer moves its position
 * markers and lights.
 */
#include "dialogs/joyconfig.h"

#include <cstring>
#include <initializer_list>

#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/dialog_util.h"
#include "input/dirid.h"
#include "input/host/joydevice.h"
#include "input/input_frame.h"
#include "settings/profile_sections.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"
#include "video/host/xshell.h"

TJoystickConfig JoyConfig;
int TJoystickConfig::BasePort = 0;

namespace {

enum {
  // Each axis row takes ten ids from ID_AXIS_ROW, so the six rows end at 6158, below ID_PAGE. The
  // lights use 6300 to 6331, and ID_ACTIVE + 1 is the second column's box. The autofire lists (0
  // and 1) and the pickers have ids outside this list.
  ID_PAGE = 6200, ID_SETUP = 6201, ID_PCJOY = 6000, ID_OPEN = 6002, ID_CHOOSE = 6001, ID_AXES = 6003,
  ID_AXES_LABEL = 6005, ID_BUTTONS = 6004, ID_BUTTONS_LABEL = 6006, ID_AXIS_ROW = 6100, ID_LIGHT = 6300,
  ID_RANGE = 6007, ID_RANGE_LABEL = 6008, ID_PORT = 6202, ID_JAGPAD = 6203, ID_ACTIVE = 5000,
  ID_DEVICE = 6009, ID_MOUSE = 6010,
};
// Within an axis row (ID_AXIS_ROW + 10 k + part).
enum { PART_POS, PART_BAR, PART_MIN, PART_MAX, PART_DZ_LO, PART_DZ_HI, PART_DZ_LABEL, PART_NAME, PART_PLUS };
const int PICKER_W = 90, PICKER_H = 25, MARKER_W = 5;
const int TIMER_ID = 0, TIMER_MS = 50;
const int MOUSE_SPEED_MAX = 19;

// Indexed by ST stick number. The names repeat for sticks 2 to 5 because the port list above the
// columns already tells which port is meant.
const char *const kStickNames[8] = {"Port 0 (mouse)", "Port 1", "Stick 0", "Stick 1",
                                    "Stick 0",        "Stick 1", "Parallel 0", "Parallel 1"};
// The index is the value kept in AutoFireSpeed, which is why LoadData limits that value to 0 to 5.
const char *const kSpeeds[6] = {"Off", "V.Fast", "Fast", "Medium", "Slow", "V.Slow"};
// Entry i belongs to JagPicker[3 + i], since the first three pickers are the buttons A, B and C.
const char *const kJagNames[14] = {"Option", "Pause", "0", "1", "2", "3", "4",
                                   "5",      "6",     "7", "8", "9", "#", "*"};

const unsigned LABEL = BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT;
const unsigned CHECK = BUTTON_TEXT | BUTTON_LABEL | BUTTON_CHECK_ICON | BUTTON_TOGGLE | BUTTON_ALIGN_LEFT;
const unsigned PANEL = BUTTON_LABEL;

// A label at x, y, as wide as its text; returns its right edge.
int label(Window parent, int x, int y, const char *text, int h = 25, int id = -1) {
  qvk_button *b = new qvk_button(XD, parent, x, y, 0, h, nullptr, nullptr, LABEL, text, id, qvk::col_bk);
  return b->x + b->w;
}

void show(qvk &q, bool on) {
  // A control without a window is passed over.
  if (q.win) ShowHideWindow(XD, q.win, on);
}

// picker_notify_proc undoes this with / 64 and % 64, so p must stay below 64. Column 1, direction
// 3 gives 67, and 67 gives back 1 and 3.
int id_of_picker(int column, int p) { return 64 * column + p; }

void clamp_into(int32_t &v, int lo, int hi) { v = v < lo ? lo : v > hi ? hi : v; }

// The first setup's keys have no prefix: "Type" in setup 0 is "1_Type" in setup 1.
EasyStr setup_prefix(int s) { return s == 0 ? EasyStr("") : EasyStr(s) + "_"; }

// Looks at axis k alone, whatever the axes before it are.
bool axis_exists_up_to(const JoystickInfo &ji, int k) { return ji.AxisExists[k] != 0; }

}  // namespace

// The host joysticks as the dialog starts them: closed, switched off, uncalibrated. This is
// done at the first load of the settings rather than at construction, since the joystick
// records are globals of another file that may not be constructed yet.
static void start_host_joysticks() {
  for (int n = 0; n < MAX_PC_JOYS; n++) {
    JoyInfo[n].Range = 65535;
    JoyInitCalibration(n);
    // Device files count from 0 while the dialog and the settings sections count from 1, so "PC
    // Joystick #1" starts with /dev/js0.
    JoyInfo[n].DeviceFile = EasyStr("/dev/js") + n;
  }
}

TJoystickConfig::TJoystickConfig() { Section = "Joysticks"; }

TJoystickConfig::~TJoystickConfig() { Hide(); }

// ---------------------------------------------------------------- opening and closing

void TJoystickConfig::Show() {
  // An open dialog is left as it is. To show newly loaded settings it has to be hidden first, as
  // LoadData does.
  if (Handle) return;
  if (StandardShow(520, 405, Translation("Joysticks"), 11, 0, HideOnCloseWinProc<TJoystickConfig>)) return;
  const int w = 480;
  GroupBox.create(XD, Handle, 10, 20, 500, 340, nullptr, this, BUTTON_LABEL | BUTTON_SUNKEN, "", -1, qvk::col_bk);
  PageDD.create(XD, Handle, 20, 10, w / 2 - 5, 200, dd_notify_proc, this);
  PageDD.id = ID_PAGE;
  PageDD.additem(Translation("Configure PC Joysticks"));
  PageDD.additem(Translation("Configure ST Joysticks"));
  // The two items stand in the order of ConfigST's values, 0 for PC and 1 for ST, so the flag
  // serves as the index.
  PageDD.changesel(ConfigST);
  PageDD.draw();
  SetupDD.create(XD, Handle, w / 2 + 25, 10, w / 2 - 5, 200, dd_notify_proc, this);
  SetupDD.id = ID_SETUP;
  for (int s = 0; s < 3; s++) SetupDD.additem(EasyStr("ST ") + Translation("Joystick Setup") + " #" + (s + 1));
  SetupDD.changesel(nJoySetup);
  SetupDD.draw();

  // Both panels are children of GroupBox and lie at the same place in it, so GroupBox must exist
  // first and ShowAndUpdatePage then picks the one to show.
  CreatePCPage(w, 340 - 32);
  CreateSTPage(w);
  ShowAndUpdatePage();

  // The row is laid out from both ends: this label from the left, "Max" flush with x = 510, and
  // the slider in what is left, so translations of different lengths fit.
  int x = label(Handle, 10, 370, Translation("Mouse speed") + ": " + Translation("Min"));
  EasyStr max = Translation("Max");
  int max_w = qvk::get_text_width(XD, max);
  new qvk_button(XD, Handle, 510 - max_w, 370, max_w, 25, nullptr, this, LABEL, max, -1, qvk::col_bk);
  MouseSB.horizontal = true;
  MouseSB.create(XD, Handle, x + 10, 372, 510 - max_w - 10 - (x + 10), 20, scrollbar_notify_proc, this);
  MouseSB.id = ID_MOUSE;
  // Slider positions count from 0 and speeds from 1, hence the - 1 here and the + 1 in
  // scrollbar_notify_proc.
  MouseSB.init(MOUSE_SPEED_MAX + 4, 4, mouse_speed - 1);
  MouseSB.draw();
  // Mapped last, so the window appears with its controls already in place.
  XMapWindow(XD, Handle);
  if (JoyBut) JoyBut->set_check(true);
}

void TJoystickConfig::Hide() {
  if (!Handle) return;
  // Timers are tied to Handle, so they are stopped while the window still exists. Otherwise one
  // could fire for a dialog that is gone.
  qvk::kill_timer(Handle, QVK_ANY_ID);
  StandardHide();
  if (JoyBut) JoyBut->set_check(false);
}

bool TJoystickConfig::ToggleVisible() { return ToggleDialog(*this); }

void TJoystickConfig::CreatePCPage(int w, int h) {
  // Unlike the ST panel this one can show text: it carries the "Device not opened" and open error
  // messages.
  PCPanel.create(XD, GroupBox.win, 10, 25, w, h, nullptr, this, BUTTON_TEXT | PANEL, "", -1, qvk::col_bk);
  Window p = PCPanel.win;
  EasyStr open = Translation("Open");
  int open_w = qvk::get_text_width(XD, open) + 20;
  int x = label(p, 0, 0, Translation("Edit"));
  PCJoyDD.create(XD, p, x + 5, 0, w - open_w - 10 - (x + 5), 200, dd_notify_proc, this);
  PCJoyDD.id = ID_PCJOY;
  for (int n = 0; n < MAX_PC_JOYS; n++) PCJoyDD.additem(Translation("PC Joystick") + " #" + (n + 1));
  OpenBox.create(XD, p, w - open_w, 0, open_w, 25, button_notify_proc, this, CHECK, open, ID_OPEN, qvk::col_bk);

  EasyStr choose = Translation("Choose");
  int choose_w = qvk::get_text_width(XD, choose) + 10;
  x = label(p, 0, 30, Translation("Device"));
  DeviceEd.create(XD, p, x + 5, 30, w - choose_w - 5 - (x + 5), 25, edit_notify_proc, this);
  DeviceEd.id = ID_DEVICE;
  ChooseBut.create(XD, p, w - choose_w, 30, choose_w, 25, button_notify_proc, this, BUTTON_TEXT, choose, ID_CHOOSE,
                   qvk::col_bk);

  AxesLabel.create(XD, p, 0, 60, 0, 25, nullptr, this, LABEL, Translation("Axes"), ID_AXES_LABEL, qvk::col_bk);
  AxesDD.create(XD, p, AxesLabel.w + 5, 60, w / 2 - 5 - (AxesLabel.w + 5), 200, dd_notify_proc, this);
  AxesDD.id = ID_AXES;
  ButtonsLabel.create(XD, p, w / 2 + 5, 60, 0, 25, nullptr, this, LABEL, Translation("Buttons"), ID_BUTTONS_LABEL,
                      qvk::col_bk);
  int bx = ButtonsLabel.x + ButtonsLabel.w + 5;
  ButtonsDD.create(XD, p, bx, 60, w - bx, 200, dd_notify_proc, this);
  ButtonsDD.id = ID_BUTTONS;
  // 33 items, 0 to 32, so that an item's index is the number of buttons itself.
  for (int b = 0; b <= 32; b++) ButtonsDD.additem(EasyStr(b));

  for (int k = 0; k < 6; k++) {
    AxisRow &r = Axis[k];
    int y = 95 + 35 * k, id = ID_AXIS_ROW + 10 * k;
    r.name.create(XD, p, 0, y + 6, 0, 25, nullptr, this, LABEL, EasyStr(AxisToName[k]) + " -", id + PART_NAME,
                  qvk::col_bk);
    int plus_w = qvk::get_text_width(XD, "+");
    r.plus.create(XD, p, 332 - plus_w, y + 6, plus_w, 25, nullptr, this, LABEL, "+", id + PART_PLUS, qvk::col_bk);
    // The bar begins after the axis name, so its width differs from row to row, and the conversion
    // between pixels and axis values is worked out for each row.
    int bar_x = r.name.x + r.name.w + 2;
    r.bar.create(XD, p, bar_x, y + 6, r.plus.x - 5 - bar_x, 25, nullptr, this, BUTTON_LABEL | BUTTON_SUNKEN, "",
                 id + PART_BAR, qvk::col_white);
    // The position marker is a child of the panel and sits above the bar, while the calibration
    // markers below are children of the bar. Their x values therefore have different origins.
    r.pos.create(XD, p, bar_x, y, MARKER_W, 5, nullptr, this, BUTTON_LABEL, "", id + PART_POS, qvk::col_black);
    // In the order of PART_MIN to PART_DZ_HI, since the id is made from the index m.
    qvk_button *markers[4] = {&r.min, &r.max, &r.dz_lo, &r.dz_hi};
    for (int m = 0; m < 4; m++) {
      markers[m]->create(XD, r.bar.win, 1, 1, MARKER_W, 23, button_notify_proc, this, BUTTON_LABEL, "",
                         id + PART_MIN + m, qvk::col_sel_back);
      // Makes the marker report mouse movement as BN_MOTION, which button_notify_proc hands on to
      // MarkerDragged.
      markers[m]->notify_motion = true;
    }
    // The width of 1 is only a start: UpdateJoyPos stretches the label between the two dead zone
    // markers.
    r.dz_label.create(XD, r.bar.win, 1, 1, 1, 23, nullptr, this, BUTTON_TEXT | BUTTON_LABEL,
                      Translation("Deadzone"), id + PART_DZ_LABEL, qvk::col_sel_back);
    r.dz_label.text_colour = qvk::col_sel_fore;
  }
  // A light that would pass the right edge starts a new row. With w = 480 the fifth ends at 479
  // and the sixth wraps, so 32 lights fill seven rows.
  for (int b = 0, x = 342, y = 95; b < 32; b++, x += 28) {
    if (x + 25 > w) {
      x = 342;
      y += 28;
    }
    Light[b].create(XD, p, x, y, 25, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL | BUTTON_SUNKEN, EasyStr(b + 1),
                    ID_LIGHT + b, qvk::col_bk);
  }
  // The new lights are drawn unlit. An old value left here from an earlier opening would make
  // UpdateJoyPos take some of them for lit and not redraw them.
  LightsShown = 0;
  RangeLabel.create(XD, p, 0, h - 30, 0, 25, nullptr, this, LABEL, Translation("Axis range"), ID_RANGE_LABEL,
                    qvk::col_bk);
  RangeDD.create(XD, p, RangeLabel.w + 5, h - 30, 100, 200, dd_notify_proc, this);
  RangeDD.id = ID_RANGE;
  // Each item carries its range as data, because the index says nothing about it. The change
  // handler and UpdatePCPage both work with that data.
  RangeDD.additem("0-100", 100);
  RangeDD.additem("0-256", 256);
  RangeDD.additem("0-512", 512);
  for (int r = 1000; r <= 64000; r += 1000) RangeDD.additem(EasyStr("0-") + r, r);
  RangeDD.additem("0-65535", 65535);
  // Done after the items are added, as the least width depends on their texts. The window and the
  // w field have to be changed together.
  XResizeWindow(XD, RangeDD.win, unsigned(RangeDD.get_min_width() + 5), unsigned(RangeDD.h));
  RangeDD.w = RangeDD.get_min_width() + 5;
}

void TJoystickConfig::CreateSTPage(int w) {
  STPanel.create(XD, GroupBox.win, 10, 25, w, 340 - 32, nullptr, this, PANEL, "", -1, qvk::col_bk);
  Window p = STPanel.win;
  EasyStr jag = Translation("JagPad");
  int jag_w = qvk::get_text_width(XD, jag) + 20;
  PortDD.create(XD, p, 0, 0, w, 200, dd_notify_proc, this);
  PortDD.id = ID_PORT;
  // The index is BasePort / 2, so the order must follow the numbering of the ST sticks.
  const char *groups[4] = {"Standard Ports", "STE Port A", "STE Port B", "Parallel Ports"};
  for (const char *g : groups) PortDD.additem(Translation(g));
  JagPadBox.create(XD, p, w - jag_w, 0, jag_w, 25, button_notify_proc, this, CHECK, jag, ID_JAGPAD, qvk::col_bk);

  const int cw = w / 2 - 5, pw = cw - 20;
  for (int c = 0; c < 2; c++) {
    Column[c].create(XD, p, c * (w / 2 + 5), 35, cw, 270, nullptr, this,
                     BUTTON_TEXT | BUTTON_LABEL | BUTTON_SUNKEN | BUTTON_ALIGN_LEFT | BUTTON_ALIGN_TOP, "", -1,
                     qvk::col_bk);
    Window col = Column[c].win;
    DirPanel[c].create(XD, col, 10, 20, pw, 125, nullptr, this, PANEL, "", -1, qvk::col_bk);
    Window d = DirPanel[c].win;
    ActiveBox[c].create(XD, d, 0, 0, 0, 25, button_notify_proc, this, CHECK, Translation("Active"), ID_ACTIVE + c,
                        qvk::col_bk);
    // Up, down, left and right, placed as a cross around the stick picture. With w = 480, pw is
    // 215, so up and down stand at x = 62 and right at x = 125.
    const int spots[4][2] = {{(pw - PICKER_W) / 2, 30}, {(pw - PICKER_W) / 2, 95}, {0, 63}, {pw - PICKER_W, 63}};
    for (int dir = 0; dir < 4; dir++) {
      Picker[c][dir].allow_joystick = true;
      Picker[c][dir].create(XD, d, spots[dir][0], spots[dir][1], PICKER_W, PICKER_H, picker_notify_proc, this,
                            id_of_picker(c, dir));
    }
    qvk_button *stick_pic = new qvk_button(XD, d, (pw - 32) / 2, 59, 32, 32, nullptr, this,
                                           BUTTON_ICON | BUTTON_LABEL, "", -1, qvk::col_bk);
    stick_pic->set_icon(&Ico32, 0);

    FirePanel[c].create(XD, col, 10, 150, pw, 90, nullptr, this, PANEL, "", -1, qvk::col_bk);
    Window f = FirePanel[c].win;
    int x = label(f, 0, 0, Translation("Fire"));
    Picker[c][JOYDIR_FIRE].allow_joystick = true;
    Picker[c][JOYDIR_FIRE].create(XD, f, x + 5, 0, PICKER_W, PICKER_H, picker_notify_proc, this,
                                  id_of_picker(c, JOYDIR_FIRE));
    x = label(f, 0, 30, Translation("Autofire speed"));
    // A long translation of the label could leave too little room, so the list is kept at least 90
    // wide.
    SpeedDD[c].create(XD, f, x + 5, 30, pw - x - 5 < 90 ? 90 : pw - x - 5, 200, dd_notify_proc, this);
    // The id is the column itself, which dd_notify_proc adds to BasePort to find the stick.
    SpeedDD[c].id = c;
    for (const char *s : kSpeeds) SpeedDD[c].additem(Translation(s));
    x = label(f, 0, 60, Translation("Autofire button"));
    Picker[c][JOYDIR_AUTOFIRE].allow_joystick = true;
    Picker[c][JOYDIR_AUTOFIRE].create(XD, f, x + 5, 60, PICKER_W, PICKER_H, picker_notify_proc, this,
                                      id_of_picker(c, JOYDIR_AUTOFIRE));
  }
  // The JagPad's buttons A, B and C in column 0, its keypad in column 1.
  JagPanel[0].create(XD, Column[0].win, 10, 150, pw, 90, nullptr, this, PANEL, "", -1, qvk::col_bk);
  for (int i = 0; i < 3; i++) {
    int x = label(JagPanel[0].win, 0, 30 * i, Translation("Button") + " " + char('A' + i));
    JagPicker[i].allow_joystick = true;
    // Ids 6 to 8 go on from the ids 0 to 5 of column 0's pickers.
    JagPicker[i].create(XD, JagPanel[0].win, x + 5, 30 * i, PICKER_W, PICKER_H, picker_notify_proc, this, 6 + i);
  }
  // Covers the area of both the direction and the fire panel of column 1, which are hidden while
  // it is shown.
  JagPanel[1].create(XD, Column[1].win, 10, 20, pw, 240, nullptr, this, PANEL, "", -1, qvk::col_bk);
  for (int i = 0; i < 14; i++) {
    // The first two keys have a row each, the other twelve share six rows in pairs. Key 2 goes to
    // row 2 on the left, key 3 to row 2 on the right, and key 13 to row 7 on the right.
    int row = i < 2 ? i : 2 + (i - 2) / 2, half = i >= 2 && (i % 2) == 1;
    int lx = half ? pw / 2 : 0;
    int x = label(JagPanel[1].win, lx, 30 * row, i < 2 ? Translation(kJagNames[i]) : EasyStr(kJagNames[i]));
    qvk_buttonpicker &jp = JagPicker[3 + i];
    jp.allow_joystick = true;
    // A paired picker gets what its label leaves of half the panel, less a gap of 10.
    int pw_here = i < 2 ? PICKER_W : pw / 2 - (x - lx) - 10;
    // Ids 9 to 22 stay below 64, so these pickers count as column 0 and bind to Joy[BasePort],
    // although they are drawn in column 1.
    jp.create(XD, JagPanel[1].win, x + 5, 30 * row, pw_here, PICKER_H, picker_notify_proc, this, 9 + i);
  }
}

// ---------------------------------------------------------------- the pages

void TJoystickConfig::ShowAndUpdatePage() {
  // Settings can change while the dialog is closed; then there are no controls to fill.
  if (!Handle) return;
  if (ConfigST) {
    UpdateSTPage();
  } else {
    UpdatePCPage();
  }
}

void TJoystickConfig::UpdatePCPage() {
  const int n = PCJoyEdit;
  JoystickInfo &ji = JoyInfo[n];
  // JoyExists tells whether the device is really open, while On is the wish shown in the Open box.
  // The controls below follow the former.
  const bool open = JoyExists[n] != 0;
  PCJoyDD.changesel(n);
  PCJoyDD.draw();
  DeviceEd.set_text(ji.DeviceFile, false);
  OpenBox.set_check(ji.On != 0);
  int axes = ji.NoEvent ? 2 : 6;
  // The list is rebuilt only when the number of axes on offer changes, from 3 items to 7 or back.
  if (AxesDD.drop_list.item_list.count != axes + 1) {
    AxesDD.make_empty();
    for (int a = 0; a <= axes; a++) AxesDD.additem(EasyStr(a));
  }
  // The list stands for "the first N axes", so counting stops at the first gap: with axes 0, 1 and
  // 3 present it shows 2.
  int leading = 0;
  while (leading < 6 && ji.AxisExists[leading]) leading++;
  AxesDD.changesel(leading > axes ? axes : leading);
  AxesDD.draw();
  // NumButtons may be -1, as loading lets that through; it is shown as 0.
  ButtonsDD.changesel(ji.NumButtons < 0 ? 0 : ji.NumButtons > 32 ? 32 : ji.NumButtons);
  ButtonsDD.draw();
  for (qvk *q : {(qvk *)&AxesDD, (qvk *)&AxesLabel, (qvk *)&ButtonsDD, (qvk *)&ButtonsLabel}) show(*q, open);
  int range_sel = RangeDD.select_item_by_data(ji.Range, 0);
  // A range that is not in the list shows as the first item, while ji.Range keeps its value.
  if (range_sel < 0) RangeDD.changesel(0);
  RangeDD.draw();
  show(RangeDD, open && ji.NoEvent);
  show(RangeLabel, open && ji.NoEvent);
  // Places the markers before the rows are shown, so they do not appear at old positions.
  UpdateJoyPos();
  for (int k = 0; k < 6; k++) {
    bool on = open && ji.AxisExists[k];
    AxisRow &r = Axis[k];
    for (qvk *q : {(qvk *)&r.pos, (qvk *)&r.bar, (qvk *)&r.name, (qvk *)&r.plus}) show(*q, on);
  }
  for (int b = 0; b < 32; b++) show(Light[b], open && b < ji.NumButtons);
  // Overwrites whatever message the panel had, so a caller with a message of its own must set it
  // after the refresh.
  PCPanel.set_text(open ? "" : Translation("Device not opened"));
  show(SetupDD, false);
  show(STPanel, false);
  show(PCPanel, true);
  // Runs only with this page: UpdateSTPage stops it. With no device open each tick returns at
  // once.
  qvk::set_timer(Handle, TIMER_ID, TIMER_MS, timerproc, this);
}

void TJoystickConfig::UpdateSTPage() {
  qvk::kill_timer(Handle, TIMER_ID);
  const int group = BasePort / 2;
  // Groups 1 and 2, that is BasePort 2 and 4, are the ports that offer the JagPad box. Those are
  // also the sticks whose JagPad keys stick_keys stores.
  const bool ste_port = group == 1 || group == 2;
  const bool jag = Joy[BasePort].Type == 1;
  PortDD.changesel(group);
  // Makes room for the JagPad box beside the list when the box is shown, and takes the full width
  // back when it is not.
  XResizeWindow(XD, PortDD.win, unsigned(ste_port ? STPanel.w - JagPadBox.w - 10 : STPanel.w), unsigned(PortDD.h));
  PortDD.w = ste_port ? STPanel.w - JagPadBox.w - 10 : STPanel.w;
  PortDD.draw();
  show(JagPadBox, ste_port);
  JagPadBox.set_check(jag);
  for (int c = 0; c < 2; c++) {
    // A JagPad takes up both columns, so both show the one stick BasePort: its pad on the left,
    // its keypad on the right.
    int s = jag ? BasePort : BasePort + c;
    EasyStr title = jag ? Translation(c == 0 ? "Pad" : "Pad Keyboard") : Translation(kStickNames[BasePort + c]);
    Column[c].set_text(title);
    show(JagPanel[c], jag);
    show(FirePanel[c], !jag);
    // The left column keeps its directions in JagPad mode, since the pad has them too.
    show(DirPanel[c], !jag || c == 0);
    const TJoystick &j = Joy[s];
    ActiveBox[c].set_check(j.ToggleKey != 0);
    for (int p = 0; p < 6; p++) {
      Picker[c][p].code = uint16_t(j.DirID[p]);
      Picker[c][p].draw();
    }
    SpeedDD[c].changesel(j.AutoFireSpeed);
    SpeedDD[c].draw();
  }
  for (int i = 0; i < JAGPAD_KEYS; i++) {
    JagPicker[i].code = uint16_t(Joy[BasePort].JagDirID[i]);
    JagPicker[i].draw();
  }
  show(SetupDD, true);
  show(STPanel, true);
  show(PCPanel, false);
}

void TJoystickConfig::UpdateJoyPos() {
  const int n = PCJoyEdit;
  // The timer may tick for a joystick that is not open, which has no position to show.
  if (!Handle || !JoyExists[n]) return;
  const JoystickInfo &ji = JoyInfo[n];
  for (int k = 0; k < 6; k++) {
    if (!axis_exists_up_to(ji, k)) continue;
    AxisRow &r = Axis[k];
    // The marker's travel in pixels: the bar less the marker itself and a pixel at each end. A bar
    // too narrow for that is skipped, which also avoids dividing by zero.
    const int u = r.bar.w - MARKER_W - 2;
    if (u <= 0) continue;
    // Axis units per pixel. With a range of 65535 and u = 200 this is about 327.7, so a position
    // of 32768 lands on pixel 100.
    const double scale = double(ji.Range) / u;
    int pos = int(GetAxisPosition(k, &JoyPos[n]) / scale);
    int x = (pos < u ? pos : u) + r.bar.x + MARKER_W - 1;
    // Windows are moved only when their place changes, since this runs every 50 ms.
    if (x != r.pos.x) {
      r.pos.x = x;
      XMoveWindow(XD, r.pos.win, x, r.pos.y);
    }
    // Turns an axis value into an x inside the bar; the + 1 keeps the marker off the edge.
    // MarkerDragged works out the centre in the same way, and the two must agree.
    auto place = [&](qvk_button &m, double value) {
      int mx = int(value / scale) + 1;
      if (mx != m.x) {
        m.x = mx;
        XMoveWindow(XD, m.win, mx, m.y);
      }
    };
    place(r.min, ji.Min[k]);
    place(r.max, ji.Max[k]);
    // DeadZone is a percentage of half the axis length: a length of 60000 and a dead zone of 20
    // give 6000 units on each side of the middle.
    double d = double(ji.Length[k] / 2) * ji.DeadZone[k] / 100;
    place(r.dz_lo, ji.Mid[k] - d);
    place(r.dz_hi, ji.Mid[k] + d);
    // The label fills the gap between the two markers. X refuses a window of width 0, so it is
    // resized only if there is a gap and hidden otherwise.
    int lw = r.dz_hi.x - (r.dz_lo.x + 5);
    if (lw > 0) {
      r.dz_label.x = r.dz_lo.x + 5;
      r.dz_label.w = lw;
      XMoveResizeWindow(XD, r.dz_label.win, r.dz_label.x, 1, unsigned(lw), 23);
    }
    show(r.dz_label, lw > 0);
  }
  uint32_t bits = JoyPos[n].dwButtons;
  for (int b = 0; b < 32 && b < ji.NumButtons; b++) {
    bool on = (bits >> b) & 1;
    // Compares the button with what its light shows and redraws only on a change, which keeps the
    // lights from flickering.
    if (on == (((LightsShown >> b) & 1) != 0)) continue;
    Light[b].bg_colour = on ? qvk::col_sel_back : qvk::col_bk;
    Light[b].text_colour = on ? qvk::col_sel_fore : qvk::col_black;
    XSetWindowBackground(XD, Light[b].win, Light[b].bg_colour);
    Light[b].draw();
  }
  LightsShown = bits;
}

void TJoystickConfig::MarkerDragged(int id, int x) {
  // Splits the id again: 6123 is row 2, part 3, the maximum marker.
  int k = (id - ID_AXIS_ROW) / 10, part = (id - ID_AXIS_ROW) % 10;
  if (k < 0 || k > 5) return;
  JoystickInfo &ji = JoyInfo[PCJoyEdit];
  const int u = Axis[k].bar.w - MARKER_W - 2;
  if (u <= 0) return;
  const double scale = double(ji.Range) / u;
  // Minimum and maximum are held at least an eighth of the range apart (8191 of 65535), so neither
  // can be dragged past the other.
  const int value = int(x * scale), eighth = ji.Range / 8;
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  if (part == PART_MIN) {
    ji.Min[k] = clamp(value, 0, ji.Max[k] - eighth);
  } else if (part == PART_MAX) {
    ji.Max[k] = clamp(value, ji.Min[k] + eighth, ji.Range);
  } else if (part == PART_DZ_LO || part == PART_DZ_HI) {
    // The distance from the centre counts, not the side, so either marker sets the one percentage
    // and its partner moves in mirror image. With u = 200, 30 pixels from the centre give 30, and
    // the result is held between 10 and 90.
    int centre = int(ji.Mid[k] / scale) + 1;
    int dist = x > centre ? x - centre : centre - x;
    ji.DeadZone[k] = clamp(dist * 100 / (u / 2), 10, 90);
  } else {
    return;
  }
  // Length and Mid follow from Min and Max and have to be worked out again whenever either
  // changes.
  ji.Length[k] = ji.Max[k] - ji.Min[k];
  ji.Mid[k] = ji.Min[k] + ji.Length[k] / 2;
  UpdateJoyPos();
}

bool TJoystickConfig::AttemptOpenJoy(int n) {
  XOpenJoystick(n);
  return JoyExists[PCJoyEdit] != 0;
}

void TJoystickConfig::DeviceChanged(const char *path) {
  // The old device is closed before its path is replaced. The new one is not opened here: On is
  // cleared and the calibration starts afresh, so the user has to tick Open. This runs for each
  // change of the edit field's text.
  XCloseJoystick(PCJoyEdit);
  JoyInfo[PCJoyEdit].DeviceFile = path;
  JoyInfo[PCJoyEdit].On = 0;
  JoyInitCalibration(PCJoyEdit);
  ShowAndUpdatePage();
}

// ---------------------------------------------------------------- events

int TJoystickConfig::timerproc(void *dlg, Window, int) {
  static_cast<TJoystickConfig *>(dlg)->UpdateJoyPos();
  return 0;
}

int TJoystickConfig::button_notify_proc(qvk_button *b, int mess, int *data) {
  TJoystickConfig *j = static_cast<TJoystickConfig *>(b->owner);
  if (mess == BN_MOTION) {
    // For BN_MOTION the data pointer really is the X event.
    XEvent *ev = reinterpret_cast<XEvent *>(data);
    // The event's x is relative to the marker, so adding the marker's own x gives a place in the
    // bar. The - 3 keeps the pointer near the middle of the 5 pixel marker: marker at 40, pointer
    // at 10 gives 47.
    j->MarkerDragged(b->id, b->x + ev->xmotion.x - 3);
    return 0;
  }
  if (mess != BN_CLICKED) return 0;
  switch (b->id) {
    case ID_ACTIVE:
    case ID_ACTIVE + 1:
      // In JagPad mode column 1's box is hidden, so only the stick at BasePort can be switched
      // then.
      Joy[BasePort + b->id - ID_ACTIVE].ToggleKey = b->check_state ? 1 : 0;
      break;
    case ID_CHOOSE: {
      // The button looks pressed for as long as the file chooser is open.
      b->set_check(true);
      EasyStr dev = JoyInfo[j->PCJoyEdit].DeviceFile;
      EasyStr folder = dev;
      RemoveFileNameFromPath(folder, true);
      fileselect.set_corner_icon(&Ico16, 11);
      EasyStr chosen = fileselect.choose(XD, folder, GetFileNameFromPath(dev), Translation("Choose Device"),
                                         FSM_OK | FSM_LOAD_MUSTEXIST, nullptr, "");
      b->set_check(false);
      // An empty result means nothing was chosen, and the present device stays as it is, open or
      // closed.
      if (chosen.NotEmpty()) {
        j->DeviceEd.set_text(chosen, false);
        j->DeviceChanged(chosen);
      }
      break;
    }
    case ID_OPEN: {
      int n = j->PCJoyEdit;
      // Closed first in either case, so that ticking the box starts from a closed device.
      XCloseJoystick(n);
      JoyInfo[n].On = b->check_state;
      bool failed = false;
      if (b->check_state && !j->AttemptOpenJoy(n)) {
        JoyInfo[n].On = 0;
        b->set_check(false);
        failed = true;
      }
      j->ShowAndUpdatePage();
      // Has to follow the refresh, which puts its own text on the panel.
      if (failed) j->PCPanel.set_text(Translation("ERROR: Can't open joystick device."));
      break;
    }
    case ID_JAGPAD:
      Joy[BasePort].Type = b->check_state ? 1 : 0;
      j->ShowAndUpdatePage();
      break;
  }
  return 0;
}

int TJoystickConfig::dd_notify_proc(qvk_dropdown *dd, int mess, int index) {
  TJoystickConfig *j = static_cast<TJoystickConfig *>(dd->owner);
  if (mess != DDN_SELCHANGE) return 0;
  JoystickInfo &ji = JoyInfo[j->PCJoyEdit];
  switch (dd->id) {
    // Ids 0 and 1 are the autofire lists of the two columns. No other control depends on the
    // speed, so the page is not refreshed.
    case 0:
    case 1:
      Joy[BasePort + dd->id].AutoFireSpeed = index;
      CreateJoyAnyButtonMasks();
      return 0;
    case ID_PCJOY: j->PCJoyEdit = index; break;
    case ID_AXES:
      // Choosing 3 switches on axes 0, 1 and 2 and switches off the rest.
      for (int k = 0; k < 6; k++) ji.AxisExists[k] = k < index;
      break;
    case ID_BUTTONS: ji.NumButtons = index; break;
    case ID_RANGE:
      ji.Range = int32_t(dd->drop_list.item_list[index].Data[0]);
      JoyInitAxisRange(j->PCJoyEdit);
      JoyGetPoses();
      break;
    case ID_PAGE: j->ConfigST = index != 0; break;
    case ID_SETUP:
      // The order matters: the edits in Joy go back to the old setup while nJoySetup still names
      // it, and only then is the new setup copied in. The other way round they would be lost.
      for (int s = 0; s < 8; s++) JoySetup[nJoySetup][s] = Joy[s];
      nJoySetup = index;
      for (int s = 0; s < 8; s++) Joy[s] = JoySetup[nJoySetup][s];
      break;
    case ID_PORT: BasePort = index * 2; break;
    default: return 0;
  }
  j->ShowAndUpdatePage();
  return 0;
}

int TJoystickConfig::picker_notify_proc(qvk_buttonpicker *bp, int mess, int code) {
  if (mess != BPN_CHANGE) return 0;
  int c = bp->id / 64, p = bp->id % 64;
  TJoystick &joy = Joy[BasePort + c];
  // Lower numbers are directions and fire, and from JOYDIR_UP2 on come the JagPad keys. The second
  // test keeps the index inside JagDirID.
  if (p < JOYDIR_UP2) {
    joy.DirID[p] = code;
  } else if (p - JOYDIR_UP2 < JAGPAD_KEYS) {
    joy.JagDirID[p - JOYDIR_UP2] = code;
  }
  CreateJoyAnyButtonMasks();
  return 0;
}

int TJoystickConfig::edit_notify_proc(qvk_edit *ed, int mess, int) {
  if (mess == EDN_CHANGE) static_cast<TJoystickConfig *>(ed->owner)->DeviceChanged(ed->text);
  return 0;
}

int TJoystickConfig::scrollbar_notify_proc(qvk_scrollbar *sb, int mess, int data) {
  if (mess == SBN_SCROLL) {
    sb->position = data;
    // The position is brought into range before the speed is read from it.
    sb->rangecheck();
    mouse_speed = sb->position + 1;
  } else if (mess == SBN_SCROLLBYONE) {
    // Here data is a step, not a position, so the speed is changed and limited first and the
    // slider follows it.
    int v = mouse_speed + data;
    mouse_speed = v < 1 ? 1 : v > MOUSE_SPEED_MAX ? MOUSE_SPEED_MAX : v;
    sb->position = mouse_speed - 1;
  }
  sb->draw();
  return 0;
}

// ---------------------------------------------------------------- settings

namespace {

void load_pc_joystick(ConfigStoreFile *file, int n) {
  JoystickInfo &ji = JoyInfo[n];
  EasyStr sect = EasyStr("PCJoystick ") + (n + 1);
  // Each read passes the present value as its default, so a key missing from the file leaves the
  // setting unchanged.
  ji.On = file->GetInt(sect, "On", ji.On) != 0;
  ji.DeviceFile = file->GetStr(sect, "DeviceFile", ji.DeviceFile);
  ji.NumButtons = file->GetInt(sect, "NumButtons", ji.NumButtons);
  clamp_into(ji.NumButtons, -1, 32);
  for (int a = 0; a < 6; a++) {
    EasyStr key = EasyStr("Axis_") + a + "_";
    ji.Min[a] = file->GetInt(sect, key + "Min", ji.Min[a]);
    ji.Max[a] = file->GetInt(sect, key + "Max", ji.Max[a]);
    // Length and Mid are not stored; they are worked out from the two limits just read.
    ji.Length[a] = ji.Max[a] - ji.Min[a];
    ji.Mid[a] = ji.Min[a] + ji.Length[a] / 2;
    ji.AxisExists[a] = file->GetInt(sect, key + "Exists", ji.AxisExists[a]) != 0;
    ji.DeadZone[a] = file->GetInt(sect, key + "DZ", ji.DeadZone[a]);
    // A joystick has one range, though it is stored with each axis. Saving writes the same number
    // six times, and on loading the last one read counts.
    ji.Range = file->GetInt(sect, key + "Range", ji.Range);
  }
  // UpdateJoyPos divides by a scale made from the range, so it must not be zero.
  if (ji.Range < 1) ji.Range = 65535;
  JoyPosReset(n);
}

void save_pc_joystick(ConfigStoreFile *file, int n) {
  const JoystickInfo &ji = JoyInfo[n];
  EasyStr sect = EasyStr("PCJoystick ") + (n + 1);
  file->SetInt(sect, "On", ji.On ? 1 : 0);
  file->SetStr(sect, "DeviceFile", ji.DeviceFile);
  file->SetInt(sect, "NumButtons", ji.NumButtons);
  for (int a = 0; a < 6; a++) {
    EasyStr key = EasyStr("Axis_") + a + "_";
    file->SetInt(sect, key + "Min", ji.Min[a]);
    file->SetInt(sect, key + "Max", ji.Max[a]);
    file->SetInt(sect, key + "Exists", ji.AxisExists[a] ? 1 : 0);
    file->SetInt(sect, key + "DZ", ji.DeadZone[a]);
    file->SetInt(sect, key + "Range", ji.Range);
  }
}

// The settings of one ST stick in one setup: the same keys are read and written.
template <class Io> void stick_keys(Io io, int setup, int s) {
  // Works on the stored setup, not on Joy: loading copies the chosen setup into Joy afterwards,
  // and saving copies Joy back beforehand. The fields go to io by reference, so the loader can
  // assign to them.
  TJoystick &j = JoySetup[setup][s];
  EasyStr sect = EasyStr("Joystick ") + (s + 1), pre = setup_prefix(setup);
  io(sect, pre + "Type", j.Type);
  io(sect, pre + "ToggleKey", j.ToggleKey);
  io(sect, pre + "AnyFireOnJoy", j.AnyFireOnJoy);
  io(sect, pre + "DeadZone", j.DeadZone);
  io(sect, pre + "AutoFireSpeed", j.AutoFireSpeed);
  for (int n = 0; n < JOYDIR_COUNT; n++) io(sect, pre + "DirID" + n, j.DirID[n]);
  // Only sticks 2 and 4, the first of each STE pair, have JagPad keys in the file.
  if (s == 2 || s == 4) {
    for (int n = 0; n < JAGPAD_KEYS; n++) io(sect, pre + "JagDirID" + n, j.JagDirID[n]);
  }
}

}  // namespace

void TJoystickConfig::LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped) {
  if (first_load) start_host_joysticks();
  // A null group_skipped means that no group is left out.
  if (!group_skipped || !group_skipped[PSEC_PCJOY]) {
    for (int n = 0; n < MAX_PC_JOYS; n++) load_pc_joystick(file, n);
    PCJoyEdit = file->GetInt(Section, "PCJoyEdit", PCJoyEdit);
    if (PCJoyEdit < 0 || PCJoyEdit >= MAX_PC_JOYS) PCJoyEdit = 0;
  }
  if (!group_skipped || !group_skipped[PSEC_JOY]) {
    if (first_load) InitJoysticks(DisablePCJoysticks ? 2 : 0);
    // The defaults come before the keys are read, because a missing key keeps the value it finds.
    // Sticks 0 and 1 of the first setup thus start inactive unless the file says otherwise.
    for (int s = 0; s < 8; s++) SetJoyToDefaults(s, s == 0 ? 3 : 2);
    JoySetup[0][0].ToggleKey = JoySetup[0][1].ToggleKey = 0;
    ConfigST = file->GetInt(Section, "ConfigST", ConfigST) != 0;
    for (int setup = 0; setup < 3; setup++) {
      for (int s = 0; s < 8; s++) {
        stick_keys([file](const char *sect, const char *key, int32_t &v) { v = file->GetInt(sect, key, v); },
                   setup, s);
        clamp_into(JoySetup[setup][s].AutoFireSpeed, 0, 5);
      }
    }
    nJoySetup = file->GetInt(Section, "Setup", nJoySetup);
    if (nJoySetup < 0 || nJoySetup > 2) nJoySetup = 0;
    // From here on the dialog edits this copy, not the stored setup.
    for (int s = 0; s < 8; s++) Joy[s] = JoySetup[nJoySetup][s];
    CreateJoyAnyButtonMasks();
    BasePort = file->GetInt(Section, "BasePort", BasePort);
    if (BasePort < 0 || BasePort > 6) BasePort = 0;
    // BasePort has to be the even stick of its pair, so a stored 5 becomes 4.
    BasePort &= ~1;
    mouse_speed = file->GetInt(Section, "MouseSpeed", mouse_speed);
    if (mouse_speed < 1 || mouse_speed > MOUSE_SPEED_MAX + 1) mouse_speed = 10;
    // Closed and perhaps opened again, since Show does nothing for an open dialog and the controls
    // would keep the old settings.
    Hide();
    LoadPosition(file);
    if (file->GetInt(Section, "Visible", 0)) Show();
  }
}

void TJoystickConfig::SaveData(bool final_save, ConfigStoreFile *file) {
  SavePosition(final_save, file);
  // Brings the latest edits into the stored setup first, as the loops below write JoySetup and not
  // Joy.
  for (int s = 0; s < 8; s++) JoySetup[nJoySetup][s] = Joy[s];
  file->SetInt(Section, "JoyReadMethod", JoyReadMethod);
  for (int n = 0; n < MAX_PC_JOYS; n++) save_pc_joystick(file, n);
  file->SetInt(Section, "ConfigST", ConfigST);
  file->SetInt(Section, "PCJoyEdit", PCJoyEdit);
  for (int setup = 0; setup < 3; setup++) {
    for (int s = 0; s < 8; s++) {
      stick_keys([file](const char *sect, const char *key, int32_t &v) { file->SetInt(sect, key, v); }, setup, s);
    }
  }
  file->SetInt(Section, "Setup", nJoySetup);
  file->SetInt(Section, "BasePort", BasePort);
  file->SetInt(Section, "MouseSpeed", mouse_speed);
}
