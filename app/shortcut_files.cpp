// Shortcut set files: one set per ".stcut" file, all keys in section "Shortcuts", seven
// keys per shortcut ("Shortcut" + number + suffix) and an "_Action" of 255 after the last;
// the dialog's own settings; the older "shortcuts.dat" with one set per section.
#include <X11/keysym.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shortcutbox.h"
#include "input/hostkeys.h"
#include "input/keytable.h"
#include "machine/shell_services.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"

namespace {

// Also the default for a missing "_Action", so an empty file or section reads as a set with no
// shortcuts.
const int CUT_END_ACTION = 255;
const int SHORTCUTS_GROUP = 2;  // the profile group of the shortcut settings

// For i = 3 and "_Key" this gives "Shortcut3_Key".
EasyStr cut_key(int i, const char *suffix) { return EasyStr("Shortcut") + i + suffix; }

bool exists(const char *path) { return access(path, F_OK) == 0; }
bool is_folder(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void drop_trailing_slash(EasyStr &s) {
  // One slash at most is removed, and a path that is just "/" stays as it is.
  if (s.Length() > 1 && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

// The text of a file as it stands: false when it exists but cannot be read whole.
bool read_text(const char *path, std::string &text) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  struct stat st;
  // Anything but a regular file is refused before reading, since a folder can be opened this way
  // too. On failure text may hold a part of the file, so the caller must go by the result.
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  size_t n;
  while (ok && (n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  if (ferror(f)) ok = false;
  fclose(f);
  return ok;
}

// Every file this program writes ends its last line and holds text only: one that does not
// was cut short or is no set file.
bool looks_whole(const std::string &text) {
  // An empty file passes and loads as a set without shortcuts.
  if (text.empty()) return true;
  if (text.find('\0') != std::string::npos) return false;
  return text.back() == '\n';
}

// A value read as a decimal number no larger than max; a missing key gives def. False when
// the value is not such a number.
bool read_number(ConfigStoreFile &f, const char *section, const char *key, unsigned long def,
                 unsigned long max, unsigned long &out) {
  CSF_FIND where;
  // The key is looked up on its own so that a missing key, which gives def, differs from a key
  // with an empty value, which fails the digit test below.
  if (!f.FindKey(section, key, where)) {
    out = def;
    return true;
  }
  EasyStr text = f.GetStr(section, key, "");
  const char *s = text;
  while (*s == ' ' || *s == '\t') s++;
  // strtoull would accept a sign and turn "-1" into a huge number, so the first character must be
  // a digit.
  if (*s < '0' || *s > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long v = strtoull(s, &end, 10);
  while (*end == ' ' || *end == '\t' || *end == '\r') end++;
  // errno, cleared above, catches numbers too large for strtoull. With max 0xFFFF, "12 " gives 12,
  // while "12x" and "70000" are refused.
  if (errno || *end || v > max) return false;
  out = static_cast<unsigned long>(v);
  return true;
}

// The macro path is kept beside the shortcut because its index can be given only once the whole
// file has been accepted and the path goes into the caller's list.
struct ParsedCut {
  TYPE_SHORTCUTINFO inf;
  EasyStr macro;
};

// The shortcuts of one section, in order up to the end marker; false when a value is not a
// number or does not fit its field.
bool parse_section(ConfigStoreFile &f, const char *section, std::vector<ParsedCut> &out) {
  // On failure out keeps the shortcuts read so far, and the caller must not use them.
  for (int i = 0; i < INT_MAX; i++) {
    unsigned long action = 0;
    if (!read_number(f, section, cut_key(i, "_Action"), CUT_END_ACTION, 0xFFFFFFFFUL, action)) {
      return false;
    }
    // Only the low byte is compared, so 511 and 4294967295 end the list as 255 does. Other values
    // above 255 would not fit the action byte and make the whole section fail: 256 is refused, not
    // cut down to 0.
    if ((action & 0xFF) == CUT_END_ACTION) return true;
    if (action > 0xFF) return false;
    ParsedCut c;
    c.inf.macro_names = nullptr;
    ClearSHORTCUTINFO(&c.inf);
    c.inf.action = uint8_t(action);
    static const char *const kIdKeys[CUT_INPUTS] = {"_ID1", "_ID2", "_ID3"};
    unsigned long v = 0;
    for (int k = 0; k < CUT_INPUTS; k++) {
      if (!read_number(f, section, cut_key(i, kIdKeys[k]), CUT_NO_INPUT, 0xFFFF, v)) return false;
      c.inf.ids[k] = uint16_t(v);
    }
    if (!read_number(f, section, cut_key(i, "_Key"), CUT_NO_INPUT, 0xFFFF, v)) return false;
    c.inf.st_key = uint16_t(v);
    // Unlike the inputs and the key, the character may fill 32 bits, as it carries flags above the
    // scan code.
    if (!read_number(f, section, cut_key(i, "_Char"), 0xFFFF, 0xFFFFFFFFUL, v)) return false;
    c.inf.st_char = uint32_t(v);
    c.macro = f.GetStr(section, cut_key(i, "_MacroFile"), "");
    out.push_back(c);
  }
  return false;
}

void tell_refused(const char *path) {
  EasyStr text = EasyStr(path) + "\n\n" +
                 Translation("This shortcut file is damaged or is not a shortcut file, so it was "
                             "not loaded. The file has not been changed.");
  Alert(text, Translation("Shortcuts"), MB_ICONEXCLAMATION);
}

// folder/name.stcut, or folder/name (2).stcut and so on when that is taken.
EasyStr free_set_path(const EasyStr &folder, const EasyStr &name) {
  EasyStr path = folder + "/" + name + ".stcut";
  // The first name tried has no number, so numbering starts at 2 for the second file of that name.
  for (int n = 2; exists(path); n++) path = folder + "/" + name + " (" + n + ").stcut";
  return path;
}

EasyStr clean_name(EasyStr name) {
  // The characters are replaced inside the string's own buffer; the parameter is a copy, so the
  // caller's name stays unchanged.
  RemoveIllegalFromName(name.text, true, '-');
  return name;
}

// One section of the older file into a set file of its own.
void copy_old_section(const char *dat_path, const char *section, const EasyStr &to) {
  DynamicArray<TYPE_SHORTCUTINFO> list;
  // The loaded shortcuts point into names for their macro paths, so it must live until the save is
  // done.
  EasyStringList names(eslNoSort, eslNoSort);
  TShortcutBox::LoadShortcutInfo(list, names, dat_path, section);
  TShortcutBox::SaveShortcutInfo(list, to);
}

}  // namespace

bool TShortcutBox::LoadShortcutInfo(DynamicArray<TYPE_SHORTCUTINFO> &list,
                                    EasyStringList &macro_names, const char *path,
                                    const char *section) {
  // A missing file counts as success and adds nothing, so a selected set that was deleted brings
  // up no message.
  if (!exists(path)) {
    UpdateDisableIfDownLists();
    return true;
  }
  std::string text;
  std::vector<ParsedCut> parsed;
  // The raw text is checked before the settings reader sees it, and all shortcuts are parsed into
  // a separate list first. A damaged file therefore leaves list and macro_names as they were. On
  // success the new shortcuts are added after those already there.
  bool ok = read_text(path, text) && looks_whole(text);
  if (ok) {
    ConfigStoreFile f(path);
    ok = parse_section(f, section, parsed);
    f.changed = false;  // read only
    f.Close();
  }
  if (!ok) {
    tell_refused(path);
    return false;
  }
  for (ParsedCut &c : parsed) {
    // Each shortcut keeps a pointer to macro_names and an index into it, so that list must outlive
    // the shortcuts and keep its order.
    c.inf.macro_names = &macro_names;
    c.inf.macro_index = c.macro.NotEmpty() ? macro_names.Add(c.macro) : -1;
    list.Add(c.inf);
  }
  UpdateDisableIfDownLists();
  return true;
}

void TShortcutBox::SaveShortcutInfo(DynamicArray<TYPE_SHORTCUTINFO> &list, const char *path) {
  ConfigStoreFile f(path);
  const char *sect = "Shortcuts";
  int n = list.NumItems;
  for (int i = 0; i < n; i++) {
    const TYPE_SHORTCUTINFO &inf = list[i];
    f.SetInt(sect, cut_key(i, "_ID1"), inf.ids[0]);
    f.SetInt(sect, cut_key(i, "_ID2"), inf.ids[1]);
    f.SetInt(sect, cut_key(i, "_ID3"), inf.ids[2]);
    f.SetInt(sect, cut_key(i, "_Action"), inf.action);
    f.SetInt(sect, cut_key(i, "_Key"), inf.st_key);
    // Written as text from the unsigned value, so that 4294967295 does not become -1, which
    // read_number would refuse.
    f.SetStr(sect, cut_key(i, "_Char"), EasyStr(std::to_string(inf.st_char).c_str()));
    EasyStr macro;
    if (inf.macro_index >= 0 && inf.macro_names && inf.macro_index < inf.macro_names->count) {
      macro = (*inf.macro_names)[inf.macro_index].String;
    }
    f.SetStr(sect, cut_key(i, "_MacroFile"), macro);
  }
  // The marker takes the number after the last shortcut and ends the reading there. If a set
  // shrinks from 5 to 3, "Shortcut3_Action" becomes 255 and keys of shortcut 4 are no longer
  // reached.
  f.SetInt(sect, cut_key(n, "_Action"), CUT_END_ACTION);
  f.Close();
}

void TShortcutBox::SaveEditedSet() {
  // A set whose file was refused has an empty list in memory; saving that would wipe out the file
  // the user was told is unchanged.
  if (CurrentCutSel.Empty() || CurrentCutSelType <= 0 || CurrentCutsRefused) return;
  SaveShortcutInfo(CurrentCuts, CurrentCutSel);
}

void TShortcutBox::LoadAllCuts(bool reload_edited) {
  // Shortcuts still down are released first, while their entries exist. Once the lists are emptied
  // nothing would remember them, and a held ST key or fast forward would stay on.
  for (DynamicArray<TYPE_SHORTCUTINFO> *list : {&CurrentCuts, &Cuts}) {
    if (list == &CurrentCuts && !CurrentCutsInUse()) continue;
    for (int i = 0; i < list->NumItems; i++) {
      if ((*list)[i].state == CUT_DOWN) DoShortcutUp((*list)[i]);
    }
  }
  Cuts.DeleteAll(true);
  CutsStrings.DeleteAll();
  for (int i = 0; i < CutFiles.count; i++) {
    const char *path = CutFiles[i].String;
    // The open dialog's set is held in CurrentCuts; loading it here as well would make each of its
    // shortcuts act twice.
    if (IsVisible() && strcasecmp(path, CurrentCutSel) == 0) continue;
    LoadShortcutInfo(Cuts, CutsStrings, path);
  }
  // Without reload_edited the edited list stays as it is, with changes that have not been saved
  // yet.
  if (reload_edited) {
    CurrentCuts.DeleteAll(true);
    CurrentCutsStrings.DeleteAll();
    CurrentCutsRefused = false;
    if (IsVisible() && CurrentCutSelType > 0) {
      CurrentCutsRefused = !LoadShortcutInfo(CurrentCuts, CurrentCutsStrings, CurrentCutSel);
    }
  }
  // Called once more because a refused file returns before its own update, and with no files
  // selected nothing else would have rebuilt these lists after the deletion.
  UpdateDisableIfDownLists();
}

void TShortcutBox::WriteDefaultSet() {
  DynamicArray<TYPE_SHORTCUTINFO> list;
  auto add = [&](int input, int action, int key) {
    TYPE_SHORTCUTINFO inf;
    inf.macro_names = nullptr;
    ClearSHORTCUTINFO(&inf);
    inf.ids[0] = uint16_t(input);
    inf.action = uint8_t(action);
    inf.st_key = uint16_t(key);
    list.Add(inf);
  };
  // The codes come from the host's key map and may be missing; the two page keys are added
  // together or not at all. Each serves as both the input and the ST key sent.
  int page_up = HostKeyMap.Code(XK_Prior), page_down = HostKeyMap.Code(XK_Next);
  if (page_up > 0 && page_down > 0) {
    add(page_up, CUT_PRESS_ST_KEY, page_up);
    add(page_down, CUT_PRESS_ST_KEY, page_down);
  }
  add(VK_F11, CUT_PRESS_ST_KEY, VK_F11);
  add(VK_F12, CUT_PRESS_ST_KEY, VK_F12);
  add(VK_END, CUT_SCREENSHOT, CUT_NO_INPUT);
  EasyStr path = CutDir + "/" + Translation("Default") + ".stcut";
  unlink(path);  // over any file of that name
  SaveShortcutInfo(list, path);
  CutFiles.Add(path);
  CurrentCutSel = path;
  CurrentCutSelType = 2;
}

bool TShortcutBox::ConvertOldCutsFile(const EasyStr &dat_path) {
  ConfigStoreFile dat(dat_path);
  // The mark is stored in the old file itself, so a file already converted is left alone even if
  // the settings are lost.
  if (dat.GetInt("Shortcuts", "Done25Update", 0)) return false;
  EasyStr main_set = free_set_path(CutDir, Translation("Main Shortcuts"));
  copy_old_section(dat_path, "__Permanent__", main_set);
  CutFiles.Add(main_set);
  CurrentCutSel = main_set;
  CurrentCutSelType = 2;

  EasyStringList sections(eslNoSort, eslNoSort);
  dat.GetSectionNameList(sections);
  EasyStr sets_folder = CutDir + "/" + Translation("Shortcut Sets");
  bool any = false;
  for (int i = 0; i < sections.count; i++) {
    const char *name = sections[i].String;
    // "__Permanent__" has just been copied, and "Shortcuts" holds the old file's settings, not a
    // set.
    if (strcasecmp(name, "__Permanent__") == 0 || strcasecmp(name, "Shortcuts") == 0) continue;
    if (!any) CreateDirectory(sets_folder, nullptr);
    any = true;
    copy_old_section(dat_path, name, free_set_path(sets_folder, clean_name(name)));
  }
  if (any) {
    // All other sections become files, but only the set of the current game is selected. Its name
    // is cleaned in the same way as the file names were.
    EasyStr game = clean_name(dat.GetStr("Shortcuts", "CurrentGame", ""));
    if (game.NotEmpty()) CutFiles.Add(sets_folder + "/" + game + ".stcut");
  }
  // Set last, so a conversion that breaks off halfway is tried again at the next start.
  dat.SetInt("Shortcuts", "Done25Update", 1);
  dat.Close();
  return true;
}

void TShortcutBox::LoadData(bool first_load, ConfigStoreFile *ini, bool *skipped_groups) {
  if (skipped_groups && skipped_groups[SHORTCUTS_GROUP]) return;
  // An open dialog is closed first, so that its edits go into the set it shows before the
  // settings name another.
  if (IsVisible()) Hide();
  const char *sect = "Shortcuts";
  CurrentCutSel = ini->GetStr(sect, "CurrentCutSel", CurrentCutSel);
  CurrentCutSelType = ini->GetInt(sect, "CurrentCutSelType", CurrentCutSelType);
  CutDir = ini->GetStr(sect, "CutDir", WriteDir + "/shortcuts");
  // Paths are built as CutDir + "/" + name, so a slash left here would be doubled.
  drop_trailing_slash(CutDir);
  bool new_folder = false;
  if (!is_folder(CutDir)) {
    CutDir = WriteDir + "/" + Translation("shortcuts");
    CreateDirectory(CutDir, nullptr);
    new_folder = true;
  }
  CutFiles.DeleteAll();
  for (int i = 0;; i++) {
    // The first empty entry ends the list; a file that no longer exists is passed over without
    // ending it. With three entries and the second file deleted, the first and third are kept.
    EasyStr path = ini->GetStr(sect, EasyStr("SelectedCutFile") + i, "");
    if (path.Empty()) break;
    if (exists(path)) CutFiles.Add(path);
  }
  if (first_load) {
    bool converted = false;
    EasyStr dat = WriteDir + "/shortcuts.dat";
    // The setting is written whether or not the file needed converting, so this is tried once per
    // settings file. The default set is made only for a new folder that got no converted sets.
    if (ini->GetInt(sect, "Updated24Shortcuts", 0) == 0 && exists(dat)) {
      converted = ConvertOldCutsFile(dat);
      ini->SetInt(sect, "Updated24Shortcuts", 1);
    }
    if (new_folder && !converted) WriteDefaultSet();
  }
  // Must follow the conversion and the default set, since both add to CutFiles, which is what gets
  // loaded.
  LoadAllCuts(true);
  LoadPosition(ini);
  if (ini->GetInt(sect, "Visible", 0)) Show();
}

void TShortcutBox::SaveData(bool final_save, ConfigStoreFile *ini) {
  const char *sect = "Shortcuts";
  SavePosition(final_save, ini);
  ini->SetStr(sect, "CurrentCutSel", CurrentCutSel);
  ini->SetInt(sect, "CurrentCutSelType", CurrentCutSelType);
  ini->SetStr(sect, "CutDir", CutDir);
  int i = 0;
  for (; i < CutFiles.count; i++) ini->SetStr(sect, EasyStr("SelectedCutFile") + i, CutFiles[i].String);
  // The empty entry marks the end for LoadData. After going from four files to two,
  // "SelectedCutFile2" is empty and the old "SelectedCutFile3" is not read.
  ini->SetStr(sect, EasyStr("SelectedCutFile") + i, "");
}
