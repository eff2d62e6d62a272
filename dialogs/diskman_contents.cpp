// The disk manager's side of the contents database: the callbacks that give the lookups the
// CRC-32 values of archives and the sector data of compressed images, the short name of a
// title, and the two dialogs: the contents of one image, with links named after them, and
// the search of the database.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xgui.h"
#include "dialogs/contents_db.h"
#include "dialogs/diskman.h"
#include "settings/options_paths.h"
#include "storage/floppy_image.h"
#include "storage/msa.h"
#include "storage/zip.h"
#include "support/launcher.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/translate.h"
#include "toolkit/dropdown.h"
#include "toolkit/edit.h"
#include "toolkit/fileselect.h"
#include "toolkit/file_tree.h"
#include "toolkit/listview.h"
#include "toolkit/textdisplay.h"

// While DiskDatabaseURL is empty, GetContentsCheckExist still asks its question, but a Yes opens
// nothing.
EasyStr DiskDatabaseURL, DiskLinksURL;

namespace {

// Two numbers serve twice: 101 is ID_APPEND and ID_SEARCH_FIELD, 200 is ID_BROWSE and ID_RESULTS.
// This works because the two halves of each pair belong to different dialogs, and qvk::find is
// given the parent window to look in. Within one dialog the numbers must stay distinct.
enum { ID_CREATE = 1, ID_APPEND = 101, ID_GO = 100, ID_SEARCH_FIELD = 101, ID_BROWSE = 200, ID_FOLDER = 201,
       ID_RESULTS = 200 };
// These icon numbers are also the tick state itself: a row counts as ticked when its Data[0]
// equals TICKED, so there is no separate flag to keep in step.
const long TICKED = 48 + 101, UNTICKED = 61 + 101;

// Compilation series whose titles begin with the series name, and the short form a link
// name gets for them.
const struct {
  // The short form stands in for the first word of the title, so "Public Domain 34" becomes "PD
  // 34" and not "Public 34". No series here is the beginning of another, so at most one row
  // matches.
  const char *series, *short_form;
} kSeries[6] = {
    {"Compilation", "Comp"}, {"Public Domain", "PD"}, {"Cover Disk", "Cov"},
    {"Demo Disk", "Demo"},   {"Magazine", "Mag"},     {"Menu", "Menu"},
};

// The image n of a file as plain sector data: MSA decoded, DIM without its header.
uint8_t *plain_sectors(const char *file, const char *name, int *length) {
  // The format is judged by name and not by file, because a disk taken out of an archive is read
  // from a temporary file. An extension other than msa or dim leaves block null.
  const char *ext = file_name_extension(name);
  FILE *in = fopen(file, "rb");
  if (!in) return nullptr;
  uint8_t *block = nullptr;
  long n = 0;
  if (strcasecmp(ext, "msa") == 0) {
    MSAHeader h;
    char *mem = nullptr;
    size_t mem_len = 0;
    FILE *out = nullptr;
    // The size worked out below counts from track 0, so an image with a later first track is
    // refused. The header has to be read before FirstTrack is tested.
    if (msa_read_header(in, &h) && h.FirstTrack == 0 && (out = open_memstream(&mem, &mem_len)) != nullptr) {
      bool ok = msa_decode(in, h, out);
      // open_memstream brings mem and mem_len up to date on a flush or close, so the stream must
      // be closed before either is used.
      fclose(out);
      // With LastTrack 79, Sides 2 and SectorsPerTrack 9 this is 80 * 2 * 9 * 512 = 737280 bytes.
      // A shorter result is refused; of a longer one, just this many bytes are reported.
      long want = long(h.LastTrack + 1) * h.Sides * h.SectorsPerTrack * 512;
      if (ok && long(mem_len) >= want) {
        block = reinterpret_cast<uint8_t *>(mem);
        n = want;
        // The buffer now belongs to block. Without this the free below would release the memory
        // that is about to be returned.
        mem = nullptr;
      }
    }
    free(mem);
  } else if (strcasecmp(ext, "dim") == 0) {
    long size = GetFileLength(in);
    // A file of 737312 bytes gives n = 737280; one of 32 bytes or less has nothing behind the
    // header and gives no block.
    if (size > 32 && fseek(in, 32, SEEK_SET) == 0) {
      n = size - 32;
      block = static_cast<uint8_t *>(malloc(size_t(n)));
      if (block && fread(block, 1, size_t(n), in) != size_t(n)) {
        free(block);
        block = nullptr;
      }
    }
  }
  fclose(in);
  // On failure length is left as it was, and GCConvertToST sets it to 0 itself. The block comes
  // from malloc or open_memstream, so free() releases it in both cases.
  if (block) *length = int(n);
  return block;
}

// The name tested is the whole one, with suffix and extension joined on. A slash would put the
// link in another folder. Two dots in a row are refused wherever they stand, so "Demo." with ".st"
// gives "Demo..st" and is skipped.
bool link_name_safe(const char *name) { return name[0] && !strchr(name, '/') && !strstr(name, ".."); }

}  // namespace

