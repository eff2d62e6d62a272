/*
 * Builds the main window with its tool bar and turns X events, button clicks and timer ticks into
 * control of the emulation. MakeGUI creates the window and buttons, after which VemrWinProc takes
 * the window's events and VemrWinButtonNotifyProc the clicks. A run is normally asked for by
 * message: PostRunMessage sends one to the window, and VemrWinProc answers it with WINPROC_RUN,
 * which makes the event loop call run(). A stop is a request too, made by setting runstate to
 * RUNSTATE_STOPPING. GUIRunStart and GUIRunEnd switch the idle timer, mouse capture and speed
 * states between the two conditions.
 */
#include "app/mainwin.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "app/xgui.h"
#include "app/msgtoken.h"
#include "app/shell.h"
#include "app/shortcutbox.h"
#include "app/wingeom.h"
#include "machine/shell_services.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/joystick.h"
#include "dialogs/diskman.h"
#include "dialogs/infobox.h"
#include "dialogs/joyconfig.h"
#include "dialogs/patches.h"
#include "input/input_frame.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "input/paste.h"
#include "input/hostkeys.h"
#include "input/joydevice.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "app/snapshot_menu.h"
#include "machine/snapshot_front.h"
#include "settings/optionbox.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "support/clock.h"
#include "support/translate.h"
#include "toolkit/hints.h"
#include "toolkit/popup.h"
#include "toolkit/qvk.h"
#include "video/host/display_x.h"
#include "video/draw.h"
#include "video/palette.h"

Pixmap VemrWinIconPixmap = 0, VemrWinIconMaskPixmap = 0;
Atom RunVemraAtom = 0, LoadSnapShotAtom = 0;
// True from the sending of a run message until it is handled, so a second one is not sent
// meanwhile. Clearing it early cancels the message, since VemrWinProc ignores a run message that
// arrives with this flag false.
bool RunMessagePosted = false;
// Fast forward stays on after the button is let go; the next press of the button ends it.
bool fast_forward_stuck_down = false;
// Event time in milliseconds before which another press of the fast-forward button counts as a
// double click.
int ff_doubleclick_time = 0;
bool BootRunWhenFocused = false;

bool StartEmuOnClick = false, PauseWhenInactive = false, HighPriority = false, ShowTips = true;


qvk_button *RunBut = nullptr, *FastBut = nullptr, *ResetBut = nullptr, *SnapShotBut = nullptr,
           *ScreenShotBut = nullptr, *PasteBut = nullptr, *FullScreenBut = nullptr,
           *InfBut = nullptr, *PatBut = nullptr, *CutBut = nullptr, *OptBut = nullptr,
           *JoyBut = nullptr, *DiskBut = nullptr;

