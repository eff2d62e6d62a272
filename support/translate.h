// Lookup of the user-visible English texts in the translation file: pairs of lines, English
// then translated. Texts not found are appended to the file to be translated later.
#ifndef VEMRA_SUPPORT_TRANSLATE_H
#define VEMRA_SUPPORT_TRANSLATE_H

#include "support/easystr.h"

extern EasyStr TranslateFileName;  // the file in use, empty when none
extern char *TranslateBuf;         // the file's text (malloc'd; freed with free() at exit)
extern int TranslateBufLen;        // capacity of TranslateBuf
extern char *TranslateUpperBuf;    // upper-case copy for searching (malloc'd as well)

// Loads TranslateFileName; when that file does not exist, the first "Translate_*.txt" of its
// folder (of the program's folder when no name is set) takes its place; without either no
// translation takes place.
void InitTranslations();
EasyStr Translation(const char *text);
EasyStr StripAndT(const char *text);  // Translation with every "&" removed

#endif
