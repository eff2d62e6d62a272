// The Ports page: each of the ST's MIDI, parallel and serial ports connected to a host
// device, a pair of devices (one for input, one for output), an output file or a loopback,
// with the controls the chosen connection needs.
#include "app/xgui.h"
#include "input/host_options.h"
#include "input/stports.h"
#include "settings/option_page_util.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/edit.h"
#include "toolkit/fileselect.h"
#include "video/host/xshell.h"

namespace {

// Control k of a port's group is 1200 + 20 × port + k.
enum {
  K_TYPE = 0, K_DEV_CHOOSE = 1, K_DEV_EDIT = 2, K_ALLOW_OUT = 3, K_ALLOW_IN = 4, K_OPEN = 5, K_FILE_CHOOSE = 6,
  K_FILE_EMPTY = 7, K_FILE_FIELD = 8, K_PIPE_OUT = 10, K_PIPE_OUT_CHOOSE = 11, K_PIPE_IN = 12, K_PIPE_IN_CHOOSE = 13,
  K_PIPE_OPEN = 14, K_DEVICE_PANEL = 15, K_PIPE_PANEL = 16, K_FILE_PANEL = 17,
};
// The step must stay above the highest control number, 17, or the ids of neighbouring ports would
// overlap. Three ports take up 1200 to 1259.
const int PORT_BASE = 1200, PORT_STEP = 20;

int port_id(int p, int k) { return PORT_BASE + PORT_STEP * p + k; }

// The port and control of an id of the page; false for other ids.
bool port_control(int id, int &p, int &k) {
  // Reverses port_id: 1248 gives port 2 (48 / 20) and control 8. Taking the remainder of the whole
  // id works because PORT_BASE is itself a multiple of PORT_STEP. For a foreign id p and k are
  // left unset.
  if (id < PORT_BASE || id >= PORT_BASE + 3 * PORT_STEP) return false;
  p = (id - PORT_BASE) / PORT_STEP;
  k = id % PORT_STEP;
  return true;
}

// The three panels of a port are placed on the same spot, so no more than one of them should be
// visible at a time.
qvk_button *panel(TOptionBox *box, Window parent, int w, int p, int k) {
  return new qvk_button(XD, parent, 10, 55, w, 60, nullptr, box, BUTTON_LABEL, "", port_id(p, k), BkCol);
}

qvk_edit *edit(TOptionBox *box, Window parent, int x, int y, int w, int id) {
  qvk_edit *ed = new qvk_edit(XD, parent, x, y, w, 25, TOptionBox::edit_notify_proc, box);
  ed->id = id;
  return ed;
}

// Drops the text, the title and the result of Create. A caller that needs the outcome asks
// IsPCPort afterwards, as the Open button does.
void report_open_failure(TSTPort &port) {
  EasyStr text, title;
  port.Create(text, title, true);
}

}  // namespace

