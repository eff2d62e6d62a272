// The snapshot body: LoadSaveAllStuff walks the machine's fields in file order, so that
// writing and reading cannot drift apart. A file is untrusted input: every index, count,
// length, divisor and enum it holds is checked before the machine uses it, and LS_CHECK runs
// the whole walk, checks included, into copies of the variables first, so that a bad file is
// refused before anything of the running machine has changed.
#include "machine/snapshot.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <type_traits>
#include <vector>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/hd6301.h"
#include "input/ikbd.h"
#include "input/input_frame.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "input/rs232.h"
#include "input/stports.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "machine/blitter.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/tos.h"
#include "sound/dma_sound.h"
#include "sound/iir_filter.h"
#include "sound/psg.h"
#include "storage/dma.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/byteorder.h"
#include "support/paths.h"
#include "support/wordrle.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

// Becomes 1 at the end of LoadSnapShotUpdateVars, the last of the three steps of a load:
// LoadSaveAllStuff for the body, snapshot_read_ram for the memory, then LoadSnapShotUpdateVars for
// what follows from both.
int snapshot_loaded = 0;

namespace {

// These sizes belong to the file format, so they stay fixed when a struct changes. An MFP image is
// 28 bytes of state and 16 interrupt entries of 4 bytes, 92 in all; an ACIA image uses offsets up
// to 41 and is padded to 44.
const int ACIA_IMAGE_SIZE = 44, MFP_IMAGE_SIZE = 92, BLIT_IMAGE_SIZE = 104;
const int KEYBOARD_BLOCK_SIZE = 200;
// A longer extension block is not treated as corruption: the reader then takes the remaining
// optional fields as absent.
const int EXTENSION_BLOCK_MAX = 0xFFFFF;
// Absolute cycle times in records are written relative to the moment of saving: a loaded
// machine's clock starts again at 0. Anything further away than this is no time of a
// running machine and is taken as the edge of that range.
const int32_t TIME_RANGE = 1 << 26;
// The due lines of agenda jobs, relative to now.
const int AGENDA_DUE_RANGE = 1 << 24;

// One walk over the file. In LS_CHECK every variable is reached through at(), which gives a
// copy of it made on first use, so that the checks and conversions see the file's values and
// the machine keeps its own.
class TSnapIO {
public:
  // Borrowed: no method closes it, and the walk starts wherever the caller left the position.
  FILE *f;
  int dir;
  int version = SNAPSHOT_VERSION;  // the file's, as the kind rules compare it
  // The first failure sticks. After it bytes() and rw_string() do nothing, so the walk can run on
  // without a test after each field, but code that acts on a value just read must ask ok() first.
  int result = SNAPSHOT_OK;
  // Measured only when reading. It stays 0 in a save, so remaining() has a meaning only for the
  // reading directions.
  long file_size = 0;

  TSnapIO(FILE *file, int direction) : f(file), dir(direction) {
    if (reading()) {
      long here = ftell(f);
      fseek(f, 0, SEEK_END);
      file_size = ftell(f);
      fseek(f, here, SEEK_SET);
    }
  }

  bool saving() const { return dir == LS_SAVE; }
  bool reading() const { return dir != LS_SAVE; }
  bool live() const { return dir != LS_CHECK; }  // writes reach the machine
  bool ok() const { return result == SNAPSHOT_OK; }
  void fail() { result = SNAPSHOT_CORRUPT; }
  // A check of a value read: false marks the file corrupt.
  bool require(bool condition) {
    // A true condition does not clear an earlier failure, so a caller that needs both must ask
    // ok() as well.
    if (!condition) fail();
    return condition;
  }

  // Copies are found by address alone, so a variable must be reached through the same whole object
  // everywhere: at(acia)[1], not at(acia[1]), which would make a second copy. The reference stays
  // good while more copies are made, because neither the map's entries nor their buffers move.
  template <class T> T &at(T &var) {
    static_assert(std::is_trivially_copyable<T>::value, "only plain data is copied for checking");
    // The second test lets rw_as32(dma.Counter) work on a dma that at(Dma) returned. Without it
    // the member would get a copy of its own, and later checks on dma would miss the value read.
    if (dir != LS_CHECK || in_copy(&var)) return var;
    auto it = shadow.find(&var);
    if (it == shadow.end()) {
      // Whole 64-bit words keep the copy aligned for the plain types used here; the size is
      // rounded up, so 5 bytes take one word and 9 take two.
      std::vector<uint64_t> copy((sizeof(T) + 7) / 8);
      memcpy(copy.data(), &var, sizeof(T));
      it = shadow.emplace(&var, std::move(copy)).first;
    }
    return *reinterpret_cast<T *>(it->second.data());
  }

  // Raw bytes with the prefix rules of the kind.
  void bytes(void *p, uint32_t size, int kind) {
    if (!ok()) return;
    // A kind other than LS_PLAIN is itself the first version whose field carries a length. Plain
    // fields have one in version 17 alone.
    bool prefixed = kind == LS_PLAIN ? version == 17 : version >= kind;
    if (saving()) {
      if (prefixed) put32(size);
      fwrite(p, 1, size, f);
      return;
    }
    uint32_t n = size;
    if (prefixed && !get32(n)) return;
    // Tested against the rest of the file before anything is read, so that a false length can
    // neither start a read nor a skip past the end.
    if (!require(long(n) <= remaining())) return;
    uint32_t take = n < size ? n : size;
    if (!require(fread(p, 1, take, f) == take)) return;
    if (n > size) fseek(f, long(n - size), SEEK_CUR);
  }

  // The reference returned is the place the value was read into, so the caller checks or corrects
  // it there. In a load that place is the machine's variable, already overwritten when the check
  // runs; only the LS_CHECK walk can refuse a value before that.
  template <class T> T &rw(T &var, int kind = LS_PLAIN) {
    T &v = at(var);
    bytes(&v, sizeof v, kind);
    return v;
  }

  // A byte-wide variable stored as an unsigned 32-bit number, its low byte read back.
  template <class T> T &rw_as32(T &var) {
    T &v = at(var);
    uint32_t w = uint32_t(v);
    bytes(&w, 4, LS_PLAIN);
    if (reading() && ok()) v = T(w);
    return v;
  }

  // A bool stored as one byte: any byte but 0 reads as true.
  bool &rw_bool(bool &var) {
    bool &v = at(var);
    uint8_t b = v ? 1 : 0;
    bytes(&b, 1, LS_PLAIN);
    if (reading() && ok()) v = b != 0;
    return v;
  }

  // A field whose value the reader ignores (written as the value given).
  void rw_dummy(uint32_t size, uint32_t value = 0, int kind = LS_PLAIN) {
    uint8_t buf[32] = {};
    if (size > sizeof buf) size = sizeof buf;
    if (size >= 4) put_le32(buf, value);
    bytes(buf, size, kind);
  }

  // After an earlier failure the argument comes back unchanged, so a result needs ok() or a range
  // check before it is used as the file's value.
  uint32_t rw32(uint32_t value) {
    bytes(&value, 4, LS_PLAIN);
    return value;
  }

