// File functions under their Windows names, over POSIX. They report success as true and
// failure only by their result. Attributes: 1 read-only, 2 folder.
#ifndef VEMRA_SUPPORT_PORTABLE_H
#define VEMRA_SUPPORT_PORTABLE_H

#include <cstddef>

enum { FILE_ATTRIBUTE_READONLY = 1, FILE_ATTRIBUTE_DIRECTORY = 2 };

void ZeroMemory(void *p, size_t n);
bool DeleteFile(const char *path);
bool MoveFile(const char *from, const char *to);
bool CreateDirectory(const char *path, void *ignored);
bool RemoveDirectory(const char *path);
int GetFileAttributes(const char *path);  // -1 when the path does not exist
bool SetFileAttributes(const char *path, int attributes);

// Temporary file name folder/prefixNNNN.TMP (NNNN upper-case hex, no leading zeros). With a
// non-zero number only the name is formed; with 0 a free number is found from a random start
// and the file is created empty. out must hold 2000 bytes. Returns the number, 0 when the
// name would reach 2000 characters.
unsigned int GetTempFileName(const char *folder, const char *prefix, unsigned int number,
                             char *out);
// A file name (without its folder) of that form: the prefix, 1 to 4 upper-case hexadecimal
// digits, ".TMP".
bool IsTempFileName(const char *name, const char *prefix);

#endif
