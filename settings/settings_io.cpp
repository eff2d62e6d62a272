/*
 * Moves settings between memory and the settings file. On a save, each typed method writes the
 * given value and returns it; on a load, it finds the key through Number or String and falls back
 * to the given value when the stored one does not fit. Number and String themselves ignore Saving
 * and only read.
 */
#include "settings/settings_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A whole decimal number with optional blanks around it and an optional sign.
bool parse_number(const char *text, long long &n) {
  while (blank(*text)) text++;
  const char *digits = text + (*text == '-' || *text == '+');
  // For an empty value strtoll returns 0, which would otherwise pass as a stored 0.
  if (*digits < '0' || *digits > '9') return false;
  char *end = nullptr;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  if (errno == ERANGE) return false;
  while (blank(*end)) end++;
  if (*end) return false;
  n = v;
  return true;
}

}  // namespace

bool TSettingsIO::Number(const char *section, const char *key, long long &n) {
  CSF_FIND f;
  return File->FindKey(section, key, f) && parse_number(File->Keys[f.Key].Value, n);
}

bool TSettingsIO::String(const char *section, const char *key, EasyStr &text) {
  CSF_FIND f;
  if (!File->FindKey(section, key, f) || strlen(File->Keys[f.Key].Value) > SETTING_TEXT_MAX)
    return false;
  text = File->Keys[f.Key].Value;
  return true;
}

int TSettingsIO::Int(const char *section, const char *key, int v, int lo, int hi) {
  if (Saving) {
    File->SetInt(section, key, v);
    return v;
  }
  long long n;
  // The range is checked at full width before the cast; 4294967297 would otherwise turn into 1.
  return Number(section, key, n) && n >= lo && n <= hi ? int(n) : v;
}

bool TSettingsIO::Flag(const char *section, const char *key, bool v) {
  if (Saving) {
    File->SetStr(section, key, v ? "1" : "0");
    return v;
  }
  long long n;
  return Number(section, key, n) ? n != 0 : v;
}

// Differs from Flag on a load: a stored 2 gives 0 here but true there.
int TSettingsIO::Bit(const char *section, const char *key, int v) {
  if (Saving) {
    File->SetInt(section, key, v & 1);
    return v;
  }
  long long n;
  return Number(section, key, n) ? int(n & 1) : v;
}

EasyStr TSettingsIO::Text(const char *section, const char *key, const EasyStr &v) {
  if (Saving) {
    File->SetStr(section, key, v);
    return v;
  }
  EasyStr text;
  return String(section, key, text) ? text : v;
}

int TSettingsIO::Choice(const char *section, const char *key, int v, const int *values, int count) {
  if (Saving) {
    File->SetInt(section, key, v);
    return v;
  }
  long long n;
  if (!Number(section, key, n)) return v;
  for (int i = 0; i < count; i++) {
    if (values[i] == n) return values[i];
  }
  return v;
}
