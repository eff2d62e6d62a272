// TReplaceFile: rewriting a whole user file without risking the old one. The new contents go
// to a temporary file beside it, which takes the original's place only once every write has
// succeeded; a failure or a crash on the way leaves the original as it was.
#ifndef VEMRA_SUPPORT_REPLACE_FILE_H
#define VEMRA_SUPPORT_REPLACE_FILE_H

#include <cstddef>
#include <cstdio>

#include "support/easystr.h"

class TReplaceFile {
public:
  FILE *f = nullptr;  // the temporary file while it is being written
  EasyStr Target;     // the file to replace (symbolic links followed)
  EasyStr Temp;       // the new contents until Commit

  TReplaceFile() = default;
  TReplaceFile(const TReplaceFile &) = delete;
  TReplaceFile &operator=(const TReplaceFile &) = delete;
  ~TReplaceFile() { Abort(); }

  // Makes the temporary file, with the target's permissions, or those of a new file when
  // there is no target yet; false when it cannot.
  bool Open(const char *target);
  bool Write(const void *data, size_t bytes);
  // Flushes and closes the temporary file, then renames it over the target; false, with the
  // temporary file removed and the target untouched, when anything failed. After a commit
  // the temporary files of earlier writes of this target that were stopped on the way
  // (killed programs) are removed: the target's name, ".vemra-" and six letters or digits.
  bool Commit();
  void Abort();  // drops the temporary file

private:
  bool failed = false;
};

#endif