// Must run before the first lookup: it installs both callbacks and the list path that
// GetContentsCheckExist tests.
void TDiskManager::InitGetContents() {
  GetContents_GetZipCRCsProc = GCGetCRC;
  GetContents_ConvertToSTProc = GCConvertToST;
  snprintf(GetContents_ListFile, sizeof GetContents_ListFile, "%s/disk image list.txt", RunDir.c_str());
}

int TDiskManager::GCGetCRC(char *archive, uint32_t *values, int max) {
  // GCConvertToST builds its list with the same sort and the same arguments, so position i here
  // and image n there mean the same entry. Change both or neither.
  EasyStringList list(eslSortByNameI);
  zippy.list_contents(archive, &list, true);
  // With 12 entries and a max of 10, ten values are written and 10 is returned, so the caller gets
  // no sign of the other two.
  int n = list.count < max ? list.count : max;
  for (int i = 0; i < n; i++) values[i] = uint32_t(list[i].Data[2]);
  return n;
}

// A length of -1 means that there is no image n, and 0 that the image could not be turned into
// sectors. A file that is not an archive has just image 0. The block returned passes to the
// caller.
uint8_t *TDiskManager::GCConvertToST(char *path, int n, int *length) {
  *length = 0;
  EasyStr file = path, name = path, temp;
  if (ExtensionIsDisk(file_name_extension(path)) == 2) {
    EasyStringList list(eslSortByNameI);
    zippy.list_contents(path, &list, true);
    if (n < 0 || n >= list.count) {
      *length = -1;
      return nullptr;
    }
    temp = floppy_new_temp_file("TMP");
    if (temp.Empty()) return nullptr;
    // Data[0] is the number the archive knows the entry by, which can differ from n because the
    // list is sorted. A non-zero result means failure, and the temporary file is removed before
    // leaving.
    if (zippy.extract_file(path, int(list[n].Data[0]), temp)) {
      DeleteFile(temp);
      return nullptr;
    }
    file = temp;
    name = list[n].String;
  } else if (n > 0) {
    *length = -1;
    return nullptr;
  }
  uint8_t *block = plain_sectors(file, name, length);
  // The temporary file goes whether or not the sectors could be read. For a file that is not an
  // archive temp is empty, so the user's own image is not deleted.
  if (temp.NotEmpty()) DeleteFile(temp);
  if (!block) *length = 0;
  return block;
}

// The result is true only when the list file was there at the start. After a Yes it is still
// false, so the caller gives up while the website opens.
bool TDiskManager::GetContentsCheckExist() {
  if (GetFileAttributes(GetContents_ListFile) != -1) return true;
  int answer = Alert(Translation("Vemra cannot find the ST disk image database, would you like to open the disk "
                                 "image database website now?"),
                     Translation("Cannot Find Database"), MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES && DiskDatabaseURL.NotEmpty()) {
    shell_execute(Comlines[0], EasyStr("[URL]\n") + DiskDatabaseURL, XD ? ConnectionNumber(XD) : -1);
  }
  return false;
}