  // A string: its length, then its characters.
  void rw_string(EasyStr &s) {
    if (!ok()) return;
    if (saving()) {
      uint32_t n = uint32_t(strlen(s.c_str()));
      if (n > SNAPSHOT_MAX_STRING) n = SNAPSHOT_MAX_STRING;
      put32(n);
      fwrite(s.c_str(), 1, n, f);
      return;
    }
    uint32_t n = 0;
    if (!get32(n)) return;
    if (!require(int32_t(n) >= 0 && n <= SNAPSHOT_MAX_STRING && long(n) <= remaining())) return;
    // One byte more than the longest string accepted, for the end mark.
    char buf[SNAPSHOT_MAX_STRING + 1];
    if (!require(fread(buf, 1, n, f) == n)) return;
    buf[n] = 0;
    s = buf;
  }

  long remaining() const { return file_size - ftell(f); }

  bool get32(uint32_t &v) {
    uint8_t b[4];
    if (!require(fread(b, 1, 4, f) == 4)) return false;
    v = le32(b);
    return true;
  }
  void put32(uint32_t v) {
    uint8_t b[4];
    put_le32(b, v);
    fwrite(b, 1, 4, f);
  }

private:
  // Keyed by the machine variable's address. The copies go away with the TSnapIO object, so a
  // check leaves no trace in the machine.
  std::map<const void *, std::vector<uint64_t>> shadow;

