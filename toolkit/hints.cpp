#include "toolkit/hints.h"

qvk_popuphints hints;

qvk_popuphints::qvk_popuphints() : XD(nullptr), hints(eslNoSort, eslNoSort) {}

void qvk_popuphints::add(Window w, const char* text, Window parent) {
  hints.Add(text, long(w), long(parent));
}

void qvk_popuphints::remove_all_children(Window parent) {
  for (int i = hints.count - 1; i >= 0; i--) {
    if (Window(hints[i].Data[1]) == parent) hints.Delete(i);
  }
}

// The hint window itself is not shown yet; the texts are kept for it.
void qvk_popuphints::start() {}
void qvk_popuphints::stop() {}
