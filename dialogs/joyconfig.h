// TJoystickConfig (JoyConfig): the joystick dialog. Its PC page sets up the host joysticks
// (device file, open or closed, axes, buttons, the calibration of each axis) with a live view
// of their positions and buttons; its ST page binds the eight emulated ST sticks (directions,
// fire, autofire, JagPad keys) to host inputs, grouped by port pair, in one of three setups,
// with the ST mouse speed.
#ifndef VEMRA_DIALOGS_JOYCONFIG_H
#define VEMRA_DIALOGS_JOYCONFIG_H

#include "app/dialog.h"
#include "input/joydevice.h"
#include "input/joystick.h"
#include "toolkit/button.h"
#include "toolkit/buttonpicker.h"
#include "toolkit/dropdown.h"
#include "toolkit/edit.h"
#include "toolkit/scrollbar.h"

class TJoystickConfig : public TVemrDialog {
 public:
  int ConfigST = 1;   // 1 the ST page is shown, 0 the PC page
  int PCJoyEdit = 0;  // the host joystick shown on the PC page
  static int BasePort;  // first ST stick of the port pair shown: 0, 2, 4 or 6

  // The PC page.
  qvk_button GroupBox, PCPanel, OpenBox, ChooseBut, AxesLabel, ButtonsLabel, RangeLabel;
  qvk_dropdown PageDD, SetupDD, PCJoyDD, AxesDD, ButtonsDD, RangeDD;
  qvk_edit DeviceEd;
  struct AxisRow {
    qvk_button pos, bar, min, max, dz_lo, dz_hi, dz_label, name, plus;
  } Axis[6];
  qvk_button Light[32];
  uint32_t LightsShown = 0;  // the button bits the lights show
  // The ST page.
  qvk_button STPanel, JagPadBox, Column[2], DirPanel[2], FirePanel[2], JagPanel[2], ActiveBox[2];
  qvk_dropdown PortDD, SpeedDD[2];
  qvk_buttonpicker Picker[2][6];      // up, down, left, right, fire, autofire of each column
  qvk_buttonpicker JagPicker[JAGPAD_KEYS];
  qvk_scrollbar MouseSB;

  TJoystickConfig();
  ~TJoystickConfig();

  void Show();
  void Hide();
  bool ToggleVisible();
  void ShowAndUpdatePage();
  void UpdateJoyPos();
  bool AttemptOpenJoy(int n);
  // A calibration marker of an axis (its control id) dragged to x in its bar.
  void MarkerDragged(int id, int x);

  void LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped);
  void SaveData(bool final_save, ConfigStoreFile *file);

  static int timerproc(void *dlg, Window w, int id);
  static int button_notify_proc(qvk_button *b, int mess, int *data);
  static int dd_notify_proc(qvk_dropdown *dd, int mess, int index);
  static int picker_notify_proc(qvk_buttonpicker *bp, int mess, int code);
  static int edit_notify_proc(qvk_edit *ed, int mess, int data);
  static int scrollbar_notify_proc(qvk_scrollbar *sb, int mess, int data);

 private:
  void CreatePCPage(int w, int h);
  void CreateSTPage(int w);
  void UpdatePCPage();
  void UpdateSTPage();
  void DeviceChanged(const char *path);
};

extern TJoystickConfig JoyConfig;

#endif
