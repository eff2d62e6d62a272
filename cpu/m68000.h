// The 68000 object: per-instruction state, the two-word prefetch queue that
// reads the instruction stream straight from the memory blocks, the program
// counter, exception entry and the E-clock.
#pragma once

#include <cstdint>

#include "cpu/registers.h"
#include "cpu/stmemory.h"

enum {
  ECLOCK_ACIA = 0,
  ECLOCK_HBL = 1,
  ECLOCK_VBL = 2,
};

class TM68000 {
public:
  uint32_t ExceptionPc;   // program counter for a bus- or address-error frame
  // The fields that handlers write are no byte types: a store of a char type may alias
  // every variable, and the compiler would load the CPU's state again after each one.
  // Set while the running instruction resolves a destination that it reads before
  // writing it; the destination routines alone look at it.
  bool ReadModifyWrite;
  // The E-clock phase was taken in this instruction; cleared before the next one (see
  // BeforeInstruction).
  bool EClockSynced;
  // MOVE's closing prefetch across its full write path: 0 done, 1 owed, 2 refetch
  // after the write (BSR and the exception entries leave 2).
  int16_t PrefetchState;
  bool UseSavedIrd;       // the next prefetch after a jump puts SavedIrd in the first word
  uintptr_t FetchForCallPtr; // where FetchForCall read SavedIrd
  uint16_t SavedIrd;      // first word of a JSR target, read before the return address is pushed
  uint8_t EClockWait[3];
  uint16_t TraceState;    // 4: the trace exception follows this instruction
  uint16_t DataBus;       // last word seen on the data bus

  TM68000() { Reset(); }

  void Reset();
  void Process();
  // Instructions until the cycle budget is spent or the run is asked to stop.
  void ProcessWhileRunning();
  // One instruction, up to its handler's end. TEST_BOUND: the opcode fetch tests the
  // stream's bound (see fetch_ptr_slow).
  template <bool TEST_BOUND> inline void Step();
  inline void BeforeInstruction();
  void Unusual();
  bool GoOn() __attribute__((noinline));
  void AfterInstruction();

  static void InstructionTime(int n) { cpu_cycles -= n; }
  static void InstructionTimeRound(int n)
  {
    cpu_cycles -= n;
    cpu_cycles &= -4;
  }

  inline void SetPC(uint32_t address);
  void SetPCSlow(uint32_t address) __attribute__((cold));
  void PrefetchSetPC();
  // The read of a jump or branch target's word that raises its address or bus error.
  static inline void ReadJumpTarget(uint32_t address);
  // That read and SetPC, one after the other.
  inline void JumpTo(uint32_t address);
  template <bool AFTER_CALL_FETCH> inline void JumpInBlock(uint32_t address, uint32_t a, uint16_t first);
  // JumpInBlock without the change of pc's top byte.
  template <bool AFTER_CALL_FETCH> inline void RefillInBlock(uint32_t a, uint16_t first);
  // The jump's read of its target's word from the block (into m68k_src_w) and JumpInBlock.
  template <bool AFTER_CALL_FETCH> inline void JumpInBlockRead(uint32_t address, uint32_t a);
  // A taken Bcc or DBcc to a target whose word the block gives: its charges (2 and 4
  // with rounding before the jump, 4 after it) and the jump. The target is pc plus the
  // displacement, without pc's top byte, which such a branch keeps. False, with nothing
  // done, for any other target.
  inline bool BranchInBlock(uint32_t target);
  // BSR the same way: the push of the return address, its charges (14, then 4 with
  // rounding after the jump) and the jump.
  inline bool CallInBlock(uint32_t target, uint32_t return_address);
  inline void BranchRefill(uint32_t target);
  inline void FetchWord(uint16_t& out);
  inline void PrefetchIrc();
  inline void PrefetchIrcAfter(int plain);
  // The same for a stream read from a block, with the charge of `before` cycles (with or
  // without rounding) that comes just before it: charged after the read, which a host
  // read through a byte pointer could not otherwise pass, and rounded once, which
  // gives the same time.
  inline void PrefetchIrcInBlock(int before = 0);
  void RefetchIr() __attribute__((cold));
  void FetchForCall(uint32_t address);
  void Interrupt(uint32_t handler);
  void Unstop();
  void PerformRte();
  int SyncEClock(int position);

