/*
 * Carries the option settings between memory and a settings file. LoadData and SaveData each wrap
 * the file in a TSettingsIO, whose Saving flag sets the direction, and pass it to sync, which
 * walks the groups, folders and command lines in one order. The skip array, indexed by the PSEC_
 * values, can leave groups out of a load. The page, the dialog's position and the profile
 * selection are read on the first load only, so a profile loaded later does not disturb them. Two
 * lookups, for the monitor and the flag icon, stand at the end.
 */
#include "settings/optionbox.h"

#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/reset.h"
#include "settings/option_groups.h"
#include "settings/options_paths.h"
#include "settings/profile_sections.h"
#include "support/portable.h"
#include "support/translate.h"

TOptionBox OptionBox;

// The position is the meaning: entry n is stored under "Path" plus n and described by programs[n]
// in sync_paths, so both arrays must keep the same order.
EasyStr Comlines[5] = {"netscape \"[URL]\"", "netscape \"[URL]\"", "netscape \"mailto:[ADDRESS]\"",
                       "konqueror \"[PATH]\"", "kfind \"[PATH]\""};

TOptionChanges &GUIOptionChanges() { return OptionBox; }
void GUIUpdateMachineControls() { OptionBox.MachineUpdateIfVisible(); }

namespace {

const int LAST_PAGE = 16;  // the page ids run from 0 to 16

bool is_folder(const char *path) {
  // GetFileAttributes gives -1 for a path that does not exist; its bits are all set, so the
  // directory test alone would take it for a folder.
  int attr = GetFileAttributes(path);
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder the user may have chosen: the stored one when given, else the program folder + "/".
EasyStr icon_path(TSettingsIO &io, const char *key, const EasyStr &current) {
  EasyStr path = current.Empty() ? RunDir + "/" : current;
  return io.Text("Options", key, path);
}

}  // namespace

EasyStr options_folder(TSettingsIO &io, const char *key, const EasyStr &current, const char *name) {
  // A save writes the folder as it stands, without checking or creating it.
  if (io.Saving) return io.Text("Options", key, current);
  // On a load the fallback for a missing key is the untranslated name under WriteDir, not the
  // folder in memory.
  EasyStr folder = io.Text("Options", key, WriteDir + "/" + name);
  if (folder.Length() > 1 && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
  if (!is_folder(folder)) {
    folder = WriteDir + "/" + Translation(name);
    CreateDirectory(folder, nullptr);
  }
  return folder;
}

TOptionBox::TOptionBox() { Section = "Options"; }

// The external programs' command lines. Those of a profile (a file from anywhere) would run
// at the next click on a link, so each one that differs is taken only when the user accepts
// it, seeing the command.
void TOptionBox::sync_paths(TSettingsIO &io, const char *profile) {
  static const char *const programs[5] = {"web browser", "FTP program", "e-mail program",
                                          "file manager", "file search"};
  for (int n = 0; n < 5; n++) {
    EasyStr key = EasyStr("Path") + n;
    EasyStr line = io.Text("Paths", key, Comlines[n]);
    // On a save, io.Text has already done the work. On a load, an unchanged line needs no
    // question.
    if (io.Saving || line == Comlines[n]) continue;
    if (profile) {
      EasyStr text = Translation("The profile") + " " + profile + " " +
                     Translation("sets the command line of the") + " " + Translation(programs[n]) +
                     " " + Translation("to") + ":\n\n" + line + "\n\n" +
                     Translation("Vemra runs this command when you follow a link of that kind.") +
                     " " + Translation("Do you want to use it?");
      // Any answer but yes keeps the present command and goes on to the next program, so each line
      // is decided separately.
      if (Alert(text, Translation("Load Profile"), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    }
    Comlines[n] = line;
  }
}

void TOptionBox::sync_first_load(TSettingsIO &io) {
  ProfileDir = options_folder(io, "ProfileDir", ProfileDir, "profiles");
  ProfileSel = io.Text("Options", "ProfileSel", ProfileSel);
  Page = io.Int("Options", "Page", Page, 0, LAST_PAGE);
  // A save ends here, because SaveData has already stored the position through SavePosition.
  if (io.Saving) return;
  // The order matters: Show does nothing while the dialog is open, and it builds the page held in
  // Page, which therefore has to be read before this point.
  Hide();
  LoadPosition(io.File);
  if (io.File->GetInt(Section, "Visible", 0)) Show();
}

// Loads and saves walk the groups in one order; a save leaves none out.
void TOptionBox::sync(TSettingsIO &io, const bool *skip) {
  if (!skip[PSEC_MACHINETOS]) options_machine(*this, io);
  if (!skip[PSEC_GENERAL]) options_general(io);
  if (!skip[PSEC_STARTUP]) options_startup(io);
  if (!skip[PSEC_DISPFULL]) options_display(io);
  if (!skip[PSEC_OSD]) options_osd(io);
  if (!skip[PSEC_SOUND]) options_sound(*this, io);
  if (!skip[PSEC_PORTS]) options_ports(io);
  if (!skip[PSEC_MACRO]) {
    MacroDir = options_folder(io, "MacroDir", MacroDir, "macros");
    MacroSel = io.Text("Options", "MacroSel", MacroSel);
  }
  LastIconPath = icon_path(io, "LastIconPath", LastIconPath);
  LastIconSchemePath = icon_path(io, "LastIconSchemePath", LastIconSchemePath);
  // The path is passed only for a later load, that is, a profile. Null makes sync_paths take the
  // lines without asking.
  sync_paths(io, io.Saving || io.FirstLoad ? nullptr : io.File->Path.c_str());
  if (io.Saving || io.FirstLoad) sync_first_load(io);
}

int TOptionBox::LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped) {
  // The empty braces set each entry to false, so no group is skipped.
  const bool none[PSEC_COUNT] = {};
  TSettingsIO io(file, false, first_load);
  sync(io, group_skipped ? group_skipped : none);
  return 1;
}

int TOptionBox::SaveData(bool final_save, ConfigStoreFile *file) {
  const bool none[PSEC_COUNT] = {};
  SavePosition(final_save, file);
  TSettingsIO io(file, true, false);
  sync(io, none);
  return 1;
}

int TOptionBox::GetCurrentMonitorSel() {
  if (!extended_monitor) return mfp_colour_monitor() ? 0 : 1;
  // Row i of extmon_res gives 2 + i, so row 3 gives 5. An extended monitor whose size and planes
  // match no row is reported as 2, the same as row 0.
  int sel = 2;
  for (int i = 0; i < 11; i++) {
    const extmon_size &m = extmon_res[i];
    if (m.width == em_width && m.height == em_height && m.planes == em_planes) sel = 2 + i;
  }
  return sel;
}

int TOptionBox::TOSLangToFlagIdx(int country) {
  // The country codes have gaps, so they are searched for and not used as an index: code 5 gives
  // flag 2, while code 4 is not listed and gives -1.
  static const struct {
    int country, flag;
  } flags[] = {{0, 1}, {3, 4}, {5, 2}, {7, 0}, {9, 3}, {11, 5}, {13, 6}, {17, 7}, {27, 8}, {39, 9}};
  for (const auto &f : flags) {
    if (f.country == country) return f.flag;
  }
  return -1;
}
