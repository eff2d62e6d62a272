// Path, file-name and small file helpers. Paths use "/" as separator.
#ifndef VEMRA_SUPPORT_PATHS_H
#define VEMRA_SUPPORT_PATHS_H

#include <cstdio>

#include "support/easystr.h"

char *GetFileNameFromPath(const char *path);  // text after the last "/", or the whole path
void RemoveFileNameFromPath(char *path, bool cut_slash);  // in place, at the last "/"
EasyStr GetEXEDir();  // folder of the program, without a trailing "/"

// The text after the last "." of the path's file name, "" when it has no ".".
const char *file_name_extension(const char *path);
bool has_extension(const char *name, const char *ext);
bool has_extension_list(const char *name, const char *ext, ...);  // list ends with a null
bool MatchesAnyString_I(const char *text, ...);                   // list ends with a null

EasyStr GetUniquePath(EasyStr folder, EasyStr name);  // "name", else "base (2).ext", ...
char *RemoveIllegalFromName(char *name, bool wildcards, char c);
char *RemoveIllegalFromPath(char *path, bool ignored, bool wildcards, char c, bool backslash);
EasyStr find_file_i(EasyStr folder, EasyStr relative_path);  // on-disk spelling, any case
// The path from the root: a relative one is taken from the working folder (leading "./"
// dropped); an absolute or empty one, or one when the working folder is unknown, as it is.
EasyStr whole_path(const char *path);

long GetFileLength(FILE *f);  // position kept
void SaveInt(int n, FILE *f);  // 4 bytes, little-endian
bool copy_file_byte_by_byte(const char *from, const char *to);

#endif