namespace {

const int TOOLBAR_H = 20;
const int BUTTON_SIZE = 20;
const int BUTTON_STEP = 23;
const int RESET_ICON = 16, RESET_NEEDED_ICON = 44;
const int FF_DOUBLECLICK_MS = 200;

// One row of the tool-bar table. The slot is the address of the global pointer for the button, so
// creation, placing and release can all walk the table instead of naming each button.
struct ToolButton {
  qvk_button** slot;
  int id;
  unsigned int flags;
  int icon;
  int x;  // left buttons: from the left edge; right buttons: distance from the right edge
  bool right;
  const char* hint;
};

// Neighbouring buttons stand 23 pixels apart: 20 for the button and a gap of 3. Run and Fast
// Forward carry BUTTON_PRESS_RELEASE because their handlers act on BN_DOWN and BN_UP as well as on
// finished clicks.
const ToolButton kToolBar[] = {
    {&RunBut, ID_RUN_BUT, BUTTON_ICON | BUTTON_PRESS_RELEASE, 17, 0, false,
     "Run (Right Click = Slow Motion)"},
    {&FastBut, ID_FAST_BUT, BUTTON_ICON | BUTTON_PRESS_RELEASE, 6, 23, false,
     "Fast Forward (Right Click = Searchlight, Double Click = Sticky)"},
    {&ResetBut, ID_RESET_BUT, BUTTON_ICON, RESET_ICON, 46, false,
     "Reset (Left Click) - Switch off (Right Click)"},
    {&SnapShotBut, ID_SNAPSHOT_BUT, BUTTON_ICON, 20, 69, false, "Memory Snapshot Menu"},
    {&ScreenShotBut, ID_SCREENSHOT_BUT, BUTTON_ICON, 63, 92, false, "Take Screenshot"},
    {&PasteBut, ID_PASTE_BUT, BUTTON_ICON, 37, 115, false, "Paste Text Into ST (Right Click = Options)"},
    {&FullScreenBut, ID_FULLSCREEN_BUT, BUTTON_ICON | BUTTON_TOGGLE, 62, 138, false, "Fullscreen"},
    {&InfBut, ID_INF_BUT, BUTTON_ICON, 10, 135, true, "General Info"},
    {&PatBut, ID_PAT_BUT, BUTTON_ICON, 29, 112, true, "Patches"},
    {&CutBut, ID_CUT_BUT, BUTTON_ICON, 19, 89, true, "Shortcuts"},
    {&OptBut, ID_OPT_BUT, BUTTON_ICON, 22, 66, true, "Options"},
    {&JoyBut, ID_JOY_BUT, BUTTON_ICON, 11, 43, true, "Joystick Configuration"},
    {&DiskBut, ID_DISK_BUT, BUTTON_ICON, 26, 20, true, "Disk Manager"},
};

bool running() { return runstate == RUNSTATE_RUNNING; }
bool stopped() { return runstate == RUNSTATE_STOPPED; }
// Returns at once with the run still winding down. In the stopping state neither running() nor
// stopped() is true, so code that needs the machine at rest must test stopped().
void request_stop() { runstate = RUNSTATE_STOPPING; }

void set_niceness(int n) { setpriority(PRIO_PROCESS, 0, n); }

// Keeps the right-hand group at a fixed distance from the right edge. In a window 324 wide the
// disk button, with x = 20, lands at 304. Buttons that were not created are passed over.
void place_right_buttons(int width) {
  for (const ToolButton& t : kToolBar) {
    if (t.right && *t.slot && (*t.slot)->win) XMoveWindow(XD, (*t.slot)->win, width - t.x, 0);
  }
}

// Takes in the text a selection owner has left in a property of the window. The length of 5000
// counts 32-bit units, so up to 20000 bytes are read, and True deletes the property once it has
// been read to its end.
void handle_paste(XSelectionEvent* sel) {
  if (sel->property == None || sel->target != XA_STRING) return;
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(XD, VemrWin, sel->property, 0, 5000, True, AnyPropertyType, &type,
                         &format, &items, &after, &data) != Success) {
    return;
  }
  // Some owners answer a request for STRING with UTF-8 text, typed as such.
  bool utf8 = type == XInternAtom(XD, "UTF8_STRING", False);
  if ((type == XA_STRING || utf8) && data && format == 8) {
    // Xlib puts a zero byte after the data it returns, so STRING text can be used as a C string.
    // For format 8, items is the number of bytes.
    PasteText = utf8 ? paste_text_from_utf8(data, items) : EasyStr(reinterpret_cast<char*>(data));
    PasteVBLCount = PasteSpeed;
    UpdatePasteButton();
  }
  // Xlib allocated the data even when its type or format was not one accepted above.
  if (data) XFree(data);
}

// Loads a snapshot only while the machine is stopped. During a run it asks for a stop and sends
// the same message to the window again, so the request goes round the event queue until stopped()
// holds.
void handle_snapshot_message(XClientMessageEvent* cm) {
  if (!stopped()) {
    request_stop();
    XEvent ev = {};
    // The whole message is copied, so the token in its data longs goes along and the next
    // MessageHasToken test passes.
    ev.xclient = *cm;
    XSendEvent(XD, VemrWin, False, 0, &ev);
    return;
  }
  SnapShotLoadRequested(cm->data.l[0]);
}

