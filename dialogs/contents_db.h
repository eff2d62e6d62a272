// The disk-contents database, "disk image list.txt": one line per known ST disk image with
// its title, the programs on it (its contents) and the CRC-32 values of its image files.
// Lookups by image (its CRC-32 values) and by a word; they know nothing of the disk manager,
// which gives them archives and compressed images through two callbacks.
#ifndef VEMRA_DIALOGS_CONTENTS_DB_H
#define VEMRA_DIALOGS_CONTENTS_DB_H

#include <cstddef>
#include <cstdint>

// A database larger than this is not read.
constexpr long GETCONTENTS_MAX_DATABASE_BYTES = 32l * 1024 * 1024;
constexpr int GETCONTENTS_MAX_CRCS = 30;

extern char GetContents_ListFile[512];
// Fills up to max CRC-32 values of an archive's disk images; returns how many.
typedef int (*LPGETZIPCRCSPROC)(char *archive, uint32_t *values, int max);
// Image n of a file as plain sector data in a new block (freed with free), or null; length
// -1 when there is no image n, 0 when image n gives no data.
typedef uint8_t *(*LPCONVERTTOSTPROC)(char *path, int n, int *length);
extern LPGETZIPCRCSPROC GetContents_GetZipCRCsProc;
extern LPCONVERTTOSTPROC GetContents_ConvertToSTProc;

uint32_t GetContents_Reflect(uint32_t value, int bits);
void GetContents_InitCRC32Table(uint32_t *table);
uint32_t GetContents_GetCRC(const uint8_t *data, size_t length, const uint32_t *table,
                            uint32_t crc = 0xFFFFFFFF);
uint32_t GetContents_GetCRCFromMemory(const uint8_t *data, size_t length);
uint32_t GetContents_GetCRCFromFile(const char *path);  // 0 when it cannot be read

// Parses the line holding hit in the text begin (len bytes, zero byte after them): zero bytes
// end the line, the title and the contents, which title and contents then point at (the
// contents "" when the line has none). Returns the start of the next line. fields_end, when
// given, is set to the end of the title and contents fields.
char *GetContents_GetNameAndContent(char *hit, char *begin, long len, char **title, char **contents,
                                    char **fields_end = nullptr);

// The title, then the contents, of the image at path: the number of strings written into buf
// (len bytes, zero-filled, last byte always 0), 0 when nothing was found, -1 when they did
// not fit.
int GetContentsFromDiskImage(const char *path, char *buf, int len);
// Every title or contents holding text, ignoring case: groups of strings (title, then its
// contents), each ended by an empty string.
void GetContents_SearchDatabase(const char *text, char *buf, int len);

#endif
