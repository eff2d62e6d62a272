// The folder view: what it lists, and its file operations driven as a user
// would, by keys, menus and drags, with the prompts and questions answered.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/tempdir.h"
#include "gui_fixture.h"
#include "toolkit/dir_lv.h"
#include "toolkit/edit.h"
#include "toolkit/file_tree.h"
#include "widget_recorder.h"

namespace {

struct Notice {
  int action, stage;
  std::string from, to;
  bool success;
};
Messages g_dl;
std::vector<Notice> g_notices;
int dl_np(qvk_dir_lv*, int mess, long data) {
  if (mess == DLVN_CONTENTSCHANGE) {
    auto* c = reinterpret_cast<dlv_ccn_struct*>(data);
    g_notices.push_back({c->action, c->stage, c->from.c_str(), c->to.c_str(), c->success});
  }
  if (mess != DLVN_TYPEMATCH) g_dl.push_back({mess, mess == DLVN_SELCHANGE ? data : 0});
  return 0;
}

bool exists(const std::string& p) { return path_taken(p.c_str()); }

class FolderViewTest : public GuiTest {
 protected:
  TempDir dir;
  qvk_dir_lv dl;
  std::string base;
  void SetUp() override {
    GuiTest::SetUp();
    if (!d) return;
    g_dl.clear();
    g_notices.clear();
    base = dir / "base";
    dir.Write("base/DISK.ST", "disk");
    dir.Write("base/x.st", "x");
    dir.Write("base/y.st", "y");
    dir.Write("base/readme", "no extension");
    dir.Write("base/notes.txt", "other type");
    dir.Write("base/sub/a.st", "inner a");
    dir.Write("base/sub/deeper/z.st", "z");
    dir.Write("outside/secret.st", "secret");
    symlink((base + "/x.st").c_str(), (base + "/game.lnk").c_str());
    symlink((base + "/gone.st").c_str(), (base + "/broken.st").c_str());
    symlink((dir / "outside").c_str(), (base + "/out").c_str());
    chmod((base + "/y.st").c_str(), 0444);
    dl.type_list.Add("Parent Directory", 0);
    dl.type_list.Add("", 1, 2, 3);
    dl.type_list.Add(4, "st", 10, 11, 12, 13);
    dl.folder = base.c_str();
    dl.base_folder = base.c_str();
    make_top(400, 400);
  }
  void TearDown() override {
    clear_steps();
    GuiTest::TearDown();
  }
  void create() {
    dl.create(d, top, 10, 10, 300, 300, dl_np, this);
    XSetInputFocus(d, dl.lv.win, RevertToParent, CurrentTime);
    xs.pump(40);
  }
  int index_of(const std::string& name) {
    for (int i = 0; i < dl.sl.count; i++) {
      if (std::string(dl.get_item_name(i).c_str()) == name) return i;
    }
    return -1;
  }
  std::vector<std::string> names() {
    std::vector<std::string> n;
    for (int i = 0; i < dl.sl.count; i++) n.push_back(dl.get_item_name(i).c_str());
    return n;
  }
  int row_y(int i) { return 1 + i * dl.lv.item_height + dl.lv.item_height / 2 - dl.lv.scroll_y; }
  std::string title(Window w) { return window_title(d, w); }
  // Steps answering the dialogs that open: a prompt gets a text, a question a button.
  std::vector<std::string> seen;
  std::function<void()> type_answer(std::string text) {
    return [this, text] {
      // The prompt's field: the last edit field made.
      qvk* field = nullptr;
      for (qvk* q = qvk::first_qvk; q; q = q->next) {
        if (q->display && q->destroy_proc == qvk_edit::destroy) field = q;
      }
      if (!field) {
        seen.push_back("no prompt");
        return;
      }
      seen.push_back(title(field->parent_win));
      XSetInputFocus(d, field->win, RevertToParent, CurrentTime);
      xs.key(XK_a, ControlMask);
      xs.key(XK_BackSpace);
      xs.type(text.c_str());
      xs.key(XK_Return);
    };
  }
  std::function<void()> press(std::string button) {
    return [this, button] {
      Window dlg = 0;
      for (qvk* q = qvk::first_qvk; q; q = q->next) {
        auto* b = static_cast<qvk_button*>(q);
        if (q->display && q->destroy_proc == qvk_button::destroy && std::string(b->text.c_str()) == button) {
          dlg = q->parent_win;
          seen.push_back(title(dlg));
          xs.click(q->win, 10, 10);
          return;
        }
      }
      seen.push_back("no button " + button);
    };
  }
  void answers(std::initializer_list<std::function<void()>> steps) {
    seen.clear();
    script_steps({[] {}, [] {}});
    for (auto& s : steps) {
      script_steps_add(s);
      script_steps_add([] {});
    }
  }
  void select(const std::string& name) {
    XSetInputFocus(d, dl.lv.win, RevertToParent, CurrentTime);
    dl.lv.changesel(index_of(name));
    xs.pump(20);
  }
  void drag(int from_row, int to_x, int to_y, int button) {
    usleep(250000);  // not a double click with the drag before
    xs.move_to(dl.lv.win, 40, row_y(from_row));
    xs.press(button);
    xs.pump(20);
    xs.move_to(dl.lv.win, 40, row_y(from_row) + 6);
    xs.pump(20);
    xs.move_to(dl.lv.win, to_x, to_y);
    xs.pump(20);
    xs.release(button);
    xs.pump(60);
  }
};

}  // namespace

