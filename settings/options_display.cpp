// The option settings of the display, full screen, brightness and contrast, the edition's
// accuracy switches, and the on-screen display.
#include "app/wingeom.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "settings/option_groups.h"
#include "sound/psg.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

bool FSQuitAskFirst = true;

namespace {

const int BRIGHTNESS_RANGE = 128;
const int OSD_SECONDS_MAX = 255;  // always shown

// The switches of the option record, one bit each.
void option_bits(TSettingsIO &io) {
  TOption &o = KVLOption;
  o.SpecificHacks = io.Bit("Options", "SpecificHacks", o.SpecificHacks) & 1;
  o.CaptureMouse = io.Bit("Options", "CaptureMouse", o.CaptureMouse) & 1;
  // The simulated keyboard processor needs its ROM image.
  o.HD6301Emu = io.Bit("Options", "HD6301Emu", o.HD6301Emu) & KVLConfig.Hd6301RomLoaded;
  o.StealthMode = io.Bit("Options", "StealthMode", o.StealthMode) & 1;
  o.PsgMod = io.Bit("Sound", "PsgMod", o.PsgMod) & 1;
  if (!io.Saving) {
    // Loading the table clears the bit again when the file is not there.
    if (o.PsgMod) {
      YM2149.LoadFixedVolTable();
    } else {
      YM2149.FreeFixedVolTable();
    }
  }
  o.PsgFilter = io.Bit("Sound", "PsgFilter", o.PsgFilter) & 1;
  o.Microwire = io.Bit("Sound", "Microwire", o.Microwire) & 1;
  o.OsdDriveInfo = io.Bit("Options", "OsdDriveInfo", o.OsdDriveInfo) & 1;
  o.OsdImageName = io.Bit("Options", "OsdImageName", o.OsdImageName) & 1;
  // Restored as well, so the exact MFP keeps the user's choice from one start to the next.
  o.MC68901 = io.Bit("Option", "MC68901", o.MC68901) & 1;
  o.PastiJustStx = io.Bit("Options", "PastiJustStx", o.PastiJustStx) & 1;
}

// The border mode: "Border" is only read (older files), "BorderLastChosen" is the choice;
// a display that cannot show borders never shows them.
void borders(TSettingsIO &io) {
  if (io.Saving) {
    io.File->SetInt("Display", "BorderLastChosen", border_last_chosen);
    return;
  }
  long long n;
  int chosen = border;
  if (io.Number("Display", "Border", n) && n >= 0) chosen = int(n);
  if (chosen > 2) chosen = 2;
  if (io.Number("Display", "BorderLastChosen", n) && n >= 0) chosen = int(n > 2 ? 2 : n);
  border_last_chosen = uint8_t(chosen);
  border = Disp.BorderPossible() ? border_last_chosen : 0;
}

void brightness_contrast(TSettingsIO &io) {
  brightness = io.Int("Options", "Brightness", brightness, -BRIGHTNESS_RANGE, BRIGHTNESS_RANGE);
  contrast = io.Int("Options", "Contrast", contrast, -BRIGHTNESS_RANGE, BRIGHTNESS_RANGE);
  if (io.Saving) return;
  make_palette_table(brightness, contrast);
  // A profile's brightness shows at once; at start-up the colour tables follow anyway.
  if (!io.FirstLoad && !flashlight_flag) palette_convert_all();
}

// The full-screen refresh rates: row 0 for 8-bit colour ("_256"), row 1 for the other depth.
void refresh_rates(TSettingsIO &io) {
  for (int row = 0; row < 2; row++) {
    for (int j = 0; j < 3; j++) {
      EasyStr suffix = EasyStr(j) + (row == 0 ? "_256" : "");
      prefer_pc_hz[row][j] = uint8_t(io.Int("Options", EasyStr("Hz_") + suffix, prefer_pc_hz[row][j], 0, 255));
      tested_pc_hz[row][j] =
          uint8_t(io.Int("Options", EasyStr("TestedHz_") + suffix, tested_pc_hz[row][j], 0, 255));
    }
  }
}

}  // namespace

void options_display(TSettingsIO &io) {
  option_bits(io);
  const int frameskips[] = {1, 2, 3, 4, 8};  // every n-th frame drawn, 8 automatic
  frameskip = io.Choice("Options", "FrameSkip", frameskip, frameskips, 5);
  draw_fs_blit_mode = uint8_t(io.Int("Options", "DrawFSMode", draw_fs_blit_mode, 0, DFSM_KEEP_RESOLUTION));
  FSDoVsync = io.Flag("Display", "FSDoVsync", FSDoVsync);
  prefer_res_640_400 = io.Flag("Display", "Prefer640x400", prefer_res_640_400);
  int fx = io.Int("Options", "InterlaceMode", draw_fs_fx, 0, 2);
  draw_fs_fx = uint8_t(fx == 2 ? 0 : fx);
  // The window always follows the resolution; the stored value is not used.
  if (io.Saving) {
    io.Flag("Display", "ResChangeResize", ResChangeResize);
  } else {
    ResChangeResize = true;
  }
  const char *const win_size_keys[3] = {"WinSizeLowRes", "WinSizeMedRes", "WinSizeHighRes"};
  for (int r = 0; r < 3; r++) {
    WinSizeForRes[r] = io.Int("Display", win_size_keys[r], WinSizeForRes[r], 0, WIN_SIZE_ENTRIES - 1);
  }
  borders(io);
  display_option_8_bit_fs = io.Flag("Display", "EightBitInFS", display_option_8_bit_fs);
  brightness_contrast(io);
  refresh_rates(io);
  Disp.DoAsyncBlit = io.Flag("Options", "DoAsyncBlit", Disp.DoAsyncBlit);
  ScreenShotFol = options_folder(io, "ScreenShotFol", ScreenShotFol, "screenshots");
  Disp.ScreenShotMinSize = io.Int("Options", "ScreenShotMinSize", Disp.ScreenShotMinSize, 0, 65535);
  Disp.ScreenShotFormat = io.Int("Options", "ScreenShotFormat", Disp.ScreenShotFormat, 0, 65535);
  FSQuitAskFirst = io.Flag("Options", "FSQuitAskFirst", FSQuitAskFirst);
}

void options_osd(TSettingsIO &io) {
  osd_show_disk_light = io.Flag("Options", "OSDDiskLight", osd_show_disk_light);
  // Seconds each element stays shown: 0 never, 255 always.
  osd_show_plasma = io.Int("Options", "OSDPlasma", osd_show_plasma, 0, OSD_SECONDS_MAX);
  osd_show_speed = io.Int("Options", "OSDSpeed", osd_show_speed, 0, OSD_SECONDS_MAX);
  osd_show_icons = io.Int("Options", "OSDIcons", osd_show_icons, 0, OSD_SECONDS_MAX);
  osd_show_cpu = io.Int("Options", "OSDCPU", osd_show_cpu, 0, OSD_SECONDS_MAX);
  osd_show_scrollers = io.Flag("Options", "OSDScroller", osd_show_scrollers);
  osd_disable = io.Flag("Options", "OSDDisable", osd_disable);
  osd_old_pos = io.Flag("Options", "OSDOldPos", osd_old_pos);
}
