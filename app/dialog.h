// The base every tool dialog begins with: its top-level window and window icon, its section
// in the settings file and its stored positions, and the registry of dialogs that shut-down
// walks to record which were open. No virtual functions: each dialog's Show builds its
// controls after StandardShow and its Hide ends with StandardHide.
#ifndef VEMRA_APP_DIALOG_H
#define VEMRA_APP_DIALOG_H

#include <X11/Xlib.h>

#include "support/configstorefile.h"
#include "support/easystr.h"
#include "toolkit/qvk.h"

class TVemrDialog {
 public:
  Pixmap IconPixmap = 0, IconMaskPixmap = 0;  // the window icon and its mask, 0 when none
  Window Handle = 0;                          // the dialog's window; 0 while hidden
  int Left = 0, Top = 0;                      // stored position, windowed
  int FSLeft = 0, FSTop = 0;                  // stored position, full screen
  EasyStr Section;                            // its settings section; empty: none

  TVemrDialog();
  TVemrDialog(const TVemrDialog &) = delete;
  TVemrDialog &operator=(const TVemrDialog &) = delete;

  // Makes the dialog's window, centred on the screen and not yet mapped, with the icon of
  // the 16-pixel strip, the title, the events of event_mask and winproc as its procedure
  // (called with this dialog); fixed-size unless resizable. 0 on success, 1 on failure.
  int StandardShow(int width, int height, const char *title, int icon, long event_mask,
                   LPWINDOWPROCEDURE winproc, bool resizable = false);
  // Takes the window down with every widget in it; nothing when hidden.
  void StandardHide();
  bool IsVisible() const { return Handle != 0; }

  // The base's settings in Section: the positions (clamped to the screen on loading), and
  // Visible, which the final save at exit leaves to SaveVisible.
  void LoadPosition(ConfigStoreFile *file);
  void SavePosition(bool final_save, ConfigStoreFile *file);
  void SaveVisible(ConfigStoreFile *file);
};

// Every dialog made, in the order made; at most 20 are registered.
const int MAX_DIALOGS = 20;
extern TVemrDialog *DialogList[MAX_DIALOGS];
extern int nVemrDialogs;

#endif
