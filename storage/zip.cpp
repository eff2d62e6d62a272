/*
 * Reads ZIP archives through minizip: walks the members, lists them, or unpacks one into a host
 * file. A walk starts with first, which opens the archive and loads its first member's details,
 * and goes on with next until that returns true; list_contents is this loop run to the end. Walk
 * and extraction share the handle uf, and each opening closes what was open before, so an
 * extraction ends a walk in progress. Member indexes count from 0 and mean the same in the list
 * and in extract_file.
 */
#include "storage/zip.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "support/paths.h"

zipclass zippy;
bool enable_zip = true;

// Returns true whatever the text, so a caller can report and return its failure in one statement.
bool zipclass::fail(const EasyStr &text) {
  last_error = text;
  printf("%s\n", last_error.c_str());
  return true;
}

// minizip adds no terminating zero to a name that fills the buffer, so it is offered one byte less
// than the array has and the last byte is set here.
bool zipclass::read_current_info() {
  err = unzGetCurrentFileInfo(uf, &fi, filename_inzip, sizeof(filename_inzip) - 1, nullptr, 0,
                              nullptr, 0);
  filename_inzip[sizeof(filename_inzip) - 1] = 0;
  if (err != UNZ_OK) return true;
  crc = uint32_t(fi.crc);
  attrib = uint32_t(fi.external_fa);
  return false;
}

bool zipclass::first(const char *path) {
  close();
  if (!enable_zip) return true;
  const char *ext = file_name_extension(path);
  // An empty extension counts as ZIP. One other than ZIP, compared in capitals, makes first return
  // true with last_error unchanged.
  if (*ext == 0) ext = "ZIP";
  snprintf(type, sizeof(type), "%.10s", ext);
  for (char *p = type; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  if (strcmp(type, "ZIP") != 0) return true;

  uf = unzOpen(path);
  if (uf == nullptr) return fail(EasyStr("Couldn't open ") + path);
  is_open = true;
  err = unzGetGlobalInfo(uf, &gi);
  current_file_n = 0;
  current_file_offset = 0;
  if (err != UNZ_OK || gi.number_entry == 0 || unzGoToFirstFile(uf) != UNZ_OK ||
      read_current_info()) {
    close();
    return true;
  }
  return false;
}

bool zipclass::next() {
  if (!enable_zip || strcmp(type, "ZIP") != 0 || !is_open) return true;
  // With 3 entries the last position is 2: a call made there returns true and leaves the last
  // member's details loaded.
  if (current_file_n >= long(gi.number_entry) - 1) return true;
  err = unzGoToNextFile(uf);
  if (err != UNZ_OK || read_current_info()) return true;
  current_file_n++;
  current_file_offset++;
  return false;
}

const char *zipclass::filename_in_zip() {
  if (strcmp(type, "ZIP") != 0) return "";
  return filename_inzip;
}

// Returns 1 when there was nothing to close, which lets first, extract_file and the destructor
// call it in either state.
int zipclass::close() {
  if (!is_open || strcmp(type, "ZIP") != 0) return 1;
  unzClose(uf);
  uf = nullptr;
  is_open = false;
  return 0;
}

void zipclass::list_contents(const char *path, EasyStringList *list, bool only_disks) {
  list->DeleteAll();
  if (!enable_zip) return;
  if (first(path)) return;
  do {
    // Only code 1 passes the filter: an archive inside the archive has code 2 and is left out.
    if (!only_disks || ExtensionIsDisk(file_name_extension(filename_inzip)) == 1)
      list->Add(filename_inzip, current_file_offset, long(attrib), long(crc));
  } while (!next());
  close();
}

bool zipclass::extract_file(const char *path, int index, const char *target) {
  // type begins as ZIP and first overwrites it, so extraction needs no walk beforehand, but after
  // first was given another kind of file this returns true at once.
  if (!enable_zip || strcmp(type, "ZIP") != 0) return true;
  close();
  uf = unzOpen(path);
  if (uf == nullptr) return fail(EasyStr("Couldn't open ") + path);
  is_open = true;
  if (unzGetGlobalInfo(uf, &gi) != UNZ_OK) {
    close();
    return fail("couldn't get global info");
  }
  if (index < 0 || index >= long(gi.number_entry)) {
    close();
    return fail("too few files in zip");
  }
  err = unzGoToFirstFile(uf);
  // Members are reached by stepping: index 3 takes three steps from the first.
  for (int i = 0; i < index && err == UNZ_OK; i++) err = unzGoToNextFile(uf);
  if (err != UNZ_OK || read_current_info()) {
    close();
    return fail("error reading file in ZIP");
  }
  current_file_n = current_file_offset = index;

  // The member's own name, without its folders, goes under a target folder.
  EasyStr out = target;
  if (out.Empty() || out.RightChar() == '/') {
    const char *base = filename_inzip;
    // The member "games/a.st" with the target "out/" is written to "out/a.st"; both kinds of slash
    // end a folder name. A target that is not empty and has no final "/" is used as the whole file
    // name.
    for (const char *p = filename_inzip; *p; p++)
      if (*p == '/' || *p == '\\') base = p + 1;
    out += base;
  }
  if (fi.uncompressed_size > ZIP_MAX_MEMBER_BYTES) {
    close();
    return fail(EasyStr("file in ZIP too large: ") + filename_inzip);
  }
  if (unzOpenCurrentFile(uf) != UNZ_OK) {
    close();
    return fail("error opening file in ZIP");
  }
  FILE *f = fopen(out.c_str(), "wb");
  if (f == nullptr) {
    unzCloseCurrentFile(uf);
    close();
    return fail(EasyStr("error opening file ") + out);
  }
  // The size in the archive's directory may lie: the copy counts what it really writes.
  static char buf[8192];
  bool failed = false;
  unsigned long total = 0;
  for (;;) {
    int n = unzReadCurrentFile(uf, buf, sizeof(buf));
    if (n < 0) {
      failed = fail(EasyStr("error #") + n + " with zipfile in unzReadCurrentFile");
      break;
    }
    if (n == 0) break;
    total += unsigned(n);
    // Tested before the write, so the file cannot grow past the limit: a total of 16,777,216 bytes
    // still passes, one byte more stops the copy.
    if (total > ZIP_MAX_MEMBER_BYTES) {
      failed = fail(EasyStr("file in ZIP too large: ") + filename_inzip);
      break;
    }
    if (fwrite(buf, 1, size_t(n), f) != size_t(n)) {
      failed = fail(EasyStr("error writing file ") + out);
      break;
    }
  }
  // fclose writes out the last buffered bytes, so a full disk may show only here. An earlier
  // failure keeps its own wording.
  if (fclose(f) != 0 && !failed) failed = fail(EasyStr("error writing file ") + out);
  // Closing the member checks its CRC-32 once the whole member was read.
  err = unzCloseCurrentFile(uf);
  if (err != UNZ_OK && !failed) failed = fail("CRC error in file in ZIP");
  close();
  return failed;
}

int ExtensionIsDisk(const char *extension) {
  if (extension == nullptr || *extension == 0) return 0;
  if (*extension == '.') extension++;
  static const char *const disks[] = {"ST", "STT", "DIM", "MSA", "STW"};
  for (const char *d : disks)
    if (strcasecmp(extension, d) == 0) return 1;
  if (strcasecmp(extension, "STZ") == 0 || strcasecmp(extension, "ZIP") == 0) return 2;
  return 0;
}

bool ExtensionIsPastiDisk(const char *) { return false; }
