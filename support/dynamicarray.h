// DynamicArray: a growable array of plain records or numbers, grown 16 elements at a time.
// Elements are copied and moved as raw bytes.
#ifndef VEMRA_SUPPORT_DYNAMICARRAY_H
#define VEMRA_SUPPORT_DYNAMICARRAY_H

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T> class DynamicArray {
  static_assert(std::is_trivially_copyable<T>::value, "DynamicArray holds plain records only");

public:
  T *Items = nullptr;  // null while Size is 0
  int Size = 0;        // allocated elements
  int NumItems = 0;    // elements in use
  int SizeInc = 16;    // growth step

  DynamicArray() = default;
  DynamicArray(const DynamicArray &) = delete;
  DynamicArray &operator=(const DynamicArray &) = delete;
  ~DynamicArray() { free(Items); }

  operator T *() const { return Items; }
  int GetSize() const { return Size; }

  void Add(const T &x) {
    if (NumItems >= Size) {
      T keep = x;  // x may be an element of this array
      Resize(Size + SizeInc);
      Items[NumItems++] = keep;
      return;
    }
    Items[NumItems++] = x;
  }

  int Resize(int n) {
    if (n < 0) n = 0;
    T *fresh = nullptr;
    if (n) {
      fresh = static_cast<T *>(calloc(size_t(n), sizeof(T)));
      if (!fresh) abort();
      int keep = n < Size ? n : Size;
      if (keep > 0) memcpy(static_cast<void *>(fresh), Items, size_t(keep) * sizeof(T));
    }
    free(Items);
    Items = fresh;
    Size = n;
    if (NumItems > n) NumItems = n;
    return NumItems;
  }

  void DeleteAll(bool free_storage) {
    NumItems = 0;
    if (free_storage) Resize(0);
  }

  void Delete(int i) {
    if (i < 0 || i >= NumItems) return;
    memmove(static_cast<void *>(Items + i), Items + i + 1, size_t(NumItems - i - 1) * sizeof(T));
    NumItems--;
  }
};

#endif
