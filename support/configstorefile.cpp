/*
 * Holds an INI file as arrays of pointers into its own text. Open reads the file and Parse cuts it
 * into names and values in place; FindKey serves every look-up and change by comparing upper-case
 * copies. SetStr puts new text into separately allocated blocks and marks the store changed, and
 * Close then saves it and lets Forget release everything. The pointers in Sects and Keys hold only
 * until Forget, so the getters hand out copies or numbers.
 */
#include "support/configstorefile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "support/paths.h"
#include "support/replace_file.h"
#include "support/strfuncs.h"

ConfigStoreFile::ConfigStoreFile(const char *path) {
  if (path) Open(path);
}

// The block lives until Forget, even when the value in it is replaced earlier.
char *ConfigStoreFile::Own(size_t bytes) {
  char *block = static_cast<char *>(malloc(bytes));
  if (!block) abort();
  Owned.Add(block);
  return block;
}

bool ConfigStoreFile::Open(const char *path) {
  if (Path.NotEmpty() || !path || !path[0]) return false;
  // Set before the file is read, so that a store opened on a missing file can create it at Close.
  Path = path;
  changed = false;
  unreadable = false;
  FILE *f = fopen(path, "rb");
  if (!f) {
    // A missing file is a normal empty store; any other failure to open bars Close from writing.
    unreadable = errno != ENOENT;
    return false;
  }
  bool ok = false;
  struct stat st;
  // EasyStr lengths are int, so the size must leave room for the few bytes added to it below.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < INT_MAX - 16) {
    int len = int(st.st_size);
    FileText.SetLength(len);
    size_t got = len ? fread(FileText.text, 1, size_t(len), f) : 0;
    if (!ferror(f)) {
      // The file may have shrunk meanwhile: only what was read counts.
      if (len) FileText.text[got] = 0;
      // Parse takes its length from bufsize, and the zero stored above ends a last line that has
      // no LF.
      FileText.bufsize = int(got);
      // A name's copy needs its length plus a zero, and the "[" or "=" beside the name in the file
      // makes up for that zero. "[a]" LF "b=1" has 7 bytes and its copies take 4.
      NameBuf.SetLength(int(got) + 2);
      Parse();
      ok = true;
    }
  }
  fclose(f);
  if (!ok) {
    FileText = "";
    NameBuf = "";
    unreadable = true;
  }
  return ok;
}

void ConfigStoreFile::Parse() {
  char *text = FileText.text;
  size_t len = size_t(FileText.bufsize);
  // Lines end at LF, a CR just before it is dropped; a zero byte in a binary file ends a
  // piece like a line end does.
  int sect_lines = 0, key_lines = 0;
  bool line_start = true;
  for (size_t i = 0; i < len; i++) {
    if (line_start) (text[i] == '[' ? sect_lines : key_lines)++;
    // Must be noted before the LF is overwritten below.
    line_start = text[i] == '\n';
    if (text[i] == '\n') {
      text[i] = 0;
      if (i && text[i - 1] == '\r') text[i - 1] = 0;
    }
  }
  // The counts only save regrowth: a zero byte inside a line can make more pieces than were
  // counted, and Add then enlarges the array.
  Sects.Resize(sect_lines + 2);
  Keys.Resize(key_lines + 1);

  char *upper = NameBuf.text;
  auto upper_copy = [&upper](const char *name) {
    char *copy = upper;
    size_t n = strlen(name) + 1;
    memcpy(copy, name, n);
    strupr(copy);
    upper += n;
    return copy;
  };
  int sect = -1;
  for (char *p = text; p < text + len;) {
    // Found before "]" or "=" is zeroed, since that shortens the piece. "A=1" CR LF has become
    // "A=1" and two zeros: the next piece starts at offset 4, is empty and is passed over.
    char *next = p + strlen(p) + 1;
    if (*p == '[') {
      char *name = p + 1;
      if (char *close = strchr(name, ']')) *close = 0;
      Sects.Add(CSF_SECTS{name, upper_copy(name)});
      sect = Sects.NumItems - 1;
    } else if (*p && sect >= 0) {
      // A line without "=", or one before the first section, is not stored and so is absent from a
      // saved file. Spaces stay: "a = 1" gives the name "a " and the value " 1".
      if (char *eq = strchr(p, '=')) {
        *eq = 0;
        Keys.Add(CSF_KEYS{p, upper_copy(p), eq + 1, sect});
      }
    }
    p = next;
  }
}

bool ConfigStoreFile::FindKey(const char *section, const char *key, CSF_FIND &found) {
  found.Sect = found.Key = -1;
  EasyStr s = EasyStr(section).UpperCase();
  // Searched from the end so that the last of equal names wins. Only that section's keys are then
  // looked at: a key standing in an earlier section of the same name is not found.
  for (int i = Sects.NumItems - 1; i >= 0; i--) {
    if (strcmp(Sects[i].NameUpper, s) == 0) {
      found.Sect = i;
      break;
    }
  }
  // On a false result found.Sect still tells whether the section exists, and SetStr adds only what
  // is lacking.
  if (found.Sect < 0) return false;
  EasyStr k = EasyStr(key).UpperCase();
  for (int i = Keys.NumItems - 1; i >= 0; i--) {
    if (Keys[i].Sect == found.Sect && strcmp(Keys[i].NameUpper, k) == 0) {
      found.Key = i;
      return true;
    }
  }
  return false;
}