TEST_F(FolderViewTest, ListsFoldersTypesLinksAndReadOnlyFiles) {
  create();
  // In the base folder there is no parent link; the link to a folder outside
  // is a folder link, the broken link is left out, and files of no registered
  // type are not listed.
  EXPECT_EQ(names(), (std::vector<std::string>{"out", "sub", "DISK", "game", "x", "y"}));
  struct Item {
    const char* name;
    long icon, kind, flags;
  } const items[] = {{"out", 2, DLV_KIND_FOLDER, DLV_LINK},
                     {"sub", 1, DLV_KIND_FOLDER, 0},
                     {"DISK", 10, DLV_KIND_FILE, DLV_FLAG_FILE},
                     {"game", 11, DLV_KIND_FILE, DLV_LINK | DLV_FLAG_FILE},
                     {"x", 10, DLV_KIND_FILE, DLV_FLAG_FILE}};
  for (const Item& it : items) {
    int i = index_of(it.name);
    ASSERT_GE(i, 0) << it.name;
    EXPECT_EQ(dl.sl[i].Data[0], it.icon + 101) << it.name;
    EXPECT_EQ(dl.sl[i].Data[1], it.kind) << it.name;
    EXPECT_EQ(dl.sl[i].Data[3], it.flags) << it.name;
  }
  if (geteuid() != 0) {
    EXPECT_EQ(dl.sl[index_of("y")].Data[0], 13 + 101);  // root may write anything
  }
  EXPECT_EQ(std::string(dl.get_item_path(index_of("game"), true).c_str()), base + "/x.st");
  // Broken links when asked for: a file of the type its name gives, with the broken-link icon.
  dl.show_broken_links = true;
  dl.refresh_fol();
  ASSERT_GE(index_of("broken"), 0);
  EXPECT_EQ(dl.sl[index_of("broken")].Data[0], 12 + 101);
  EXPECT_EQ(dl.sl[index_of("broken")].Data[3], DLV_BROKEN_LINK | DLV_FLAG_FILE);
  dl.show_broken_links = false;
  dl.refresh_fol();
  // Opening a folder by double click: the parent link is item 0 and leads back.
  xs.click(dl.lv.win, 40, row_y(index_of("sub")));
  xs.click(dl.lv.win, 40, row_y(index_of("sub")));
  xs.pump(40);
  EXPECT_EQ(std::string(dl.folder.c_str()), base + "/sub");
  EXPECT_EQ(names(), (std::vector<std::string>{"Parent Directory", "deeper", "a"}));
  EXPECT_EQ(dl.lv.selection, 0);
  xs.key(XK_Return);
  xs.pump(40);
  EXPECT_EQ(std::string(dl.folder.c_str()), base);
  xs.screenshot("folder_view");
}

