/*
 * Shows an information window with a list of pages on the left and a panel on the right. Show
 * fills the list from kPages, leaving out pages whose file is not in RunDir, and CreatePage fills
 * the panel with a text file, the links or the about text. Choosing another entry destroys the
 * panel's children before the next page is built, so the controls live as long as one page. Page
 * holds the id of the page shown and is kept in the config file. Text pages share Readme and a
 * search box, with SearchPos marking where the next search starts.
 */
#include "dialogs/infobox.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/mainwin.h"
#include "app/shell.h"
#include "app/xgui.h"
#include "dialogs/dialog_util.h"
#include "machine/shell_services.h"
#include "support/configstorefile.h"
#include "support/translate.h"
#include "video/host/xshell.h"

TGeneralInfo InfoBox;

namespace {

// W is the width of the panel alone; Show adds the width of the page list to it.
const int W = 500, H = 460;
const int ID_PANEL = -4, ID_LIST = 60000, ID_FIND = 500, ID_SEARCH = 501, ID_THANKS_LABEL = -59,
          ID_WEB_LINK = -56;
const int PAGE_ABOUT = 0, PAGE_LINKS = 2;
// The longest line of the news file; longer ones are not taken.
const size_t MAX_LINE = 4999;

const char *const kHomePage = "http://vemra.example.org/";

struct PageInfo {
  int id, icon;  // icon: the list item's icon value, its number in the 16-pixel strip + 101
  const char *file;  // the text file shown, null for the built-in pages
  // True when single line breaks are to be turned into spaces, so that the text wraps to the
  // panel's width.
  bool join;
};
// In list order.
const PageInfo kPages[] = {{4, 135, "README", true},  {3, 135, "win32.help", false},
                           {7, 136, "FAQ", false},    {PAGE_ABOUT, 111, nullptr, false},
                           {PAGE_LINKS, 134, nullptr, false}, {5, 127, "disk image howto.txt", false}};

const char *const kThanks[] = {
    "Everyone who wrote in with reports of programs that did not run",
    "The authors of the free TOS replacement that boots without a ROM from the machine",
    "The writers of the documents that describe the ST's chips",
    "The testers of every version",
};

struct BuiltInLink {
  const char *title, *address;
};
const BuiltInLink kLinks[] = {{"Vemra Home Page", kHomePage},
                              {"Vemra Downloads", "http://vemra.example.org/download/"},
                              {"Vemra News", "http://vemra.example.org/news/"}};

EasyStr page_title(const PageInfo &p) {
  switch (p.id) {
    case 4: return EasyStr("X ") + Translation("Readme");
    case 3: return EasyStr("Win32 ") + Translation("Readme");
    case 7: return EasyStr("FAQ");
    case PAGE_ABOUT: return Translation("About");
    case PAGE_LINKS: return Translation("Links");
  }
  return EasyStr("Disk Image Howto");
}

// The built-in pages need no file and are always listed, which lets Show fall back on About.
bool listed(const PageInfo &p) { return !p.file || access(RunDir + "/" + p.file, F_OK) == 0; }

// One line of the news file without its line end; false at the end of the file. A line
// longer than the longest taken is passed over whole.
bool read_line(FILE *f, std::string &line) {
  for (;;) {
    line.clear();
    int c;
    bool any = false;
    while ((c = fgetc(f)) != EOF && c != '\n') {
      any = true;
      line += char(c);
    }
    // An empty line has read its '\n', so c is not EOF and the line is returned empty. A last line
    // without '\n' is returned as well.
    if (!any && c == EOF) return false;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines with a zero byte are passed over too, as the caller hands them on as C strings, which
    // would end there.
    if (line.size() <= MAX_LINE && line.find('\0') == std::string::npos) return true;
  }
}

}  // namespace

// Joins the lines of a paragraph in place, without changing the length. "one\ntwo\n\nthree"
// becomes "one two\n\nthree": the first break turns into a space, while the pair stays because
// each break has another one next to it. Breaks at the start or end of the text and before a line
// that begins with '.' stay as well. In "\r\n" both characters become spaces.
void join_text_lines(char *t) {
  for (char *p = t; *p; p++) {
    if (*p != '\n') continue;
    char *before = p > t && p[-1] == '\r' ? p - 1 : p;
    bool after_break = before > t && before[-1] == '\n';
    char next = p[1] == '\r' ? p[2] : p[1];
    if (after_break || before == t || next == '\n' || next == '.' || next == 0) continue;
    *p = ' ';
    *before = ' ';
  }
}