void TOptionBox::CreatePortsPage() {
  const char *titles[3] = {"MIDI Port", "Parallel Port", "Serial Port"};
  const int w = page_width - 20;
  EasyStr choose = Translation("Choose"), open = Translation("Open");
  const int choose_w = qvk::get_text_width(XD, choose) + 16, open_w = qvk::get_text_width(XD, open) + 16;
  for (int p = 0; p < 3; p++) {
    qvk_button *group = opt_group(this, page_window, page_left, 10 + 130 * p, page_width, 120, Translation(titles[p]));
    const Window gw = group->win;
    qvk_dropdown *type = opt_dropdown(this, gw, 10, 25, page_width - 10, Translation("Connect to"), port_id(p, K_TYPE), 200);
    type->additem(Translation("None"), PORTTYPE_NONE);
    type->additem(Translation("MIDI Port Device"), PORTTYPE_MIDI);
    // Leaving out a device type shifts the items after it, so a position does not identify a type;
    // ports_dd reads the type from the item's data instead.
    if (AllowLPT) type->additem(Translation("Parallel Port Device"), PORTTYPE_PARALLEL);
    if (AllowCOM) type->additem(Translation("Serial Port Device"), PORTTYPE_COM);
    type->additem(Translation("Named Pipes"), PORTTYPE_IN_OUT_PAIR);
    type->additem(Translation("Other Device"), PORTTYPE_UNKNOWN);
    type->additem(Translation("File"), PORTTYPE_FILE);
    type->additem(Translation("Loopback (Output->Input)"), PORTTYPE_LOOP);
    opt_dd_select(type, STPort[p].Type);

    qvk_button *dev = panel(this, gw, w, p, K_DEVICE_PANEL);
    opt_push(this, dev->win, w - choose_w, 0, choose_w, choose, port_id(p, K_DEV_CHOOSE), BkCol);
    edit(this, dev->win, 0, 0, w - choose_w - 10, port_id(p, K_DEV_EDIT));
    opt_check(this, dev->win, 0, 30, Translation("Output"), port_id(p, K_ALLOW_OUT), false);
    opt_check(this, dev->win, w / 3, 30, Translation("Input"), port_id(p, K_ALLOW_IN), false);
    opt_push(this, dev->win, 2 * w / 3, 30, w / 3, open, port_id(p, K_OPEN), BkCol);

    qvk_button *pipes = panel(this, gw, w, p, K_PIPE_PANEL);
    new qvk_button(XD, pipes->win, w - open_w, 0, open_w, 55, button_notify_proc, this, BUTTON_TEXT, open,
                   port_id(p, K_PIPE_OPEN), BkCol);
    const char *sides[2] = {"Output", "Input"};
    const int edits[2] = {K_PIPE_OUT, K_PIPE_IN}, chooses[2] = {K_PIPE_OUT_CHOOSE, K_PIPE_IN_CHOOSE};
    for (int s = 0; s < 2; s++) {
      qvk_button *l = opt_label(this, pipes->win, 0, 30 * s, Translation(sides[s]));
      // The row is laid out from the right, and the edit takes what remains. With w 300, open_w
      // 50, choose_w 70 and a label 40 wide, cx is 175, ex is 45 and the edit is 125 wide.
      int cx = w - open_w - 5 - choose_w, ex = l->w + 5;
      edit(this, pipes->win, ex, 30 * s, cx - 5 - ex, port_id(p, edits[s]));
      opt_push(this, pipes->win, cx, 30 * s, choose_w, choose, port_id(p, chooses[s]), BkCol);
    }

    qvk_button *file = panel(this, gw, w, p, K_FILE_PANEL);
    opt_file_field(this, file->win, 0, 0, w, STPort[p].File)->id = port_id(p, K_FILE_FIELD);
    opt_push(this, file->win, 0, 30, w / 2 - 5, choose, port_id(p, K_FILE_CHOOSE), BkCol);
    opt_push(this, file->win, w / 2 + 5, 30, w / 2 - 5, Translation("Empty"), port_id(p, K_FILE_EMPTY), BkCol);
  }
  // Runs after the loop, when the controls of all three ports exist. The Output and Input boxes
  // were created unchecked, whatever the port's settings are.
  for (int p = 0; p < 3; p++) UpdatePortDisplay(p);
}

bool TOptionBox::ports_dd(qvk_dropdown *dd, int index) {
  int p, k;
  if (!port_control(dd->id, p, k) || k != K_TYPE) return false;
  TSTPort &port = STPort[p];
  int type = int(opt_dd_data(dd, index));
  // Picking the same type again leaves an open connection alone. On a change the port is closed
  // before Type is overwritten, so that Close still sees the type it was opened with.
  if (type != port.Type) {
    port.Close();
    port.Type = type;
    UpdatePortDisplay(p);
    // A negative result means the type has no device slot, so there is no device to choose first
    // and Create is called at once. Types with a slot wait for the Open button.
    if (GetPortIOType(type) < 0) report_open_failure(port);
  }
  return true;
}

