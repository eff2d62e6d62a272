#include "support/replace_file.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char TEMP_ENDING[] = ".vemra-";
const size_t TEMP_RANDOM = 6;  // the characters mkstemp puts in place of the six Xs

// Whether the name is one of our temporary names for the file: the file's own name, the
// ending and exactly six letters or digits.
bool is_temp_name_of(const char *name, const std::string &file) {
  const size_t n = file.size(), e = sizeof TEMP_ENDING - 1;
  if (strlen(name) != n + e + TEMP_RANDOM || file.compare(0, n, name, n) != 0 ||
      strncmp(name + n, TEMP_ENDING, e) != 0) {
    return false;
  }
  for (const char *c = name + n + e; *c; c++) {
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
  }
  return true;
}

// Temporary files of ours for the target that a program stopped during a write left beside
// it: they go once the target has been written whole. Only plain files are removed.
void remove_leftover_temp_files(const char *target) {
  const char *slash = strrchr(target, '/');
  std::string folder = slash ? std::string(target, size_t(slash - target)) : ".";
  if (folder.empty()) folder = "/";
  const std::string file = slash ? slash + 1 : target;
  DIR *d = opendir(folder.c_str());
  if (d == nullptr) return;
  const int fd = dirfd(d);
  while (dirent *e = readdir(d)) {
    struct stat st;
    if (is_temp_name_of(e->d_name, file) && fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      unlinkat(fd, e->d_name, 0);
    }
  }
  closedir(d);
}

}  // namespace

bool TReplaceFile::Open(const char *target) {
  Abort();
  // Replace what a link points at, not the link.
  char *real = realpath(target, nullptr);
  Target = real ? real : target;
  free(real);
  EasyStr pattern = Target + TEMP_ENDING + "XXXXXX";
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
  remove_leftover_temp_files(Target.c_str());
  return true;
}

void TReplaceFile::Abort() {
  if (f) fclose(f);
  f = nullptr;
  if (Temp.NotEmpty()) unlink(Temp.c_str());
  Temp = "";
}
