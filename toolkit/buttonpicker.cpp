/*
 * Turns one host input into a 16-bit code, stores it, redraws the box and tells the owner. Keys
 * and the middle mouse button arrive as X events in WinProc, joystick input through a timer that
 * runs while the box has the focus; both paths end in record(). Gaining the focus starts the timer
 * and notes what is already held, and each tick looks for bits that are new since the last one.
 * Those notes are static, shared by all pickers, and reloaded when a picker that allows joysticks
 * gains the focus.
 */
#include "toolkit/buttonpicker.h"

#include <cstring>

#include "input/dirid.h"
#include "input/joydevice.h"
#include "input/joystick.h"
#include "input/keytable.h"

uint32_t qvk_buttonpicker::old_joy_axis_down[8];
uint32_t qvk_buttonpicker::old_joy_button_down[8];

namespace {
const int JOY_TIMER_ID = 0;
const int JOY_TIMER_MS = 50;
const int NUM_AXES = 6;
// Axis k uses bit k for its positive direction and bit k + 16 for its negative one, so axis 1 sets
// bit 1 or bit 17.
const int NEGATIVE_AXIS_BIT = 16;
enum { MOD_LSHIFT = 1, MOD_RSHIFT = 2, MOD_LCONTROL = 4, MOD_RCONTROL = 8, MOD_LALT = 16, MOD_RALT = 32 };
}  // namespace

qvk_buttonpicker::qvk_buttonpicker() { init(); }

qvk_buttonpicker::qvk_buttonpicker(Display* d, Window parent, int x_, int y_, int w_, int h_,
                                   LPBUTTONPICKERNOTIFYPROC np, void* owner_, int id_) {
  init();
  can_delete = true;
  create(d, parent, x_, y_, w_, h_, np, owner_, id_);
}

qvk_buttonpicker::~qvk_buttonpicker() {}

// create() does not repeat this, so code and the mode flags carry over when a picker is given a
// new window.
void qvk_buttonpicker::init() {
  has_children = false;
  destroy_proc = destroy;
  delete_proc = delete_qvk_buttonpicker;
  held_modifiers = 0;
  code = 0xFFFF;
  st_key_mode = false;
  allow_joystick = false;
  notify = nullptr;
}

int qvk_buttonpicker::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                             LPBUTTONPICKERNOTIFYPROC np, void* owner_, int id_) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  id = id_;
  owner = owner_;
  qvk::load_res(d);
  make_window(d, parent, x_, y_, w_, h_, qvk::col_bk, true, WinProc);
  // Without a window the load_res above is undone, and the cleared display makes draw() return at
  // once.
  if (!win) {
    qvk::free_res(d);
    display = nullptr;
    return 0;
  }
  // Without FocusChangeMask the joystick timer would not start, and without KeyReleaseMask
  // released modifiers would stay in held_modifiers.
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                   LeaveWindowMask | ExposureMask | StructureNotifyMask | FocusChangeMask);
  XMapWindow(d, win);
  return 1;
}

int qvk_buttonpicker::key_to_modbit(int k) {
  if (k == 0) return 0;
  if (k == VK_LSHIFT) return MOD_LSHIFT;
  if (k == VK_RSHIFT) return MOD_RSHIFT;
  if (k == VK_LCONTROL) return MOD_LCONTROL;
  if (k == VK_RCONTROL) return MOD_RCONTROL;
  if (k == VK_LMENU) return MOD_LALT;
  if (k == VK_RMENU) return MOD_RALT;
  return 0;
}

void qvk_buttonpicker::get_joystick_down(uint32_t axes[8], uint32_t buttons[8]) {
  for (int j = 0; j < 8; j++) {
    axes[j] = buttons[j] = 0;
    if (j >= MAX_PC_JOYS || !JoyExists[j]) continue;
    const JoystickInfo& ji = JoyInfo[j];
    for (int k = 0; k < NUM_AXES; k++) {
      if (!ji.AxisExists[k]) continue;
      long pos = long(GetAxisPosition(k, &JoyPos[j]));
      // The dead zone is a tenth of half the range. With Length 65536 and Mid 32768 it is 3276, so
      // positions above 36044 or below 29492 count as pushed.
      long dead = long(ji.Length[k]) / 2 / 10;
      if (pos > long(ji.Mid[k]) + dead) axes[j] |= 1u << k;
      if (pos < long(ji.Mid[k]) - dead) axes[j] |= 1u << (k + NEGATIVE_AXIS_BIT);
    }
    buttons[j] = JoyPos[j].dwButtons;
    // Drops bits beyond the button count: 4 buttons give the mask 0xF. A count of 32 needs no
    // mask, and shifting a 32-bit value by 32 is undefined.
    if (ji.NumButtons >= 0 && ji.NumButtons <= 31) buttons[j] &= (1u << ji.NumButtons) - 1;
  }
}