  static void ReadB(uint32_t a) { m68k_src_b = m68k_peek(a); }
  static void ReadW(uint32_t a) { m68k_src_w = m68k_dpeek(a); }
  static void ReadL(uint32_t a) { m68k_src_l = m68k_lpeek(a); }
  static void m68kReadBFromAddr();
  static void m68kReadWFromAddr();
  static void m68kReadLFromAddr();

  inline void GetSourceByte();
  inline void GetSourceWord();
  inline void GetSourceLong();
  inline void GetSourceByteNotA();
  inline void GetSourceWordNotA();
  inline void GetSourceLongNotA();
  inline void GetDestByte();
  inline void GetDestWord();
  inline void GetDestLong();
  inline void GetDestByteNotA();
  inline void GetDestWordNotA();
  inline void GetDestLongNotA();
  inline void GetDestWordNotAOrD();

  // Slow parts of the instruction stream, outside the memory blocks.
  // FetchWord's queue update outside the blocks (the word itself is the queue's head).
  void FetchWordSpecial() __attribute__((cold));
  void PrefetchIrcSpecial() __attribute__((cold));
  // The closing prefetch outside the blocks or before the bound (fetch_ptr_slow), with
  // its charge.
  void PrefetchIrcSlow() __attribute__((cold));
  void FetchBoundReached() __attribute__((cold));
  // The next opcode fetch reaches the stream's bound: its step raises the bus error.
  static inline bool OpcodeFetchAtBound();
};

extern TM68000 M68000;

// Prefetch queue and fetch pointer. Entry 1 of the queue holds a fetched word from
// the closing prefetch of an instruction (or a jump's refill) to the opcode fetch of
// the next, which moves it to entry 0; no instruction fetches an extension word after
// its closing prefetch or a jump, so that no flag need tell whether it holds one. The
// fetch pointer, pointing at the next word to fetch (past entry 1's word while it holds
// one, so that the opcode fetch need not move it), is kept as the host location of the
// word at the fetch address, in the block the stream is read from, so that a fetch
// reads it at once; fetch_host_base maps ST addresses into that block. The pointer
// moves down as the address moves up (the blocks are stored reversed), and stays above
// the bound's pointer while the stream is in its block.
extern uint16_t prefetch_buf[2];
extern uintptr_t fetch_ptr;       // fetch_host_base - the fetch address
extern uint32_t lpfetch_bound;    // the stream leaves its block when the fetch address reaches this
extern uintptr_t fetch_ptr_bound; // fetch_host_base - lpfetch_bound
extern uintptr_t fetch_host_base; // the host word of ST address a is at fetch_host_base - a
extern bool fetch_special;        // the stream is not read from a block (I/O, palette, memory not fitted)
// A closing prefetch with the fetch pointer at or below this takes the slow way: the
// stream is outside the blocks (then every pointer is), or the opcode fetch after the
// prefetch reaches the bound. The instruction step does not test the bound itself:
// the slow prefetch, and a jump that leaves the stream where the next opcode fetch
// reaches it, ask for the unusual path (IOACCESS_FETCH_BOUND), and the instruction
// loop raises the bus error there, at the opcode fetch, as the step would. Inline
// paths that make the closing prefetch themselves test the pointer against this first.
extern uintptr_t fetch_ptr_slow;
// The addresses of the RAM or ROM block the stream reads, [fetch_block_start,
// fetch_block_end), where a jump needs no new choice of region; empty otherwise.
// The block counts while it is still where it was (a new RAM or TOS moves it) and,
// for RAM, below the live top of RAM, himem. The range leaves out RAM's protected
// low area, so that every read of its words is allowed, and the last two words before
// the stream's bound, so that the word after each of its words is in the block and
// the opcode fetch after a jump to one of them does not reach the bound.
extern uint32_t fetch_block_start, fetch_block_end;
// The words of [fetch_block_start, fetch_block_end), with RAM's end the top of RAM.
extern uint32_t fetch_block_words;
extern bool fetch_block_is_ram;
extern const uint8_t* fetch_block_end_minus_2; // Mem_End_minus_2 or Rom_End_minus_2 when it was chosen

M68K_INLINE bool TM68000::OpcodeFetchAtBound() { return fetch_ptr <= fetch_ptr_bound; }

// The ST address of the word at the fetch pointer.
inline uint32_t fetch_address() { return (uint32_t)(fetch_host_base - fetch_ptr); }