// Handles a key going up or down and returns WINPROC_RUN when the key should start a run, else 0.
// Program keys are dealt with first; what remains goes to the ST.
int handle_key(XKeyEvent* kev, bool up) {
  int code = int(kev->keycode);
  if (!up && (GetKeyState(code) & 0x8000)) return 0;  // auto-repeat
  // Recorded before the branches below, because the Shift test for Pause reads this same key
  // state.
  SetKeyState(code, !up, false);
  KeySym sym = XLookupKeysym(kev, 0);
  if (sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_Control_L || sym == XK_Control_R ||
      sym == XK_Alt_L || sym == XK_Alt_R) {
    // The ST's modifier follows at once, ahead of any key that comes after it.
    ikbd_sync_modifier_keys();
    return 0;
  }
  // Pause acts on the press. During a run it toggles the mouse capture, or stops the run when
  // Shift is held or the display is full screen. With the machine stopped it returns WINPROC_RUN
  // directly, without a posted message.
  if (code == Key_Pause) {
    if (up) return 0;
    if (running()) {
      bool shift = (GetKeyState(VK_LSHIFT) & 0x8000) || (GetKeyState(VK_RSHIFT) & 0x8000);
      if (shift || FullScreen) {
        request_stop();
        SetVemrMouseMode(0);
      } else {
        SetVemrMouseMode(vemr_mousemode ? 0 : 1);
      }
      return 0;
    }
    if (stopped()) return WINPROC_RUN;
    return 0;
  }
  // F12 starts or stops on its release, and its start goes through PostRunMessage.
  if (code == VK_F12 && up) {
    if (running()) {
      request_stop();
      SetVemrMouseMode(0);
    } else if (stopped()) {
      PostRunMessage();
    }
    return 0;
  }
  // Keys in use by a joystick or disabled by a shortcut are kept from the ST. The mask holds the
  // table index within 0 to 255.
  if (!joy_is_key_used(code) && !CutDisableKey[code & 0xFF]) HandleKeyPress(code, up, 0);
  return 0;
}

// The two pop-up menus of the tool bar, shown below their buttons.
void ShowSnapShotMenu(qvk_button* b) {
  // The button stays pressed in while its menu is open; vemrwin_popup_notify releases it.
  b->set_check(true);
  pop.menu.DeleteAll();
  EasyStringList items(eslNoSort, eslNoSort);
  SnapShotGetOptions(&items);
  for (int i = 0; i < items.count; i++) {
    EasyStr text = items[i].String;
    EasyStr plain;
    // The option texts may hold '&' characters, which are dropped before the text goes into the
    // menu.
    for (const char* c = text; *c; c++) {
      if (*c != '&') plain += *c;
    }
    // The last argument is the item's command. It comes back as Data[1] in vemrwin_popup_notify,
    // where 200 to 299 is passed to SnapShotProcess.
    pop.menu.Add(plain, -1, items[i].NumData ? items[i].Data[0] : 0);
  }
  pop.create(XD, b->win, 0, BUTTON_SIZE, vemrwin_popup_notify, nullptr);
}

// Offers delays 0 to 10 as commands 100 to 110. PasteSpeed is stored one higher than the delay
// shown: "Delay - 4" has command 104 and sets PasteSpeed to 5. The entry in force gets 49 in place
// of 64.
void ShowPasteSpeedMenu(qvk_button* b) {
  b->set_check(true);
  pop.menu.DeleteAll();
  for (int i = 0; i <= 10; i++) {
    pop.menu.Add(Translation("Delay") + " - " + i, i + 1 == PasteSpeed ? 49 : 64, 100 + i);
  }
  pop.lpig = &Ico16;
  pop.create(XD, b->win, 0, BUTTON_SIZE, vemrwin_popup_notify, nullptr);
}

}  // namespace

