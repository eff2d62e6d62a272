// DirSearch: the entries of a host folder that match a DOS wildcard mask, with their 8.3
// short names, attributes, sizes and DOS date-times.
#ifndef VEMRA_SUPPORT_DIRSEARCH_H
#define VEMRA_SUPPORT_DIRSEARCH_H

#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "support/easystr.h"

// DOS date in the high 16 bits (day, month, year - 1980), time in the low 16 (seconds / 2,
// minutes, hours).
uint32_t TMToDOSDateTime(const struct tm *t);

// Name cut to 8.3: the part before the last dot to 8 characters, the part after it to 3.
EasyStr ShortNameOf(const char *name);

class DirSearch {
public:
  DIR *dp = nullptr;
  dirent *ep = nullptr;
  struct stat st {};
  EasyStr Folder;  // searched folder with its trailing "/"
  EasyStr Mask;
  int Attrib = 0;  // 2 folder, plus 1 read-only for the effective user
  uint32_t CreationTime = 0, LastAccessTime = 0, LastWriteTime = 0;
  uint32_t SizeHigh = 0, SizeLow = 0;
  EasyStr LongName, ShortName;
  bool Found = false;
  bool Only83 = false;  // skip entries whose upper-cased names do not fit 8.3

  DirSearch() = default;
  explicit DirSearch(const char *path_and_mask) { Find(path_and_mask); }
  DirSearch(const DirSearch &) = delete;
  DirSearch &operator=(const DirSearch &) = delete;
  ~DirSearch() { Close(); }

  bool Find(const char *path_and_mask);
  bool Next();
  void Close();
};

#endif