TGeneralInfo::TGeneralInfo() { Section = "GeneralInfo"; }

TGeneralInfo::~TGeneralInfo() { Hide(); }

void TGeneralInfo::Show() {
  if (Handle) return;
  PageList.item_list.DeleteAll();
  PageList.icon_mode = 1;
  PageList.icon_group = &Ico16;
  int sel = -1;
  for (const PageInfo &p : kPages) {
    if (!listed(p)) continue;
    // Data[0] is the icon and Data[1] the page id; the selection handler reads the id back from
    // there.
    int i = PageList.item_list.Add(page_title(p), long(p.icon), long(p.id));
    if (p.id == Page) sel = i;
  }
  // The window's width depends on the longest title, so the list has to be filled before the
  // window is opened.
  const int w = PageList.get_max_width(XD);
  if (StandardShow(w + W, H, Translation("General Info"), 10, 0, HideOnCloseWinProc<TGeneralInfo>)) return;
  // The saved page may not be in the list, for example when its file has gone; About is shown
  // instead.
  if (sel < 0) {
    Page = PAGE_ABOUT;
    for (int i = 0; i < PageList.item_list.count; i++) {
      if (PageList.item_list[i].Data[1] == PAGE_ABOUT) sel = i;
    }
  }
  PageList.selection = sel;
  PageList.create(XD, Handle, 0, 0, w, H, listview_notify_proc, this);
  PageList.id = ID_LIST;
  PagePanel.create(XD, Handle, w, 0, W, H, nullptr, this, BUTTON_LABEL, "", ID_PANEL, qvk::col_bk);
  CreatePage(Page);
  if (InfBut) InfBut->set_check(true);
  XMapWindow(XD, Handle);
}

void TGeneralInfo::Hide() {
  if (!Handle) return;
  StandardHide();
  if (InfBut) InfBut->set_check(false);
}

bool TGeneralInfo::ToggleVisible() { return ToggleDialog(*this); }

// Builds into the panel without clearing it, so the caller has to remove the old page first. An id
// that is not in kPages leaves the panel empty.
void TGeneralInfo::CreatePage(int page) {
  for (const PageInfo &p : kPages) {
    if (p.id != page) continue;
    if (p.file) {
      ShowTheReadme(p.file, p.join);
    } else if (page == PAGE_LINKS) {
      CreateLinksPage();
    } else {
      CreateAboutPage();
    }
  }
}

void TGeneralInfo::CreateAboutPage() {
  EasyStr text = EasyStr("Vemra Engine v") + vemr_version_text + "\n" + "Built " + __DATE__ + "\n" +
                 "Written by the Vemra developers";
  if (TranslateBuf) text += EasyStr("\n\n") + Translation("Translation by [Your Name]");
  XFontStruct *f = qvk::font;
  AboutText.border_width = 0;
  AboutText.margin = 0;
  AboutText.line_height = f ? f->ascent + f->descent + 2 : 15;
  AboutText.set_text(text);
  // The text is wrapped before its control exists, because the number of lines sets the control's
  // height. The font, margin and line height have to be set by then.
  int lines = AboutText.wordwrap(W - 20, f, 2000000000);
  int th = lines * AboutText.line_height;
  AboutText.create(XD, PagePanel.win, 10, 10, W - 20, th, qvk::col_bk);
  AboutText.draw();

  qvk_button *thanks = new qvk_button(XD, PagePanel.win, 10, th + 20, 0, 0, nullptr, this,
                                      BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT, Translation("Thanks To"),
                                      ID_THANKS_LABEL, qvk::col_bk);
  int ty = thanks->y + thanks->h;
  EasyStr list;
  for (const char *t : kThanks) list += EasyStr(t) + "\n";
  ThanksText.set_text(list);
  // Takes the height that the about text leaves: with th at 60 the box is 330 high, and the home
  // page link goes below it.
  ThanksText.create(XD, PagePanel.win, 10, ty, W - 20, H - th - 70, qvk::col_white);
  ThanksText.draw();
  new qvk_button(XD, PagePanel.win, 10, ty + ThanksText.h + 10, 0, 0, hyperlink_np, this,
                 BUTTON_TEXT | BUTTON_LINK, kHomePage, ID_WEB_LINK, qvk::col_bk);
}

