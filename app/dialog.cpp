/*
 * Creates and destroys a dialog's top-level X window and keeps its stored positions. StandardShow
 * attaches the window procedure and the dialog pointer to the window, which is how events find
 * their dialog. StandardHide releases all of it, and Handle alone tells whether a dialog is
 * visible.
 */
#include "app/dialog.h"

#include "app/xgui.h"
#include "video/host/xshell.h"

// Constant-initialised, so dialogs that are global objects can register during start-up in any
// order.
TVemrDialog *DialogList[MAX_DIALOGS] = {};
int nVemrDialogs = 0;

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

TVemrDialog::TVemrDialog() {
  // A dialog past the limit still works but is not in the list.
  if (nVemrDialogs < MAX_DIALOGS) DialogList[nVemrDialogs++] = this;
}

// Call it only while the dialog is hidden, since it sets Handle and both pixmaps anew.
int TVemrDialog::StandardShow(int width, int height, const char *title, int icon, long event_mask,
                              LPWINDOWPROCEDURE winproc, bool resizable) {
  if (XD == nullptr) return 1;
  Window w = qvk::create_top_window(XD, (GetScreenWidth() - width) / 2,
                                    (GetScreenHeight() - height) / 2, width, height, BkCol,
                                    qvk::colormap);
  if (w == 0) return 1;
  Handle = w;
  XSetWMProtocols(XD, w, &qvk::XA_WM_DELETE_WINDOW, 1);
  if (!resizable) unix_non_resizable_window(XD, w);
  IconPixmap = Ico16.CreateIconPixmap(icon, qvk::gc);
  IconMaskPixmap = Ico16.CreateMaskBitmap(icon);
  SetWindowHints(XD, w, true, NormalState, IconPixmap, IconMaskPixmap, 0, false);
  XStoreName(XD, w, title ? title : "");
  XSelectInput(XD, w, event_mask);
  SetProp(XD, w, cWinProc, long(winproc));
  SetProp(XD, w, cWinThis, long(this));
  return 0;
}

void TVemrDialog::StandardHide() {
  if (Handle == 0) return;
  // Widgets and properties go while the window still exists; clearing Handle at the end makes a
  // second call do nothing.
  qvk::destroy_children_of(Handle);
  RemoveProp(XD, Handle, cWinProc);
  RemoveProp(XD, Handle, cWinThis);
  XDestroyWindow(XD, Handle);
  if (IconPixmap) XFreePixmap(XD, IconPixmap);
  if (IconMaskPixmap) XFreePixmap(XD, IconMaskPixmap);
  IconPixmap = IconMaskPixmap = 0;
  Handle = 0;
}

void TVemrDialog::LoadPosition(ConfigStoreFile *file) {
  const int sw = GetScreenWidth(), sh = GetScreenHeight();
  // The current values serve as defaults. On a screen 1024 pixels wide, Left is held between -100
  // and 924.
  Left = clamp(file->GetInt(Section, "Left", Left), -100, sw - 100);
  Top = clamp(file->GetInt(Section, "Top", Top), -70, sh - 70);
  FSLeft = clamp(file->GetInt(Section, "FSLeft", FSLeft), -100, 540);
  FSTop = clamp(file->GetInt(Section, "FSTop", FSTop), -70, 410);
}

void TVemrDialog::SavePosition(bool final_save, ConfigStoreFile *file) {
  file->SetInt(Section, "Left", Left);
  file->SetInt(Section, "Top", Top);
  file->SetInt(Section, "FSLeft", FSLeft);
  file->SetInt(Section, "FSTop", FSTop);
  if (!final_save) SaveVisible(file);
}

void TVemrDialog::SaveVisible(ConfigStoreFile *file) {
  // Without a section there is nowhere to record it.
  if (Section.NotEmpty()) file->SetInt(Section, "Visible", IsVisible() ? 1 : 0);
}