TEST_F(FolderViewTest, RenameAndNewFolderNeverReplaceOrLeave) {
  create();
  struct Case {
    const char* what;
    const char* item;
    const char* typed;
    const char* answer;  // button of the question that follows, or null
    std::vector<std::string> dialogs;
    const char* exists_after;
    bool success;
  } const cases[] = {
      {"x.st to z", "x", "z", nullptr, {"Enter Name"}, "z.st", true},
      {"onto an existing name, No", "z", "y", "No", {"Enter Name", "Overwrite File?"}, "z.st", false},
      {"with a slash", "z", "../escaped", "Okay", {"Enter Name", "Error"}, "z.st", false},
      {"dot dot", "z", "..", "Okay", {"Enter Name", "Error"}, "z.st", false},
  };
  for (const Case& c : cases) {
    g_notices.clear();
    select(c.item);
    if (c.answer) {
      answers({type_answer(c.typed), press(c.answer)});
    } else {
      answers({type_answer(c.typed)});
    }
    xs.key(XK_F2);
    xs.pump(900);
    clear_steps();
    EXPECT_EQ(seen, c.dialogs) << c.what;
    EXPECT_TRUE(exists(base + "/" + c.exists_after)) << c.what;
    bool told = !g_notices.empty() && g_notices.back().stage == 1;
    if (c.dialogs.size() == 2 && std::string(c.answer) == "Okay") {
      EXPECT_TRUE(g_notices.empty()) << c.what;  // refused before anything was tried
    } else {
      ASSERT_TRUE(told) << c.what;
      EXPECT_EQ(g_notices.back().success, c.success) << c.what;
    }
  }
  EXPECT_EQ(TempDir::Read(base + "/y.st"), "y");
  EXPECT_FALSE(exists(dir / "escaped.st"));
  // Onto an existing name with Yes: that file is replaced, having been asked.
  select("z");
  answers({type_answer("y"), press("Yes")});
  xs.key(XK_F2);
  xs.pump(900);
  EXPECT_EQ(TempDir::Read(base + "/y.st"), "x");
  EXPECT_FALSE(exists(base + "/z.st"));
  // A new folder inside a folder reached through a link that leads out of the
  // base folder is refused.
  dl.folder = (base + "/out").c_str();
  dl.refresh_fol();
  answers({type_answer("planted"), press("Okay")});
  xs.click(dl.lv.win, 40, row_y(1), 3);
  xs.pump(100);
  ASSERT_NE(dl.popup.window, 0u);
  std::vector<std::string> menu;
  for (int i = 0; i < dl.popup.menu.count; i++) menu.push_back(dl.popup.menu[i].String);
  EXPECT_EQ(menu, (std::vector<std::string>{"Delete  (DEL)", "Rename  (F2)", "-", "Refresh  (ESC)", "-", "New Folder"}));
  xs.screenshot("folder_view_menu");
  xs.click(dl.popup.window, 20, 1 + 5 * dl.popup.item_height + 5);
  xs.pump(900);
  EXPECT_EQ(seen, (std::vector<std::string>{"Enter Name", "Error"}));
  EXPECT_FALSE(exists(dir / "outside/planted"));
  // Inside the base folder the same makes it, and selects it.
  dl.folder = base.c_str();
  dl.refresh_fol();
  answers({type_answer("made")});
  xs.click(dl.lv.win, 40, 280, 3);
  xs.pump(100);
  ASSERT_NE(dl.popup.window, 0u);
  xs.click(dl.popup.window, 20, 1 + 2 * dl.popup.item_height + 5);
  xs.pump(900);
  EXPECT_TRUE(exists(base + "/made"));
  EXPECT_EQ(std::string(dl.get_item_name(dl.lv.selection).c_str()), "made");
}

TEST_F(FolderViewTest, DeleteAsksAndMovesTheSelection) {
  create();
  int last = dl.sl.count - 1;
  select("y");
  ASSERT_EQ(dl.lv.selection, last);
  chmod((base + "/y.st").c_str(), 0644);
  answers({press("Yes")});
  xs.key(XK_Delete);
  xs.pump(700);
  EXPECT_FALSE(exists(base + "/y.st"));
  EXPECT_EQ(std::string(dl.get_item_name(dl.lv.selection).c_str()), "x");
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_TRUE(g_notices[1].success);
  EXPECT_EQ(of_kind(g_dl, DLVN_ITEM_DELETED).size(), 1u);
  // A folder with all it holds; No first keeps it.
  select("sub");
  answers({press("No")});
  xs.key(XK_Delete);
  xs.pump(600);
  EXPECT_TRUE(exists(base + "/sub/deeper/z.st"));
  answers({press("Yes")});
  xs.key(XK_Delete);
  xs.pump(600);
  EXPECT_FALSE(exists(base + "/sub"));
  // A folder that is a link loses only the link.
  select("out");
  answers({press("Yes")});
  xs.key(XK_Delete);
  xs.pump(600);
  EXPECT_FALSE(exists(base + "/out"));
  EXPECT_TRUE(exists(dir / "outside/secret.st"));
}

