// qvk_buttonpicker: a small focusable box that records one host input as a
// DirID and shows its name: the next key pressed while it has the focus, the
// middle mouse button, or, when allowed, the next host-joystick axis
// direction or button that becomes active. Pause clears it.
#pragma once

#include <cstdint>

#include "support/easystr.h"
#include "toolkit/qvk.h"

struct qvk_buttonpicker;
typedef int (*LPBUTTONPICKERNOTIFYPROC)(qvk_buttonpicker*, int, int);

// Notify messages: an input was recorded (data the code), the box gained or
// lost the focus (data FocusIn or FocusOut).
#define BPN_CHANGE 1
#define BPN_FOCUSCHANGE 2

struct qvk_buttonpicker : qvk {
  EasyStr text;
  int held_modifiers;  // 1 left Shift, 2 right Shift, 4 left Control, 8 right Control, 16 left Alt, 32 right Alt
  uint16_t code;       // 0xFFFF none
  bool st_key_mode;
  bool allow_joystick;
  LPBUTTONPICKERNOTIFYPROC notify;

  static uint32_t old_joy_axis_down[8];
  static uint32_t old_joy_button_down[8];

  qvk_buttonpicker();
  qvk_buttonpicker(Display* d, Window parent, int x, int y, int w, int h,
                   LPBUTTONPICKERNOTIFYPROC np, void* owner, int id);
  ~qvk_buttonpicker();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPBUTTONPICKERNOTIFYPROC np,
             void* owner, int id);
  void draw(bool full = true);

  static int key_to_modbit(int keycode);
  static void get_joystick_down(uint32_t axes[8], uint32_t buttons[8]);
  static int axis_mask_to_dir_id(int joystick, uint32_t mask);
  static int button_mask_to_dir_id(int joystick, uint32_t mask);

  static int WinProc(void* bp, Window w, XEvent* ev);
  static int timer_notify_proc(void* bp, Window w, int id);
  static void destroy(qvk* q);
  static void delete_qvk_buttonpicker(qvk* q);

 private:
  void init();
  void record(int new_code);
};
