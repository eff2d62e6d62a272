// TOptionBox (OptionBox): the options dialog. It reads and writes the settings that the
// options edit (machine and TOS, run control, start-up, display, accuracy, on-screen display,
// sound, ports, macros, profiles and the external programs), loads profiles, holds the
// machine changes that wait for the next cold reset, and shows one page of controls at a
// time; every control writes its setting and acts on the running machine as it changes.
#ifndef VEMRA_SETTINGS_OPTIONBOX_H
#define VEMRA_SETTINGS_OPTIONBOX_H

#include <X11/Xlib.h>

#include "app/dialog.h"
#include "machine/shell_services.h"
#include "support/configstorefile.h"
#include "support/easystr.h"
#include "toolkit/button.h"
#include "toolkit/dir_lv.h"
#include "toolkit/dropdown.h"
#include "toolkit/icongroup.h"
#include "toolkit/listview.h"

class TSettingsIO;
struct qvk_edit;
struct qvk_scrollbar;

// The page ids.
enum {
  OPT_PAGE_GENERAL = 0, OPT_PAGE_DISPLAY = 1, OPT_PAGE_BRIGHTNESS = 2, OPT_PAGE_SOUND = 5,
  OPT_PAGE_STARTUP = 6, OPT_PAGE_MACHINE = 9, OPT_PAGE_TOS = 10, OPT_PAGE_PROFILES = 11,
  OPT_PAGE_PORTS = 12, OPT_PAGE_MACROS = 13, OPT_PAGE_OSD = 14, OPT_PAGE_PATHS = 15,
  OPT_PAGE_KVL = 16,
};

// The machine changes it holds (TOptionChanges) wait for the next cold reset.
class TOptionBox : public TVemrDialog, public TOptionChanges {
public:
  int Page = OPT_PAGE_MACHINE;       // the page shown
  bool RecordWarnOverwrite = true;   // ask before recording over a WAV file
  EasyStr WAVOutputDir;              // where the WAV file chooser opens
  EasyStr ROM_Add_Dir;               // where the TOS page's chooser opens
  EasyStr LastCartFile;              // the cartridge last chosen
  int TOSSort = 0;                   // TOS list order: 0 version, 1 country, 2 date, -3 name
  bool TOSSortDescend = false;
  EasyStr MacroDir, MacroSel;        // the macro folder, the macro selected in it
  EasyStr ProfileDir, ProfileSel;    // the profile folder, the profile selected in it
  EasyStr LastIconPath, LastIconSchemePath;

  // The frame: the page list and the panel whose window holds the page's controls.
  qvk_listview page_list;
  qvk_button page_panel;
  Window page_window = 0;
  int page_left = 10, page_width = 380;
  // Controls that pages keep as members.
  qvk_dropdown frameskip_dd, border_dd;  // the Display page's, told apart by identity
  qvk_listview path_drop_list;           // the Paths page's list of ready-made command lines
  IconGroup test_group;                  // the Brightness/Contrast page's test picture
  XImage *test_image = nullptr;
  // The folder view of the Macros and Profiles pages (only one of them exists at a time).
  static qvk_dir_lv dir_lv;

  TOptionBox();
  ~TOptionBox();

