/*
 * Carries out file operations with POSIX calls and turns their results into true or false.
 * Attributes are worked out from the file mode on reading and put back into it on setting.
 * Temporary names are formed by GetTempFileName and recognised by IsTempFileName, so the two must
 * agree on the pattern.
 */
#include "support/portable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

void ZeroMemory(void *p, size_t n) { memset(p, 0, n); }

bool DeleteFile(const char *path) { return unlink(path) == 0; }

// rename replaces an existing file at the target and works only within one file system.
bool MoveFile(const char *from, const char *to) { return rename(from, to) == 0; }

bool CreateDirectory(const char *path, void *) { return mkdir(path, 0777) == 0; }

bool RemoveDirectory(const char *path) { return rmdir(path) == 0; }

namespace {

bool cannot_write(const struct stat &st) {
  // The first class that fits decides, as in the system's own check: with mode 0466 the owner
  // counts as unable to write although others can.
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) == 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

int GetFileAttributes(const char *path) {
  struct stat st;
  // -1 has every bit set, so callers must test for it before testing single flags.
  if (stat(path, &st) != 0) return -1;
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (cannot_write(st)) attr |= FILE_ATTRIBUTE_READONLY;
  return attr;
}

bool SetFileAttributes(const char *path, int attributes) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  bool wants_dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The folder flag cannot change what a path is; it must agree with it, or the call fails.
  if (S_ISDIR(st.st_mode) && !wants_dir) return false;
  if (S_ISREG(st.st_mode) && wants_dir) return false;
  mode_t mode = st.st_mode & 07777;
  // Only the owner's write bit changes: 0664 becomes 0464.
  if (attributes & FILE_ATTRIBUTE_READONLY) mode &= mode_t(~S_IWUSR);
  else mode |= S_IWUSR;
  return chmod(path, mode) == 0;
}

bool IsTempFileName(const char *name, const char *prefix) {
  size_t len = strlen(name), plen = strlen(prefix);
  // One to four digits and the four characters of ".TMP" give the 5 and 8. The minimum length also
  // keeps name + len - 4 inside the text.
  if (strncmp(name, prefix, plen) != 0 || len < plen + 5 || len > plen + 8 ||
      strcmp(name + len - 4, ".TMP") != 0)
    return false;
  for (size_t i = plen; i < len - 4; i++)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F'))) return false;
  return true;
}

unsigned int GetTempFileName(const char *folder, const char *prefix, unsigned int number,
                             char *out) {
  auto form = [&](unsigned int n) {
    char name[2100];
    int len = snprintf(name, sizeof(name), "%s/%s%X.TMP", folder, prefix, n);
    if (len < 0 || len >= 2000) return false;
    memcpy(out, name, size_t(len) + 1);
    return true;
  };
  if (strlen(folder) + strlen(prefix) >= 2000) return 0;
  if (number) return form(number & 0xFFFF) ? number & 0xFFFF : 0;

  unsigned int counter = std::random_device{}() & 0xFFFF;
  for (int tries = 0; tries < 0x10000; tries++) {
    counter = (counter + 1) & 0xFFFF;
    if (counter == 0) continue;  // 0 is the failure result
    if (!form(counter)) return 0;
    // O_EXCL makes testing and creating one step, so two programs cannot both get the same number.
    int fd = open(out, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      close(fd);
      return counter;
    }
    if (errno != EEXIST) return counter;  // cannot create it: the name is still given
  }
  return 0;
}
