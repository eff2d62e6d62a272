/*
 * Runs a small modal dialog around one edit field and returns its text when the result is 1, which
 * Return in the field also sets.
 */
#include "toolkit/prompt.h"

#include "toolkit/edit.h"
#include "toolkit/qvk.h"

int qvk_prompt::edit_notify_proc(qvk_edit*, int mess, int) {
  if (mess == EDN_RETURN) qvk::modal_result = 1;
  return 0;
}

EasyStr qvk_prompt::ask(Display* d, const char* text, const char* title) {
  qvk::load_res(d);
  EasyStr answer;
  Window dlg = qvk::create_modal_dialog(d, 300, 55, title, true);
  if (dlg) {
    qvk_edit* ed = new qvk_edit(d, dlg, 10, 10, 280, 25, edit_notify_proc, this);
    ed->set_text(text, true);
    // The text is read while the dialog still exists.
    if (qvk::show_modal_dialog(d, dlg, true, ed->win) == 1) answer = ed->text;
    qvk::destroy_modal_dialog(d, dlg);
  }
  qvk::free_res(d);
  return answer;
}
