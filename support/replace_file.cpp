#include "support/replace_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool TReplaceFile::Open(const char *target) {
  Abort();
  // Replace what a link points at, not the link.
  char *real = realpath(target, nullptr);
  Target = real ? real : target;
  free(real);
  EasyStr pattern = Target + ".vemra-XXXXXX";
  int fd = mkstemp(pattern.c_str());
  if (fd < 0) return false;
  Temp = pattern;
  struct stat st;
  mode_t mode;
  if (stat(Target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  f = fdopen(fd, "wb");
  if (f == nullptr) {
    close(fd);
    Abort();
    return false;
  }
  failed = false;
  return true;
}

bool TReplaceFile::Write(const void *data, size_t bytes) {
  if (f == nullptr || failed) return false;
  if (bytes && fwrite(data, 1, bytes, f) != bytes) failed = true;
  return !failed;
}

bool TReplaceFile::Commit() {
  if (Temp.Empty()) return false;
  bool ok = !failed;
  if (f) {
    ok = fflush(f) == 0 && !ferror(f) && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    f = nullptr;
  }
  ok = ok && rename(Temp.c_str(), Target.c_str()) == 0;
  if (!ok) {
    Abort();
    return false;
  }
  Temp = "";
  return true;
}

void TReplaceFile::Abort() {
  if (f) fclose(f);
  f = nullptr;
  if (Temp.NotEmpty()) unlink(Temp.c_str());
  Temp = "";
}
