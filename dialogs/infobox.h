// TGeneralInfo (InfoBox): the information dialog. A list of pages on the left, the chosen page
// on the right: About, web links (built in and from the news file "vemra.new"), and the
// program's text files when they lie in the program folder, which can be searched.
#ifndef VEMRA_DIALOGS_INFOBOX_H
#define VEMRA_DIALOGS_INFOBOX_H

#include "app/dialog.h"
#include "support/easystringlist.h"
#include "toolkit/button.h"
#include "toolkit/edit.h"
#include "toolkit/listview.h"
#include "toolkit/scrollarea.h"
#include "toolkit/textdisplay.h"

class TGeneralInfo : public TVemrDialog {
 public:
  int Page = 3;       // the page shown (its id)
  int SearchPos = 0;  // where the next search of a text page starts
  qvk_button PagePanel;
  qvk_listview PageList;
  qvk_textdisplay AboutText, ThanksText, Readme;
  qvk_scrollarea LinksArea;
  qvk_edit SearchEd;

  TGeneralInfo();
  ~TGeneralInfo();

  void Show();
  void Hide();
  bool ToggleVisible();
  void CreatePage(int page);
  void CreateAboutPage();
  void CreateLinksPage();
  void ShowTheReadme(const char *file_name, bool join_lines);
  // Searches the text page for the search field's text from SearchPos; false when not found.
  bool Search();

  // Titles and addresses in step: a title's data value 1 marks a heading (no address).
  static void GetHyperlinkLists(EasyStringList &titles, EasyStringList &addresses);

  void LoadData(bool first_load, ConfigStoreFile *file, bool *group_skipped);
  void SaveData(bool final_save, ConfigStoreFile *file);

  static int listview_notify_proc(qvk_listview *lv, int mess, long data);
  static int button_notifyproc(qvk_button *b, int mess, int *data);
  static int edit_notify_proc(qvk_edit *ed, int mess, int data);
};

extern TGeneralInfo InfoBox;

// Line feeds followed neither by another line feed nor by "." become blanks, so that text
// broken into short lines flows as paragraphs.
void join_text_lines(char *text);

#endif
