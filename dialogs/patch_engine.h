// Memory patches: the text of a ".stp" patch file applied to the running ST. Its OFFSETS
// section names places found by searching ST RAM and the TOS ROM for byte patterns; its
// PATCH section writes bytes, words and longs at fixed addresses or at offsets from those
// names, into ST RAM or through the I/O area. Nothing is ever written outside ST RAM and the
// I/O area.
#ifndef VEMRA_DIALOGS_PATCH_ENGINE_H
#define VEMRA_DIALOGS_PATCH_ENGINE_H

#include <cstdint>
#include <vector>

// Parses a search or value string into bytes. With *flag true on entry every byte is
// followed by the size (1, 2, 3 or 4) of the number it came from; on return *flag tells
// whether a number asked for a word-aligned search (a trailing "W").
void acc_parse_search_string(const char *text, std::vector<uint8_t> &bytes, bool *flag);

// The first address from start, stepping by direction (+1 or -1), where the bytes stand
// wholly in ST RAM or wholly in the TOS ROM; -1 when there is none.
long acc_find_bytes(const std::vector<uint8_t> &bytes, bool word_aligned, long start, int direction);

// Writes a value of size 1, 2, 3 or 4 bytes, most significant byte first, at the ST address
// (cut to 24 bits): straight into ST RAM below its top, through the I/O decoder from
// 0xFF8000 (a bus error abandons that one write), nowhere else. Returns the bytes written.
int PatchPoke(uint32_t address, int size, uint32_t value);

// Applies a whole patch file's text; returns the number of bytes written.
int ApplyPatchText(const char *text);

#endif
