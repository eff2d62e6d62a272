// Rewriting a whole user file without risking the old one: the new contents go to a temporary
// file beside it, which takes the original's place only once every write has succeeded. A
// failure or a crash on the way leaves the original as it was.
#ifndef VEMRA_STORAGE_REPLACE_FILE_H
#define VEMRA_STORAGE_REPLACE_FILE_H

#include <cstddef>
#include <cstdio>

#include "support/easystr.h"

class TReplaceFile {
public:
  FILE *f = nullptr;
  EasyStr Target;  // the file to replace (symbolic links followed)
  EasyStr Temp;    // the new contents until Commit

  TReplaceFile() = default;
  TReplaceFile(const TReplaceFile &) = delete;
  TReplaceFile &operator=(const TReplaceFile &) = delete;
  ~TReplaceFile() { Abort(); }

  bool Open(const char *target);        // makes the temporary file; false when it cannot
  bool Write(const void *data, size_t bytes);
  bool Seek(long offset);
  // Flushes and closes the temporary file, then renames it over the target; false, with the
  // temporary file removed and the target untouched, when anything failed.
  bool Commit();
  void Abort();                          // drops the temporary file

private:
  bool failed = false;
};

#endif
