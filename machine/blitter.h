// The Blitter of the STE and the Mega ST4: its register page at 0xFF8A00, and the
// blit itself, word by word, interleaved with the CPU in the run loop (HOG mode:
// the Blitter keeps the bus until it is done; shared mode: the two take turns
// every 256 cycles). The end of a blit drops MFP input line 3. On other models
// the register page answers with bus errors.
#ifndef VEMRA_MACHINE_BLITTER_H
#define VEMRA_MACHINE_BLITTER_H

#include <cstddef>
#include <cstdint>

// Snapshots store this record as its raw 104-byte little-endian image: its
// layout, padding included, is a file format.
struct blitter_struct {
  uint16_t halftone[16];   // halftone RAM, 0xFF8A00-0xFF8A1F
  int16_t src_x_inc;       // bit 0 always 0
  int16_t src_y_inc;
  uint32_t src_address;    // bits 1-23
  uint16_t end_mask[3];    // first word, middle words, last word
  int16_t dest_x_inc;
  int16_t dest_y_inc;
  uint32_t dest_address;
  uint16_t x_count;        // words per line as written, 0 = 65536
  uint32_t y_count;        // lines left; writing 0 stores 65536
  uint8_t hop;             // halftone operation 0-3
  uint8_t op;              // logic operation 0-15
  int8_t line_number;      // current halftone line 0-15
  bool smudge;             // halftone line from the source's low four bits
  bool hog;                // the Blitter keeps the bus
  uint8_t skew;            // source shift 0-15
  bool nfsr;               // no final source read
  bool fxsr;               // force an extra source read at the start of each line
  uint32_t src_buffer;     // the two most recent source words
  bool busy;               // a blit is in progress
  int32_t words_left;      // in the current line, 65536 when x_count is 0
  int32_t lines_left;      // working copy of the line count
  uint16_t mask;           // end mask of the current word
  bool last_word;          // the current word ends its line
  bool has_bus;            // the Blitter, not the CPU, owns the bus
  int32_t bus_swap_time;   // absolute time of the next change of bus owner
  bool needs_dest_read;    // the logic operation uses the destination
  int32_t irq_check_time;  // absolute time of the next interrupt check
};
static_assert(sizeof(blitter_struct) == 104, "the Blitter record is 104 bytes");
static_assert(offsetof(blitter_struct, dest_address) == 52 && offsetof(blitter_struct, y_count) == 60 &&
                  offsetof(blitter_struct, hop) == 64 && offsetof(blitter_struct, src_buffer) == 72 &&
                  offsetof(blitter_struct, words_left) == 80 && offsetof(blitter_struct, mask) == 88 &&
                  offsetof(blitter_struct, bus_swap_time) == 92 && offsetof(blitter_struct, irq_check_time) == 100,
              "the Blitter record keeps its snapshot layout");

extern blitter_struct Blit;

// Blits started, counted for the tests and benchmarks (not part of the machine's state).
extern unsigned blitter_start_count;

// The register page; word and long accesses arrive as byte accesses, high byte
// first, with io_word_access set.
uint8_t Blitter_IO_ReadB(uint32_t address);
void Blitter_IO_WriteB(uint32_t address, uint8_t value);
// Starts (or resumes) a blit requested by a write of the control register.
void Blitter_Start_Now();
// Runs the blit, interleaved with the CPU and the run loop's events, until it ends
// or the run stops.
void Blitter_Draw();
void Blitter_Reset();

// The Blitter's own view of ST memory: RAM, ROM, cartridge and the I/O area, where
// a bus error is swallowed (reads give 0xFFFF, writes are dropped).
uint16_t Blitter_DPeek(uint32_t address);
void Blitter_DPoke(uint32_t address, uint16_t value);

#endif