  // A member of a copy already is the copy's.
  bool in_copy(const void *p) const {
    // The range is the rounded-up size of each copy, so a pointer to any member of a copied struct
    // or array is found, not just one to its start.
    for (const auto &c : shadow) {
      const uint8_t *begin = reinterpret_cast<const uint8_t *>(c.second.data());
      if (p >= begin && p < begin + 8 * c.second.size()) return true;
    }
    return false;
  }
};

// ---------------------------------------------------------------- record images

int32_t rebase_out(int32_t t) { return time_diff(t, cpu_time_now()); }
// No clock value is added, because the loaded clock starts at 0: an event 500 cycles before the
// save is stored as -500 and is still 500 cycles in the past after loading.
int32_t rebase_in(int32_t t) { return t < -TIME_RANGE ? -TIME_RANGE : t > TIME_RANGE ? TIME_RANGE : t; }

// Cleared first, so that the unused gaps, such as bytes 4 to 7 and 28 to 31, are zero in the file
// and not stack contents. The write time goes in as the absolute clock value; rw_acia makes it
// relative when saving.
void acia_to_image(const ACIA_STRUCT &a, uint8_t *img) {
  memset(img, 0, ACIA_IMAGE_SIZE);
  put_le32(img + 0, uint32_t(a.clock_divide));
  img[8] = a.rx_irq_enabled;
  img[9] = a.rx_not_read;
  put_le32(img + 12, uint32_t(a.overrun));
  put_le32(img + 16, uint32_t(a.tx_flag));
  img[20] = a.tx_irq_enabled;
  img[21] = a.data;
  img[22] = a.irq;
  put_le32(img + 24, uint32_t(a.last_tx_write_time));
  const uint8_t tail[10] = {a.line_rx_busy, a.byte_waiting_rx, a.byte_waiting_tx, a.line_tx_busy,
                            a.CR, a.SR, a.RDR, a.TDR, a.RDRS, a.TDRS};
  memcpy(img + 32, tail, sizeof tail);
}

void acia_from_image(ACIA_STRUCT &a, const uint8_t *img) {
  a.clock_divide = int32_t(le32(img + 0));
  a.rx_irq_enabled = img[8];
  a.rx_not_read = img[9];
  a.overrun = int32_t(le32(img + 12));
  a.tx_flag = int32_t(le32(img + 16));
  a.tx_irq_enabled = img[20];
  a.data = img[21];
  a.irq = img[22];
  a.last_tx_write_time = int32_t(le32(img + 24));
  // The order must match the tail array in acia_to_image, since nothing but the position tells
  // these ten bytes apart.
  uint8_t *tail[10] = {&a.line_rx_busy, &a.byte_waiting_rx, &a.byte_waiting_tx, &a.line_tx_busy,
                       &a.CR, &a.SR, &a.RDR, &a.TDR, &a.RDRS, &a.TDRS};
  for (int i = 0; i < 10; i++) *tail[i] = img[32 + i];
}

bool acia_image_ok(const uint8_t *img) {
  int32_t overrun = int32_t(le32(img + 12));
  // The divider is compared as an unsigned number, so a negative one such as -1 reads as
  // 0xFFFFFFFF and is refused too.
  return le32(img + 0) <= 3 && overrun >= ACIA_OVERRUN_NO && overrun <= ACIA_OVERRUN_YES;
}

void mfp_to_image(const TMC68901 &m, uint8_t *img) {
  memset(img, 0, MFP_IMAGE_SIZE);
  img[0] = m.IrqSignal ? 1 : 0;
  img[1] = m.NextIrq;
  img[2] = m.LastIrq;
  img[4] = m.LastRegisterWritten;
  img[5] = m.LastRegisterOldValue;
  img[6] = m.LastRegisterWrittenValue;
  put_le32(img + 12, uint32_t(m.IrqSetTime));
  put_le32(img + 16, uint32_t(m.IrqTime));
  put_le32(img + 20, uint32_t(m.WriteTime));
  memcpy(img + 24, m.SkipTimeout, 4);
  for (int i = 0; i < 16; i++) {
    // Bit 0 is IsGpip, bit 1 IsTimer and the timer number starts at bit 2: a timer interrupt of
    // timer 2 gives 2 + 8 = 10. Only the low byte of each four-byte entry is used, and
    // mfp_from_image does not read it back.
    img[28 + 4 * i] = uint8_t(m.Irq[i].IsGpip | m.Irq[i].IsTimer << 1 | m.Irq[i].Timer << 2);
  }
}

void mfp_from_image(TMC68901 &m, const uint8_t *img) {
  m.IrqSignal = img[0] != 0;
  m.NextIrq = img[1];
  m.LastIrq = img[2];
  m.LastRegisterWritten = img[4];
  m.LastRegisterOldValue = img[5];
  m.LastRegisterWrittenValue = img[6];
  m.IrqSetTime = rebase_in(int32_t(le32(img + 12)));
  m.IrqTime = rebase_in(int32_t(le32(img + 16)));
  m.WriteTime = rebase_in(int32_t(le32(img + 20)));
  memcpy(m.SkipTimeout, img + 24, 4);
  // The per-interrupt table is constant: Init rebuilds it afterwards.
}

bool mfp_image_ok(const uint8_t *img) {
  // Interrupt numbers run from 0 to 15. NextIrq may also be 255, but LastIrq may not.
  return (img[1] < 16 || img[1] == 255) && img[2] < 16 && img[4] < MFP_NUM_REGS;
}

// The Blitter's record in its file layout (its in-memory layout too): its booleans read from
// a file are made 0 or 1, its absolute times taken relative to the moment of saving.
const int BLIT_BOOL_OFFSETS[] = {67, 68, 70, 71, 76, 90, 91, 96};
const int BLIT_TIME_OFFSETS[] = {92, 100};

// Stops the build when the struct changes size. It does not notice fields that trade places within
// the same size; the offsets in the two tables above and in blit_image_ok must then be changed by
// hand.
static_assert(sizeof(blitter_struct) == BLIT_IMAGE_SIZE, "the Blitter record is its snapshot image");

void blit_to_image(uint8_t *img) {
  memcpy(img, &Blit, BLIT_IMAGE_SIZE);
  for (int o : BLIT_TIME_OFFSETS) put_le32(img + o, uint32_t(rebase_out(int32_t(le32(img + o)))));
}

bool blit_image_ok(const uint8_t *img) {
  // A 16-bit Blitter count of 0 stands for 65536, hence a limit one above 0xFFFF. Both counts are
  // read as signed, so the test for at least 0 has work to do.
  int32_t words_left = int32_t(le32(img + 80)), lines_left = int32_t(le32(img + 84));
  return img[64] <= 3 && img[65] <= 15 && int8_t(img[66]) >= 0 && int8_t(img[66]) <= 15 &&
         img[69] <= 15 && words_left >= 0 && words_left <= 65536 && lines_left >= 0 &&
         lines_left <= 65536 && le32(img + 60) <= 65536;
}

// Changes the image in place before copying it over Blit, so the image cannot be used again as the
// file's bytes. A bool byte of 7, for example, becomes 1 first.
void blit_from_image(uint8_t *img) {
  for (int o : BLIT_BOOL_OFFSETS) img[o] = img[o] ? 1 : 0;
  for (int o : BLIT_TIME_OFFSETS) put_le32(img + o, uint32_t(rebase_in(int32_t(le32(img + o)))));
  memcpy(&Blit, img, sizeof Blit);
}

void drive_to_image(const TSF314 &d, uint8_t *img) {
  // The whole struct is the record, and 24 and 28 are the offsets of the two index pulse times in
  // it. A changed TSF314 layout changes the file format and these numbers with it.
  memcpy(img, &d, sizeof d);
  put_le32(img + 24, uint32_t(rebase_out(int32_t(d.time_of_next_ip))));
  put_le32(img + 28, uint32_t(rebase_out(int32_t(d.time_of_last_ip))));
}

// ---------------------------------------------------------------- field groups

// A record stored as an image of `size` bytes, kind B. to_image fills the image from the
// machine (a short record in the file leaves the rest of the image as it was), check says
// whether the image read may be used, from_image stores it.
template <class ToImage, class Check, class FromImage>
void rw_image(TSnapIO &io, int size, ToImage to_image, Check check, FromImage from_image) {
  // Must hold the largest image, so size may not exceed it; to_image has to fill all of size,
  // since the save writes every byte.
  uint8_t img[400];
  to_image(img);
  io.bytes(img, uint32_t(size), LS_KIND_B);
  if (!io.reading() || !io.ok()) return;
  if (!io.require(check(img))) return;
  // In LS_CHECK the image is checked and dropped. It does not reach the copies, so at() on the
  // same record later in the walk still shows the machine's values, and checks that need the
  // file's have to be made in check.
  if (io.live()) from_image(img);
}

void rw_acia(TSnapIO &io, int n) {
  rw_image(
      io, ACIA_IMAGE_SIZE,
      [&](uint8_t *img) {
        acia_to_image(acia[n], img);
        // Only a save makes the time relative. In a load the image is just the default for a short
        // record, and the value that comes out is limited to the allowed range in the last step.
        if (io.saving()) put_le32(img + 24, uint32_t(rebase_out(acia[n].last_tx_write_time)));
      },
      acia_image_ok,
      [&](const uint8_t *img) {
        acia_from_image(acia[n], img);
        acia[n].last_tx_write_time = rebase_in(acia[n].last_tx_write_time);
      });
}

// The timers' counters as mfp_calc_timer_counter gives them now, and their prescaler
// positions; the machine's counters and periods are left as they were.
struct TTimerImage {
  int counter[4];
  uint8_t prescaler_pos[4];
};

TTimerImage mfp_timer_image() {
  TTimerImage t;
  int counter[4], period[4], fraction[4], current[4];
  // mfp_calc_timer_counter works on these global arrays, so they are set aside here and put back
  // once its results have been taken. A save thus leaves the running timers undisturbed.
  memcpy(counter, mfp_timer_counter, sizeof counter);
  memcpy(period, mfp_timer_period, sizeof period);
  memcpy(fraction, mfp_timer_period_fraction, sizeof fraction);
  memcpy(current, mfp_timer_period_current_fraction, sizeof current);
  for (int i = 0; i < 4; i++) t.prescaler_pos[i] = uint8_t(mfp_calc_timer_counter(i));
  // Has to come before the counters are restored, or the image would hold the old values.
  memcpy(t.counter, mfp_timer_counter, sizeof t.counter);
  memcpy(mfp_timer_counter, counter, sizeof counter);
  memcpy(mfp_timer_period, period, sizeof period);
  memcpy(mfp_timer_period_fraction, fraction, sizeof fraction);
  memcpy(mfp_timer_period_current_fraction, current, sizeof current);
  return t;
}

// Timers C and D share one register: 0x51 gives 5 for C and 1 for D. For A and B the mask drops
// bit 3, so event count mode, 8, comes out as 0, like a stopped timer.
int timer_control(const uint8_t *regs, int timer) {
  switch (timer) {
    case MFP_TIMER_A: return regs[MFPR_TACR] & 7;
    case MFP_TIMER_B: return regs[MFPR_TBCR] & 7;
    case MFP_TIMER_C: return (regs[MFPR_TCDCR] >> 4) & 7;
    default: return regs[MFPR_TCDCR] & 7;
  }
}

// A timer counter counts 64ths of a prescaled tick: at most 256 ticks.
bool timer_counters_ok(const int *counter) {
  for (int t = 0; t < 4; t++) {
    if (counter[t] < 0 || counter[t] > 256 * 64) return false;
  }
  return true;
}

bool is_ram_size(int n) {
  for (int c = 0; c <= MEMCONF_7MB; c++) {
    if (mmu_bank_length_from_config[c] == n) return true;
  }
  return false;
}

// Refuses more than parent folders: a harmless name such as "a..b" fails as well.
bool path_holds_dotdot(const char *p) { return strstr(p, "..") != nullptr; }

// A directory search read from a file goes on only inside a folder mounted now.
bool search_path_mounted(const char *path) {
  // Drives 2 to 25 are C to Z. The character after the mounted folder must be a slash, so with
  // "/games" mounted "/games/A" passes but "/games2/A" does not, nor does "/games" alone.
  if (path_holds_dotdot(path)) return false;
  for (int d = 2; d < 26; d++) {
    if (!mount_flag[d] || mount_path[d].Empty()) continue;
    size_t n = strlen(mount_path[d].c_str());
    if (strncmp(path, mount_path[d].c_str(), n) == 0 && path[n] == '/') return true;
  }
  return false;
}

// Each slot is read into a local record first, because its strings have no copy in LS_CHECK. A
// file with fewer slots than the machine leaves the remaining ones as they are.
void rw_searches(TSnapIO &io) {
  uint32_t count = io.rw32(VEMRDOS_SEARCH_SLOTS);
  if (io.reading() && !io.require(count <= VEMRDOS_SEARCH_SLOTS)) return;
  for (uint32_t i = 0; i < count && io.ok(); i++) {
    vemrdos_fsnext_struct_type rec;
    if (io.saving()) rec = vemrdos_fsnext_struct[i];
    uint32_t dta = io.rw32(rec.dta);
    io.rw_string(rec.path);
    io.rw_string(rec.next_name);
    int32_t attr = int32_t(io.rw32(uint32_t(rec.attr)));
    int32_t start = int32_t(io.rw32(uint32_t(rec.start_time)));
    if (!io.reading() || !io.ok()) continue;
    // The name is joined to a folder, so it must be a plain name without a slash or a step
    // upwards.
    if (!io.require(!path_holds_dotdot(rec.next_name) && !strchr(rec.next_name.c_str(), '/'))) return;
    if (!io.live()) continue;
    vemrdos_fsnext_struct_type &slot = vemrdos_fsnext_struct[i];
    // Mounts can differ from those at the time of saving. A search whose folder is not mounted now
    // is emptied, as is one with no dta, and the load goes on.
    if (dta && search_path_mounted(rec.path)) {
      slot.dta = dta;
      slot.path = rec.path;
      slot.next_name = rec.next_name;
      slot.attr = attr;
      slot.start_time = start;
    } else {
      slot = vemrdos_fsnext_struct_type();
    }
  }
}

void rw_agenda(TSnapIO &io) {
  // Held for the whole walk, so that no other thread adds or removes a job between the count and
  // the entries.
  std::lock_guard<std::mutex> lock(agenda_mutex);
  int &length = io.at(agenda_length);
  uint32_t count = io.rw32(uint32_t(length));
  if (io.reading() && !io.require(count <= MAX_AGENDA_LENGTH)) return;
  // The list ends with the value 1, not with null, so the length has to be counted up to that
  // mark.
  int table_length = 0;
  while (agenda_list[table_length] != (LPAGENDAPROC)1) table_length++;
  int now = hbl_count.load();
  // Starts at the largest distance allowed and then follows each entry down, so one test covers
  // both the range and the order. Dues of 40, 12, 12, 3 pass; 3 followed by 12 is refused.
  int last_due = AGENDA_DUE_RANGE;
  agenda_entry (&table)[MAX_AGENDA_LENGTH] = io.at(agenda);
  for (uint32_t i = 0; i < count && io.ok(); i++) {
    // An entry is stored as the job's index in agenda_list, the lines until it is due and its
    // parameter. A function address would mean nothing in another run of the program.
    int32_t e[3] = {0, 0, 0};
    if (io.saving()) {
      e[0] = agenda_list_index(table[i].perform);
      e[1] = time_diff(table[i].time, now);
      e[2] = table[i].param;
    }
    io.bytes(e, sizeof e, LS_KIND_B);
    if (!io.reading() || !io.ok()) continue;
    // Entries run from the latest to the soonest, none overdue: the agenda only looks at the
    // soonest, on the line it falls due.
    if (!io.require(e[1] >= 0 && e[1] <= last_due)) return;
    last_due = e[1];
    // An index outside the list keeps the entry, but with no job to perform. The time is stored
    // without adding the present line, which suits a line count that starts again at 0.
    table[i].perform = e[0] >= 0 && e[0] < table_length ? agenda_list[e[0]] : nullptr;
    table[i].time = e[1];
    table[i].param = e[2];
  }
  if (io.reading() && io.ok()) {
    length = int(count);
    // The last entry is the soonest; -1 marks an empty agenda.
    io.at(agenda_next_time) = count ? table[count - 1].time : -1;
  }
}

// A save writes 256 colours when the emulator detection has been called and otherwise just a count
// of 0. A reader goes by the count in the file, not by the flag.
void rw_falcon_palette(TSnapIO &io, bool called) {
  uint32_t count = io.rw32(called ? 256 : 0);
  if (io.reading() && !io.require(count <= 256)) return;
  uint32_t (&pal)[256] = io.at(emudetect_falcon_stpal);
  for (uint32_t i = 0; i < count && io.ok(); i++) io.bytes(&pal[i], 4, LS_PLAIN);
}

// The keyboard processor's simulator state, in a 200-byte block.
void rw_keyboard_block(TSnapIO &io) {
  // The block takes 200 bytes even without the keyboard ROM, all zero then, so that the fields
  // after it lie at the same place either way.
  uint8_t block[KEYBOARD_BLOCK_SIZE] = {};
  if (io.saving() && KVLConfig.Hd6301RomLoaded) hd6301_load_save(1, block);
  io.bytes(block, KEYBOARD_BLOCK_SIZE, LS_PLAIN);
  if (io.reading() && io.ok() && io.live() && KVLConfig.Hd6301RomLoaded) hd6301_load_save(0, block);
}

void rw_drive(TSnapIO &io, int n) {
  rw_image(
      io, sizeof(TSF314), [&](uint8_t *img) { drive_to_image(SF314[n], img); },
      [](const uint8_t *img) { return le16(img + 18) <= 1000; },
      [&](const uint8_t *img) {
        TSF314 &d = SF314[n];
        // These two stay as the running drive has them, whatever the file says; they are put back
        // after the whole struct has been overwritten.
        uint8_t engine = d.Engine, image = d.ImageType;
        memcpy(&d, img, sizeof d);
        d.Engine = engine;
        d.ImageType = image;
        d.time_of_next_ip = uint32_t(rebase_in(int32_t(d.time_of_next_ip)));
        d.time_of_last_ip = uint32_t(rebase_in(int32_t(d.time_of_last_ip)));
        // Byte 4 must be the drive's own number. When it is not, the record is given up: Init
        // starts the drive afresh and the number is set again.
        if (img[4] != n) {
          d.Init();
          d.Id = uint8_t(n);
        }
      });
}

bool in_range(int v, int low, int high) { return v >= low && v <= high; }

// A line record as the line logic makes it: cycles within a line and lines at most 512 cycles
// long, the bytes a line can fetch or give back, only the known trick bits.
bool line_record_ok(const LineRecord &l) {
  return in_range(l.start_cycle, 0, 512) && in_range(l.end_cycle, 0, 512) && in_range(l.cycles, 0, 512) &&
         in_range(l.bytes, -512, 512) && (uint32_t(l.tricks) & ~uint32_t(LT_ALL)) == 0;
}

// The video registers and the Shifter's record within the ranges the chip (and the line logic
// that stands for it) gives them: beyond them a value reaches the drawers as a shift, a count
// or an address out of range.
bool video_consistent(TSnapIO &io) {
  // The screen base has 22 bits with at most 4 MB of RAM, else 24; its low bit is always 0.
  uint32_t ram = uint32_t(io.at(bank_length)[0]) + uint32_t(io.at(bank_length)[1]);
  uint32_t base = io.at(xbios2);
  if ((base & 1) || base > (ram <= 0x400000 ? 0x3FFFFFu : 0xFFFFFFu)) return false;
  for (uint16_t colour : io.at(STpal)) {
    // A colour has 12 bits, four for each of red, green and blue as on the STE.
    if (colour > 0xFFF) return false;
  }
  int x = io.at(shifter_x), y = io.at(shifter_y);
  if ((x != 320 && x != 640) || (y != 200 && y != 400)) return false;
  if (io.at(shifter_hscroll) > 15 || io.at(shifter_hscroll_extra_fetch) > 1) return false;
  const TShifter &sh = io.at(Shifter);
  if (sh.counter_mid_byte != 999 && !in_range(sh.counter_mid_byte, 0, 255)) return false;
  for (const LineRecord *l : {&sh.previous_line, &sh.current_line, &sh.next_line}) {
    if (!line_record_ok(*l)) return false;
  }
  return in_range(sh.extra_added, 0, 1) && in_range(sh.medres_hscroll, 0, 15) &&
         in_range(sh.pixel_shift, -15, 15) && (sh.tricks_applied & ~uint32_t(LT_ALL)) == 0 &&
         sh.preload <= 7 && in_range(sh.preload_save_address, -8, 0xFFFFFF) && sh.lines_508 <= 313;
}

// The checks that need fields from several places of the body.
bool body_consistent(TSnapIO &io) {
  // Runs after the last field has been read, because these values depend on each other and some of
  // them come from later parts of the body. Resolution 3, for example, is valid only with an
  // extended monitor.
  if (!video_consistent(io)) return false;
  int res = io.at(screen_res), freq = io.at(shifter_freq), em = io.at(extended_monitor);
  if (res < 0 || res > 3 || (res == 3 && !em)) return false;
  if (freq != 50 && freq != 60 && freq != 72) return false;
  if (em) {
    // Width, height and planes must all match one row of the table; three values that are each
    // valid but come from different rows are refused.
    bool found = false;
    for (const extmon_size &s : extmon_res) {
      found |= s.width == io.at(em_width) && s.height == io.at(em_height) && s.planes == io.at(em_planes);
    }
    if (!found || em < 0 || em > 2) return false;
  }
  int on = io.at(on_rte);
  return on >= ON_RTE_NONE && on <= ON_RTE_LINE_F;
}

}  // namespace

