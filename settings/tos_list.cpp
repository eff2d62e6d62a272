// The TOS page's list: every TOS image of the program folder (links to images included) with
// its version, country flag and date, in the order the user chose; the running image gets a
// link of its own in the write folder when it lies elsewhere.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/xgui.h"
#include "machine/tos.h"
#include "settings/option_page_util.h"
#include "settings/tos_list.h"
#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"
#include "toolkit/qvk.h"

namespace {

const int ID_TOS_LIST = 1000;
const uint16_t NOT_A_TOS_VERSION = 0x81AA;

bool is_tos_name(const char *path) { return has_extension_list(path, "IMG", "ROM", nullptr); }

// The folder of the path, with its trailing "/".
EasyStr folder_of(const char *path) {
  // The name is cut off in place, so this works on a copy and the caller's path stays whole.
  EasyStr folder = path;
  RemoveFileNameFromPath(folder.c_str(), false);
  return folder;
}

// The path the list shows for a folder entry: a link's target when that is a TOS image, the
// entry itself otherwise; "" when it is none to list (a folder, a broken link to an image).
EasyStr listed_path(const EasyStr &entry) {
  struct stat st;
  // lstat describes the link itself; stat would describe its target, and the S_ISLNK test could
  // not succeed.
  if (lstat(entry, &st) != 0) return "";
  if (S_ISLNK(st.st_mode)) {
    char target[2001];
    // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
    ssize_t n = readlink(entry, target, sizeof target - 1);
    if (n > 0) {
      target[n] = 0;
      if (is_tos_name(target)) {
        // A relative target counts from the link's own folder: /a/x.img pointing to ../b/y.img is
        // listed as /a/../b/y.img.
        EasyStr path = target[0] == '/' ? EasyStr(target) : folder_of(entry) + target;
        return access(path, F_OK) == 0 ? path : EasyStr();
      }
    }
  }
  // Plain files arrive here, and so do links whose target has no image extension; such a link is
  // listed under its own path if its own name has one. stat follows links, so a link to a folder
  // drops out.
  if (stat(entry, &st) != 0 || S_ISDIR(st.st_mode)) return "";
  return is_tos_name(entry) ? entry : EasyStr();
}

EasyStr version_text(int version) {
  if (version == 0) return "";
  char digits[8];
  // The version's hex digits are its decimal notation: 0x0206 gives "206" and so "2.06".
  snprintf(digits, sizeof digits, "%03X", version & 0xFFF);
  return EasyStr(digits[0]) + "." + (digits + 1);
}

EasyStr date_text(int version, int date) {
  if (version == 0) return "";
  // Day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15: 0x0B74 becomes 20/11/1985.
  return EasyStr(date & 0x1F) + "/" + ((date >> 5) & 0xF) + "/" + (1980 + ((date >> 9) & 0x7F));
}

}  // namespace

