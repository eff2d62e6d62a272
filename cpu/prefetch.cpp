#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "machine/iodecoder.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/shifter.h"

TM68000 M68000;

uint16_t prefetch_buf[2];
uintptr_t fetch_ptr;
uint32_t lpfetch_bound;
uintptr_t fetch_ptr_bound;
uintptr_t fetch_host_base;
bool fetch_special;
uintptr_t fetch_ptr_slow;
uint32_t fetch_block_start, fetch_block_end;
uint32_t fetch_block_words;
bool fetch_block_is_ram;
const uint8_t* fetch_block_end_minus_2;

namespace {

enum FetchRegion { FETCH_BLOCK, FETCH_PALETTE, FETCH_NOT_FITTED, FETCH_IO };
FetchRegion fetch_region = FETCH_BLOCK;

const uint32_t PALETTE_BASE = 0xFF8240;
const uint32_t PALETTE_REGS_END = 0xFF8260;
const uint32_t PALETTE_IMAGE_END = PALETTE_BASE + sizeof(palette_exec_mem);

inline uintptr_t host_base_for(const uint8_t* block_end_minus_2, uint32_t block_start)
{
  return (uintptr_t)block_end_minus_2 + block_start;
}

inline uint16_t block_word(uint32_t a) { return host_rd16((const uint8_t*)(fetch_host_base - a)); }

// The stream reads the block at host base from ST address a on, up to bound.
void set_fetch(uintptr_t base, uint32_t a, uint32_t bound)
{
  fetch_host_base = base;
  fetch_ptr = base - a;
  lpfetch_bound = bound;
  fetch_ptr_bound = base - bound;
}

// The host base of the I/O stream, which reads its words at pc and never through the
// pointer: far enough above every ST address that the pointer's arithmetic stays in range.
const uintptr_t IO_STREAM_BASE = UINTPTR_MAX / 2;

bool in_palette_registers(uint32_t a) { return a >= PALETTE_BASE && a < PALETTE_REGS_END; }

bool in_io_outside_palette(uint32_t a) { return a >= MEM_IO_BASE && !in_palette_registers(a); }

bool in_not_fitted(uint32_t a) { return a >= 0x80000 && a <= 0x3FFFFE && a >= himem; }

// The stream word at a, read from the current region without moving anything.
uint16_t region_word(uint32_t a)
{
  switch (fetch_region) {
  case FETCH_BLOCK:
    return block_word(a);
  case FETCH_PALETTE:
    if (a >= PALETTE_BASE && a < PALETTE_IMAGE_END)
      return block_word(a);
    return 0;
  case FETCH_NOT_FITTED:
    return 0xFFFF;
  case FETCH_IO:
    break;
  }
  return io_read_w(a);
}

inline uintptr_t palette_host_base()
{
  return host_base_for(palette_exec_mem + sizeof(palette_exec_mem) - 2, PALETTE_BASE);
}

// The memory block that holds the instruction word at a (RAM, ROM or cartridge):
// the host base of its words and the address at which the stream leaves it, and
// the addresses where a jump keeps this choice (as fetch_block_start and _end tell;
// none for the cartridge, which can be taken out while running). False for every
// other address.
struct StreamBlock {
  uintptr_t base;
  uint32_t bound;
  uint32_t start, end;
  bool ram;
};

inline bool stream_block(uint32_t a, StreamBlock& b)
{
  if (a < himem) {
    b = {host_base_for(Mem_End_minus_2, 0), mem_len + 160, MEM_FIRST_WRITEABLE, himem, true};
  } else if (a >= rom_addr && a <= 0xE3FFFF) {
    b = {host_base_for(Rom_End_minus_2, rom_addr), 0xE40000, rom_addr, 0xE40000 - 4, false};
  } else if (a >= MEM_CART_BASE && a < MEM_CART_END && cart != nullptr) {
    b = {host_base_for(Cart_End_minus_2, MEM_CART_BASE), MEM_CART_END, 0, 0, false};
  } else if (a >= MEM_TOS_HIGH_BASE && a <= 0xFEFFFF && tos_high) {
    b = {host_base_for(Rom_End_minus_2, rom_addr), 0xFF0000, MEM_TOS_HIGH_BASE, 0xFF0000 - 4, false};
  } else {
    return false;
  }
  return true;
}

// The stream outside the blocks: the palette image, memory not fitted, I/O, or nothing.
void set_special_stream()
{
  if (in_palette_registers(pc)) {
    fetch_special = true;
    fetch_region = FETCH_PALETTE;
    set_fetch(palette_host_base(), pc, PALETTE_IMAGE_END);
  } else if (in_not_fitted(pc)) {
    fetch_special = true;
    fetch_region = FETCH_NOT_FITTED;
    set_fetch(host_base_for(Mem_End_minus_2, 0), xbios2 & ~1u, mem_len + 160);
  } else if (pc >= MEM_IO_BASE) {
    fetch_special = true;
    fetch_region = FETCH_IO;
    // Words are read at pc here; the fetch pointer moves on with the queue but
    // never reaches a bound.
    set_fetch(IO_STREAM_BASE, pc, 0xFFFFFFFF);
  } else {
    // Nothing to execute here: the stream is parked on address 0 and the
    // opcode fetch raises the bus error.
    set_fetch(host_base_for(Mem_End_minus_2, 0), 0, 4);
  }
}

// The unusual path is asked for when the next opcode fetch reaches the bound, which
// the instruction loop then tests.
void note_stream_at_bound()
{
  if (TM68000::OpcodeFetchAtBound())
    ioaccess |= IOACCESS_FETCH_BOUND;
}

} // namespace

