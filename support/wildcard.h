// DOS wildcard matching ("*" and "?"), ignoring the case of letters.
#ifndef VEMRA_SUPPORT_WILDCARD_H
#define VEMRA_SUPPORT_WILDCARD_H

// Plain matching: after a "*" the literal run that follows is taken at its first occurrence.
bool matches_mask(const char *name, const char *mask);
// DOS file-name rules: "X.*" matches X and X with any extension; "*" matches only names
// without a dot, "*.*" every name.
bool filename_matches_mask(const char *name, const char *mask);
// The upper-cased name fits 8.3: at most 8 characters before its first dot, 3 after it.
bool name_fits_83(const char *name);

#endif