bool tos_same_file(const char *a, const char *b) {
  if (strcasecmp(a, b) == 0) return true;
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool tos_read_header(const char *path, TOSHeader &h) {
  if (get_TOS_address(path) == 0) return false;
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  uint8_t b[32];
  size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  if (n < sizeof b) return false;
  // h is already overwritten when the version test below fails, so its fields mean nothing after a
  // false result.
  h.version = uint16_t(b[2] << 8 | b[3]);
  h.country = b[29];
  h.date = uint16_t(b[30] << 8 | b[31]);
  return h.version != NOT_A_TOS_VERSION;
}

EasyStr tos_link_in_write_folder(const char *target) {
  EasyStr name = GetFileNameFromPath(target);
  EasyStr base = name, ext;
  if (char *dot = strrchr(base.c_str(), '.')) {
    ext = dot;
    *dot = 0;
  }
  EasyStr link = WriteDir + "/" + name;
  struct stat st;
  // lstat also finds a dangling link, whose name is taken as far as symlink is concerned. tos.img
  // becomes tos(2).img, then tos(3).img.
  for (int n = 2; lstat(link, &st) == 0; n++) link = WriteDir + "/" + base + "(" + n + ")" + ext;
  return symlink(target, link) == 0 ? link : EasyStr();
}

// Works in two passes: the folder scan collects the images in sorted order, then the second pass
// adds them to the list view and notes the lines of the wanted image, the running one and the
// first found with the running version. An empty sel stands for the newly chosen image, or the
// running one if there is none.
void TOptionBox::TOSRefreshBox(EasyStr sel) {
  static bool repeat = false;
  qvk_listview *lv = static_cast<qvk_listview *>(opt_find(page_window, ID_TOS_LIST, qvk_listview::delete_qvk_listview));
  if (!lv || !lv->win) return;
  lv->item_list.DeleteAll();
  lv->icon_group = &IcoTOSFlags;
  lv->column_x.DeleteAll(false);
  // The first column starts after the flag.
  lv->column_x.Add(IcoTOSFlags.IconWidth + 5 + qvk::get_text_width(XD, "8.88") + 33);
  lv->column_x.Add(page_width - qvk::get_text_width(XD, "12/12/2000") - 15);
  if (sel.Empty()) sel = NewROMFile.NotEmpty() ? NewROMFile : ROMFile;

  EasyStringList found(ESLSortEnum(TOSSort), eslSortByData0);
  std::vector<EasyStr> paths;
  EasyStr same_version;
  DirSearch ds;
  if (ds.Find(RunDir + "/*.*")) {
    do {
      if (ds.Attrib & FILE_ATTRIBUTE_DIRECTORY) continue;
      EasyStr path = listed_path(RunDir + "/" + ds.LongName);
      TOSHeader h;
      if (path.Empty() || !tos_read_header(path, h)) continue;
      if (same_version.Empty() && h.version == tos_version) same_version = path;
      // Sorting moves the items, so each carries as its fourth number the index of its full path
      // in paths.
      found.Add(4, GetFileNameFromPath(path), h.version, h.country, h.date, long(paths.size()));
      paths.push_back(path);
    } while (ds.Next());
  }
  ds.Close();

  int sel_i = -1, rom_i = -1, version_i = -1;
  for (int k = 0; k < found.count; k++) {
    const EasyStringListItem &it = found[TOSSortDescend ? found.count - 1 - k : k];
    const EasyStr &path = paths[size_t(it.Data[3])];
    int version = int(it.Data[0]), flag = TOSLangToFlagIdx(int(it.Data[1]));
    EasyStr text = version_text(version) + "\1" + it.String + "\1" + date_text(version, int(it.Data[2])) + "\1" + path;
    int i = lv->item_list.Add(text, long(flag < 0 ? 100 : flag + 101));
    if (tos_same_file(path, sel)) sel_i = i;
    if (tos_same_file(path, ROMFile)) rom_i = i;
    if (same_version.NotEmpty() && tos_same_file(path, same_version)) version_i = i;
  }
  // With neither image in the list, the running one gets a link and the list is filled again by a
  // nested call. repeat keeps that call from linking and recursing once more if the image is still
  // not found.
  if (sel_i < 0 && rom_i < 0 && !repeat && ROMFile.NotEmpty() && access(ROMFile, F_OK) == 0) {
    if (tos_link_in_write_folder(ROMFile).NotEmpty()) {
      repeat = true;
      TOSRefreshBox(ROMFile);
      repeat = false;
      return;
    }
  }
  lv->contents_change();
  // Preference runs from the wanted image to one of the running version, the running image itself
  // and finally the first line.
  int choice = sel_i >= 0 ? sel_i : version_i >= 0 ? version_i : rom_i >= 0 ? rom_i : 0;
  lv->changesel(lv->item_list.count ? choice : -1);
  if (choice >= 0 && lv->item_list.count) lv->make_item_visible(choice);
}