bool TOptionBox::ports_button(qvk_button *b) {
  int p, k;
  if (!port_control(b->id, p, k)) return false;
  TSTPort &port = STPort[p];
  const int slot = GetPortIOType(port.Type);
  bool changed = false, redisplay = false;
  switch (k) {
    case K_DEV_CHOOSE:
    case K_PIPE_OUT_CHOOSE:
    case K_PIPE_IN_CHOOSE: {
      if (slot < 0) break;
      // A reference, so the assignment below changes the port itself. The input half of a pair has
      // its own InputDev; the other device choices are kept per slot, so changing type does not
      // overwrite them.
      EasyStr &path = k == K_PIPE_IN_CHOOSE ? port.InputDev : port.PortDev[slot];
      b->set_check(true);
      EasyStr chosen = opt_choose_file(path, 12, Translation("Choose Device"), FSM_OK | FSM_LOAD_MUSTEXIST, nullptr, "");
      if (fileselect.chose_option == FSM_OK && chosen.NotEmpty()) {
        path = chosen;
        changed = redisplay = true;
      }
      b->set_check(false);
      break;
    }
    case K_ALLOW_OUT:
    case K_ALLOW_IN:
      // The second index is 0 for output and 1 for input.
      if (slot >= 0) port.AllowIO[slot][k == K_ALLOW_IN] = b->check_state;
      changed = true;
      break;
    case K_OPEN:
    case K_PIPE_OPEN:
      // On an open port the button closes it, which is left to the common code after the switch.
      // Otherwise it tries to open the port and then shows the real outcome, so a failed attempt
      // leaves the button unchecked.
      if (port.IsPCPort()) {
        changed = true;
      } else {
        report_open_failure(port);
        b->set_check(port.IsPCPort());
      }
      break;
    case K_FILE_CHOOSE: {
      b->set_check(true);
      EasyStr chosen = opt_choose_file(port.File, 12, Translation("Select Output File"), FSM_OK | FSM_LOAD_MUSTEXIST,
                                       nullptr, ".dmp");
      if (chosen.NotEmpty()) {
        port.File = chosen;
        if (qvk_button *field = opt_find_button(page_window, port_id(p, K_FILE_FIELD))) field->set_text(chosen);
      }
      b->set_check(false);
      break;
    }
    case K_FILE_EMPTY:
      b->set_check(true);
      if (Alert(port.File + "\n\n" + Translation("Are you sure? This will permanently delete the contents of the file."),
                Translation("Delete Contents?"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The port is closed before its file is deleted, and Create is called afterwards to start
        // again with an empty one.
        port.Close();
        DeleteFile(port.File);
        report_open_failure(port);
      }
      b->set_check(false);
      break;
    default: return true;
  }
  // A changed setting does not reach a connection that is already open, so the port is closed and
  // the user has to open it again. Ticking Input on an open port, for example, closes it and
  // updates the display.
  if (changed && port.IsPCPort()) {
    port.Close();
    redisplay = true;
  }
  if (redisplay) UpdatePortDisplay(p);
  return true;
}

bool TOptionBox::ports_edit(qvk_edit *ed) {
  int p, k;
  if (!port_control(ed->id, p, k)) return false;
  TSTPort &port = STPort[p];
  const int slot = GetPortIOType(port.Type);
  if (k == K_DEV_EDIT) {
    if (slot >= 0) port.PortDev[slot] = ed->text;
    // The open connection belongs to the old device name, so an edit closes it. Here just the Open
    // button is reset, while the pipe fields below update the port's whole display.
    if (port.IsPCPort()) {
      port.Close();
      opt_set_check(page_window, port_id(p, K_OPEN), false);
    }
  } else if (k == K_PIPE_OUT || k == K_PIPE_IN) {
    (k == K_PIPE_IN ? port.InputDev : port.PortDev[PORTIO_TYPE_PAIR_HALF]) = ed->text;
    if (port.IsPCPort()) {
      port.Close();
      UpdatePortDisplay(p);
    }
  }
  return true;
}
