// TSettingsIO: one pass over a settings file, either reading every setting from it (a load)
// or writing every setting into it (a save), so that a part names each of its keys once for
// both directions:
//
//   frameskip = io.Int("Options", "FrameSkip", frameskip, 1, 8);
//
// reads the key into frameskip on a load and writes frameskip on a save. A read takes the
// value in memory as its default: a missing key keeps it, and so does a value of the wrong
// type (not a whole decimal number where one is wanted, a text too long to be a path or a
// command line) or a number out of the key's range. Booleans are written "1" and "0", and
// any other number reads as true.
#ifndef VEMRA_SETTINGS_SETTINGS_IO_H
#define VEMRA_SETTINGS_SETTINGS_IO_H

#include "support/configstorefile.h"
#include "support/easystr.h"

class TSettingsIO {
public:
  ConfigStoreFile *File;
  bool Saving;     // writing into File, else reading from it
  bool FirstLoad;  // reading at start-up (not a profile); false while saving

  TSettingsIO(ConfigStoreFile *file, bool saving, bool first_load)
      : File(file), Saving(saving), FirstLoad(saving ? false : first_load) {}

  int Int(const char *section, const char *key, int v, int lo, int hi);
  bool Flag(const char *section, const char *key, bool v);
  // A one-bit field of an option record: only bit 0 of the stored number counts.
  int Bit(const char *section, const char *key, int v);
  EasyStr Text(const char *section, const char *key, const EasyStr &v);
  // A number out of one of the lists' values, else v.
  int Choice(const char *section, const char *key, int v, const int *values, int count);

  // The stored number when the key holds one (any size a long long takes).
  bool Number(const char *section, const char *key, long long &n);
  // The stored text when the key is there and not too long to be a setting's text.
  bool String(const char *section, const char *key, EasyStr &text);
};

// The longest text a setting may hold; a longer one reads as wrong.
const int SETTING_TEXT_MAX = 4096;

#endif