void TDiskManager::GetContentsSL(EasyStr path) {
  // Cleared before anything can fail, so that after a failed lookup ShowContentDiag finds fewer
  // than two entries and opens nothing.
  ContentsList.DeleteAll();
  if (!GetContentsCheckExist()) return;
  char buf[1024];
  int found = GetContentsFromDiskImage(path, buf, sizeof buf);
  if (found > 0) {
    // Sorting is off before the first Add because the places carry meaning: 0 is the image path, 1
    // the title, and 2 onwards the contents. The dialog and MakeContentLinks read them by index.
    ContentsList.sort1 = eslNoSort;
    ContentsList.Add(path);
    const char *p = buf;
    // The strings lie end to end, each closed by a zero: with found at 3, "T\0A\0B\0" adds T, A
    // and B.
    for (int i = 0; i < found && *p && p < buf + sizeof buf; i++) {
      ContentsList.Add(p);
      p += strlen(p) + 1;
    }
  } else {
    Alert(Translation("Sorry this disk image was not recognised"), Translation("Unrecognised Disk Image"),
          MB_ICONINFORMATION);
  }
}

// Takes the disk's letter first, then the last number in what remains, then the first word or
// series. "Compilation 12 Disk 2 of 3" gives the letter b, the number 12 and the result "Comp
// 12b".
EasyStr TDiskManager::GetContentsGetAppendName(EasyStr title) {
  const char *t = title;
  const char *space = strchr(t, ' ');
  EasyStr first = space ? title.Lefts(int(space - t)) : title;
  EasyStr copy = title;
  char letter = 0;
  const char *of = nullptr;
  // The last " of " is wanted, since the title may hold the words earlier, as in "Best of Menus 3
  // of 4".
  for (const char *p = strstr(t, " of "); p; p = strstr(p + 1, " of ")) of = p;
  if (of) {
    int cut = int(of - t);
    copy = copy.Lefts(cut);
    int i = cut - 1, value = 0, scale = 1;
    // Digits are read from right to left, so 12 is added up as 2 + 1 * 10. Holding scale at 100000
    // keeps it from overflowing on a long run of digits.
    while (i >= 0 && isdigit(uint8_t(copy[i]))) {
      value += (copy[i] - '0') * scale;
      scale = scale < 100000 ? scale * 10 : scale;
      i--;
    }
    // The disk number is cut off so that the search below finds the number of the compilation
    // instead.
    if (i >= 0) copy = copy.Lefts(i + 1);
    letter = char(96 + (value > 26 ? 26 : value));
  } else {
    int len = copy.Length();
    // "Menu 5 Part B" gives the letter b. The length test keeps the comparison from starting
    // before the string.
    if (len >= 6 && strncmp(copy.c_str() + len - 6, "Part ", 5) == 0 && copy[len - 1] >= 'A' &&
        copy[len - 1] <= 'J') {
      letter = char(copy[len - 1] - 'A' + 'a');
    }
  }
  EasyStr number;
  int last = copy.Length() - 1;
  while (last >= 0 && !isdigit(uint8_t(copy[last]))) last--;
  if (last >= 0) {
    // Walks back to the character in front of the digits. In "Menu 42" last is 6 and i stops at 4,
    // so Mids(5, 2) gives "42".
    int i = last;
    while (i > 0 && isdigit(uint8_t(copy[i]))) i--;
    // Digits that begin the title are not taken as its number, because they are already part of
    // the first word: "3D Demo" gives "3D".
    if (i > 0 || !isdigit(uint8_t(copy[0]))) {
      if (!isdigit(uint8_t(copy[i]))) number = copy.Mids(i + 1, last - i);
    }
  }
  EasyStr name = first == "Automation" ? EasyStr("Auto") : first;
  for (const auto &s : kSeries) {
    if (strncmp(t, s.series, strlen(s.series)) == 0) name = s.short_form;
  }
  if (number.NotEmpty()) {
    name += EasyStr(" ") + number;
    if (letter) name += letter;
  }
  return name;
}