EasyStr ConfigStoreFile::GetStr(const char *section, const char *key, const char *def) {
  CSF_FIND f;
  if (FindKey(section, key, f)) return EasyStr(Keys[f.Key].Value);
  return EasyStr(def);
}

int ConfigStoreFile::GetInt(const char *section, const char *key, int def) {
  CSF_FIND f;
  // def stands in for a missing key only: the value "abc" gives 0, "12x" gives 12.
  if (FindKey(section, key, f)) return atoi(Keys[f.Key].Value);
  return def;
}

void ConfigStoreFile::SetStr(const char *section, const char *key, const char *value) {
  if (!value) value = "";
  CSF_FIND f;
  if (FindKey(section, key, f)) {
    // An equal value leaves changed alone, so Close does not rewrite the file for it.
    if (strcmp(Keys[f.Key].Value, value) == 0) return;
    size_t n = strlen(value) + 1;
    char *copy = Own(n);
    memcpy(copy, value, n);
    Keys[f.Key].Value = copy;
    changed = true;
    return;
  }
  size_t kl = strlen(key) + 1, vl = strlen(value) + 1, sl = strlen(section) + 1;
  // One block holds every string of the new entry. Key "Vol", value "7" and new section "Snd" take
  // 2*4 + 2 + 2*4 = 18 bytes, handed out piece by piece by put.
  char *block = Own(2 * kl + vl + (f.Sect < 0 ? 2 * sl : 0));
  auto put = [&block](const char *t, size_t n, bool up) {
    char *at = block;
    memcpy(at, t, n);
    if (up) strupr(at);
    block += n;
    return at;
  };
  if (f.Sect < 0) {
    char *name = put(section, sl, false);
    Sects.Add(CSF_SECTS{name, put(section, sl, true)});
    f.Sect = Sects.NumItems - 1;
  }
  char *name = put(key, kl, false);
  char *upper = put(key, kl, true);
  Keys.Add(CSF_KEYS{name, upper, put(value, vl, false), f.Sect});
  changed = true;
}

void ConfigStoreFile::SetInt(const char *section, const char *key, int n) {
  SetStr(section, key, EasyStr(n));
}

void ConfigStoreFile::GetSectionNameList(EasyStringList &list) {
  for (int i = 0; i < Sects.NumItems; i++) list.Add(Sects[i].Name);
}

bool ConfigStoreFile::WriteTo(FILE *f) {
  for (int s = 0; s < Sects.NumItems; s++) {
    bool header = false;
    for (int k = 0; k < Keys.NumItems; k++) {
      // Keys added later sit at the end of the array, so each section picks its own by index. The
      // header waits for the first key: a section without keys yields just an empty line.
      if (Keys[k].Sect != s) continue;
      if (!header) fprintf(f, "[%s]\r\n", Sects[s].Name);
      header = true;
      fprintf(f, "%s=%s\r\n", Keys[k].Name, Keys[k].Value);
    }
    fprintf(f, "\r\n");
  }
  // The flush brings out write errors still hidden by buffering, before the caller commits the
  // file.
  return fflush(f) == 0 && !ferror(f);
}

bool ConfigStoreFile::SaveTo(const char *path) {
  // Written beside the file (beside its target when it is a link) and moved over it once
  // complete, so a failed write never leaves a half-written settings file. Where no file can
  // be made beside it nothing is written: rewritten in place, the file would be left cut
  // short by a program stopped on the way.
  TReplaceFile out;
  return out.Open(path) && WriteTo(out.f) && out.Commit();
}

bool ConfigStoreFile::Close() {
  // Values set without a file are kept here; the destructor's own call of Forget frees them.
  if (Path.IsEmpty()) return true;
  bool ok = unreadable ? false : changed ? SaveTo(Path) : true;
  Forget();
  return ok;
}

void ConfigStoreFile::Forget() {
  for (int i = 0; i < Owned.NumItems; i++) free(Owned[i]);
  Owned.DeleteAll(true);
  Sects.DeleteAll(true);
  Keys.DeleteAll(true);
  FileText = "";
  NameBuf = "";
  Path = "";
  changed = false;
  unreadable = false;
}

EasyStr GetCSFStr(const char *section, const char *key, const char *def, const char *path) {
  ConfigStoreFile csf(path);
  return csf.GetStr(section, key, def);
}

int GetCSFInt(const char *section, const char *key, int def, const char *path) {
  ConfigStoreFile csf(path);
  return csf.GetInt(section, key, def);
}

bool WriteCSFStr(const char *section, const char *key, const char *value, const char *path) {
  ConfigStoreFile csf(path);
  csf.SetStr(section, key, value);
  // Closed explicitly because the destructor would drop the result of the save.
  return csf.Close();
}
