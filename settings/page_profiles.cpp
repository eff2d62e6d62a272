// The Profiles page: the profile folder's settings files, saving the settings as a new
// profile or over the selected one, loading it, and the setting groups it applies, each
// tick written into the profile file at once.
#include "app/xgui.h"
#include "settings/option_page_util.h"
#include "settings/profile_sections.h"
#include "settings/settings_chain.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/prompt.h"
#include "video/host/xshell.h"

namespace {

enum {
  ID_PROFILE_FOLDER = 2100, ID_SAVE_NEW = 2101, ID_PROFILE_CONTROLS = 2109, ID_LOAD = 2110, ID_SAVE_OVER = 2111,
  ID_GROUPS = 2112,
};

// An item's icon is stored as one of these numbers plus 101, so a ticked row holds 149 and an
// unticked one 162; reading a row back takes the 101 off again.
const int TICKED = 48, UNTICKED = 61;  // the check box icons of the 16-pixel strip
// WriteCSFStr takes the value as text, while reading a profile compares it as a number.
const char *const APPLIED = "8192", *const SKIPPED = "4096";

qvk_listview *group_list(TOptionBox *box) {
  return static_cast<qvk_listview *>(opt_find(box->page_window, ID_GROUPS, qvk_listview::delete_qvk_listview));
}

}  // namespace

void TOptionBox::CreateProfilesPage() {
  const Window pw = page_window;
  const int x = page_left;
  opt_folder_view(this, "ini", 45, 59, ProfileDir, ProfileSel, ID_PROFILE_FOLDER, 165);
  const int half = page_width / 2 - 5;
  opt_push(this, pw, x, 180, half, Translation("Save New Profile"), ID_SAVE_NEW, BkCol);
  opt_push(this, pw, x + page_width / 2 + 5, 180, half, Translation("Change Store Folder"), 2102, BkCol);
  qvk_button *group = opt_group(this, pw, x, 210, page_width, 180, Translation("Controls"), ID_PROFILE_CONTROLS);
  const int w = page_width - 20;
  opt_push(this, group->win, 10, 20, w / 2 - 5, Translation("Load Profile"), ID_LOAD, BkCol);
  opt_push(this, group->win, w / 2 + 15, 20, w / 2 - 5, Translation("Save Over Profile"), ID_SAVE_OVER, BkCol);
  qvk_listview *list = opt_owned<qvk_listview>();
  list->id = ID_GROUPS;
  list->icon_group = &Ico16;
  list->icon_mode = 1;
  list->check_boxes = true;
  // Rows go in table order, so row i of the list stands for ProfileSection[i]; the tick display
  // and the click handler both rely on that.
  for (const ProfileSectionData *row = ProfileSection; row->Name; row++) list->item_list.Add(Translation(row->Name), 0, long(row->ID));
  list->create(XD, group->win, 10, 50, w, 125, listview_notify_proc, this);
  UpdateProfileDisplay("", -1);
}

// An empty path asks the folder view for both path and type, whatever type was passed; with a
// given path the caller must pass the right type too. The controls show only for a file, and
// nothing happens without a window handle or while another page is open.
void TOptionBox::UpdateProfileDisplay(EasyStr path, int type) {
  if (!Handle || Page != OPT_PAGE_PROFILES) return;
  qvk_button *group = opt_find_button(page_window, ID_PROFILE_CONTROLS);
  if (!group) return;
  if (path.Empty()) opt_folder_view_selection(path, type);
  ShowHideWindow(XD, group->win, type == DLV_KIND_FILE);
  qvk_listview *list = group_list(this);
  if (type != DLV_KIND_FILE || !list) return;
  ConfigStoreFile profile;
  profile.Open(path);
  for (int i = 0; ProfileSection[i].Name && i < list->item_list.count; i++) {
    // A group the profile does not mention reads as 8192 and shows ticked; only 4096 clears the
    // tick, so a stray value such as 5 also shows as applied.
    bool skipped = profile.GetInt("ProfileSections", ProfileSection[i].Name, 8192) == 4096;
    list->item_list[i].Data[0] = (skipped ? UNTICKED : TICKED) + 101;
  }
  profile.Close();
  list->draw();
}

int TOptionBox::profile_group_click(qvk_listview *lv, long item) {
  if (item < 0 || item >= lv->item_list.count || !ProfileSection[item].Name) return 1;
  long &icon = lv->item_list[int(item)].Data[0];
  int ticked = icon - 101 == TICKED ? UNTICKED : TICKED;
  // The tick is stored in ProfileSel, so that must name the profile whose ticks are on show. For a
  // ticked row, 149 - 101 = 48 gives UNTICKED and writes 4096; the icon then becomes 162.
  WriteCSFStr("ProfileSections", ProfileSection[item].Name, ticked == TICKED ? APPLIED : SKIPPED, ProfileSel);
  icon = ticked + 101;
  lv->draw();
  return 1;
}

bool TOptionBox::profiles_button(qvk_button *b) {
  switch (b->id) {
    case ID_SAVE_NEW:
    case ID_SAVE_OVER: {
      b->set_check(true);
      // Stays empty when the user refuses the overwrite or gives no name, and then nothing is
      // saved.
      EasyStr target;
      if (b->id == ID_SAVE_OVER) {
        if (Alert(Translation("Are you sure?"), Translation("Overwrite File"),
                  MB_YESNO | MB_ICONQUESTION) == IDYES) {
          target = ProfileSel;
        }
      } else {
        EasyStr name = qvk_prompt().ask(XD, Translation("New Profile"), Translation("Enter Name"));
        if (name.NotEmpty()) target = GetUniquePath(dir_lv.folder, name + ".ini");
      }
      if (target.NotEmpty()) {
        SaveAllDialogData(false, target, nullptr);
        // The folder view must reread the folder before it can select a new file by name, and
        // UpdateProfileDisplay, given an empty path, then takes that selection.
        dir_lv.refresh_fol();
        dir_lv.select_item_by_name(GetFileNameFromPath(target));
        ProfileSel = target;
        UpdateProfileDisplay("", -1);
      }
      b->set_check(false);
      return true;
    }
    case ID_LOAD:
      b->set_check(true);
      LoadProfile(ProfileSel);
      // A profile of the machine closes the dialog, and the button with it.
      if (qvk_button *still = opt_find_button(page_window, ID_LOAD)) still->set_check(false);
      return true;
  }
  return false;
}