// A link that cannot be made is passed over and the rest go on. The result is the path of the last
// link made, or empty if there was none.
EasyStr TDiskManager::MakeContentLinks(EasyStr folder, const EasyStringList &ticked, EasyStr suffix, int conflict) {
  EasyStr image = ContentsList.count ? EasyStr(ContentsList[0].String) : EasyStr();
  const char *ext = strrchr(image, '.');
  // In "/disks.old/game" the last dot belongs to the folder, so the image has no extension to pass
  // on.
  if (ext && strchr(ext, '/')) ext = nullptr;
  EasyStr last;
  for (int i = 0; i < ticked.count; i++) {
    EasyStr name = EasyStr(ticked[i].String) + suffix + (ext ? ext : "");
    // A contents name is a file name in the folder chosen, nothing more.
    if (!link_name_safe(name)) continue;
    EasyStr link = folder + "/" + name;
    // Conflict 0 skips the name, 2 finds a free one, and any other value replaces what is there.
    if (path_taken(link)) {
      if (conflict == 0) continue;
      if (conflict == 2) {
        link = GetUniquePath(folder, name);
      } else {
        struct stat st;
        // lstat looks at the entry itself, so an old link is removed without touching the image it
        // points to; a directory is left alone. The unlink is needed because symlink does not
        // replace an existing name.
        if (lstat(link, &st) != 0 || S_ISDIR(st.st_mode) || unlink(link) != 0) continue;
      }
    }
    if (symlink(image, link) == 0) last = link;
  }
  return last;
}

int TDiskManager::diag_lv_np(qvk_listview *lv, int mess, long index) {
  if (mess != LVN_ICONCLICK || index < 0 || index >= lv->item_list.count) return 0;
  long &icon = lv->item_list[int(index)].Data[0];
  icon = icon == TICKED ? UNTICKED : TICKED;
  lv->draw(false, true, true);
  return 0;
}