void TM68000::Reset()
{
  UseSavedIrd = false;
  ExceptionPc = 0;
  ReadModifyWrite = false;
  PrefetchState = 0;
  FetchForCallPtr = 0;
  SavedIrd = 0;
  EClockSynced = false;
  EClockWait[0] = EClockWait[1] = EClockWait[2] = 0;
  TraceState = 0;
  DataBus = 0;
}

void set_pc(uint32_t address) { M68000.SetPC(address); }

void fetch_block_follow_himem()
{
  if (!fetch_block_is_ram)
    return;
  fetch_block_end = himem;
  fetch_block_words = himem > fetch_block_start ? (himem - fetch_block_start) / 2 : 0;
}

void TM68000::SetPCSlow(uint32_t address)
{
  pc_high_byte = address & 0xFF000000;
  pc = address & 0xFFFFFF;
  fetch_block_start = fetch_block_end = fetch_block_words = 0;
  fetch_block_is_ram = false;
  if (pc & 1) {
    // The 68000 cannot fetch from an odd address.
    exception(BOMBS_ADDRESS_ERROR, EA_FETCH, address);
    pc &= ~1u;
  }
  fetch_special = false;
  fetch_region = FETCH_BLOCK;
  StreamBlock b;
  if (stream_block(pc, b)) {
    set_fetch(b.base, pc, b.bound);
    fetch_block_start = b.start;
    fetch_block_end = b.end;
    fetch_block_words = b.end > b.start ? (b.end - b.start) / 2 : 0;
    fetch_block_is_ram = b.ram;
    fetch_block_end_minus_2 = b.ram ? Mem_End_minus_2 : Rom_End_minus_2;
  } else {
    set_special_stream();
  }
  fetch_ptr_slow = fetch_special ? UINTPTR_MAX : fetch_ptr_bound + 2;
  PrefetchSetPC();
  note_stream_at_bound();
}

// The pointer ends past the two words (the I/O stream reads at pc and keeps its own).
void TM68000::PrefetchSetPC()
{
  if (fetch_region == FETCH_IO) {
    prefetch_buf[0] = io_read_w(pc);
    prefetch_buf[1] = io_read_w(pc + 2);
  } else if (fetch_region == FETCH_NOT_FITTED) {
    prefetch_buf[0] = prefetch_buf[1] = 0xFFFF;
    fetch_ptr -= 4;
  } else if (fetch_region == FETCH_BLOCK) {
    uint32_t a = fetch_address();
    prefetch_buf[0] = block_word(a);
    // The word after the last one of a block is not read from the host.
    prefetch_buf[1] = a + 2 < lpfetch_bound ? block_word(a + 2) : 0xFFFF;
    fetch_ptr -= 4;
    if (UseSavedIrd)
      prefetch_buf[0] = SavedIrd;
  } else {
    uint32_t a = fetch_address();
    prefetch_buf[0] = region_word(a);
    prefetch_buf[1] = a + 2 < lpfetch_bound ? region_word(a + 2) : 0xFFFF;
    fetch_ptr -= 4;
    if (UseSavedIrd)
      prefetch_buf[0] = SavedIrd;
  }
  UseSavedIrd = false;
}

