/*
 * Takes paths apart at the last "/" or ".", builds new ones, and measures, writes and copies
 * files. Functions returning a char pointer work on the caller's own text: they point into it or
 * change it in place, while those returning EasyStr build a new string. The extension tests first
 * go through GetFileNameFromPath, so a "." in a folder name is not taken for the start of an
 * extension.
 */
#include "support/paths.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/portable.h"

char *GetFileNameFromPath(const char *path) {
  const char *slash = strrchr(path, '/');
  return const_cast<char *>(slash ? slash + 1 : path);
}

void RemoveFileNameFromPath(char *path, bool cut_slash) {
  char *slash = strrchr(path, '/');
  if (!slash) {
    // Without a "/" the whole text is a file name, so nothing remains.
    path[0] = 0;
    return;
  }
  slash[cut_slash ? 0 : 1] = 0;
}

EasyStr whole_path(const char *path) {
  if (path[0] == 0 || path[0] == '/') return EasyStr(path);
  char *cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return EasyStr(path);
  EasyStr whole = cwd;
  free(cwd);
  // Repeated "./" and the extra slashes behind it go: in /home/u, "././/a" becomes "/home/u/a". A
  // leading "../" does not match and stays.
  while (path[0] == '.' && path[1] == '/') {
    path += 2;
    while (path[0] == '/') path++;
  }
  // Only the root folder already ends with "/".
  if (whole.RightChar() != '/') whole += "/";
  return whole + path;
}

EasyStr GetEXEDir() {
  // The program's start path is its first command-line word.
  EasyStr start;
  if (FILE *f = fopen("/proc/self/cmdline", "rb")) {
    char buf[4096];
    size_t n = fread(buf, 1, sizeof(buf) - 1, f);
    fclose(f);
    buf[n] = 0;
    // The words in cmdline are each ended by a zero byte, so this copies just the first.
    start = buf;
  }
  if (!strchr(start, '/')) {
    // Started through the search path: the word has no folder, so take the program's file.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
      // readlink does not end the text with a zero; the buffer was passed one byte short to leave
      // room for it.
      buf[n] = 0;
      start = buf;
    }
  }
  RemoveFileNameFromPath(start, true);
  return start;
}

const char *file_name_extension(const char *path) {
  const char *dot = strrchr(GetFileNameFromPath(path), '.');
  return dot ? dot + 1 : "";
}

namespace {

// With more null only ext is tested; otherwise the list is read up to its null. The caller keeps
// ownership of the va_list and ends it. An extension may be given as "txt" or ".txt", and case is
// ignored. A name without a "." matches nothing.
bool extension_in(const char *name, const char *ext, va_list *more) {
  const char *dot = strrchr(GetFileNameFromPath(name), '.');
  for (; ext; ext = more ? va_arg(*more, const char *) : nullptr) {
    if (!dot) continue;
    if (ext[0] == '.') ext++;
    if (strcasecmp(dot + 1, ext) == 0) return true;
  }
  return false;
}

}  // namespace

bool has_extension(const char *name, const char *ext) { return extension_in(name, ext, nullptr); }

bool has_extension_list(const char *name, const char *ext, ...) {
  va_list more;
  va_start(more, ext);
  bool found = extension_in(name, ext, &more);
  va_end(more);
  return found;
}

bool MatchesAnyString_I(const char *text, ...) {
  va_list list;
  va_start(list, text);
  bool found = false;
  while (const char *s = va_arg(list, const char *)) {
    if (strcasecmp(text, s) == 0) {
      found = true;
      break;
    }
  }
  va_end(list);
  return found;
}

// A name is taken when anything is there, a broken link included (writing
// through one would create its target somewhere else).
static bool name_taken(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

EasyStr GetUniquePath(EasyStr folder, EasyStr name) {
  if (folder.RightChar() == '/') *folder.Right() = 0;
  EasyStr path = folder + "/" + name;
  if (!name_taken(path)) return path;
  EasyStr base = name, ext;
  if (char *dot = strrchr(name, '.')) {
    ext = dot;
    // For "a.tar.gz" the last dot is at 5, so base is "a.tar" and ext ".gz"; the first name tried
    // is then "a.tar (2).gz".
    base = name.Lefts(int(dot - name.text));
  }
  for (int n = 2;; n++) {
    path = folder + "/" + base + " (" + n + ")" + ext;
    if (!name_taken(path)) return path;
  }
}

char *RemoveIllegalFromName(char *name, bool wildcards, char c) {
  for (char *p = name; *p; p++) {
    if (*p == '/' || (wildcards && (*p == '*' || *p == '?'))) *p = c;
  }
  return name;
}

char *RemoveIllegalFromPath(char *path, bool, bool wildcards, char c, bool backslash) {
  for (char *p = path; *p; p++) {
    // Wildcards are tested first. With backslash set it is "/" that gets replaced, which turns the
    // whole path into a single name.
    if (wildcards && (*p == '*' || *p == '?')) *p = c;
    else if (backslash && *p == '/') *p = c;
  }
  return path;
}

// Resolves one path part at a time. The folder itself is taken as spelled; each later folder is
// opened under the spelling just found for it. A part with no match, or in a folder that cannot be
// opened, keeps the spelling given, so a path comes back even when the file does not exist.
EasyStr find_file_i(EasyStr folder, EasyStr relative_path) {
  if (folder.RightChar() == '/') *folder.Right() = 0;
  EasyStr resolved, dir = folder;
  const char *p = relative_path;
  while (true) {
    const char *end = strchr(p, '/');
    EasyStr part = end ? EasyStr(p).Lefts(int(end - p)) : EasyStr(p);
    if (part.NotEmpty()) {
      if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d)) {
          if (strcasecmp(e->d_name, part) == 0) {
            part = e->d_name;
            break;
          }
        }
        closedir(d);
      }
    }
    resolved += part;
    dir = dir + "/" + part;
    if (!end) break;
    resolved += "/";
    p = end + 1;
  }
  return folder + "/" + resolved;
}

long GetFileLength(FILE *f) {
  long here = ftell(f);
  fseek(f, 0, SEEK_END);
  long len = ftell(f);
  fseek(f, here, SEEK_SET);
  return len;
}

void SaveInt(int n, FILE *f) {
  // Shifting makes the byte order independent of the machine: 258 is written as 2, 1, 0, 0.
  unsigned char b[4] = {(unsigned char)n, (unsigned char)(n >> 8), (unsigned char)(n >> 16),
                        (unsigned char)(n >> 24)};
  fwrite(b, 1, 4, f);
}

bool copy_file_byte_by_byte(const char *from, const char *to) {
  FILE *in = fopen(from, "rb");
  if (!in) return false;
  FILE *out = fopen(to, "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  // The buffer is shared by all calls, so only one copy may run at a time.
  static char buf[32000];
  bool ok = true;
  for (;;) {
    size_t n = fread(buf, 1, sizeof(buf), in);
    if (n && fwrite(buf, 1, n, out) != n) ok = false;
    // A short read means the end or a read error, and ferror below tells which. A file of exactly
    // 32000 bytes takes a second read that returns 0.
    if (n < sizeof(buf) || !ok) break;
  }
  if (ferror(in)) ok = false;
  fclose(in);
  // Buffered data may reach the disk only here, so a full disk can first show up in this result.
  if (fclose(out) != 0) ok = false;
  if (!ok) DeleteFile(to);  // no half-written copy stays behind
  return ok;
}