// Creates the window, its drawing context, icons, tool bar and invisible cursor. Returns 0 without
// a display or when the window cannot be made, else 1.
int MakeGUI() {
  if (!XD) return 0;
  HostKeyMapFromDisplay();
  UNIX_get_fake_VKs();
  RunVemraAtom = XInternAtom(XD, "VemraRun", False);
  LoadSnapShotAtom = XInternAtom(XD, "VemraLoadSnapShot", False);
  // MessageHasToken refuses every message until a token is chosen, so this comes before anything
  // can post a run or a snapshot load.
  ChooseMessageToken();
  VemrWin = qvk::create_top_window(XD, 200, 200, 324, 224, BkCol, colormap);
  if (!VemrWin) return 0;
  qvk::load_res(XD);
  // With this protocol set, the window manager's close button sends a client message, which
  // VemrWinProc turns into QuitVemra, instead of cutting the X connection.
  XSetWMProtocols(XD, VemrWin, &qvk::XA_WM_DELETE_WINDOW, 1);
  DispGC = XCreateGC(XD, VemrWin, 0, nullptr);
  VemrWinIconPixmap = Ico16.CreateIconPixmap(14, qvk::gc);
  VemrWinIconMaskPixmap = Ico16.CreateMaskBitmap(14);
  XSetStandardProperties(XD, VemrWin, vemr_window_title, "Vemra", VemrWinIconPixmap, _argv, _argc,
                         nullptr);
  SetWindowHints(XD, VemrWin, true, NormalState, VemrWinIconPixmap, VemrWinIconMaskPixmap, 0,
                 false);
  XSelectInput(XD, VemrWin,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                   VisibilityChangeMask | StructureNotifyMask | FocusChangeMask);
  SetProp(XD, VemrWin, cWinProc, long(VemrWinProc));

  for (const ToolButton& t : kToolBar) {
    // Without full-screen support the button is left out and its pointer stays null, so users of
    // the table must test the slot.
    if (t.id == ID_FULLSCREEN_BUT && !Disp.CanGoToFullScreen()) continue;
    // Right-hand buttons are created at x = 0 and moved to their places by place_right_buttons
    // after the loop.
    qvk_button* b = new qvk_button(XD, VemrWin, t.right ? 0 : t.x, 0, BUTTON_SIZE, BUTTON_SIZE,
                                   VemrWinButtonNotifyProc, nullptr, t.flags, "", t.id, BkCol);
    b->set_icon(&Ico16, t.icon);
    hints.add(b->win, Translation(t.hint), VemrWin);
    *t.slot = b;
  }
  place_right_buttons(324);

  // A blank 16 by 16 bitmap takes 2 bytes for each of 16 rows, 32 in all. Used as the cursor's
  // mask it leaves no pixel visible, which hides the pointer during capture.
  char zero[32] = {};
  Pixmap blank = XCreateBitmapFromData(XD, VemrWin, zero, 16, 16);
  XColor black = {};
  EmptyCursor = XCreatePixmapCursor(XD, blank, blank, &black, &black, 8, 8);
  XFreePixmap(XD, blank);
  return 1;
}

// Must run while the display is still open. The handles are zeroed after freeing, so a second call
// frees nothing twice.
void MainWinRelease() {
  if (!XD) return;
  if (DispGC) XFreeGC(XD, DispGC);
  if (EmptyCursor) XFreeCursor(XD, EmptyCursor);
  if (VemrWinIconPixmap) XFreePixmap(XD, VemrWinIconPixmap);
  if (VemrWinIconMaskPixmap) XFreePixmap(XD, VemrWinIconMaskPixmap);
  DispGC = nullptr;
  EmptyCursor = 0;
  VemrWinIconPixmap = VemrWinIconMaskPixmap = 0;
  // UpdatePasteButton, CheckResetIcon and the speed switches test these pointers and do nothing to
  // a button that is gone.
  for (const ToolButton& t : kToolBar) *t.slot = nullptr;
  hints.stop();
}