// The target lies in the stream's RAM or ROM block: its words are read from the block.
// RAM's block is the same for every address below the live top of RAM, so that its
// saved end need not be tested.
M68K_INLINE bool in_fetch_block(uint32_t a)
{
  if (a < fetch_block_start)
    return false;
  if (fetch_block_is_ram)
    return a < himem && fetch_block_end_minus_2 == Mem_End_minus_2;
  return a < fetch_block_end && fetch_block_end_minus_2 == Rom_End_minus_2;
}

void set_pc(uint32_t address);
// The top of RAM moved: RAM's block ends there.
void fetch_block_follow_himem();

// A target of the running instruction's jump inside the stream's block. The block is
// where that instruction came from, so it is still where it was (a new RAM or TOS
// comes with a new choice of region), and its size follows the top of RAM.
M68K_INLINE bool jump_target_in_stream_block(uint32_t a)
{
  // The block's start and size are even: the offset turned right by one bit is the
  // word's number, or has its top bit set for an odd address.
  uint32_t offset = a - fetch_block_start;
  return (offset >> 1 | offset << 31) < fetch_block_words;
}

// A jump target whose word the block gives as the full read would: even and inside
// the stream's block.
M68K_INLINE bool jump_target_in_block(uint32_t a) { return !(a & 1) && in_fetch_block(a); }

// A jump to a, even and inside the stream's block, whose first word is first: the
// queue is filled from the block as the full choice of region would fill it. Only
// a JSR (FetchForCall) sets UseSavedIrd, so that a branch need not test it.
template <bool AFTER_CALL_FETCH> M68K_INLINE void TM68000::JumpInBlock(uint32_t address, uint32_t a, uint16_t first)
{
  pc_high_byte = address & 0xFF000000;
  RefillInBlock<AFTER_CALL_FETCH>(a, first);
}

template <bool AFTER_CALL_FETCH> M68K_INLINE void TM68000::RefillInBlock(uint32_t a, uint16_t first)
{
  pc = a;
  prefetch_buf[0] = AFTER_CALL_FETCH && UseSavedIrd ? SavedIrd : first;
  uintptr_t second = fetch_host_base - a - 2;
  prefetch_buf[1] = host_rd16((const uint8_t*)second);
  fetch_ptr = second - 2;
  if (AFTER_CALL_FETCH)
    UseSavedIrd = false;
}

M68K_INLINE void TM68000::SetPC(uint32_t address)
{
  uint32_t a = address & 0xFFFFFF;
  if ((a & 1) || !in_fetch_block(a))
    SetPCSlow(address);
  else
    JumpInBlock<true>(address, a, host_rd16((const uint8_t*)(fetch_host_base - a)));
}

M68K_INLINE void TM68000::ReadJumpTarget(uint32_t address)
{
  uint32_t a = address & 0xFFFFFF;
  if (jump_target_in_block(a))
    m68k_src_w = host_rd16((const uint8_t*)(fetch_host_base - a));
  else
    ReadW(address);
}

template <bool AFTER_CALL_FETCH> M68K_INLINE void TM68000::JumpInBlockRead(uint32_t address, uint32_t a)
{
  m68k_src_w = host_rd16((const uint8_t*)(fetch_host_base - a));
  JumpInBlock<AFTER_CALL_FETCH>(address, a, m68k_src_w);
}

// The fetch of the word after the opcode's extension word would not reach the
// stream's bound. A branch whose displacement is that extension word (at the queue's
// head) and that jumps inside the stream's block need not make it: the jump refills
// the queue. (A stream outside the blocks has no block to jump inside.)
M68K_INLINE bool next_word_in_queue() { return fetch_ptr - 2 > fetch_ptr_bound; }

// A branch's refill: the target's two words, which lie side by side in the reversed
// block, read as one long. The word read at the target (into m68k_src_w on the full
// path) is only the queue's: no handler reads m68k_src_w before a source routine has
// set it.
M68K_INLINE void TM68000::BranchRefill(uint32_t target)
{
  pc = target;
  uintptr_t second = fetch_host_base - target - 2;
  uint32_t words = host_rd32((const uint8_t*)second);
  fetch_ptr = second - 2;
  uint32_t queue = words >> 16 | words << 16;
  memcpy(prefetch_buf, &queue, 4);
}

// A target that passed below 0 or above the 24 bits of the address lies outside
// every block: inside one, the sum did not carry into pc's top byte.
M68K_INLINE bool TM68000::BranchInBlock(uint32_t target)
{
  if (!jump_target_in_stream_block(target))
    return false;
  // 2, 4 with rounding, then 4 with rounding after the jump: as the time is rounded
  // twice, the last 4 fall into the first rounding.
  cpu_cycles = (cpu_cycles - 10) & -4;
  BranchRefill(target);
  return true;
}

