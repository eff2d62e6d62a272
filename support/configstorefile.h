// ConfigStoreFile: an INI settings file read once into memory, looked up by section and key
// (names ignore case; the last of equal names wins), and written back with CRLF line ends
// when it is closed after a change.
#ifndef VEMRA_SUPPORT_CONFIGSTOREFILE_H
#define VEMRA_SUPPORT_CONFIGSTOREFILE_H

#include <cstdio>

#include "support/dynamicarray.h"
#include "support/easystr.h"
#include "support/easystringlist.h"

struct CSF_SECTS {
  char *Name;
  char *NameUpper;
};

struct CSF_KEYS {
  char *Name;
  char *NameUpper;
  char *Value;  // everything after the first "="
  int Sect;     // index of its section
};

struct CSF_FIND {
  int Sect;  // negative when absent
  int Key;
};

class ConfigStoreFile {
public:
  EasyStr Path;      // empty while nothing is open
  EasyStr FileText;  // the file as read, cut into pieces in place
  EasyStr NameBuf;   // upper-case copies of the names read
  DynamicArray<CSF_SECTS> Sects;
  DynamicArray<CSF_KEYS> Keys;
  DynamicArray<char *> Owned;  // blocks allocated for values, keys and sections set later
  bool changed = false;
  // The file exists but could not be read (no permission, not a regular file, a read
  // error): the store is empty and never writes over it, so nothing in it is lost.
  bool unreadable = false;

  explicit ConfigStoreFile(const char *path = nullptr);
  ConfigStoreFile(const ConfigStoreFile &) = delete;
  ConfigStoreFile &operator=(const ConfigStoreFile &) = delete;
  ~ConfigStoreFile() {
    Close();
    Forget();  // values set without a file
  }

  // Reads the file; a missing or unreadable one gives an empty store open on that path
  // (and false; unreadable tells the two apart). Does nothing when a file is already open.
  bool Open(const char *path);
  // Writes the file when a value changed, then forgets everything. False when it could not
  // be written, and when it exists but could not be read (it is left as it is).
  bool Close();
  // Writes every section and key at once, through a new file beside it that replaces it
  // once complete. False when the file cannot be written, also when no file can be made
  // beside it; an existing file is then left as it was.
  bool SaveTo(const char *path);
  // Writes every section and key into an open file; false when a write failed.
  bool WriteTo(FILE *f);

  EasyStr GetStr(const char *section, const char *key, const char *def);
  int GetInt(const char *section, const char *key, int def);
  void SetStr(const char *section, const char *key, const char *value);
  void SetInt(const char *section, const char *key, int n);
  void GetSectionNameList(EasyStringList &list);
  bool FindKey(const char *section, const char *key, CSF_FIND &found);

private:
  char *Own(size_t bytes);
  void Forget();
  void Parse();
};

// One value read from, or written to, a settings file that is opened and closed for it.
EasyStr GetCSFStr(const char *section, const char *key, const char *def, const char *path);
int GetCSFInt(const char *section, const char *key, int def, const char *path);
bool WriteCSFStr(const char *section, const char *key, const char *value, const char *path);

#endif