void TDiskManager::ShowContentDiag() {
  if (ContentsList.count < 2) return;
  // With a title alone the dialog is a single line and the controls for links are not made.
  bool has_contents = ContentsList.count >= 3;
  Window dlg = qvk::create_modal_dialog(XD, 500, has_contents ? 375 : 50, Translation("Disk Image Contents"), false);
  if (!dlg) return;
  EasyStr title = ContentsList[1].String;
  new qvk_button(XD, dlg, 10, 10, 480, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT,
                 Translation("Short TOSEC name") + " - " + title, 0, BkCol);
  qvk_listview *list = nullptr;
  qvk_edit *folder_ed = nullptr, *append_ed = nullptr;
  qvk_button *append_but = nullptr;
  qvk_dropdown *conflict_dd = nullptr;
  if (has_contents) {
    new qvk_button(XD, dlg, 10, 40, 480, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT,
                   Translation("Contents"), 0, BkCol);
    list = new qvk_listview();
    list->can_delete = true;
    list->icon_group = &Ico16;
    list->icon_mode = 1;
    list->check_boxes = true;
    list->item_list.sort1 = eslNoSort;
    for (int i = 2; i < ContentsList.count; i++) list->additem(ContentsList[i].String, TICKED);
    list->create(XD, dlg, 10, 67, 480, 180, diag_lv_np, this);
    // This is 252, so the box of height 120 ends at 372, just inside the dialog's 375.
    int fy = 67 + 185;
    new qvk_button(XD, dlg, 10, fy, 480, 120, nullptr, this, BUTTON_TEXT | BUTTON_LABEL | BUTTON_RAISED | BUTTON_ALIGN_TOP,
                   Translation("Create Links To Selected Contents"), 0, BkCol);
    EasyStr in_text = Translation("In folder"), browse_text = Translation("Browse");
    int lw = qvk::get_text_width(XD, in_text) + 10, bw = qvk::get_text_width(XD, browse_text) + 20;
    new qvk_button(XD, dlg, 20, fy + 25, lw, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, in_text, 0, BkCol);
    new qvk_button(XD, dlg, 10 + 480 - 10 - bw, fy + 25, bw, 25, diag_but_np, this, BUTTON_TEXT, browse_text,
                   ID_BROWSE, BkCol);
    folder_ed = new qvk_edit(XD, dlg, 20 + lw + 15, fy + 25, 480 - lw - bw - 30 - 15, 25, nullptr, this);
    folder_ed->id = ID_FOLDER;
    folder_ed->set_text(LinksFolder, false);
    EasyStr append_text = Translation("Append disk name");
    int aw = qvk::get_text_width(XD, append_text) + 30;
    append_but = new qvk_button(XD, dlg, 20, fy + 55, aw, 25, nullptr, this,
                                BUTTON_TEXT | BUTTON_LABEL | BUTTON_TOGGLE | BUTTON_CHECK_ICON | BUTTON_ALIGN_LEFT,
                                append_text, ID_APPEND, BkCol);
    append_but->set_check(true);
    append_ed = new qvk_edit(XD, dlg, 20 + aw + 15, fy + 55, 480 - aw - 35, 25, nullptr, this);
    append_ed->set_text(GetContentsGetAppendName(title), false);
    EasyStr conflict_text = Translation("On name conflict"), create_text = Translation("Create");
    int cw = qvk::get_text_width(XD, conflict_text) + 10, crw = qvk::get_text_width(XD, create_text) + 20;
    new qvk_button(XD, dlg, 20, fy + 85, cw, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, conflict_text, 0, BkCol);
    new qvk_button(XD, dlg, 480 - crw, fy + 85, crw, 25, qvk::modal_but_np, nullptr, BUTTON_TEXT, create_text,
                   ID_CREATE, BkCol);
    conflict_dd = new qvk_dropdown(XD, dlg, 20 + cw + 15, fy + 85, 480 - cw - crw - 45, 200, nullptr, this);
    // The order matters: the selected index is stored in LinkConflictAction and handed to
    // MakeContentLinks as its conflict value.
    for (const char *c : {"Skip", "Overwrite", "Rename new"}) conflict_dd->additem(Translation(c));
    conflict_dd->changesel(LinkConflictAction);
  }
  EasyStr last_link, folder;
  for (;;) {
    int result = qvk::show_modal_dialog(XD, dlg, true, folder_ed ? folder_ed->win : 0);
    // This test must stay ahead of the lines below, because without contents the pointers to the
    // controls are null.
    if (!has_contents) break;
    // The choice is kept even if the dialog is closed without Create. No selection counts as 2,
    // the renaming of the new link.
    LinkConflictAction = conflict_dd->selection < 0 ? 2 : conflict_dd->selection;
    if (result != ID_CREATE) break;
    folder = folder_ed->text;
    // Browse leaves a slash at the end of the field. It is cut so that the comparison with
    // CurrentFolder, which set_path stores without one, can succeed. A lone "/" is kept.
    if (folder.Length() > 1 && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
    EasyStr suffix = append_but->check_state ? EasyStr(" (") + append_ed->text + ")" : EasyStr();
    // The result is ignored because the folder may exist already; the attributes decide. They are
    // compared with -1 first, since -1 has the directory bit set too.
    CreateDirectory(folder, nullptr);
    int attr = GetFileAttributes(folder);
    if (attr == -1 || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
      Alert(Translation("Invalid directory"), Translation("Error"), MB_ICONEXCLAMATION);
      continue;
    }
    EasyStringList ticked;
    for (int i = 0; i < list->item_list.count; i++) {
      if (list->item_list[i].Data[0] == TICKED) ticked.Add(list->item_list[i].String);
    }
    last_link = MakeContentLinks(folder, ticked, suffix, LinkConflictAction);
    break;
  }
  qvk::destroy_modal_dialog(XD, dlg);
  // Folder is still empty if Create was not pressed. The list is read again first, because the new
  // link must be in it before it can be selected.
  if (folder.NotEmpty() && strcasecmp(folder, CurrentFolder) == 0) {
    set_path(CurrentFolder, true, true);
    if (last_link.NotEmpty()) dir_lv.select_item_by_name(GetFileNameFromPath(last_link));
  }
}

// Each group is a heading and its items, closed by an empty string, and an empty string in place
// of a heading ends the data. "A\0x\0y\0\0\0" becomes "A - x, y" and a blank line.
EasyStr TDiskManager::SearchResultText(const char *buf, int len) {
  EasyStr text;
  const char *p = buf, *end = buf + len;
  while (p < end && *p) {
    EasyStr group = p;
    p += strlen(p) + 1;
    bool first = true;
    while (p < end && *p) {
      group += EasyStr(first ? " - " : ", ") + p;
      first = false;
      p += strlen(p) + 1;
    }
    text += group + "\n\n";
    p++;  // the empty string that closes the group
  }
  return text;
}

int TDiskManager::diag_but_np(qvk_button *b, int mess, int *) {
  TDiskManager *This = static_cast<TDiskManager *>(b->owner);
  if (mess != BN_CLICKED) return 0;
  if (b->id == ID_GO) {
    qvk_textdisplay *results = static_cast<qvk_textdisplay *>(qvk::find(b->parent_win, ID_RESULTS));
    qvk_edit *field = static_cast<qvk_edit *>(qvk::find(b->parent_win, ID_SEARCH_FIELD));
    if (!results || !field || field->text.Empty()) return 0;
    const int size = 65536;
    char *buf = static_cast<char *>(malloc(size));
    if (!buf) return 0;
    GetContents_SearchDatabase(field->text, buf, size);
    // The text is a string of its own, so the buffer can be freed before the text is shown.
    EasyStr text = SearchResultText(buf, size);
    free(buf);
    results->scrollto(0);
    results->set_text(text);
    results->draw(true);
  } else if (b->id == ID_BROWSE) {
    qvk_edit *field = static_cast<qvk_edit *>(qvk::find(b->parent_win, ID_FOLDER));
    if (!field) return 0;
    // The button looks pressed for as long as the folder selector is open.
    b->set_check(true);
    fileselect.set_corner_icon(&Ico16, 0);
    EasyStr folder = fileselect.choose(XD, field->text, "", Translation("Pick a Folder"),
                                       FSM_CHOOSE_FOLDER | FSM_CONFIRMCREATE, folder_parse_routine, "");
    if (folder.NotEmpty()) {
      if (folder.Length() > 1 && folder.RightChar() == '/') folder = folder.Lefts(folder.Length() - 1);
      field->set_text(folder + "/", false);
    }
    b->set_check(false);
  }
  (void)This;
  return 0;
}

// Return in the search field acts as a click on Go, so both ways run the same search.
int TDiskManager::diag_ed_np(qvk_edit *ed, int mess, int) {
  if (mess != EDN_RETURN) return 0;
  qvk_button *go = static_cast<qvk_button *>(qvk::find(ed->parent_win, ID_GO));
  int data[1] = {1};
  if (go) diag_but_np(go, BN_CLICKED, data);
  return 0;
}

void TDiskManager::ShowDatabaseDiag() {
  if (!GetContentsCheckExist()) return;
  qvk::load_res(XD);
  int font_h = qvk::font ? qvk::font->ascent + qvk::font->descent : 13;
  Window dlg = qvk::create_modal_dialog(XD, 600, font_h + 360, Translation("Search Disk Image Database"), false);
  if (!dlg) {
    // load_res has already run, so this early way out needs its own free_res, like the normal end.
    qvk::free_res(XD);
    return;
  }
  EasyStr search_text = Translation("Search for"), go_text = Translation("Go");
  int lw = qvk::get_text_width(XD, search_text) + 10, gw = qvk::get_text_width(XD, go_text) + 20;
  new qvk_button(XD, dlg, 10, 10, lw, 25, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, search_text, 0, BkCol);
  new qvk_button(XD, dlg, 600 - 10 - gw, 10, gw, 25, diag_but_np, this, BUTTON_TEXT, go_text, ID_GO, BkCol);
  // The field fills the space between label and button. With lw at 80 and gw at 40 it starts at
  // 105, is 435 wide and ends at 540, ten short of the button at 550.
  qvk_edit *field = new qvk_edit(XD, dlg, 10 + lw + 15, 10, 600 - 10 - gw - 10 - (10 + lw + 15), 25, diag_ed_np, this);
  field->id = ID_SEARCH_FIELD;
  qvk_textdisplay *results = new qvk_textdisplay();
  results->can_delete = true;
  results->create(XD, dlg, 10, 40, 580, 300, qvk::col_white, true);
  results->id = ID_RESULTS;
  EasyStr see = Translation("To download disks see Vemra's ");
  int sw = qvk::get_text_width(XD, see);
  new qvk_button(XD, dlg, 10, 350, sw, font_h + 4, nullptr, this, BUTTON_TEXT | BUTTON_LABEL, see, 0, BkCol);
  EasyStr links = Translation("links page");
  new qvk_button(XD, dlg, 10 + sw, 350, qvk::get_text_width(XD, links) + 4, font_h + 4, hyperlink_np, this,
                 BUTTON_TEXT | BUTTON_LINK, links, 0, BkCol);
  qvk::show_modal_dialog(XD, dlg, true, field->win);
  qvk::destroy_modal_dialog(XD, dlg);
  qvk::free_res(XD);
}