TEST_F(FolderViewTest, DraggingMovesCopiesAndLinks) {
  create();
  int sub = index_of("sub");
  // Button 1 onto a folder moves the file there.
  drag(index_of("x"), 40, row_y(sub), 1);
  EXPECT_FALSE(exists(base + "/x.st"));
  EXPECT_EQ(TempDir::Read(base + "/sub/x.st"), "x");
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[1].action, 1);
  EXPECT_TRUE(g_notices[1].success);
  // Onto a file or the empty area nothing moves.
  int files = dl.sl.count;
  drag(index_of("DISK"), 40, row_y(index_of("y")), 1);
  drag(index_of("DISK"), 40, 290, 1);
  EXPECT_EQ(dl.sl.count, files);
  EXPECT_TRUE(exists(base + "/DISK.ST"));
  // A move onto a name that is already there asks; No leaves both.
  dir.Write("base/sub/DISK.ST", "other");
  g_notices.clear();
  answers({press("No")});
  drag(index_of("DISK"), 40, row_y(index_of("sub")), 1);
  xs.pump(600);
  EXPECT_EQ(TempDir::Read(base + "/DISK.ST"), "disk");
  EXPECT_EQ(TempDir::Read(base + "/sub/DISK.ST"), "other");
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_FALSE(g_notices[1].success);
  // Button 3 within the folder offers no move; Copy Here makes a (2) copy.
  g_dl.clear();
  drag(index_of("DISK"), 40, 290, 3);
  ASSERT_NE(dl.popup.window, 0u);
  std::vector<std::string> menu;
  for (int i = 0; i < dl.popup.menu.count; i++) menu.push_back(dl.popup.menu[i].String);
  EXPECT_EQ(menu, (std::vector<std::string>{"Copy Here", "Link Here", "-", "Cancel"}));
  xs.click(dl.popup.window, 20, 1 + dl.popup.item_height / 2);
  xs.pump(60);
  EXPECT_EQ(TempDir::Read(base + "/DISK (2).ST"), "disk");
  // A link dragged with button 3 onto a folder offers the target's moves too.
  symlink((base + "/DISK.ST").c_str(), (base + "/disk.lnk").c_str());
  dl.refresh_fol();
  drag(index_of("disk"), 40, row_y(index_of("sub")), 3);
  ASSERT_NE(dl.popup.window, 0u);
  menu.clear();
  for (int i = 0; i < dl.popup.menu.count; i++) menu.push_back(dl.popup.menu[i].String);
  EXPECT_EQ(menu, (std::vector<std::string>{"Move Target Here", "Copy Target Here", "-", "Move Link Here",
                                            "Copy Link Here", "-", "Cancel"}));
  // Copy Target Here: the file it points to is copied into the folder.
  xs.click(dl.popup.window, 20, 1 + dl.popup.item_height + dl.popup.item_height / 2);
  xs.pump(60);
  EXPECT_EQ(TempDir::Read(base + "/sub/DISK (2).ST"), "disk");
  // A folder cannot be moved into a folder of its own.
  g_notices.clear();
  answers({press("Okay")});
  EXPECT_EQ(std::string(dl.movecopylink_item(1, (base + "/sub").c_str(), (base + "/sub/deeper").c_str()).c_str()), "");
  xs.pump(300);
  EXPECT_TRUE(exists(base + "/sub/deeper/z.st"));
}

TEST_F(FolderViewTest, AMoveAcrossFileSystemsCopiesChecksThenDeletes) {
  struct stat a, b;
  if (stat("/dev/shm", &a) != 0 || stat(dir.path.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  char tmpl[] = "/dev/shm/vemra-move-XXXXXX";
  std::string other = mkdtemp(tmpl);
  std::string src = other + "/tree";
  mkdir(src.c_str(), 0777);
  TempDir::Read("");
  FILE* f = fopen((src + "/file.st").c_str(), "wb");
  std::string big(300000, 'q');
  fwrite(big.data(), 1, big.size(), f);
  fclose(f);
  symlink("file.st", (src + "/link.st").c_str());
  create();
  EasyStr moved = dl.movecopylink_item(1, src.c_str(), base.c_str());
  EXPECT_EQ(std::string(moved.c_str()), base + "/tree");
  EXPECT_FALSE(exists(src));
  EXPECT_EQ(TempDir::Read(base + "/tree/file.st"), big);
  char target[64] = {};
  EXPECT_EQ(readlink((base + "/tree/link.st").c_str(), target, sizeof target - 1), 7);
  EXPECT_STREQ(target, "file.st");
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_TRUE(g_notices[1].success);
  remove_tree(other.c_str());
}

TEST_F(FolderViewTest, ReadOnlyViewsChangeNothing) {
  dl.read_only = true;
  create();
  select("x");
  xs.key(XK_Delete);
  xs.key(XK_F2);
  xs.pump(300);
  EXPECT_TRUE(exists(base + "/x.st"));
  xs.click(dl.lv.win, 40, row_y(index_of("x")), 3);
  xs.pump(100);
  EXPECT_EQ(dl.popup.window, 0u);
  drag(index_of("x"), 40, row_y(index_of("sub")), 1);
  EXPECT_TRUE(exists(base + "/x.st"));
  EXPECT_EQ(dl.lv.dragged, -1);
}
