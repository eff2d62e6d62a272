// EasyStringList: strings each carrying a few long values, kept in order as they are added,
// by a first and a second sort key.
#ifndef VEMRA_SUPPORT_EASYSTRINGLIST_H
#define VEMRA_SUPPORT_EASYSTRINGLIST_H

// Sort keys: by name ignoring case, by name with case, none (any negative value), or by
// data column n for n >= 0.
enum ESLSortEnum {
  eslSortByNameI = -3,
  eslSortByName = -2,
  eslNoSort = -1,
  eslSortByData0 = 0,
  eslSortByData1 = 1,
  eslSortByData2 = 2,
  eslSortByData3 = 3,
};

struct EasyStringListItem {
  char *String;  // owned copy of the text
  long *Data;    // owned array of NumData values (allocated even when empty)
  int NumData;
};

class EasyStringList {
public:
  EasyStringListItem *items;
  int capacity;  // never below 16
  int count;
  ESLSortEnum sort1, sort2;

  EasyStringList(ESLSortEnum first = eslNoSort, ESLSortEnum second = eslNoSort);
  EasyStringList(const EasyStringList &) = delete;
  EasyStringList &operator=(const EasyStringList &) = delete;
  ~EasyStringList();

  int Add(const char *s) { return AddArray(s, 0, nullptr); }
  int Add(const char *s, long d0) { return AddArray(s, 1, &d0); }
  int Add(const char *s, long d0, long d1) {
    long d[2] = {d0, d1};
    return AddArray(s, 2, d);
  }
  int Add(const char *s, long d0, long d1, long d2) {
    long d[3] = {d0, d1, d2};
    return AddArray(s, 3, d);
  }
  // Add(n, text, n values...) and InsertAt(index, n, text, n values...).
  template <typename... V> int Add(int n, const char *s, V... values) {
    long d[sizeof...(V) + 1] = {long(values)...};
    return AddArray(s, clamp_count(n, int(sizeof...(V))), d);
  }
  template <typename... V> int InsertAt(int index, int n, const char *s, V... values) {
    long d[sizeof...(V) + 1] = {long(values)...};
    return InsertArray(index, s, clamp_count(n, int(sizeof...(V))), d);
  }
  int AddArray(const char *s, int n, const long *data);
  int InsertArray(int index, const char *s, int n, const long *data);

  EasyStringListItem &operator[](int i) const { return Get(i); }
  EasyStringListItem &Get(int i) const;
  int FindString(const char *s) const;
  int FindString_I(const char *s) const;
  void SetString(int i, const char *s);
  void Delete(int i);
  void DeleteAll();

private:
  static int clamp_count(int n, int given) { return n < 0 ? 0 : (n > given ? given : n); }
  int CompareOn(ESLSortEnum key, const char *s, int n, const long *data,
                const EasyStringListItem &item) const;
  void ResizeBuf(int n);
};

#endif
