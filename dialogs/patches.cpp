/*
 * Runs the patch dialog: it fills a list from the patch folder, shows the texts of the chosen file
 * and hands its contents to the patch engine. SelPatch and PatchDir tie the methods together; a
 * new choice in the list or a refresh after a change of folder updates them and ends in
 * ShowPatchFile, while ApplyPatch reads the file they name afresh. The list is filled only while
 * Handle is set, so Show creates the window and its controls before it calls RefreshPatchList.
 */
#include "dialogs/patches.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwin.h"
#include "app/xgui.h"
#include "dialogs/dialog_util.h"
#include "dialogs/patch_engine.h"
#include "machine/shell_services.h"
#include "settings/profile_sections.h"
#include "support/dirsearch.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"
#include "video/host/xshell.h"

TPatchesBox PatchesBox;

namespace {

const int ID_APPLY = 100, ID_CHOOSE = 200;
// Patches are a few lines of text; anything larger is not one.
const long MAX_PATCH_FILE = 1024 * 1024;

bool is_folder(const char *path) {
  int attr = GetFileAttributes(path);
  // A missing path gives -1, which has all bits set and would pass for a folder without the first
  // test.
  return attr != -1 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// One slash is taken off; a lone "/" stays, being the root folder.
void strip_slash(EasyStr &s) {
  if (s.Length() > 1 && s.RightChar() == '/') s = s.Lefts(s.Length() - 1);
}

EasyStr patch_path(const EasyStr &name) { return PatchesBox.PatchDir + "/" + name + ".stp"; }

// The whole file as text; false when it cannot be read, is too large or is not text.
bool read_patch_file(const char *path, std::string &out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  size_t n;
  bool ok = true;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    out.append(buf, n);
    if (long(out.size()) > MAX_PATCH_FILE) {
      ok = false;
      break;
    }
  }
  if (ferror(f)) ok = false;
  fclose(f);
  // ApplyPatchText takes a C string, which would end at a zero byte and silently drop the rest.
  return ok && out.find('\0') == std::string::npos;
}

}  // namespace

double vemra_version_number() {
  const char *v = vemr_version_text;
  // Only the leading number counts: "4.1 beta" gives 4.1, and atof stops at a second dot, so
  // "4.1.2" does too.
  size_t n = strspn(v, "0123456789.");
  return atof(std::string(v, n).c_str());
}

TPatchesBox::TPatchesBox() { Section = "Patches"; }

TPatchesBox::~TPatchesBox() { Hide(); }

void TPatchesBox::Show() {
  if (Handle) return;
  if (StandardShow(500, 420, Translation("Patches"), 29, 0, HideOnCloseWinProc<TPatchesBox>)) return;
  const unsigned label = BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT;
  const unsigned long bk = qvk::col_bk;
  new qvk_button(XD, Handle, 10, 10, 200, 25, nullptr, this, label, Translation("Available Patches"), -1, bk);
  const char *titles[4] = {"Description", "Apply When", "Version", "Patch Author"};
  const int title_y[4] = {10, 125, 200, 275};
  for (int i = 0; i < 4; i++) {
    new qvk_button(XD, Handle, 220, title_y[i], 270, 25, nullptr, this, label, Translation(titles[i]), -1, bk);
  }
  PatchList.item_list.sort1 = eslSortByNameI;
  PatchList.create(XD, Handle, 10, 35, 200, 340, listview_notify_proc, this);
  DescText.create(XD, Handle, 220, 35, 270, 80, qvk::col_white);
  qvk_textdisplay *small[3] = {&ApplyWhenText, &VersionText, &AuthorText};
  // Each text stands 25 below the top of its title: the first starts at 150, is 40 high and ends
  // at 190, ahead of the next title at 200.
  for (int i = 0; i < 3; i++) small[i]->create(XD, Handle, 220, title_y[i + 1] + 25, 270, 40, qvk::col_white);
  ApplyBut.create(XD, Handle, 220, 350, 270, 25, button_notify_proc, this, BUTTON_TEXT, Translation("Apply Now"),
                  ID_APPLY, bk);

  EasyStr fol = Translation("Patch folder");
  qvk_button *fol_label = new qvk_button(XD, Handle, 10, 385, 0, 25, nullptr, this, label, fol, -1, bk);
  EasyStr choose = Translation("Choose");
  int choose_w = qvk::get_text_width(XD, choose) + 10;
  ChooseBut.create(XD, Handle, 490 - choose_w, 385, choose_w, 25, button_notify_proc, this, BUTTON_TEXT, choose,
                   ID_CHOOSE, bk);
  int dir_x = fol_label->x + fol_label->w + 15;
  // Fills what the label and the button leave, so both are created first. With a label 90 wide and
  // the button at x 430, it starts at 115 and is 305 wide.
  DirLabel.create(XD, Handle, dir_x, 385, ChooseBut.x - 10 - dir_x, 25, nullptr, this,
                  label | BUTTON_SUNKEN, PatchDir, -1, qvk::col_white);
  RefreshPatchList();
  if (PatBut) PatBut->set_check(true);
  XMapWindow(XD, Handle);
}