int qvk_buttonpicker::axis_mask_to_dir_id(int j, uint32_t mask) {
  for (int k = 0; k < NUM_AXES; k++) {
    // The high byte holds the joystick and direction, the low byte the axis counted from 1.
    // Joystick 1, axis 2, negative gives (21 << 8) | 3 = 0x1503. The lowest axis in the mask wins.
    if (mask & (1u << k)) return ((10 + 10 * j) << 8) | (k + 1);
    if (mask & (1u << (k + NEGATIVE_AXIS_BIT))) return ((11 + 10 * j) << 8) | (k + 1);
  }
  return -1;
}

int qvk_buttonpicker::button_mask_to_dir_id(int j, uint32_t mask) {
  for (int b = 0; b < 32; b++) {
    if (mask & (1u << b)) return ((10 + 10 * j) << 8) | (DIRID_BUTTON + b);
  }
  return -1;
}

// The code is stored before the owner is called, so the handler can read it from the picker. It is
// called even when the code has not changed.
void qvk_buttonpicker::record(int new_code) {
  code = uint16_t(new_code);
  draw(true);
  if (notify) notify(this, BPN_CHANGE, code);
}

int qvk_buttonpicker::timer_notify_proc(void* p, Window, int) {
  qvk_buttonpicker* bp = static_cast<qvk_buttonpicker*>(p);
  uint32_t axes[8], buttons[8];
  get_joystick_down(axes, buttons);
  int found = 0xFFFF;
  for (int j = 0; j < 8; j++) {
    // Keeps bits that are set now and were clear at the last tick: 101 now and 001 before leave
    // 100.
    uint32_t new_axes = axes[j] & ~old_joy_axis_down[j];
    uint32_t new_buttons = buttons[j] & ~old_joy_button_down[j];
    int a = new_axes ? axis_mask_to_dir_id(j, new_axes) : -1;
    int b = new_buttons ? button_mask_to_dir_id(j, new_buttons) : -1;
    // One code is recorded per tick. A button beats an axis on the same joystick, and a later
    // joystick beats an earlier one.
    if (a >= 0) found = a;
    if (b >= 0) found = b;
    old_joy_axis_down[j] = axes[j];
    old_joy_button_down[j] = buttons[j];
  }
  // 0xFFFF means nothing was found. Real codes have a high byte of at most 81, for joystick 7, so
  // they cannot be mistaken for it.
  if ((found >> 8) != 0xFF && bp->win) bp->record(found);
  return 0;
}

void qvk_buttonpicker::draw(bool full) {
  if (!display || !win) return;
  Display* d = display;
  GC gc = qvk::gc;
  bool focused = IsFocussed(d, win);
  if (full) {
    XSetForeground(d, gc, qvk::col_white);
    // Leaves the one-pixel border alone. The size falls back to 1 because a negative one would
    // turn huge as unsigned.
    XFillRectangle(d, win, gc, 1, 1, unsigned(w > 2 ? w - 2 : 1), unsigned(h > 2 ? h - 2 : 1));
  }
  XSetForeground(d, gc, focused ? qvk::col_black : qvk::col_border_dark);
  XDrawLine(d, win, gc, 0, 0, w - 1, 0);
  XDrawLine(d, win, gc, 0, 0, 0, h - 1);
  XSetForeground(d, gc, focused ? qvk::col_black : qvk::col_border_light);
  XDrawLine(d, win, gc, 0, h - 1, w - 1, h - 1);
  XDrawLine(d, win, gc, w - 1, 0, w - 1, h - 1);
  if (full) {
    text = DirID_to_text(code, st_key_mode);
    XFontStruct* f = qvk::font;
    if (text.NotEmpty() && f) {
      int tw = XTextWidth(f, text, text.Length());
      XSetForeground(d, gc, qvk::col_black);
      XDrawString(d, win, gc, (w - tw - 1) / 2, (h - (f->ascent + f->descent)) / 2 + f->ascent, text,
                  text.Length());
    }
  }
  XSync(d, False);
}

