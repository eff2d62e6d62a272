// The run-length code of snapshot memory over 16-bit little-endian words: a header word 0,
// then blocks (a count word c: bit 15 set, a run of c & 0x7FFF copies of the word that
// follows; clear, c literal words follow), then the end mark 0xFFFF.
#ifndef VEMRA_SUPPORT_WORDRLE_H
#define VEMRA_SUPPORT_WORDRLE_H

#include <cstdio>

// Writes the code of len bytes (an even count) of memory at the file's position.
void EasyCompressFromMem(const void *memory, long len, FILE *f);

enum { EASYRLE_OK = 0, EASYRLE_TOO_LONG = 1, EASYRLE_BAD_STREAM = 2 };

// Reads a code into len bytes of memory: 0 when the end mark was reached, 1 when a block
// would pass the end of the memory (what came before stays written), 2 when the header is
// not 0 or the file ends before the end mark. The last argument is passed as 0.
int EasyUncompressToMem(void *memory, long len, FILE *f, int reserved = 0);

#endif
