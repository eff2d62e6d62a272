// The accuracy page ("KVL"): capturing the mouse, game-specific hacks, whether ST programs
// can detect the emulator, the simulated keyboard processor with its chip timing, and the
// more precise MFP; each one bit of the option record, read where the emulation next uses it.
#include "machine/option.h"
#include "settings/option_page_util.h"
#include "support/translate.h"

namespace {

enum { ID_CAPTURE_MOUSE = 4002, ID_HACKS = 4003, ID_EMU_DETECT = 4004, ID_HD6301 = 4006, ID_MC68901 = 4014 };

}  // namespace

void TOptionBox::CreateKVLPage() {
  const Window pw = page_window;
  const int x = page_left;
  TOption &o = KVLOption;
  qvk_button *b = opt_check(this, pw, x, 10, Translation("Capture mouse"), ID_CAPTURE_MOUSE, o.CaptureMouse);
  opt_hint(this, b->win, Translation("If unchecked, Vemra will leave mouse control to X-Windows until you click in the window"));
  b = opt_check(this, pw, x, 40, Translation("Hacks"), ID_HACKS, o.SpecificHacks);
  opt_hint(this, b->win, Translation("For an edgier emulation, recommended!"));
  b = opt_check(this, pw, x, 70, Translation("Emu detect"), ID_EMU_DETECT, !o.StealthMode);
  opt_hint(this, b->win, Translation("Enable easy detection of Vemra by ST programs."));
  b = opt_check(this, pw, x, 100, Translation("C1: 6850/6301/MIDI/E-Clock"), ID_HD6301, o.HD6301Emu);
  opt_hint(this, b->win,
           Translation("Chipset 1 - Check for a low-level emulation of the IKBD keyboard chip, a precise E-Clock, "
                       "and changes to the ACIA and MIDI emulation."));
  b = opt_check(this, pw, x + 220, 100, Translation("C2: 68901"), ID_MC68901, o.MC68901);
  opt_hint(this, b->win, Translation("Chipset 2 - Check for a more precise emulation of the MFP."));
}

bool TOptionBox::kvl_button(qvk_button *b) {
  TOption &o = KVLOption;
  const bool on = b->check_state;
  switch (b->id) {
    case ID_CAPTURE_MOUSE: o.CaptureMouse = on; return true;
    case ID_HACKS: o.SpecificHacks = on; return true;
    case ID_EMU_DETECT: o.StealthMode = !on; return true;
    case ID_HD6301:
      o.HD6301Emu = on && KVLConfig.Hd6301RomLoaded;
      b->set_check(o.HD6301Emu);
      return true;
    case ID_MC68901: o.MC68901 = on; return true;
  }
  return false;
}
