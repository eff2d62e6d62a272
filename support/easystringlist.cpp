/*
 * Keeps an array of slots, each owning a heap copy of a text and of its long values. Adding walks
 * the list with CompareOn to find the place and leaves the work to InsertArray, which grows the
 * array and shifts the slots. Deleting closes the gap, so slots 0 to count - 1 are filled and
 * those behind them stay zeroed. Order is decided only on adding: InsertArray and SetString do not
 * sort.
 */
#include "support/easystringlist.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

char *copy_text(const char *s) {
  if (!s) s = "";
  size_t len = strlen(s) + 1;
  char *r = static_cast<char *>(malloc(len));
  if (!r) abort();
  memcpy(r, s, len);
  return r;
}

void free_item(EasyStringListItem &item) {
  free(item.String);
  free(item.Data);
  item = EasyStringListItem{nullptr, nullptr, 0};
}

EasyStringListItem *alloc_slots(int n) {
  auto *slots = static_cast<EasyStringListItem *>(calloc(size_t(n), sizeof(EasyStringListItem)));
  if (!slots) abort();
  return slots;
}

// strcmp and strcasecmp may return any positive or negative number, while CompareOn promises -1, 0
// or 1.
int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

EasyStringList::EasyStringList(ESLSortEnum first, ESLSortEnum second)
    : items(alloc_slots(16)), capacity(16), count(0), sort1(first), sort2(second) {}

EasyStringList::~EasyStringList() {
  for (int i = 0; i < count; i++) free_item(items[i]);
  free(items);
}

// -1: the new item goes before the item, 0: a tie, 1: after it.
int EasyStringList::CompareOn(ESLSortEnum key, const char *s, int n, const long *data,
                              const EasyStringListItem &item) const {
  if (key == eslSortByNameI) return sign(strcasecmp(s, item.String));
  if (key == eslSortByName) return sign(strcmp(s, item.String));
  // Without a sort key the new item goes behind each item it meets, so with no second key equal
  // names keep the order in which they were added.
  if (key < 0) return 1;
  int col = int(key);
  if (n < col + 1) return 1;
  if (item.NumData < col + 1) return -1;
  if (data[col] < item.Data[col]) return -1;
  return data[col] == item.Data[col] ? 0 : 1;
}

int EasyStringList::AddArray(const char *s, int n, const long *data) {
  if (!s) s = "";
  for (int j = 0; j < count; j++) {
    int c = CompareOn(sort1, s, n, data, items[j]);
    // The second key is asked only on a tie. With sort1 by name, sort2 on column 0 and the items
    // "a" 5 and "a" 9, adding "a" 7 gets 1 from the first and -1 from the second, so it lands
    // between them.
    if (c < 0 || (c == 0 && CompareOn(sort2, s, n, data, items[j]) <= 0)) {
      return InsertArray(j, s, n, data);
    }
  }
  return InsertArray(count, s, n, data);
}

int EasyStringList::InsertArray(int index, const char *s, int n, const long *data) {
  if (index < 0) index = 0;
  if (index > count) index = count;
  if (n < 0) n = 0;
  if (count >= capacity) {
    EasyStringListItem *grown = alloc_slots(count + 16);
    memcpy(grown, items, size_t(count) * sizeof(EasyStringListItem));
    free(items);
    items = grown;
    capacity = count + 16;
  }
  memmove(items + index + 1, items + index, size_t(count - index) * sizeof(EasyStringListItem));
  EasyStringListItem &item = items[index];
  item.String = copy_text(s);
  item.Data = static_cast<long *>(malloc(sizeof(long) * size_t(n ? n : 1)));
  if (!item.Data) abort();
  if (n) memcpy(item.Data, data, sizeof(long) * size_t(n));
  item.NumData = n;
  count++;
  return index;
}

EasyStringListItem &EasyStringList::Get(int i) const {
  if (i >= count) i = count - 1;
  // An empty list gives slot 0, which exists because capacity is at least 16; its String is null.
  if (i < 0) i = 0;
  return items[i];
}

int EasyStringList::FindString(const char *s) const {
  for (int i = 0; i < count; i++) {
    if (strcmp(items[i].String, s) == 0) return i;
  }
  return -1;
}

int EasyStringList::FindString_I(const char *s) const {
  for (int i = 0; i < count; i++) {
    if (strcasecmp(items[i].String, s) == 0) return i;
  }
  return -1;
}

void EasyStringList::SetString(int i, const char *s) {
  if (i < 0 || i >= count) return;
  char *fresh = copy_text(s);  // s may be the item's own text
  free(items[i].String);
  items[i].String = fresh;
}

void EasyStringList::Delete(int i) {
  if (i < 0 || i >= count) return;
  free_item(items[i]);
  memmove(items + i, items + i + 1, size_t(count - i - 1) * sizeof(EasyStringListItem));
  count--;
  // After the shift the old last slot repeats the pointers of its neighbour; clearing it leaves
  // each block with one owner.
  items[count] = EasyStringListItem{nullptr, nullptr, 0};
}

void EasyStringList::DeleteAll() { ResizeBuf(0); }

void EasyStringList::ResizeBuf(int n) {
  if (n < 0) n = 0;
  for (int i = n; i < count; i++) free_item(items[i]);
  if (count > n) count = n;
  int cap = n > 16 ? n : 16;
  EasyStringListItem *fresh = alloc_slots(cap);
  memcpy(fresh, items, size_t(count) * sizeof(EasyStringListItem));
  free(items);
  items = fresh;
  capacity = cap;
}