M68K_INLINE bool TM68000::CallInBlock(uint32_t target, uint32_t return_address)
{
  if (!jump_target_in_stream_block(target))
    return false;
  m68k_push_l(return_address);
  cpu_cycles = (cpu_cycles - 18) & -4;
  BranchRefill(target);
  return true;
}

M68K_INLINE void TM68000::JumpTo(uint32_t address)
{
  uint32_t a = address & 0xFFFFFF;
  if (!jump_target_in_stream_block(a)) {
    ReadW(address);
    SetPC(address);
    return;
  }
  JumpInBlockRead<true>(address, a);
}

// The queue's head, which is refilled from the stream (entry 1 holds no word here).
M68K_INLINE void TM68000::FetchWord(uint16_t& out)
{
  out = prefetch_buf[0];
  if (fetch_special) {
    FetchWordSpecial();
    return;
  }
  prefetch_buf[0] = host_rd16((const uint8_t*)fetch_ptr);
  fetch_ptr -= 2;
  if (fetch_ptr <= fetch_ptr_bound)
    FetchBoundReached();
}

M68K_INLINE void TM68000::PrefetchIrcInBlock(int before)
{
  prefetch_buf[1] = host_rd16((const uint8_t*)fetch_ptr);
  fetch_ptr -= 2;
  InstructionTimeRound(before + 4);
}

M68K_INLINE void TM68000::PrefetchIrc()
{
  if (fetch_ptr <= fetch_ptr_slow)
    PrefetchIrcSlow();
  else
    PrefetchIrcInBlock();
}

// Plain cycles and then the closing prefetch: from a block charged at once, as the
// prefetch's rounding comes last.
M68K_INLINE void TM68000::PrefetchIrcAfter(int plain)
{
  if (fetch_ptr <= fetch_ptr_slow) {
    InstructionTime(plain);
    PrefetchIrcSlow();
  } else {
    PrefetchIrcInBlock(plain);
  }
}

// The opcode's next WORDS extension words and its closing prefetch come from the
// stream's block, with the next opcode fetch inside its bound (see fetch_ptr_slow):
// the words are then taken from the queue and the block at once.
template <int WORDS> M68K_INLINE bool extension_in_block() { return fetch_ptr - 2 * WORDS > fetch_ptr_slow; }

// The next extension word of such an opcode, with pc moved past it.
M68K_INLINE uint16_t take_extension_in_block()
{
  uint16_t w = prefetch_buf[0];
  prefetch_buf[0] = host_rd16((const uint8_t*)fetch_ptr);
  fetch_ptr -= 2;
  pc += 2;
  return w;
}

// A handler's whole body built apart: the full way of a handler that tries a path
// without calls first.
template <void (*BODY)()> __attribute__((noinline)) void m68k_body_apart() { BODY(); }

// For a handler whose only use of the instruction stream is its closing prefetch (one
// built for register operands; ONLY_PREFETCH false for the other forms, which run the
// body as it is): the stream is tested before anything is done, and one outside the
// blocks or at its bound takes the body built apart. The body inlined here then finds
// its prefetch's test made, so that it calls nothing and saves no registers.
template <void (*BODY)(), bool ONLY_PREFETCH = true> M68K_INLINE void m68k_prefetch_tested_first()
{
  if (ONLY_PREFETCH && __builtin_expect(fetch_ptr <= fetch_ptr_slow, 0))
    m68k_body_apart<BODY>();
  else
    BODY();
}

M68K_INLINE uint16_t m68k_fetchW()
{
  uint16_t w;
  M68000.FetchWord(w);
  return w;
}
inline uint16_t m68k_fetchB() { return m68k_fetchW(); }
// An extension word, with pc moved past it.
M68K_INLINE uint16_t m68k_fetch_extension()
{
  uint16_t w = m68k_fetchW();
  pc += 2;
  return w;
}
inline uint32_t m68k_fetch_displacement() { return (uint32_t)(int32_t)(int16_t)m68k_fetch_extension(); }
M68K_INLINE uint32_t m68k_fetchL()
{
  uint16_t hi, lo;
  M68000.FetchWord(hi);
  M68000.FetchWord(lo);
  return ((uint32_t)hi << 16) | lo;
}