void TGeneralInfo::CreateLinksPage() {
  LinksArea.create(XD, PagePanel.win, 1, 1, W - 2, H - 2, nullptr, this);
  EasyStringList titles, addresses;
  GetHyperlinkLists(titles, addresses);
  int y = 10;
  for (int i = 0; i < titles.count; i++) {
    bool heading = titles[i].NumData && titles[i].Data[0] == 1;
    if (heading) y += 10;
    // A link's button text is the title and the address with "|" between them; a heading has its
    // title alone and no click handler.
    EasyStr text = heading ? EasyStr(titles[i].String) : EasyStr(titles[i].String) + "|" + addresses[i].String;
    qvk_button *b = new qvk_button(XD, LinksArea.win, 10, y, 0, 0, heading ? nullptr : hyperlink_np, this,
                                   BUTTON_TEXT | (heading ? BUTTON_LABEL : BUTTON_LINK), text, -1, qvk::col_bk);
    y += b->h + 5;
  }
  LinksArea.adjust();
}

// Fills two lists that belong together by index, so every title gets an address, if only an empty
// one for a heading. Sorting is switched off in both because it would break the pairs. Without the
// news file the built-in links are all there is.
void TGeneralInfo::GetHyperlinkLists(EasyStringList &titles, EasyStringList &addresses) {
  titles.DeleteAll();
  addresses.DeleteAll();
  titles.sort1 = titles.sort2 = addresses.sort1 = addresses.sort2 = eslNoSort;
  for (const BuiltInLink &l : kLinks) {
    titles.Add(Translation(l.title), 0);
    addresses.Add(l.address);
  }
  FILE *f = fopen(RunDir + "/vemra.new", "rb");
  if (!f) return;
  std::string line;
  bool in_links = false;
  while (read_line(f, line)) {
    if (!in_links) {
      // Everything up to and including the "[LINKS]" line is passed over.
      in_links = line.compare(0, 7, "[LINKS]") == 0;
      continue;
    }
    if (line.compare(0, 10, "[LINKSEND]") == 0) break;
    if (line.empty()) continue;
    // Three dots mark a heading: "...Programs" is added as "Programs" with the value 1, which
    // CreateLinksPage tests for.
    if (line.compare(0, 3, "...") == 0) {
      titles.Add(line.c_str() + 3, 1);
      addresses.Add("");
      continue;
    }
    std::string address;
    // The address has to be on the line right after its title. Blank lines are skipped between
    // entries, but here one would be taken as the address.
    if (!read_line(f, address)) break;  // a title without its address is left out
    titles.Add(line.c_str(), 0);
    addresses.Add(address.c_str());
  }
  fclose(f);
}

