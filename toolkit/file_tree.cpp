/*
 * Walks folder trees by recursion and picks the treatment of each path from what lstat reports, so
 * a link is handled as itself. Each folder is read completely and closed before the walk goes
 * down, which keeps a deep tree from holding many directory handles. move_tree builds on the other
 * three walks when rename reports EXDEV, while path_inside works apart from them on resolved
 * paths.
 */
#include "toolkit/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/paths.h"

namespace {
const size_t BUF_SIZE = 65536;

// ok tells an empty folder from one that opendir refused, since both give an empty list.
std::vector<EasyStr> folder_entries(const char* folder, bool* ok) {
  std::vector<EasyStr> names;
  *ok = false;
  DIR* dp = opendir(folder);
  if (!dp) return names;
  while (dirent* de = readdir(dp)) {
    if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0) continue;
    names.push_back(de->d_name);
  }
  closedir(dp);
  *ok = true;
  return names;
}

bool copy_file_exclusive(const char* from, const char* to, mode_t mode) {
  int in = open(from, O_RDONLY);
  if (in < 0) return false;
  // O_EXCL and O_NOFOLLOW: nothing at to is followed or overwritten.
  int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buf(BUF_SIZE);
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // write may take only part of the block, so done moves on until all n bytes are out: 65536
    // read and 40000 written leaves 25536 for the next round.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf.data() + done, size_t(n - done));
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  close(in);
  // close can report a late write error, so its result counts too. The unlink below is reached
  // only after the exclusive open succeeded, so it removes a file made here.
  if (close(out) != 0) ok = false;
  if (!ok) unlink(to);
  return ok;
}

bool same_file(const char* a, const char* b) {
  int fa = open(a, O_RDONLY), fb = open(b, O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> ba(BUF_SIZE), bb(BUF_SIZE);
  while (same) {
    ssize_t na = read(fa, ba.data(), ba.size());
    ssize_t nb = read(fb, bb.data(), bb.size());
    if (na != nb || na < 0) {
      same = false;
    } else if (na == 0) {
      break;
    } else if (memcmp(ba.data(), bb.data(), size_t(na)) != 0) {
      same = false;
    }
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

EasyStr link_text(const char* path) {
  char buf[PATH_MAX + 1];
  // readlink adds no terminator; the limit of PATH_MAX leaves one byte of buf for the zero.
  ssize_t n = readlink(path, buf, PATH_MAX);
  if (n < 0) return EasyStr();
  buf[n] = 0;
  return EasyStr(buf);
}

EasyStr real_path(const char* path) {
  char buf[PATH_MAX + 1];
  if (!realpath(path, buf)) return EasyStr();
  return EasyStr(buf);
}
}  // namespace

bool path_taken(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

bool copy_tree(const char* from, const char* to) {
  struct stat st;
  if (lstat(from, &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    EasyStr target = link_text(from);
    return target.NotEmpty() && symlink(target, to) == 0;
  }
  if (S_ISREG(st.st_mode)) return copy_file_exclusive(from, to, st.st_mode);
  if (!S_ISDIR(st.st_mode)) return false;
  // A failed mkdir returns before the cleanup below, so a folder that was already at to is not
  // removed.
  if (mkdir(to, 0777) != 0) return false;
  bool ok;
  std::vector<EasyStr> names = folder_entries(from, &ok);
  for (size_t i = 0; ok && i < names.size(); i++) {
    ok = copy_tree(EasyStr(from) + "/" + names[i], EasyStr(to) + "/" + names[i]);
  }
  if (!ok) remove_tree(to);
  return ok;
}

bool same_tree(const char* a, const char* b) {
  struct stat sa, sb;
  if (lstat(a, &sa) != 0 || lstat(b, &sb) != 0) return false;
  if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
  if (S_ISLNK(sa.st_mode)) return link_text(a) == link_text(b);
  if (S_ISREG(sa.st_mode)) return sa.st_size == sb.st_size && same_file(a, b);
  if (!S_ISDIR(sa.st_mode)) return false;
  bool oka, okb;
  std::vector<EasyStr> na = folder_entries(a, &oka), nb = folder_entries(b, &okb);
  // Names within one folder are unique, so equal counts and finding each name of a in b prove that
  // the two sets match.
  if (!oka || !okb || na.size() != nb.size()) return false;
  for (const EasyStr& n : na) {
    if (!same_tree(EasyStr(a) + "/" + n, EasyStr(b) + "/" + n)) return false;
  }
  return true;
}

bool remove_tree(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    bool ok;
    std::vector<EasyStr> names = folder_entries(path, &ok);
    // Failures in the walk are not collected: rmdir fails on a folder that still holds something,
    // and the last lstat reports it.
    for (const EasyStr& n : names) remove_tree(EasyStr(path) + "/" + n);
    rmdir(path);
  } else {
    unlink(path);
  }
  return !path_taken(path);
}

bool move_tree(const char* from, const char* to, bool replace) {
  struct stat sf, st;
  if (lstat(from, &sf) != 0) return false;
  bool exists = lstat(to, &st) == 0;
  if (exists && (!replace || S_ISDIR(st.st_mode) || S_ISDIR(sf.st_mode))) return false;
  if (rename(from, to) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems: copy beside the target, check the copy, put it in
  // place, and only then delete the source.
  EasyStr folder = to;
  RemoveFileNameFromPath(folder.c_str(), true);
  // temp lies in the target's own folder, so that the final rename need not cross file systems and
  // puts the checked copy in place in one step.
  EasyStr temp = GetUniquePath(folder.NotEmpty() ? folder : EasyStr("/"), EasyStr(".moving ") + GetFileNameFromPath(to));
  if (!copy_tree(from, temp)) return false;
  if (!same_tree(from, temp) || rename(temp, to) != 0) {
    remove_tree(temp);
    return false;
  }
  remove_tree(from);
  return path_taken(to);
}

bool path_inside(const char* path, const char* folder) {
  EasyStr base = real_path(folder);
  if (base.Empty()) return false;
  EasyStr p = real_path(path);
  if (p.Empty()) {
    // Not there yet: its parent folder decides.
    EasyStr parent = path;
    RemoveFileNameFromPath(parent.c_str(), true);
    p = real_path(parent.NotEmpty() ? parent : EasyStr("/"));
    if (p.Empty()) return false;
  }
  if (base == "/") return true;
  int n = base.Length();
  // The character after the prefix must end a component. With base "/home/a", n is 7: "/home/a/x"
  // has a slash there and is inside, "/home/ab" has a "b" and is not.
  return strncmp(p, base, size_t(n)) == 0 && (p[n] == 0 || p[n] == '/');
}