void TM68000::FetchWordSpecial()
{
  if (in_io_outside_palette(pc)) {
    prefetch_buf[0] = io_read_w(pc + 2);
    return;
  }
  if (in_not_fitted(pc))
    prefetch_buf[0] = 0xFFFF;
  else
    prefetch_buf[0] = region_word(fetch_address());
  fetch_ptr -= 2;
  if (fetch_ptr <= fetch_ptr_bound)
    FetchBoundReached();
}

void TM68000::PrefetchIrcSpecial()
{
  if (in_io_outside_palette(pc))
    prefetch_buf[1] = io_read_w(pc + 2);
  else if (in_not_fitted(pc))
    prefetch_buf[1] = 0xFFFF;
  else
    prefetch_buf[1] = region_word(fetch_address());
}

void TM68000::PrefetchIrcSlow()
{
  if (fetch_special)
    PrefetchIrcSpecial();
  else
    prefetch_buf[1] = host_rd16((const uint8_t*)fetch_ptr);
  fetch_ptr -= 2;
  note_stream_at_bound();
  InstructionTimeRound(4);
}

void TM68000::FetchBoundReached() { exception(BOMBS_BUS_ERROR, EA_FETCH, pc); }

void TM68000::RefetchIr()
{
  if (fetch_special && in_io_outside_palette(pc))
    prefetch_buf[0] = io_read_w(pc);
  else if (fetch_region == FETCH_NOT_FITTED)
    prefetch_buf[0] = 0xFFFF;
  else
    prefetch_buf[0] = region_word(fetch_address() - 2);
}

void TM68000::FetchForCall(uint32_t address)
{
  uint32_t a = address & 0xFFFFFF;
  StreamBlock b;
  uintptr_t base;
  if (stream_block(a, b)) {
    base = b.base;
  } else if (in_palette_registers(a)) {
    base = palette_host_base();
  } else {
    base = host_base_for(Mem_End_minus_2, 0);
    a = 0;
  }
  FetchForCallPtr = base - a;
  SavedIrd = host_rd16((const uint8_t*)FetchForCallPtr);
  UseSavedIrd = true;
}

int TM68000::SyncEClock(int position)
{
  if (EClockSynced)
    return 0;
  EClockSynced = true;
  ioaccess |= IOACCESS_ECLOCK_SYNCED;
  // The phase is taken from the E-clock origin, which moves in whole E-clock periods,
  // so that it runs on evenly when the cycle count wraps.
  int32_t t = time_diff(cpu_time_now(), shifter_cycle_base) - 4 * (int32_t)Shifter.lines_508;
  int32_t phase = (t % 10 + 10) % 10;
  int wait = 0;
  if (phase == 2 || phase == 4)
    wait = 4;
  else if (phase == 0)
    wait = (position == ECLOCK_HBL && KVLOption.STType == 1 && KVLOption.SpecificHacks) ? 4 : 8;
  EClockWait[position] = (uint8_t)wait;
  return wait;
}

void TM68000::m68kReadBFromAddr()
{
  abus &= 0xFFFFFF;
  m68k_src_b = m68k_peek(abus);
}

void TM68000::m68kReadWFromAddr()
{
  abus &= 0xFFFFFF;
  m68k_src_w = m68k_dpeek(abus);
}

void TM68000::m68kReadLFromAddr()
{
  abus &= 0xFFFFFF;
  if (!(abus & 1) && ram_readable(abus))
    m68k_src_l = ram_lpeek(abus);
  else
    m68k_src_l = m68k_lpeek_slow(abus, true);
}