void TGeneralInfo::ShowTheReadme(const char *file_name, bool join_lines) {
  std::string text;
  if (FILE *f = fopen(RunDir + "/" + file_name, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    Readme.set_text(text.c_str());
  }
  // Works directly on the text that Readme holds, so it has to come after set_text and before the
  // text is wrapped and drawn.
  if (join_lines) join_text_lines(Readme.text);
  Readme.highlight_lines.NumItems = 0;
  // The search controls are built once per panel filling; they go when a change of page destroys
  // the panel's children.
  if (!qvk::find(PagePanel.win, ID_FIND)) {
    qvk_button *label = new qvk_button(XD, PagePanel.win, 5, 5, 0, 25, nullptr, this,
                                       BUTTON_TEXT | BUTTON_LABEL | BUTTON_ALIGN_LEFT, Translation("Search"), -1,
                                       qvk::col_bk);
    EasyStr find = Translation("Find");
    int fw = qvk::get_text_width(XD, find) + 8;
    new qvk_button(XD, PagePanel.win, W - 5 - fw, 5, fw, 25, button_notifyproc, this, BUTTON_TEXT, find, ID_FIND,
                   qvk::col_bk);
    int ex = label->x + label->w + 5;
    // The box takes the width between the label and the Find button, with a gap of 5 pixels on
    // both sides.
    SearchEd.create(XD, PagePanel.win, ex, 5, W - 5 - fw - 5 - ex, 25, edit_notify_proc, this);
    SearchEd.id = ID_SEARCH;
    SearchEd.set_text(GetCSFStr("Info", "SearchText", "", INIFile), false);
  }
  Readme.create(XD, PagePanel.win, 5, 35, W - 10, H - 40, qvk::col_white, true);
  Readme.draw();
  SearchPos = 0;
}

// Finds the next match from SearchPos on, ignoring case, and starts once more from the top if
// there is none. Both texts are copied and put in capitals byte by byte, so a position in the copy
// is also valid in Readme.text.
bool TGeneralInfo::Search() {
  if (SearchEd.text.Empty() || !Readme.win) return false;
  std::string doc = Readme.text.c_str(), what = SearchEd.text.c_str();
  for (char &c : doc) c = char(toupper((unsigned char)c));
  for (char &c : what) c = char(toupper((unsigned char)c));
  size_t at = doc.find(what, size_t(SearchPos) < doc.size() ? size_t(SearchPos) : doc.size());
  if (at == std::string::npos && SearchPos > 0) at = doc.find(what);
  if (at == std::string::npos) return false;
  // The line lookup needs the line starts, which are there once the text has been wrapped.
  if (!Readme.wrapped) Readme.draw();
  int line = Readme.get_line_from_character_index(int(at));
  Readme.highlight_lines.NumItems = 0;
  Readme.highlight_lines.Add(line);
  Readme.scrollto((line > 3 ? line - 3 : 0) * Readme.line_height);
  Readme.draw();
  SearchPos = int(at) + 1;
  if (line + 1 < Readme.line_count && line + 1 < Readme.line_starts.NumItems) {
    int next = Readme.line_starts[line + 1];
    // Goes on at the next line, so several matches on one line count as one stop. With a match at
    // 120 and the next line starting at 160, SearchPos goes from 121 to 160. On the last line it
    // stays just past the start of the match.
    if (next > SearchPos) SearchPos = next;
  }
  return true;
}

int TGeneralInfo::listview_notify_proc(qvk_listview *lv, int mess, long) {
  TGeneralInfo *g = static_cast<TGeneralInfo *>(lv->owner);
  if (mess != LVN_SELCHANGE && mess != LVN_SELCHANGE_MOUSE) return 0;
  if (lv->selection < 0 || lv->selection >= lv->item_list.count) return 0;
  int page = int(lv->item_list[lv->selection].Data[1]);
  // Choosing the page already shown does nothing, so its scroll position and search are kept.
  if (page == g->Page) return 0;
  qvk::destroy_children_of(g->PagePanel.win);
  g->Page = page;
  g->CreatePage(page);
  return 0;
}

int TGeneralInfo::button_notifyproc(qvk_button *b, int mess, int *) {
  if (mess == BN_CLICKED && b->id == ID_FIND) {
    TGeneralInfo *g = static_cast<TGeneralInfo *>(b->owner);
    // Find takes the same path as the Return key in the search box.
    edit_notify_proc(&g->SearchEd, EDN_RETURN, 0);
  }
  return 0;
}

int TGeneralInfo::edit_notify_proc(qvk_edit *ed, int mess, int) {
  TGeneralInfo *g = static_cast<TGeneralInfo *>(ed->owner);
  if (mess == EDN_CHANGE) {
    // The search text is stored at each change, so ShowTheReadme can put it back when it builds a
    // new box. A changed text is searched from the top.
    WriteCSFStr("Info", "SearchText", ed->text, INIFile);
    g->SearchPos = 0;
  } else if (mess == EDN_RETURN) {
    g->Search();
  }
  return 0;
}

void TGeneralInfo::LoadData(bool first_load, ConfigStoreFile *file, bool *) {
  // Later loads leave the window and its page as they are.
  if (!first_load) return;
  Hide();
  LoadPosition(file);
  // Has to be read before Show, which picks the list entry and builds the panel from Page.
  Page = file->GetInt(Section, "Page", Page);
  if (file->GetInt(Section, "Visible", 0)) Show();
}

void TGeneralInfo::SaveData(bool final_save, ConfigStoreFile *file) {
  SavePosition(final_save, file);
  file->SetInt(Section, "Page", Page);
}