  // The settings chain's link: every option setting read (groups flagged in group_skipped
  // left out; null: none) or written. Both give 1.
  int LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped = nullptr);
  int SaveData(bool final_save, ConfigStoreFile *file);

  // Applies the profile at path: its settings but the groups it leaves out, the machine it
  // names as changes for the next cold reset, and the external programs' command lines only
  // as far as the user accepts each. A profile that cannot be read, or is no settings file,
  // changes nothing and is reported; false then.
  bool LoadProfile(const char *path);
  // The Profiles page's group list for the profile at path (the folder view's selection when
  // empty; type its item kind, 2 a file).
  void UpdateProfileDisplay(EasyStr path, int type);

  // The frame.
  void Show();
  void Hide();
  bool ToggleVisible();
  static int WinProc(void *box, Window w, XEvent *ev);
  void CreatePage(int page);
  void EnableBorderOptions(bool) {}  // the border list stays usable on any display

  // Option actions, called by the pages, the shortcuts and the parts that record and play.
  // A border mode change the user allows (asked in full screen when it changes the video
  // mode); border_last_chosen then holds it and the caller applies it.
  bool ChangeBorderModeRequest(int mode);
  void ChangeOSDDisable(bool disable);
  void SetRecord(bool on);
  void SoundModeChange(int mode, bool remember, bool = false);
  void UpdateRecordBut();  // the record button shows sound_record
  void UpdateSoundFreq();
  void ChangeSoundFormat(unsigned char bits, unsigned char channels);
  // A new empty macro file in the selected macro's folder (the macro folder); its path, ""
  // when none was made.
  EasyStr CreateMacroFile(bool ask_name);
  // The running machine's monitor: 0 colour, 1 monochrome, 2 + row of the extended monitor.
  static int GetCurrentMonitorSel();
  // The country-flag icon for the TOS header's country byte (offset 0x1D), -1 for none.
  static int TOSLangToFlagIdx(int country);
  // Rebuilds the TOS page's list of the images in the program folder, selecting sel (the
  // pending or running image when empty).
  void TOSRefreshBox(EasyStr sel);
  void UpdateMacroRecordAndPlay(EasyStr path, int type);
  void UpdatePortDisplay(int port);
  void MachineUpdateIfVisible();

  // The pages.
  void CreateMachinePage();
  void CreateTOSPage();
  void CreateMacrosPage();
  void CreatePortsPage();
  void CreateGeneralPage();
  void CreateSoundPage();
  void FillSoundDevicesDD();
  void CreateDisplayPage();
  void CreateOSDPage();
  void CreateBrightnessPage();
  void DrawBrightnessBitmap(XImage *image);
  void FullscreenBrightnessBitmap();
  void CreateProfilesPage();
  void CreateStartupPage();
  void CreatePathsPage();
  void CreateKVLPage();

  // The notify procedures: each finds the dialog through the widget's owner and acts by id.
  static int listview_notify_proc(qvk_listview *lv, int mess, long data);
  static int button_notify_proc(qvk_button *b, int mess, int *data);
  static int dd_notify_proc(qvk_dropdown *dd, int mess, int index);
  static int edit_notify_proc(qvk_edit *ed, int mess, int data);
  static int scrollbar_notify_proc(qvk_scrollbar *sb, int mess, int data);
  static int dir_lv_notify_proc(qvk_dir_lv *dl, int mess, long data);

  // Each page's handlers: true when the control was one of the page's.
  bool machine_button(qvk_button *b);
  bool machine_dd(qvk_dropdown *dd, int index);
  void tos_list_choice(qvk_listview *lv);
  bool sound_button(qvk_button *b);
  bool sound_dd(qvk_dropdown *dd, int index);
  bool display_button(qvk_button *b);
  bool display_dd(qvk_dropdown *dd, int index);
  bool macros_button(qvk_button *b);
  bool macros_dd(qvk_dropdown *dd, int index);
  bool ports_button(qvk_button *b);
  bool ports_dd(qvk_dropdown *dd, int index);
  bool ports_edit(qvk_edit *ed);
  bool general_button(qvk_button *b);
  bool general_edit(qvk_edit *ed);
  void paths_drop_list(qvk_listview *lv, int mess, long data);
  bool profiles_button(qvk_button *b);
  int profile_group_click(qvk_listview *lv, long item);
  bool kvl_button(qvk_button *b);
  // The sliders of the General and Brightness/Contrast pages share one handler.
  void slider_change(qvk_scrollbar *sb);
  // The folder view's store folder changed (Macros 2002, Profiles 2102).
  void change_store_folder(qvk_button *b, bool macros);

private:
  void sync(TSettingsIO &io, const bool *skip);
  void sync_paths(TSettingsIO &io, const char *profile);
  void sync_first_load(TSettingsIO &io);
  void change_page(int page);
};
extern TOptionBox OptionBox;

// Options that nothing but their page and the settings file use: ask before quitting from
// full screen ("FSQuitAskFirst").
extern bool FSQuitAskFirst;

#endif
