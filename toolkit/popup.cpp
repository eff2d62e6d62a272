#include "toolkit/popup.h"

qvk_popup pop;

qvk_popup::qvk_popup() : menu(eslNoSort, eslNoSort), lpig(nullptr) {}

// The menu window is not part of the toolkit yet: the menu closes unused.
void qvk_popup::show(Display*, Window, int, int, LPPOPUPNOTIFYPROC notify, void* owner) {
  lpig = nullptr;
  if (notify) notify(owner ? owner : this, 1, 0);
}