void TPatchesBox::Hide() {
  if (!Handle) return;
  StandardHide();
  if (PatBut) PatBut->set_check(false);
}

bool TPatchesBox::ToggleVisible() { return ToggleDialog(*this); }

void TPatchesBox::RefreshPatchList() {
  if (!Handle) return;
  const double version = vemra_version_number();
  PatchList.item_list.DeleteAll();
  DirSearch ds;
  if (ds.Find(PatchDir + "/*.stp")) {
    do {
      // In a do loop, continue goes to the ds.Next() test, so a skipped entry still moves the
      // search on.
      if (ds.Attrib & FILE_ATTRIBUTE_DIRECTORY) continue;
      EasyStr path = PatchDir + "/" + ds.LongName;
      // A patch drops out once the program reaches its Obsolete version: with 3.2 there it is
      // listed in 3.1 but not in 3.2. The default 9999 keeps files without the key.
      if (atof(GetCSFStr("Text", "Obsolete", "9999", path)) <= version) continue;
      EasyStr name = ds.LongName;
      char *dot = strrchr(name.c_str(), '.');
      if (dot) *dot = 0;
      if (name.NotEmpty()) PatchList.additem(name);
    } while (ds.Next());
  }
  ds.Close();
  if (PatchList.item_list.count) {
    // Index 0 stands when the old selection is gone or empty, so a list with entries ends up with
    // a selected patch.
    int sel = 0;
    for (int i = 0; i < PatchList.item_list.count; i++) {
      if (strcasecmp(PatchList.item_list[i].String, SelPatch) == 0) sel = i;
    }
    SelPatch = PatchList.item_list[sel].String;
    PatchList.selection = sel;
    PatchList.contents_change();
    PatchList.make_item_visible(sel);
  } else {
    SelPatch = "";
    PatchList.selection = -1;
    PatchList.contents_change();
  }
  ShowPatchFile();
}

void TPatchesBox::GetPatchText(const char *path, EasyStr texts[4]) {
  const char *keys[3] = {"Description", "ApplyWhen", "Version"};
  EasyStr own = Translation("Patch Text Section=");
  // The translated string is itself the name of the section with the translated texts; getting it
  // back unchanged means there is none for this language.
  bool translated = own != "Patch Text Section=";
  for (int i = 0; i < 3; i++) {
    texts[i] = translated ? GetCSFStr(own, keys[i], "", path) : EasyStr();
    // Falls back key by key, so a partly translated section still shows the rest from Text.
    if (texts[i].Empty()) texts[i] = GetCSFStr("Text", keys[i], "", path);
  }
  texts[3] = GetCSFStr("Text", "PatchAuthor", "", path);
  if (translated) {
    EasyStr second = GetCSFStr(own, "PatchAuthor", "", path);
    if (second.NotEmpty()) texts[3] += EasyStr("\n") + second;
  }
}