// ---------------------------------------------------------------- the body

int LoadSaveAllStuff(FILE *f, int direction, int version, bool change_media, int *version_out,
                     TSnapShotMedia *media_out) {
  // The order of the statements below is the file format. A new field goes at the end, behind a
  // test for a raised SNAPSHOT_VERSION; put anywhere else, it would shift everything after it in
  // existing files.
  TSnapIO io(f, direction);
  // Collects the paths and settings of TOS, disks and cartridge during the walk. They are acted on
  // only after all checks have passed.
  TSnapShotMedia media;
  TTimerImage timers{};
  if (io.saving()) timers = mfp_timer_image();
  // Kept now because a load overwrites extended_monitor, and the display step at the end has to
  // know whether it changed.
  bool old_extended_monitor = extended_monitor != 0;

  // The version itself is always plain. A writer asked for an older version writes the
  // fields that version has.
  int file_version = version < 0 || version > SNAPSHOT_VERSION ? SNAPSHOT_VERSION : version;
  // With -1 bytes() expects no length in front of the number, as LS_PLAIN has one in version 17
  // only, and the real version is not known yet.
  io.version = -1;
  io.bytes(&file_version, 4, LS_PLAIN);
  if (!io.ok()) return io.result;
  // A negative number is treated as version 0, which has none of the optional fields, while
  // version_out gets it as it stands. A number above SNAPSHOT_VERSION is not refused here; the
  // caller can judge it from version_out.
  io.version = file_version < 0 ? 0 : file_version;
  if (version_out) *version_out = file_version;
  const int v = io.version;

  if (io.reading()) {
    // Read into locals so that each part can be cut to its bits: 24 for the address, the top 8 for
    // the high byte. LoadSnapShotUpdateVars joins them with an OR, which is right only while they
    // do not overlap.
    uint32_t p = 0, high = 0;
    io.bytes(&p, 4, LS_PLAIN);
    io.bytes(&high, 4, LS_PLAIN);
    io.at(pc) = p & 0xFFFFFF;
    io.at(pc_high_byte) = high & 0xFF000000;
  } else {
    io.bytes(&pc, 4, LS_PLAIN);
    io.bytes(&pc_high_byte, 4, LS_PLAIN);
  }
  io.rw(r, LS_KIND_A);
  io.rw(sr);
  io.rw(other_sp);
  io.rw(xbios2);
  io.rw(STpal, LS_KIND_A);
  io.rw(interrupt_depth);
  io.rw(on_rte);
  io.rw(on_rte_interrupt_depth);
  io.rw(shifter_draw_pointer);
  int &freq = io.rw(shifter_freq);
  // Anything above 65 becomes 72, the one value in that range that body_consistent accepts; 71,
  // for example, is turned into 72.
  if (io.reading() && freq > 65) freq = 72;
  io.rw(shifter_x);
  io.rw(shifter_y);
  io.rw_dummy(4, screen_res == 2 ? 80 : 160);  // bytes per line
  io.rw_as32(shifter_fetch_extra_words);
  io.rw_as32(shifter_hscroll);
  // Versions 17 and 18 hold the variable at its full size, the others a single byte, which is
  // sign-extended on reading.
  if (v == 17 || v == 18) {
    io.rw(screen_res);
  } else {
    int8_t res = int8_t(io.at(screen_res));
    io.bytes(&res, 1, LS_PLAIN);
    if (io.reading()) io.at(screen_res) = res;
  }
  io.rw(mmu_memory_configuration);
  io.rw(mfp_reg, LS_KIND_A);
  io.rw_dummy(16, 0, LS_KIND_A);
  // A save writes the counters worked out for this moment, as the machine's own are brought up to
  // date only when they are calculated.
  if (io.saving()) {
    io.bytes(timers.counter, 16, LS_KIND_A);
  } else {
    io.rw(mfp_timer_counter, LS_KIND_A);
  }
  io.rw(mfp_gpip_no_interrupt);
  io.rw(psg_reg_select);
  io.rw(psg_reg, LS_KIND_A);
  io.rw(dma_sound_control);
  io.rw(dma_sound_start);
  io.rw(dma_sound_end);
  io.rw(dma_sound_mode);
  IKBD_STATE &kbd = io.rw(ikbd, LS_KIND_B);
  if (io.reading()) {
    io.require(kbd.params_received >= 0 && kbd.params_received <= 8 && kbd.params_expected >= 0 &&
               kbd.params_expected <= 256);
  }
  io.rw(keyboard_buffer, LS_KIND_A);
  int &kb_length = io.rw(keyboard_buffer_length);
  if (io.reading()) {
    io.require(kb_length >= 0 && kb_length <= MAX_KEYBOARD_BUFFER_SIZE);
    // For these old versions the bytes read are discarded, so LoadSnapShotUpdateVars finds an
    // empty buffer and plans no keyboard job.
    if (v <= 7) {
      kb_length = 0;
      io.at(keyboard_buffer)[0] = 0;
    }
  }
  // at() comes first, so that the member addresses passed to bytes() below point into the copy
  // during a check and not into the machine.
  TDma &dma = io.at(Dma);
  io.bytes(&dma.MCR, 2, LS_PLAIN);
  io.bytes(&dma.SR, 1, LS_PLAIN);
  io.bytes(&dma.BaseAddress, 4, LS_PLAIN);
  io.rw_as32(dma.Counter);
  TWD1772 &fdc = io.at(WD1772);
  for (uint8_t *reg : {&fdc.CR, &fdc.TR, &fdc.SR, &fdc.STR, &fdc.DR}) io.bytes(reg, 1, LS_PLAIN);
  io.rw_dummy(1);
  io.rw(floppy_head_track, LS_KIND_A);
  {
    // Stored as two 32-bit numbers although the variables are bytes, so they pass through this
    // array and are narrowed afterwards.
    uint32_t mediach[2] = {floppy_mediach[0], floppy_mediach[1]};
    io.bytes(mediach, 8, LS_KIND_A);
    if (io.reading()) {
      for (int d = 0; d < 2; d++) io.at(floppy_mediach)[d] = uint8_t(mediach[d]);
    }
  }
  int32_t &pexec = io.rw(vemrdos_Pexec_list_ptr);
  // The list size itself is allowed: it is the position just past the last entry of a full list.
  if (io.reading()) io.require(pexec >= 0 && pexec <= VEMRDOS_PEXEC_LIST_SIZE);
  io.rw(vemrdos_Pexec_list, LS_KIND_A);
  int &drive = io.rw(vemrdos_current_drive);
  if (io.reading()) io.require(drive >= 0 && drive < 26);
  media.tos_path = ROMFile;
  io.rw_string(media.tos_path);
  if (v >= 7) {
    media.tos_version = tos_version;
    io.bytes(&media.tos_version, 2, LS_PLAIN);
  }
  {
    int banks[2] = {bank_length[0], bank_length[1]};
    io.bytes(banks, 8, LS_PLAIN);
    if (io.reading() && io.ok() &&
        io.require(is_ram_size(banks[0]) && is_ram_size(banks[1]) && banks[0] + banks[1] > 0)) {
      // The memory is replaced only when the sizes differ or there is none yet. The new sizes are
      // set first, so that GetCurrentMemConf can give the codes for them. A check allocates
      // nothing and puts the sizes in its copies below.
      if (io.live() && (banks[0] != bank_length[0] || banks[1] != bank_length[1] || !Mem)) {
        bank_length[0] = banks[0];
        bank_length[1] = banks[1];
        uint8_t codes[2];
        GetCurrentMemConf(codes);
        // make_Mem keeps the old block when a new one cannot be had.
        if (!io.require(make_Mem(codes[0], codes[1]) != 0)) return io.result;
      }
      io.at(bank_length)[0] = banks[0];
      io.at(bank_length)[1] = banks[1];
      // Tells the caller how much RAM the file holds. After a check the machine still has its old
      // size, so snapshot_read_ram needs this one.
      media.ram_length = uint32_t(banks[0] + banks[1]);
    }
  }
  if (v >= 1) {
    for (int d = 0; d < 2; d++) {
      if (io.saving()) {
        media.disk_name[d] = FloppyDrive[d].DiskName;
        // The image's whole path, so that a load from another working folder opens this image
        // and no other of its name; as inserted when the whole one is too long to be stored.
        media.disk_path[d] = whole_path(FloppyDrive[d].GetDisk());
        if (media.disk_path[d].Length() > SNAPSHOT_MAX_STRING) media.disk_path[d] = FloppyDrive[d].GetDisk();
      }
      io.rw_string(media.disk_name[d]);
      io.rw_string(media.disk_path[d]);
    }
  }
  if (v >= 2) {
    for (int d = 0; d < 26; d++) {
      // Goes through a local string, so that a check leaves the mounts alone. The folders are
      // looked at once, after all 26 are in.
      EasyStr p = mount_gemdos_path[d];
      io.rw_string(p);
      if (!io.reading() || !io.ok()) continue;
      if (!io.require(!path_holds_dotdot(p) && !strchr(p.c_str(), '/'))) break;
      if (io.live()) mount_gemdos_path[d] = p;
    }
    if (io.live() && io.reading() && io.ok()) vemrdos_check_paths();
  }
  if (v >= 4) rw_image(io, BLIT_IMAGE_SIZE, blit_to_image, blit_image_ok, blit_from_image);
  if (v >= 5) io.rw(ST_Key_Down, LS_KIND_A);
  if (v >= 8) rw_acia(io, ACIA_IKBD);
  // The MIDI chip's record first appears in version 44, so both chips get fixed register values
  // here; for the keyboard chip they replace what was read just above.
  if (io.reading() && v <= 43) {
    io.at(acia)[ACIA_IKBD].CR = 0x96;
    io.at(acia)[ACIA_MIDI].CR = 0x95;
    io.at(acia)[ACIA_IKBD].SR = io.at(acia)[ACIA_MIDI].SR = 2;
  }
  io.at(acia)[ACIA_IKBD].line_rx_busy = io.at(acia)[ACIA_IKBD].line_tx_busy = 0;
  if (v >= 9) io.rw(vemrdos_dta);
  if (v >= 10) {
    io.rw(dma_sound_fetch_address);
    io.rw(next_dma_sound_end);
    io.rw(next_dma_sound_start);
  } else if (io.reading()) {
    io.at(dma_sound_fetch_address) = io.at(dma_sound_start);
    io.at(next_dma_sound_end) = io.at(dma_sound_end);
    io.at(next_dma_sound_start) = io.at(dma_sound_start);
  }
  io.at(dma_sound_freq) = dma_sound_mode_to_freq[io.at(dma_sound_mode) & 3];
  io.at(dma_sound_output_countdown) = 0;
  long ram_offset_pos = 0;  // where its value lies, after any prefix
  uint32_t ram_offset = 0;
  if (v >= 11) {
    // A save writes 0 here and fills in the true offset once the length of the body is known.
    io.bytes(&ram_offset, 4, LS_PLAIN);
    ram_offset_pos = ftell(f) - 4;
  }
  if (v >= 12) {
    io.rw(os_gemdos_vector);
    io.rw(os_bios_vector);
    io.rw(os_xbios_vector);
  }
  if (v >= 13) io.rw(paddles_ReadMask);
  if (v >= 14) {
    media.cart_path = CartFile;
    io.rw_string(media.cart_path);
  }
  if (v >= 15) {
    io.rw(rs232_recv_byte);
    io.rw_bool(rs232_recv_overrun);
    int &bits = io.rw(rs232_bits_per_word);
    int &lines = io.rw(rs232_hbls_per_word);
    if (io.reading()) io.require(bits >= 1 && bits <= 16 && lines >= 1 && lines <= int(CPU_STF_HZ));
  }
  if (v >= 20) {
    for (int d = 0; d < 2; d++) {
      if (io.saving()) media.disk_member[d] = FloppyDrive[d].DiskInZip;
      io.rw_string(media.disk_member[d]);
    }
  }
  // Saved as 0. A file with bits set asks the last steps of the load to leave the TOS, the disks
  // or the cartridge as they are.
  if (v >= 21) media.flags = int(io.rw32(0));
  if (v >= 22) rw_searches(io);
  if (v >= 23) io.rw(shifter_hscroll_extra_fetch);
  if (v >= 24) {
    io.rw(em_width);
    io.rw(em_height);
    io.rw(em_planes);
    io.rw(extended_monitor);
    io.rw(aes_calls_since_reset);
    io.rw(save_r, LS_KIND_A);
    io.rw(line_a_base);
    io.rw(vdi_intout);
  } else if (io.reading()) {
    io.at(extended_monitor) = 0;
  }
  if (v >= 25) {
    uint8_t pos[4];
    memcpy(pos, timers.prescaler_pos, 4);
    io.bytes(pos, 4, LS_PLAIN);
    if (io.reading()) {
      for (int t = 0; t < 4; t++) {
        // Takes off the part of the current tick already counted. With a prescale of 4 and
        // position 3 that is 64 / 4 * 3 = 48, so a counter of 640, ten ticks, becomes 592. The
        // division is a whole one: prescales above 64 give 0 and take nothing off.
        int p = mfp_timer_prescale[timer_control(io.at(mfp_reg), t)];
        io.at(mfp_timer_counter)[t] -= 64 / p * pos[t];
      }
    }
  }
  // Has to follow the subtraction, since a position from the file can push a valid counter below
  // 0.
  if (io.reading()) io.require(timer_counters_ok(io.at(mfp_timer_counter)));
  if (v >= 26) {
    int(&period)[4] = io.rw(mfp_timer_period, LS_KIND_A);
    if (io.reading()) {
      // At most the stopped timer's: the largest prescale code times 256.
      for (int t = 0; t < 4; t++) io.require(period[t] >= 0 && period[t] <= 1 << 27);
    }
  } else if (io.reading()) {
    for (int t = 0; t < 4; t++) {
      // A data register of 0 counts 256. The period is kept as whole cycles and thousandths:
      // 1234.25 is stored as 1234 and 250. The running fraction starts at 0.
      int d = io.at(mfp_reg)[MFPR_TADR + t];
      double exact_period = double(mfp_timer_prescale[timer_control(io.at(mfp_reg), t)]) *
                            (d ? d : 256) * CpuMfpRatio;
      io.at(mfp_timer_period)[t] = int(exact_period);
      io.at(mfp_timer_period_fraction)[t] = int((exact_period - int(exact_period)) * 1000);
      io.at(mfp_timer_period_current_fraction)[t] = 0;
    }
  }
  if (v >= 27) {
    uint8_t change[4];
    for (int t = 0; t < 4; t++) change[t] = mfp_timer_period_change[t];
    io.bytes(change, 4, LS_KIND_A);
    if (io.reading()) {
      for (int t = 0; t < 4; t++) io.at(mfp_timer_period_change)[t] = change[t] != 0;
    }
  } else if (io.reading()) {
    for (int t = 0; t < 4; t++) io.at(mfp_timer_period_change)[t] = false;
  }
  if (v >= 28) io.rw_dummy(4);
  if (v >= 29) {
    io.rw_bool(emudetect_called);
    // Comes before the Falcon mode and palette are read, so that the file's values have the last
    // word.
    if (io.reading() && io.live()) emudetect_init();
  }
  if (v >= 30) {
    io.rw(MicroWire_Mask);
    io.rw(MicroWire_Data);
    int *levels[6] = {&dma_sound_volume, &dma_sound_l_volume, &dma_sound_r_volume,
                      &dma_sound_l_top_val, &dma_sound_r_top_val, &dma_sound_mixer};
    for (int *level : levels) io.rw(*level);
    if (io.reading()) {
      io.require(io.at(dma_sound_volume) >= 0 && io.at(dma_sound_volume) <= 40 &&
                 io.at(dma_sound_l_volume) >= 0 && io.at(dma_sound_l_volume) <= 20 &&
                 io.at(dma_sound_r_volume) >= 0 && io.at(dma_sound_r_volume) <= 20 &&
                 io.at(dma_sound_l_top_val) >= 0 && io.at(dma_sound_l_top_val) <= 256 &&
                 io.at(dma_sound_r_top_val) >= 0 && io.at(dma_sound_r_top_val) <= 256);
    }
  }
  if (v >= 31) {
    // Only noted here; the number of drives is changed as the final step of a successful load.
    media.num_floppies = int(io.rw32(num_connected_floppies));
    if (io.reading()) io.require(media.num_floppies == 1 || media.num_floppies == 2);
  }
  if (v >= 32) {
    uint8_t spinning = fdc_spinning_up ? 1 : 0;
    io.bytes(&spinning, 1, LS_PLAIN);
    // Version 32 has just this byte. From 33 on the full number follows it and the byte is read
    // past.
    if (io.reading() && v == 32) io.at(fdc_spinning_up) = spinning;
  }
  if (v >= 33) io.rw_as32(fdc_spinning_up);
  if (io.reading()) io.require(io.at(fdc_spinning_up) <= 2);
  if (v >= 34) io.rw_bool(emudetect_write_logs_to_printer);
  if (v >= 35) {
    io.rw(psg_reg_data);
    io.rw_as32(fdc.StatusType);
    io.rw_dummy(4);
    io.rw_dummy(20, 0, LS_KIND_A);
    io.rw_as32(dma.ByteCount);
    if (io.reading()) io.require(dma.ByteCount <= 512);
  }
  if (v >= 36) rw_agenda(io);
  if (v >= 37) io.rw_bool(vemrdos_intercept_datetime);
  if (v >= 38) {
    uint8_t &mode = io.rw(emudetect_falcon_mode);
    uint8_t &size = io.rw(emudetect_falcon_mode_size);
    if (io.reading()) io.require(mode <= 2 && size >= 1 && size <= 2);
    rw_falcon_palette(io, io.at(emudetect_called));
  }
  if (v >= 39) {
    io.rw(dma_sound_internal_buf, LS_KIND_A);
    int &len = io.rw(dma_sound_internal_buf_len);
    if (io.reading()) io.require(len >= 0 && len <= 4);
  }
  bool read_rest = true;
  if (v >= 40) {
    io.rw_dummy(4);
    // The length of an extension block, written as 0. Up to 0xFFFFF bytes are skipped; with a
    // larger number there is no telling where the next field starts, so the fields below keep
    // their defaults and the RAM is still found by its offset.
    uint32_t n = io.rw32(0);
    if (io.reading() && io.ok()) {
      if (n >= 1 && n <= EXTENSION_BLOCK_MAX) {
        if (io.require(long(n) <= io.remaining())) fseek(f, long(n), SEEK_CUR);
      } else if (n != 0) {
        read_rest = false;
      }
    }
  }
  if (v >= 41 && read_rest) {
    uint8_t model = KVLOption.STType;
    io.bytes(&model, 1, LS_PLAIN);
    if (io.reading() && io.require(model <= MEGA_ST4)) io.at(KVLOption).STType = model;
    // Needs ok() so that no switch is made to a model that has just been refused.
    if (io.reading() && io.live() && io.ok()) SwitchSTType(KVLOption.STType);
    io.rw_dummy(4);
  }
  if (v >= 42 && read_rest) {
    double &rate = io.rw(SampleRate);
    // Corrected and not refused. Written as a negated range so that a NaN, which fails every
    // comparison, is replaced too.
    if (io.reading() && !(rate >= 6258 && rate <= 50066)) rate = 12517;
    for (int *tone : {&dma_sound_bass, &dma_sound_treble}) {
      int &t = io.rw(*tone);
      if (io.reading() && (t < 0 || t > 11)) t = 6;
    }
    rw_keyboard_block(io);
  } else if (io.reading()) {
    io.at(KVLOption).HD6301Emu = 0;
    io.at(KVLOption).STType = STE;
  }
  if (v >= 44 && read_rest) {
    io.rw(Shifter, LS_KIND_B);
    uint16_t kbd_option = KVLOption.HD6301Emu ? 1 : 0;
    io.bytes(&kbd_option, 2, LS_PLAIN);
    if (io.reading()) io.at(KVLOption).HD6301Emu = kbd_option ? 1 : 0;
    // Without the ROM there is nothing to run, so the option is off whatever the file asks for.
    if (!KVLConfig.Hd6301RomLoaded) io.at(KVLOption).HD6301Emu = 0;
    rw_acia(io, ACIA_MIDI);
    // The whole record is read over the DMA fields set earlier in the walk, so its byte count has
    // to be checked again.
    TDma &d = io.rw(Dma, LS_KIND_B);
    if (io.reading()) io.require(d.FifoIndex() <= 16 && d.ByteCount <= 512);
  }
  // Both registers are derived from the resolution and frequency, so that the Shifter's record
  // cannot disagree with them and files without the record get them as well.
  io.at(Shifter).shift_mode = uint8_t(io.at(screen_res));
  io.at(Shifter).sync_mode = io.at(shifter_freq) == 50 ? 2 : 0;
  if (v >= 45 && read_rest) {
    rw_drive(io, 0);
    rw_drive(io, 1);
  }
  if (v >= 46 && read_rest) {
    uint8_t &wake = io.at(KVLOption).WakeUpState;
    io.bytes(&wake, 1, LS_PLAIN);
    if (io.reading() && wake > 5) wake = 0;
  }
  if (v >= 49 && read_rest) {
    // The chip object's last four bytes hold a table address in memory, which reading keeps.
    rw_image(
        io, sizeof(TYM2149),
        [](uint8_t *img) {
          img[0] = YM2149.drive;
          img[1] = YM2149.side;
          img[2] = img[3] = 0;
          put_le32(img + 4, YM2149.table_slot);
        },
        [](const uint8_t *img) { return img[0] <= 1 || img[0] == 255; },
        [](const uint8_t *img) {
          YM2149.drive = img[0];
          YM2149.side = img[1];
        });
    rw_image(io, MFP_IMAGE_SIZE,
             [&](uint8_t *img) {
               mfp_to_image(MC68901, img);
               if (io.saving()) {
                 // Offsets 12, 16 and 20 hold the three absolute times, made relative in a save
                 // only.
                 for (int o : {12, 16, 20}) put_le32(img + o, uint32_t(rebase_out(int32_t(le32(img + o)))));
               }
             },
             mfp_image_ok,
             [](const uint8_t *img) {
               // Init rebuilds the constant per-interrupt table, then the image's state goes in.
               MC68901.Init();
               mfp_from_image(MC68901, img);
             });
  }
  if (!io.ok()) return io.result;

  if (io.saving()) {
    // The RAM begins where the body ends. With an end at 5000 that number goes into the field
    // reserved earlier, and the position returns to 5000 for snapshot_write_ram to carry on. The
    // field's position lies behind any prefix, so the plain put32 fits every version.
    long end = ftell(f);
    if (v >= 11) {
      fseek(f, ram_offset_pos, SEEK_SET);
      io.put32(uint32_t(end));
      fseek(f, end, SEEK_SET);
    }
    return SNAPSHOT_OK;
  }

  if (!io.require(body_consistent(io))) return io.result;
  if (v >= 11) {
    // The RAM may not start inside the part just read. A gap before it is allowed, so additional
    // data at the end of a body is passed over.
    if (!io.require(long(ram_offset) >= ftell(f) && long(ram_offset) <= io.file_size)) return io.result;
    fseek(f, long(ram_offset), SEEK_SET);
  }
  if (media_out) *media_out = media;
  // A check ends here with the file at the RAM, ready for snapshot_read_ram, and with media_out
  // filled in.
  if (!io.live()) return SNAPSHOT_OK;

  init_screen();
  // Needed both for a size that differs from the ST's and for the return from one, when
  // extended_monitor is already 0.
  if (extended_monitor || old_extended_monitor != (extended_monitor != 0)) {
    if (FullScreen) {
      change_fullscreen_display_mode(true);
    } else {
      Disp.ScreenChange();
    }
  }
  // Anything but 0 from a step ends the load, and that value is returned. TOS is handled even when
  // change_media is false; the disks and the cartridge are not.
  int step = 0;
  if (!(media.flags & SNAPSHOT_KEEP_TOS)) step = LoadSnapShotChangeTOS(media.tos_path, media.tos_version);
  if (step == 0 && change_media && !(media.flags & SNAPSHOT_KEEP_DISKS)) step = LoadSnapShotChangeDisks(media);
  if (step == 0 && change_media && !(media.flags & SNAPSHOT_KEEP_CART)) step = LoadSnapShotChangeCart(media.cart_path);
  if (step) return step;
  LoadSaveChangeNumFloppies(media.num_floppies);
  return SNAPSHOT_OK;
}

