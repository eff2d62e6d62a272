/*
 * Keeps the translation file's text in memory together with an upper-case copy, and answers a
 * lookup by searching the copy and then reading the original at the same offset. The two therefore
 * have to match byte for byte in length, so the copy is rebuilt after loading and after an append.
 * A text that is not found is added to the file and to the buffer in one go. Until
 * InitTranslations has loaded a file, Translation hands its argument back.
 */
#include "support/translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/strfuncs.h"

EasyStr TranslateFileName;
char *TranslateBuf = nullptr;
int TranslateBufLen = 0;
char *TranslateUpperBuf = nullptr;

namespace {

int translate_text_len = 0;  // length of the text in TranslateBuf

void rebuild_upper() {
  TranslateUpperBuf = static_cast<char *>(realloc(TranslateUpperBuf, size_t(TranslateBufLen)));
  if (!TranslateUpperBuf) abort();
  memcpy(TranslateUpperBuf, TranslateBuf, size_t(translate_text_len) + 1);
  strupr(TranslateUpperBuf);
}

bool is_file(const char *path) {
  struct stat st;
  return path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

const char *line_end(const char *p) {
  while (*p && *p != '\n' && !(p[0] == '\r' && p[1] == '\n')) p++;
  return p;
}

}  // namespace

void InitTranslations() {
  free(TranslateBuf);
  free(TranslateUpperBuf);
  TranslateBuf = TranslateUpperBuf = nullptr;
  TranslateBufLen = translate_text_len = 0;

  if (!is_file(TranslateFileName)) {
    EasyStr folder = TranslateFileName;
    if (folder.IsEmpty()) folder = GetEXEDir() + "/";
    RemoveFileNameFromPath(folder, true);
    TranslateFileName = "";
    for (DirSearch ds(folder + "/Translate_*.txt"); ds.Found; ds.Next()) {
      EasyStr path = folder + "/" + ds.LongName;
      if (is_file(path)) {
        TranslateFileName = path;
        break;
      }
    }
  }
  if (TranslateFileName.IsEmpty()) return;

  FILE *f = fopen(TranslateFileName, "rb");
  if (!f) {
    TranslateFileName = "";
    return;
  }
  long len = GetFileLength(f);
  if (len < 0 || len > 0x7FFFF000L) {
    fclose(f);
    TranslateFileName = "";
    return;
  }
  // The 2000 spare bytes hold the ending zero and let the first new entries be appended without
  // growing the buffer.
  TranslateBufLen = int(len) + 2000;
  TranslateBuf = static_cast<char *>(malloc(size_t(TranslateBufLen)));
  if (!TranslateBuf) abort();
  size_t got = fread(TranslateBuf, 1, size_t(len), f);
  fclose(f);
  TranslateBuf[got] = 0;
  translate_text_len = int(strlen(TranslateBuf));  // a zero byte ends the text
  rebuild_upper();
}

EasyStr Translation(const char *text) {
  if (!TranslateBuf || !text || !text[0]) return EasyStr(text);
  EasyStr wanted = EasyStr(text).UpperCase();
  size_t wl = strlen(wanted);
  // A hit counts only as a whole line: "Open" inside "Open File" fails the line-end test, and the
  // search resumes one byte further on. Testing for the buffer start first keeps hit[-1] from
  // reading in front of it.
  for (const char *hit = strstr(TranslateUpperBuf, wanted); hit;
       hit = strstr(hit + 1, wanted)) {
    bool starts_line = hit == TranslateUpperBuf || hit[-1] == '\n';
    const char *after = hit + wl;
    bool ends_line = after[0] == '\n' || (after[0] == '\r' && after[1] == '\n');
    if (!starts_line || !ends_line) continue;
    const char *next = after + (after[0] == '\r' ? 2 : 1);
    // A line followed by an empty line or by the end of the text has no translation below it. It
    // may be the second line of a pair, so the search goes on.
    if (next[0] == 0 || next[0] == '\n' || (next[0] == '\r' && next[1] == '\n')) continue;
    const char *from = TranslateBuf + (next - TranslateUpperBuf);
    const char *to = line_end(from);
    return EasyStr(from).Lefts(int(to - from));
  }

  // Not there yet: the text becomes its own translation, in the file and in the buffer.
  FILE *f = fopen(TranslateFileName, "ab");
  // The buffer stays unchanged as well, so a later lookup of this text tries the file again.
  if (!f) return EasyStr(text);
  EasyStr entry = EasyStr("\r\n\r\n") + text + "\r\n" + text;
  fwrite(entry.text, 1, size_t(entry.Length()), f);
  fclose(f);
  int tl = int(strlen(text));
  // The entry takes 2 * tl + 6 bytes: a text of 10 characters makes 26, with three line ends of
  // two bytes each. Growing leaves 2000 bytes spare again.
  if (translate_text_len + 2 * tl + 6 >= TranslateBufLen - 8) {
    TranslateBufLen = translate_text_len + 2 * tl + 2006;
    TranslateBuf = static_cast<char *>(realloc(TranslateBuf, size_t(TranslateBufLen)));
    if (!TranslateBuf) abort();
  }
  memcpy(TranslateBuf + translate_text_len, entry.text, size_t(entry.Length()) + 1);
  translate_text_len += entry.Length();
  rebuild_upper();
  return EasyStr(text);
}

EasyStr StripAndT(const char *text) {
  EasyStr t = Translation(text);
  if (t.IsEmpty()) return t;
  // Stripping works in place because out never gets ahead of p.
  char *out = t.text;
  for (const char *p = t.text; *p; p++) {
    if (*p != '&') *out++ = *p;
  }
  *out = 0;
  return t;
}
