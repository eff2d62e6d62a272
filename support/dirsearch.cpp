/*
 * Lists a host folder the way a DOS search does. Find splits its argument into folder and mask,
 * opens the folder and returns the first match through Next; each further Next reads on from there
 * and refills the same public fields. The folder stays open after the last match, until Close,
 * another Find or the destructor.
 */
#include "support/dirsearch.h"

#include <cstring>

#include "support/portable.h"
#include "support/strfuncs.h"
#include "support/wildcard.h"

uint32_t TMToDOSDateTime(const struct tm *t) {
  // 13:45:30 gives 13<<11 | 45<<5 | 15 = 0x6DAF. In the date, tm_year counts from 1900 and DOS
  // from 1980, so 124 is stored as 44 in 7 bits.
  uint32_t time = uint32_t(t->tm_sec / 2) | uint32_t(t->tm_min) << 5 | uint32_t(t->tm_hour) << 11;
  uint32_t date = uint32_t(t->tm_mday) | uint32_t(t->tm_mon + 1) << 5 |
                  (uint32_t(t->tm_year - 80) & 0x7F) << 9;
  return date << 16 | (time & 0xFFFF);
}

// "longfilename.html" becomes "longfile.htm". Nothing keeps two long names from getting the same
// short one.
EasyStr ShortNameOf(const char *name) {
  EasyStr n = name;
  const char *dot = strrchr(name, '.');
  if (!dot) return n.Lefts(8);
  return n.Lefts(int(dot - name)).Lefts(8) + "." + EasyStr(dot + 1).Lefts(3);
}

bool DirSearch::Find(const char *path_and_mask) {
  Close();
  EasyStr arg = path_and_mask;
  if (char *slash = strrchr(arg, '/')) {
    // Copied before the cut below, which zeroes the mask's first character and leaves the folder
    // with its "/".
    Mask = slash + 1;
    slash[1] = 0;
  }
  Folder = arg;
  dp = opendir(Folder);
  if (!dp) {
    Found = false;
    return false;
  }
  return Next();
}

namespace {

uint32_t dos_time(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  return TMToDOSDateTime(&local);
}

}  // namespace

bool DirSearch::Next() {
  Found = false;
  if (!dp) return false;
  while ((ep = readdir(dp)) != nullptr) {
    const char *name = ep->d_name;
    if (!filename_matches_mask(name, Mask)) continue;
    if (Only83 && !name_fits_83(EasyStr(name).UpperCase())) continue;
    EasyStr path = Folder + name;
    // stat follows links, so a link whose target is gone is passed over.
    if (stat(path, &st) != 0) continue;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
      Attrib = FILE_ATTRIBUTE_DIRECTORY;
      SizeLow = 0;
    } else {
      Attrib = GetFileAttributes(path);
      if (Attrib < 0) continue;
      SizeLow = uint32_t(st.st_size);
      CreationTime = dos_time(st.st_ctime);
      LastAccessTime = dos_time(st.st_atime);
      LastWriteTime = dos_time(st.st_mtime);
    }
    SizeHigh = 0;
    LongName = name;
    ShortName = ShortNameOf(name);
    Found = true;
    return true;
  }
  return false;
}

void DirSearch::Close() {
  if (dp) closedir(dp);
  dp = nullptr;
  ep = nullptr;
}