// ---------------------------------------------------------------- RAM

void snapshot_write_ram(FILE *f) { EasyCompressFromMem(Mem_End - mem_len, long(mem_len), f); }

// Expects the file at the RAM, where LoadSaveAllStuff leaves it. The length counts only in a
// check; a load takes mem_len, which the body has set by then.
bool snapshot_read_ram(FILE *f, int direction, uint32_t length) {
  if (direction == LS_CHECK) {
    // The bank lengths were checked by the body: at most two 4 MB banks.
    std::vector<uint8_t> scratch(length ? length : 2);
    // Unpacks into scratch memory as large as the file's RAM, so bad packed data is found while
    // the machine's memory is still whole.
    return EasyUncompressToMem(scratch.data(), long(scratch.size()), f) == EASYRLE_OK;
  }
  return EasyUncompressToMem(Mem_End - mem_len, long(mem_len), f) == EASYRLE_OK;
}

// ---------------------------------------------------------------- after the RAM

void LoadSnapShotUpdateVars(int version) {
  // Runs once both the body and the RAM are in, and puts the two parts of the program counter
  // together again.
  M68000.SetPC(pc | pc_high_byte);
  ioaccess = 0;
  init_timings();
  UpdateSTKeys();
  // The agenda is in the file from version 36. For older ones the pending jobs are planned again
  // from the flags that show something was under way: bytes waiting, a disk interrupt, a motor
  // spinning up, a transmission.
  if (version <= 35) {
    if (ikbd.reset_pending) ikbd_reset(false);
    if (ikbd.mouse_mode == IKBD_MOUSE_MODE_OFF) ikbd.port0_is_joystick = 1;
    if (keyboard_buffer_length) {
      agenda_add(agenda_keyboard_replace, ACIAClockToHBLS(acia[ACIA_IKBD].clock_divide) + 1, 0);
    }
    if (STPort[MIDI_PORT].AreBytesToCome()) {
      agenda_add(agenda_midi_replace, ACIAClockToHBLS(acia[ACIA_MIDI].clock_divide, true) + 1, 0);
    }
    if (floppy_irq_flag == FLOPPY_IRQ_YES || floppy_irq_flag == FLOPPY_IRQ_ERROR) {
      agenda_add(agenda_fdc_finished, int(MILLISECONDS_TO_HBLS(2)), 0);
    }
    if (fdc_spinning_up) {
      // The parameter carries the difference between the two spinning-up states: 1 for state 2,
      // otherwise 0.
      agenda_add(agenda_fdc_spun_up, int(MILLISECONDS_TO_HBLS(40)), fdc_spinning_up == 2 ? 1 : 0);
    }
    if (acia[ACIA_MIDI].tx_flag) agenda_add(agenda_acia_tx_delay_MIDI, 2, 0);
    if (acia[ACIA_IKBD].tx_flag) agenda_add(agenda_acia_tx_delay_IKBD, 2, 0);
  }
  dma_sound_on_this_screen = true;
  dma_sound_output_countdown = dma_sound_samples_countdown = 0;
  dma_sound_channel_buf_last_write_t = 0;
  // Planned only after init_timings has set the times and the sound counters are cleared.
  prepare_event_again();
  disable_input_vbl_count = 0;
  snapshot_loaded = 1;
  res_change();
  palette_convert_all();
  draw(false);
  for (int n = 0; n < 16; n++) {
    // The colours lie backwards, low byte first: colour 0 in bytes 78 and 79, colour 15 in 48 and
    // 49.
    palette_exec_mem[78 - 2 * n] = uint8_t(STpal[n]);
    palette_exec_mem[79 - 2 * n] = uint8_t(STpal[n] >> 8);
  }
}
