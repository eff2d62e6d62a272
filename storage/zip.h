// zipclass: the archive reader of the disk system, over minizip. One shared object, zippy.
// Every operation that can fail returns true on failure and leaves its wording in last_error.
#ifndef VEMRA_STORAGE_ZIP_H
#define VEMRA_STORAGE_ZIP_H

#include <cstdint>
#include <unzip.h>

#include "support/easystr.h"
#include "support/easystringlist.h"

// Extraction stops at this many bytes: a member larger than any disk image is refused.
constexpr unsigned long ZIP_MAX_MEMBER_BYTES = 16ul * 1024 * 1024;

class zipclass {
public:
  unzFile uf = nullptr;
  unz_global_info gi{};
  char filename_inzip[256]{};
  unz_file_info fi{};
  bool is_open = false;
  int current_file_n = 0;       // position of the current member, counted from the first
  int current_file_offset = 0;  // index of the current member
  uint32_t attrib = 0;          // external attributes: a Unix mode in the high 16 bits
  uint32_t crc = 0;
  int err = UNZ_OK;
  char type[12] = "ZIP";
  EasyStr last_error;

  ~zipclass() { close(); }

  bool first(const char *path);
  bool next();
  const char *filename_in_zip();
  int close();
  void list_contents(const char *path, EasyStringList *list, bool only_disks);
  bool extract_file(const char *path, int index, const char *target);

private:
  bool read_current_info();
  bool fail(const EasyStr &text);
};

extern zipclass zippy;
extern bool enable_zip;

// 0 not a disk, 1 a disk image, 2 an archive; a leading "." is skipped.
int ExtensionIsDisk(const char *extension);
bool ExtensionIsPastiDisk(const char *extension);

#endif