// The window's event procedure. It returns WINPROC_RUN to have the event loop start a run, 1 once
// the window is destroyed and otherwise 0.
int VemrWinProc(void*, unsigned long, XEvent* ev) {
  if (!ev || !XD) return 0;
  // The shared-memory extension's event number is known only at run time, so it cannot be a case
  // label. Zero means there is no such event to look for.
  if (DispX.SHMCompletion && ev->type == DispX.SHMCompletion) {
    DispX.asyncblitinprogress = false;
    return 0;
  }
  switch (ev->type) {
    case KeyPress: return handle_key(&ev->xkey, false);
    case KeyRelease: return handle_key(&ev->xkey, true);
    case ButtonPress:
      // X reports the wheel as buttons 4 and 5. Leaving here keeps a turn of the wheel from
      // capturing the mouse or starting a run.
      if (ev->xbutton.button == Button4 || ev->xbutton.button == Button5) {
        // The wheel, for the shortcuts that use it.
        MouseWheelMove += ev->xbutton.button == Button4 ? 1 : -1;
        break;
      }
      if (running() && vemr_mousemode == 0) {
        // A click on the tool bar itself does not capture the mouse.
        if (ev->xbutton.y > TOOLBAR_H) {
          SetForegroundWindow(VemrWin, ev->xbutton.time);
          SetVemrMouseMode(1);
        }
      } else if (stopped() && StartEmuOnClick) {
        PostRunMessage();
      }
      break;
    case FocusIn:
      bAppActive = true;
      // Auto-repeat is a setting of the whole X server, so it is off only while this window has
      // the focus; FocusOut and QuitVemra turn it back on for other programs.
      XAutoRepeatOff(XD);
      if (BootRunWhenFocused) {
        BootRunWhenFocused = false;
        if (stopped()) PostRunMessage();
      }
      break;
    case FocusOut:
      // If the window still counts as the foreground window, the event is ignored and keys and
      // mouse stay as they are.
      if (GetForegroundWindow() == VemrWin) break;
      XAutoRepeatOn(XD);
      SetVemrMouseMode(0);
      // Key releases now go to another window. Without clearing the state and passing that on,
      // keys held at this moment would stay down in the ST.
      memset(KeyState, 0, sizeof KeyState);
      UpdateSTKeys();
      bAppActive = false;
      break;
    case Expose: {
      XWindowAttributes wa;
      XGetWindowAttributes(XD, VemrWin, &wa);
      qvk::clip_to_expose_rect(XD, &ev->xexpose, DispGC);
      // The picture is redrawn only when the exposed part reaches below the tool bar: y = 0 with
      // height 20 gives 20 and leaves it alone.
      if (ev->xexpose.y + ev->xexpose.height > TOOLBAR_H) {
        draw_end();
        if (!draw_blit()) {
          XSetForeground(XD, DispGC, BlackCol);
          // Black stands in when there is no picture to copy. The size is kept at 1 or more
          // because a negative difference would turn into a huge unsigned number.
          XFillRectangle(XD, VemrWin, DispGC, 2, 22, unsigned(wa.width > 4 ? wa.width - 4 : 1),
                         unsigned(wa.height > 24 ? wa.height - 24 : 1));
        }
        Disp.Surround();
      }
      XSetForeground(XD, DispGC, BkCol);
      XFillRectangle(XD, VemrWin, DispGC, 0, 0, unsigned(wa.width), TOOLBAR_H);
      // DispGC is shared with other drawing, which would otherwise stay clipped to this exposed
      // rectangle.
      XSetClipMask(XD, DispGC, None);
      XSync(XD, False);
      break;
    }
    case DestroyNotify:
      // Cleared first, since the window no longer exists and later code tests VemrWin before using
      // it.
      VemrWin = 0;
      QuitVemra();
      return 1;
    case UnmapNotify: bAppMinimized = true; break;
    case MapNotify:
      bAppActive = true;
      bAppMinimized = false;
      break;
    case ConfigureNotify:
      place_right_buttons(ev->xconfigure.width);
      VemrWinSizeChanged(ev->xconfigure.width, ev->xconfigure.height);
      break;
    case SelectionNotify: handle_paste(&ev->xselection); break;
    case ClientMessage: {
      XClientMessageEvent* cm = &ev->xclient;
      if (cm->message_type == qvk::XA_WM_PROTOCOLS &&
          Atom(cm->data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
        QuitVemra();
      } else if (cm->message_type == RunVemraAtom) {
        // Only this program's own requests, not those of any other X client.
        if (!RunMessagePosted || !MessageHasToken(*cm)) break;
        RunMessagePosted = false;
        // The same message starts a stopped machine and stops a running one, which makes the Run
        // button a toggle.
        if (stopped()) return WINPROC_RUN;
        request_stop();
        SetVemrMouseMode(0);
      } else if (cm->message_type == LoadSnapShotAtom) {
        if (MessageHasToken(*cm)) handle_snapshot_message(cm);
      }
      break;
    }
  }
  return 0;
}

// data[0] is the mouse button, 3 being the right one, and data[1] the event time. Without data the
// click counts as a left click at time 0.
int VemrWinButtonNotifyProc(qvk_button* b, int mess, int* data) {
  int mouse = data ? data[0] : 1;
  switch (b->id) {
    case ID_DISK_BUT: DiskMan.ToggleVisible(); break;
    case ID_JOY_BUT:
      if (mess == BN_CLICKED) JoyConfig.ToggleVisible();
      break;
    case ID_INF_BUT:
      if (mess == BN_CLICKED) InfoBox.ToggleVisible();
      break;
    case ID_CUT_BUT:
      if (mess == BN_CLICKED) ShortcutBox.ToggleVisible();
      break;
    case ID_PAT_BUT:
      if (mess == BN_CLICKED) PatchesBox.ToggleVisible();
      break;
    case ID_RUN_BUT:
      // Slow motion lasts as long as the right button is held down.
      if (mouse == 3) {
        if (mess == BN_DOWN) slow_motion_change(true);
        if (mess == BN_UP || mess == BN_CLICKED) slow_motion_change(false);
      } else if (mess == BN_CLICKED) {
        PostRunMessage();
      }
      break;
    // A press at time 1000 turns fast forward on and sets the limit to 1200; its release turns it
    // off. A second press at 1150 is below the limit and makes it stick, so that release is
    // ignored. The next press is then treated as switching off.
    case ID_FAST_BUT: {
      if (mess != BN_DOWN && mess != BN_UP) break;
      bool press = mess == BN_DOWN;
      int time = data ? data[1] : 0;
      if (press) {
        if (fast_forward_stuck_down) {
          fast_forward_stuck_down = false;
          press = false;
        } else if (time < ff_doubleclick_time) {
          fast_forward_stuck_down = true;
          // Clearing the limit makes the first press after unsticking start a new double click.
          ff_doubleclick_time = 0;
        } else {
          ff_doubleclick_time = time + FF_DOUBLECLICK_MS;
        }
      } else if (fast_forward_stuck_down) {
        break;
      }
      fast_forward_change(press, mouse == 3);
      break;
    }
    case ID_RESET_BUT:
      if (mess != BN_CLICKED) break;
      reset_st(mouse == 3 ? 0 : RESET_WARM | RESET_NOSTOP);
      break;
    case ID_SNAPSHOT_BUT:
      if (mess == BN_CLICKED) ShowSnapShotMenu(b);
      break;
    case ID_PASTE_BUT:
      if (mess != BN_CLICKED) break;
      if (mouse == 3) {
        ShowPasteSpeedMenu(b);
      } else {
        PasteIntoSTAction(0);
      }
      break;
    case ID_FULLSCREEN_BUT:
      if (mess != BN_CLICKED) break;
      // The choice takes effect when a run starts, so a run in progress is stopped with
      // RunWhenStop set to have it begin again.
      Disp.GoToFullscreenOnRun = b->check_state;
      if (running()) {
        request_stop();
        RunWhenStop = true;
      }
      break;
    case ID_SCREENSHOT_BUT:
      if (mess != BN_CLICKED) break;
      // A stopped machine's picture can be saved at once; otherwise a flag bit leaves the
      // screenshot to the running emulation.
      if (stopped()) {
        Disp.SaveScreenShot();
      } else {
        DoSaveScreenShot |= 1;
      }
      break;
  }
  return 0;
}

// Carries out the command of a chosen item; the ranges keep the two menus apart.
int vemrwin_popup_notify(qvk_popup* p, int mess, int index) {
  if (mess == POPN_CHOSEN) {
    // The chosen item's command is its second data value.
    int data = p->menu[index].NumData > 1 ? int(p->menu[index].Data[1]) : 0;
    if (data >= 100 && data <= 199) PasteSpeed = data - 99;
    if (data >= 200 && data <= 299) SnapShotProcess(data);
  }
  // Done for each message, chosen item or not, so closing a menu also releases its button. The
  // paste button goes back to showing whether text is waiting.
  if (SnapShotBut) SnapShotBut->set_check(false);
  UpdatePasteButton();
  return 0;
}

// Polls joysticks and shortcuts every 50 ms between runs; GUIRunStart removes the timer and
// GUIRunEnd sets it again.
int timerproc(void*, Window, int id) {
  if (id == MAIN_TIMER_ID) {
    JoyGetPoses();
    ShortcutsCheck();
  }
  return 0;
}

// Sends a message rather than calling run() here, so the run starts from the event loop and not
// inside a button or key handler.
void PostRunMessage() {
  if (!XD || !VemrWin || RunMessagePosted) return;
  SendTokenMessage(XD, VemrWin, RunVemraAtom, 0);
  RunMessagePosted = true;
}

void PostLoadSnapShotMessage(int request) {
  if (XD && VemrWin) SendTokenMessage(XD, VemrWin, LoadSnapShotAtom, request);
}

// Mode 1 grabs the pointer, confines it to the window, hides it and moves it to a fixed centre
// point; other modes release it. The mode is recorded even without a window.
void SetVemrMouseMode(int mode) {
  vemr_mousemode = mode;
  if (XD && VemrWin) {
    if (mode == 1) {
      window_mouse_centre_x = 164;
      window_mouse_centre_y = 124;
      XGrabPointer(XD, VemrWin, False, 0, GrabModeAsync, GrabModeAsync, VemrWin, EmptyCursor,
                   CurrentTime);
      XWarpPointer(XD, None, VemrWin, 0, 0, 0, 0, window_mouse_centre_x, window_mouse_centre_y);
    } else {
      XUngrabPointer(XD, CurrentTime);
      if (FullScreen) request_stop();
    }
  }
  // Movement gathered before the switch is discarded, so the ST's mouse does not jump.
  mouse_move_since_last_interrupt_x = 0;
  mouse_move_since_last_interrupt_y = 0;
  mouse_change_since_last_interrupt = false;
}

void GUIRunStart() {
  // A run started some other way answers start-up's request: the focus must not repeat it
  // (arriving during the run, the request would stop it).
  BootRunWhenFocused = false;
  qvk::kill_timer(VemrWin, MAIN_TIMER_ID);
  if (HighPriority) set_niceness(20);
  CheckResetDisplay();
}

// Resets the speed states directly instead of through speed_switch_off, since the run is over and
// no stop needs to be asked for.
void GUIRunEnd() {
  slow_motion = 0;
  if (fast_forward) {
    fast_forward = 0;
    flashlight(false);
    if (FastBut) FastBut->set_check(false);
  }
  set_niceness(0);
  SetVemrMouseMode(0);
  if (VemrWin) qvk::set_timer(VemrWin, MAIN_TIMER_ID, MAIN_TIMER_MS, timerproc, nullptr);
}

// Holds the emulation while the window is inactive or until the time in CutPauseUntilSysEx_Time,
// and returns whether it paused.
bool GUIPauseWhenInactive() {
  auto pausing = [] {
    // The signed difference is negative before the deadline: at 1000 with a deadline of 1500 it is
    // -500, and at 1500 it is 0 and the pause ends.
    return (PauseWhenInactive && !bAppActive) || int(timer - CutPauseUntilSysEx_Time) < 0;
  };
  if (!XD || !pausing()) return false;
  bool was_captured = vemr_mousemode == 1;
  // Full screen is left out because releasing the mouse there asks the run to stop.
  if (!FullScreen) SetVemrMouseMode(0);
  Sound_Stop(false);
  XEvent ev;
  do {
    // Events are still handled during the pause, so a returning focus, a stop or a quit can end
    // it. The 200 ms limit lets the deadline be checked when no event comes.
    if (qvk::wait_for_event(XD, &ev, 200)) ProcessEvent(&ev);
    // pausing() compares against this variable, so a timed pause could not end if it were not
    // refreshed.
    timer = timeGetTime();
  } while (pausing() && runstate == RUNSTATE_RUNNING && !Quitting);
  if (!FullScreen && was_captured && GetForegroundWindow() == VemrWin) SetVemrMouseMode(1);
  Sound_Start();
  return true;
}

// Fast forward and slow motion share their rules: 3 means the switch started
// the run, -1 that switching off asked that run to stop.
namespace {
// Moves a speed state from off to on. A stopped machine is started and the state becomes 3; a stop
// requested by switching off (-1) is withdrawn; in an ordinary run the state becomes 1. States 1
// and 3 are left alone, so repeated calls do no harm.
void speed_switch_on(int& state) {
  if (state == 0 || state == -1) {
    if (stopped()) {
      PostRunMessage();
      state = 3;
    } else if (runstate == RUNSTATE_STOPPING) {
      if (state == -1) runstate = RUNSTATE_RUNNING;
      state = 3;
    } else {
      state = 1;
    }
  }
}
// Returns false when the switch was already off, which spares the caller from restarting the
// sound.
bool speed_switch_off(int& state) {
  if (state == 0) return false;
  if (state == 3) {
    state = 0;
    if (running()) {
      request_stop();
      state = -1;
    }
    // If the switch is let go before its run message is handled, clearing this makes VemrWinProc
    // drop the message, and the run does not start.
    RunMessagePosted = false;
  } else {
    state = 0;
  }
  return true;
}
}  // namespace

void fast_forward_change(bool on, bool searchlight) {
  if (on) {
    speed_switch_on(fast_forward);
    Sound_Stop(false);
    flashlight(searchlight);
  } else if (speed_switch_off(fast_forward)) {
    fast_forward_stuck_down = false;
    flashlight(false);
    Sound_Start();
  }
  floppy_access_started_ff = false;
  if (FastBut) FastBut->set_check(fast_forward != 0);
}

void slow_motion_change(bool on) {
  if (on) {
    // A state of -1 passes this test, so pressing again can withdraw the stop just requested.
    if (slow_motion > 0) return;
    speed_switch_on(slow_motion);
    Sound_Stop(false);
  } else if (speed_switch_off(slow_motion)) {
    Sound_Start();
  }
}

// On overwrites the first 16 palette entries with fixed colours: 0 to 8 fade from (240, 255, 60)
// to (120, 135, 60), and 9 to 15 rise from (0, 30, 50) to (0, 78, 230). Off rebuilds the palette
// from the emulation's state.
void flashlight(bool on) {
  if (on) {
    if (flashlight_flag) return;
    for (int j = 0; j <= 8; j++) PCpal[j] = colour_convert(240 - 15 * j, 255 - 15 * j, 60);
    for (int k = 0; k <= 6; k++) PCpal[9 + k] = colour_convert(0, 30 + 8 * k, 50 + 30 * k);
    flashlight_flag = true;
  } else {
    flashlight_flag = false;
    draw_init_resdependent();
    palette_convert_all();
  }
}

void CheckResetIcon() {
  if (!ResetBut) return;
  int icon = OptionBox.NeedReset() ? RESET_NEEDED_ICON : RESET_ICON;
  // The icon is set only when it changes, so frequent calls do not touch the button needlessly.
  if (icon != ResetBut->icon_index) ResetBut->set_icon(&Ico16, icon);
}

// Blacks out the picture area only while the program counter is at the start of the ROM, where it
// stands before the first instruction after a reset.
void CheckResetDisplay(bool) {
  if (!XD || !VemrWin || pc != rom_addr) return;
  XWindowAttributes wa;
  XGetWindowAttributes(XD, VemrWin, &wa);
  XSetForeground(XD, DispGC, BlackCol);
  if (wa.width > 4 && wa.height > 24) {
    XFillRectangle(XD, VemrWin, DispGC, 2, 22, unsigned(wa.width - 4), unsigned(wa.height - 24));
  }
}

// The options dialog with its internal-speaker check box is not part of the program yet.
void GUIUpdateInternalSpeakerBut() {}

void UpdatePasteButton() {
  // The button stays pressed in for as long as text is waiting to be pasted.
  if (PasteBut) PasteBut->set_check(PasteText.NotEmpty());
}

void GUIDiskErrorEject(int drive) { DiskMan.EjectDisk(drive); }

void GUIEmudetectCreateDisk(const char* name, int sides, int tracks, int sectors) {
  EasyStr path = DiskMan.HomeFolder + "/" + name + ".st";
  // An image of that name is never overwritten, nor put into the drive in place of a blank one.
  if (DiskMan.CreateDiskImage(path, sides * tracks * sectors, sectors, sides) != 1) return;
  DiskMan.InsertDisk(0, name, path, false, "", false, false);
}

// Without a display the focus the main window was last told about counts.
bool GUICanGetKeys() { return XD ? GetForegroundWindow() == VemrWin : bAppActive; }
