// The lines of the machine information box shown at the TOS start after a reset.
#include <cstring>

#include "cpu/stmemory.h"
#include "input/stports.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "storage/fdc.h"
#include "storage/gemdos.h"
#include "support/translate.h"
#include "video/osd.h"

namespace {

const int FLAG_ROOM = 18;  // the first line is followed by the TOS's country flag

// "Name: " in the translation.
EasyStr label(const char *name) { return Translation(name) + ": "; }

// The cartridge file's name without its folder and without the part from its last ".".
EasyStr cartridge_name() {
  const char *path = CartFile.c_str();
  const char *slash = strrchr(path, '/');
  EasyStr name = slash ? slash + 1 : path;
  const char *dot = strrchr(name.c_str(), '.');
  if (dot) name.SetLength(int(dot - name.c_str()));
  return name;
}

}  // namespace

void osd_get_reset_info(EasyStringList *lines) {
  lines->DeleteAll();
  lines->Add(EasyStr("Machine: ") + (KVLOption.STType == STE ? "STE" : "STF"));
  if (tos_version) {
    char v[16];
    snprintf(v, sizeof v, "TOS: v%X.%02X", (tos_version >> 8) & 0xF, tos_version & 0xFF);
    lines->Add(v);
  }
  lines->Add(label("Memory size") + int(mem_len / 1024) + "Kb");
  EasyStr monitor = label("Monitor");
  if (extended_monitor) {
    monitor += Translation("Extended Monitor At") + " " + em_width + "x" + em_height + "x" + em_planes;
  } else if (mfp_colour_monitor()) {
    monitor += Translation("Colour") + " (" + Translation("Low/Med Resolution") + ")";
  } else {
    monitor += Translation("Monochrome") + " (" + Translation("High Resolution") + ")";
  }
  lines->Add(monitor);
  lines->Add(label("ST CPU speed") + int(n_cpu_cycles_per_second / 1000000) + " " +
             Translation("Megahertz"));
  EasyStr drives = label("Active drives") + "A";
  if (num_connected_floppies == 2) drives += ", B";
  for (int d = 2; d < 26; d++) {
    if (mount_flag[d]) drives += EasyStr(", ") + char('A' + d);
  }
  lines->Add(drives);
  lines->Add(label("Drive speed") + Translation(floppy_instant_sector_access ? "Fast" : "Slow"));
  if (STPort[0].IsOpen() || STPort[1].IsOpen() || STPort[2].IsOpen()) {
    EasyStr ports = label("Active ports");
    if (STPort[0].IsOpen()) ports += "MIDI ";
    if (STPort[1].IsOpen()) ports += Translation("Parallel") + " ";
    if (STPort[2].IsOpen()) ports += Translation("Serial");
    lines->Add(ports);
  }
  if (cart) lines->Add(label("Cartridge") + cartridge_name());
}

void osd_fit_reset_lines(EasyStringList *lines, int limit, int (*measure)(const char *)) {
  for (int n = lines->count - 1; n >= 0; n--) {
    EasyStr line = lines->Get(n).String;
    const int extra = n == 0 ? FLAG_ROOM : 0;
    // Shortened until it fits; a line cut down to its two dots is left as it is.
    while (measure(line) + extra >= limit && line.Length() >= 3) {
      if (line.RightChar() == '.') {
        line.Delete(line.Length() - 3, 1);
      } else {
        line.SetLength(line.Length() - 1);
        line += "..";
      }
    }
    lines->SetString(n, line);
  }
}