int qvk_buttonpicker::WinProc(void* p, Window, XEvent* ev) {
  qvk_buttonpicker* bp = static_cast<qvk_buttonpicker*>(p);
  if (!bp->win) return 0;
  if (!ev) {
    bp->draw(true);
    return 0;
  }
  bp->common_winproc(ev);
  Display* d = bp->display;
  switch (ev->type) {
    case KeyPress: {
      int k = int(ev->xkey.keycode);
      int bit = key_to_modbit(k);
      bp->held_modifiers |= bit;
      int m = bp->held_modifiers;
      // With both keys of a pair held, the second press records the key without a side. The test
      // on bit keeps an ordinary key pressed meanwhile as itself.
      if ((m & (MOD_LSHIFT | MOD_RSHIFT)) == (MOD_LSHIFT | MOD_RSHIFT) && (bit & (MOD_LSHIFT | MOD_RSHIFT))) k = VK_SHIFT;
      if ((m & (MOD_LCONTROL | MOD_RCONTROL)) == (MOD_LCONTROL | MOD_RCONTROL) && (bit & (MOD_LCONTROL | MOD_RCONTROL))) k = VK_CONTROL;
      if ((m & (MOD_LALT | MOD_RALT)) == (MOD_LALT | MOD_RALT) && (bit & (MOD_LALT | MOD_RALT))) k = VK_MENU;
      int c = bp->code;
      // Here Control and Alt lose their side, and a key with no key_table entry leaves the old
      // code in place.
      if (bp->st_key_mode) {
        if (bit & (MOD_LCONTROL | MOD_RCONTROL)) k = VK_CONTROL;
        if (bit & (MOD_LALT | MOD_RALT)) k = VK_MENU;
        if (k >= 0 && k < 256 && key_table[k] != 0) c = k;
      } else {
        c = (Key_Pause && k == Key_Pause) ? 0xFFFF : k;
      }
      bp->record(c);
      break;
    }
    case KeyRelease: bp->held_modifiers &= ~key_to_modbit(int(ev->xkey.keycode)); break;
    case ButtonPress:
      // Buttons 4 and 5 are the scroll wheel in X, which should not take the focus.
      if (ev->xbutton.button == Button4 || ev->xbutton.button == Button5) break;
      XSetInputFocus(d, bp->win, RevertToParent, CurrentTime);
      if (ev->xbutton.button == Button2) bp->record(DIRID_MMB);
      break;
    case FocusIn:
    case FocusOut:
      // The starting state is read on gaining the focus, so a button already held then is not
      // recorded.
      if (ev->type == FocusIn && bp->allow_joystick) {
        qvk::set_timer(bp->win, JOY_TIMER_ID, JOY_TIMER_MS, timer_notify_proc, bp);
        get_joystick_down(old_joy_axis_down, old_joy_button_down);
      }
      if (ev->type == FocusOut) qvk::kill_timer(bp->win, JOY_TIMER_ID);
      // Keys released while another window has the focus send no KeyRelease here, so their bits
      // would stick.
      bp->held_modifiers = 0;
      bp->draw(false);
      if (bp->notify) bp->notify(bp, BPN_FOCUSCHANGE, ev->type);
      break;
    case Expose:
    case MapNotify: bp->draw(true); break;
  }
  return 0;
}

void qvk_buttonpicker::destroy(qvk* q) {
  qvk_buttonpicker* bp = static_cast<qvk_buttonpicker*>(q);
  if (!bp->win) return;
  // The joystick timer carries a pointer to this picker and is tied to its window, so it has to
  // end before the window goes.
  qvk::kill_timer(bp->win, QVK_ANY_ID);
  bp->destroy_window();
}

void qvk_buttonpicker::delete_qvk_buttonpicker(qvk* q) { delete static_cast<qvk_buttonpicker*>(q); }