void TPatchesBox::ShowPatchFile() {
  // Stays empty without a selection, which blanks the four displays.
  EasyStr texts[4];
  if (SelPatch.NotEmpty()) GetPatchText(patch_path(SelPatch), texts);
  qvk_textdisplay *shown[4] = {&DescText, &ApplyWhenText, &VersionText, &AuthorText};
  for (int i = 0; i < 4; i++) {
    shown[i]->set_text(texts[i]);
    if (shown[i]->win) shown[i]->draw();
  }
}

int TPatchesBox::ApplyPatch() {
  if (SelPatch.Empty()) return 0;
  std::string text;
  if (!read_patch_file(patch_path(SelPatch), text)) {
    Alert(Translation("Couldn't open the patch file!"), Translation("Patch Error"), MB_ICONEXCLAMATION);
    return 0;
  }
  int count = ApplyPatchText(text.c_str());
  if (count > 0) {
    Alert(Translation("Patch successfully applied, number of bytes changed: ") + count,
          Translation("Successful Patch"), MB_ICONINFORMATION);
  } else {
    Alert(Translation("This patch file doesn't appear to do anything!"), Translation("Patch Error"),
          MB_ICONEXCLAMATION);
  }
  return count;
}

int TPatchesBox::button_notify_proc(qvk_button *b, int mess, int *) {
  TPatchesBox *p = static_cast<TPatchesBox *>(b->owner);
  if (mess != BN_CLICKED) return 0;
  if (b->id == ID_APPLY) {
    p->ApplyPatch();
  } else if (b->id == ID_CHOOSE) {
    b->set_check(true);
    fileselect.set_corner_icon(&Ico16, 0);
    EasyStr fol = fileselect.choose(XD, p->PatchDir, "", Translation("Pick a Folder"),
                                    FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, folder_parse_routine, "");
    b->set_check(false);
    if (fol.NotEmpty()) {
      strip_slash(fol);
      p->PatchDir = fol;
      // Creates the folder if need be; on an existing one mkdir fails and changes nothing.
      mkdir(fol, 0777);
      p->DirLabel.set_text(fol);
      p->SelPatch = "";
      p->RefreshPatchList();
    }
  }
  return 0;
}

int TPatchesBox::listview_notify_proc(qvk_listview *lv, int, long) {
  TPatchesBox *p = static_cast<TPatchesBox *>(lv->owner);
  if (lv->selection < 0 || lv->selection >= lv->item_list.count) return 0;
  const char *name = lv->item_list[lv->selection].String;
  // Acts on a real change only, so notices that leave the selection alone do not read the file
  // again.
  if (strcasecmp(name, p->SelPatch) != 0) {
    p->SelPatch = name;
    p->ShowPatchFile();
  }
  return 0;
}

void TPatchesBox::LoadData(bool, ConfigStoreFile *file, bool *group_skipped) {
  if (group_skipped && group_skipped[PSEC_PATCH]) return;
  SelPatch = file->GetStr(Section, "SelPatch", SelPatch);
  PatchDir = file->GetStr(Section, "PatchDir", RunDir + "/patches");
  strip_slash(PatchDir);
  // The saved folder gives way to the default one only if that exists; otherwise the saved path is
  // kept.
  if (!is_folder(PatchDir) && is_folder(RunDir + "/patches")) PatchDir = RunDir + "/patches";
  // Show does nothing while a window is open, so the old one must go for the loaded position and
  // folder to take effect.
  Hide();
  LoadPosition(file);
  if (file->GetInt(Section, "Visible", 0)) Show();
}

void TPatchesBox::SaveData(bool final_save, ConfigStoreFile *file) {
  SavePosition(final_save, file);
  file->SetStr(Section, "SelPatch", SelPatch);
  file->SetStr(Section, "PatchDir", PatchDir);
}
