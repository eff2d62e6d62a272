/*
 * Records input as one MACROVBLINFO per step and plays it back from a file. macro_advance starts
 * either activity and then moves the current record on; between two calls the macro_record
 * functions fill the record at mrsc, while the macro_play functions copy the one at mpsc to the
 * keyboard buffer, the sticks and the mouse movement. macro_end stops them, and for a recording
 * trims the idle end and writes the file. Playing goes through PlayLoader, which condenses idle
 * stretches once, on loading.
 */
#include "input/macro.h"

#include <cstring>

#include "input/ikbd.h"
#include "input/joystick.h"
#include "machine/shell_services.h"
#include "support/byteorder.h"
#include "support/paths.h"
#include "support/replace_file.h"
#include "video/shifter.h"

// While recording, macro_record is the number of records begun; while playing, macro_play is the
// index of the next record. Both are therefore one more than mrsc and mpsc, and 0 means off.
int macro_record = 0, macro_play = 0, macro_play_until = 0;
DynamicArray<MACROVBLINFO> macro_record_store, macro_play_store;
EasyStr macro_record_file, macro_play_file;
bool macro_play_has_mouse = false, macro_play_has_keys = false, macro_play_has_joys = false;
int macro_play_max_mouse_speed = 15;
int32_t macro_jagpad[2] = {0, 0};
int macro_start_after_ikbd_read_count = 0;

namespace {

const int RECORD_SIZE = 60;
const int DEFAULT_MAX_MOUSE_SPEED = 15;
const MACROFILEOPTIONS default_options = {1, 1, DEFAULT_MAX_MOUSE_SPEED};

int mrsc = -1, mpsc = -1;  // the record being filled, the record being played

MACROVBLINFO &recording() { return macro_record_store[mrsc]; }
const MACROVBLINFO &playing() { return macro_play_store[mpsc]; }

int frames_in_20_seconds() { return 20 * (shifter_freq > 0 ? shifter_freq : 50); }

// ---------------------------------------------------------------- file format

void encode(const MACROVBLINFO &r, uint8_t *b) {
  // Fixed little-endian offsets, so the file does not depend on the host's byte order or struct
  // padding. decode reads the same offsets.
  put_le32(b, uint32_t(r.xdiff));
  put_le32(b + 4, uint32_t(r.ydiff));
  memcpy(b + 8, r.stick, 8);
  memcpy(b + 16, r.keycode, MACRO_MAX_KEYS);
  put_le32(b + 48, uint32_t(r.nkeys));
  put_le32(b + 52, uint32_t(r.jagpad[0]));
  put_le32(b + 56, uint32_t(r.jagpad[1]));
}

// A record of the file's size: what it lacks reads as 0, and the key count never
// exceeds the key codes it holds.
MACROVBLINFO decode(const uint8_t *b, int size) {
  MACROVBLINFO r;
  r.xdiff = int32_t(le32(b));
  r.ydiff = int32_t(le32(b + 4));
  memcpy(r.stick, b + 8, 8);
  memcpy(r.keycode, b + 16, MACRO_MAX_KEYS);
  r.nkeys = int32_t(le32(b + 48));
  r.jagpad[0] = int32_t(le32(b + 52));
  r.jagpad[1] = int32_t(le32(b + 56));
  int room = size - 16 < MACRO_MAX_KEYS ? size - 16 : MACRO_MAX_KEYS;
  if (r.nkeys < 0) r.nkeys = 0;
  if (r.nkeys > room) r.nkeys = room < 0 ? 0 : room;
  return r;
}

bool read_le32(FILE *f, int32_t &v) {
  uint8_t b[4];
  if (fread(b, 1, 4, f) != 4) return false;
  v = int32_t(le32(b));
  return true;
}


void options_on_file(int write, MACROFILEOPTIONS &o, FILE *f) {
  if (write && GetFileLength(f) == 0) {
    fseek(f, 0, SEEK_SET);
    // A new file gets a version and zeros for record size, header size and count, putting the
    // options at offset 16. With a record size of 0, macro_play_start refuses it until a recording
    // is written.
    for (int32_t v : {MACRO_FILE_VERSION, 0, 0, 0}) SaveInt(v, f);
  }
  fseek(f, 0, SEEK_SET);
  int32_t version = 0;
  if (!read_le32(f, version) || version <= 1) return;
  // Besides finding the options, this seek is what C requires between reading and writing on one
  // stream.
  fseek(f, 16, SEEK_SET);
  if (write) {
    SaveInt(o.first_option, f);
    SaveInt(o.max_mouse_speed, f);
    SaveInt(o.event_delay, f);
    fflush(f);
    return;
  }
  int32_t first, speed, delay;
  if (read_le32(f, first) && read_le32(f, speed) && read_le32(f, delay)) {
    o.first_option = first;
    o.max_mouse_speed = speed;
    o.event_delay = delay;
  }
}

// The mouse speed a macro gives: a file's 0 or less means the default.
int max_mouse_speed(const MACROFILEOPTIONS &o) {
  return o.max_mouse_speed > 0 ? o.max_mouse_speed : DEFAULT_MAX_MOUSE_SPEED;
}

bool write_macro_file(const char *path, const DynamicArray<MACROVBLINFO> &store, int count) {
  MACROFILEOPTIONS o = default_options;
  macro_file_options(0, path, &o, nullptr);  // options set on the file survive
  TReplaceFile out;
  if (!out.Open(path)) return false;
  uint8_t header[MACRO_HEADER_SIZE];
  const int32_t fields[7] = {MACRO_FILE_VERSION, RECORD_SIZE,       MACRO_HEADER_SIZE, count,
                             o.first_option,     o.max_mouse_speed, o.event_delay};
  for (int i = 0; i < 7; i++) put_le32(header + 4 * i, uint32_t(fields[i]));
  out.Write(header, sizeof header);
  for (int i = 0; i < count; i++) {
    uint8_t b[RECORD_SIZE];
    encode(store[i], b);
    out.Write(b, sizeof b);
  }
  return out.Commit();
}

// ---------------------------------------------------------------- steps

// The ST's mouse goes to the top left corner and its buttons up; macro input waits
// until the keyboard ACIA has read what that queued.
void mouse_reset(int speed) {
  mousek = 0;
  // Twice the screen's size up and left reaches the corner from anywhere, giving recording and
  // playback the same starting point for their relative movements.
  ikbd_mouse_move(-2 * shifter_x, -2 * shifter_y, 0, speed);
  macro_start_after_ikbd_read_count = keyboard_buffer_length;
}

void prepare_record(MACROVBLINFO &r) {
  memset(&r, 0, sizeof r);
  // Replaced when macro_record_mouse is called; if it still stands at the end, macro_end drops the
  // record.
  r.xdiff = MACRO_UNFILLED;
}

void record_step(bool starting) {
  if (starting) {
    macro_record_store.Resize(frames_in_20_seconds());
    macro_record_store.NumItems = 0;
    MACROFILEOPTIONS o = default_options;
    macro_file_options(0, macro_record_file.c_str(), &o, nullptr);
    mouse_reset(max_mouse_speed(o));
  } else if (macro_record == 1 && macro_mvi_blank(&recording())) {
    prepare_record(recording());  // leading idle frames are not kept
    return;
  }
  if (macro_record_store.NumItems >= macro_record_store.GetSize())
    macro_record_store.Resize(macro_record_store.GetSize() + frames_in_20_seconds());
  mrsc = macro_record_store.NumItems++;
  macro_record = macro_record_store.NumItems;
  prepare_record(recording());
}

void play_step(bool starting) {
  if (starting) {
    if (!macro_play_start()) return;
    macro_play = 0;
    if (macro_play_has_mouse) mouse_reset(macro_play_max_mouse_speed);
  }
  // Also ends a macro that loaded no records: macro_play_until is 0, so nothing is played from the
  // empty store.
  if (macro_play >= macro_play_until) {
    macro_end(2);
    return;
  }
  mpsc = macro_play++;
}

bool same_joys(const MACROVBLINFO &a, const MACROVBLINFO &b) {
  return memcmp(a.stick, b.stick, 8) == 0 && a.jagpad[0] == b.jagpad[0] && a.jagpad[1] == b.jagpad[1];
}

// Builds the play store from the records, shortening idle stretches to at most
// event_delay frames.
class PlayLoader {
public:
  explicit PlayLoader(int delay) : delay(delay) { memset(&prev, 0, sizeof prev); }

  void add(const MACROVBLINFO &r) {
    // An event is a key or a change of the joysticks; a stick held still, or mouse movement alone,
    // is not one.
    bool keys = r.nkeys > 0, joys = !same_joys(r, prev);
    prev = r;
    if (keys) macro_play_has_keys = true;
    if (joys) macro_play_has_joys = true;
    bool event = keys || joys;
    if (delay > 0 && !event) {
      // Held back are all records before the first event and, after an event, those past the first
      // delay - 1. With delay 3, quiet records 1 and 2 are stored at once and the third onward
      // collects in the sums.
      bool idle = !had_event || quiet >= delay - 1;
      quiet++;
      if (idle) {
        sum_x += r.xdiff;
        sum_y += r.ydiff;
        last_idle = r;
        idle_count++;
        return;
      }
    }
    // Done before r is stored, so the collected movement comes ahead of the event it led up to.
    flush(delay);
    if (event) {
      had_event = true;
      quiet = 0;
    }
    store(r);
  }
  void finish() { flush(1); }

private:
  int delay;
  MACROVBLINFO prev, last_idle;
  bool had_event = false;
  int quiet = 0;  // non-event records since the last event
  int idle_count = 0;
  int64_t sum_x = 0, sum_y = 0;

  void store(const MACROVBLINFO &r) {
    if (r.xdiff || r.ydiff) macro_play_has_mouse = true;
    macro_play_store.Add(r);
  }
  // The idle stretch becomes min(idle count, copies) frames of its last record, the
  // first with the stretch's whole movement.
  void flush(int copies) {
    if (!idle_count) return;
    // Example: 8 idle records moving 5 each with copies 3 become 3 frames with movements 40, 0 and
    // 0, so the mouse still ends in the same place.
    int n = idle_count < copies ? idle_count : copies;
    for (int i = 0; i < n; i++) {
      MACROVBLINFO r = last_idle;
      r.xdiff = i == 0 ? int32_t(sum_x) : 0;
      r.ydiff = i == 0 ? int32_t(sum_y) : 0;
      store(r);
    }
    idle_count = 0;
    sum_x = sum_y = 0;
  }
};

}  // namespace

bool macro_mvi_blank(const MACROVBLINFO *r) {
  if (r->xdiff || r->ydiff || r->nkeys || r->jagpad[0] || r->jagpad[1]) return false;
  for (uint8_t s : r->stick)
    if (s) return false;
  return true;
}

void macro_file_options(int write, const char *path, MACROFILEOPTIONS *options, FILE *file) {
  // Set first, so that a file that is absent or too short still leaves usable values.
  if (!write) *options = default_options;
  if (file) {
    options_on_file(write, *options, file);
    return;
  }
  if (!path || !*path) return;
  FILE *f = fopen(path, write ? "r+b" : "rb");
  if (!f && write) f = fopen(path, "w+b");
  if (!f) return;
  options_on_file(write, *options, f);
  fclose(f);
}

bool macro_play_start() {
  macro_play_store.DeleteAll(true);
  macro_play_has_mouse = macro_play_has_keys = macro_play_has_joys = false;
  macro_play_until = 0;
  FILE *f = fopen(macro_play_file.c_str(), "rb");
  if (!f) return false;
  int32_t version = 0, record_size = 0, header_size = 0, count = 0;
  bool ok = read_le32(f, version) && read_le32(f, record_size) && read_le32(f, header_size) &&
            read_le32(f, count) && version > 0 && record_size > 0 && header_size > 0;
  if (!ok) {
    fclose(f);
    return false;
  }
  MACROFILEOPTIONS o;
  // Takes the open file, which stays open but is left at another position, hence the seek to
  // header_size below.
  macro_file_options(0, nullptr, &o, f);
  macro_play_max_mouse_speed = max_mouse_speed(o);
  // Only the records that are in the file are read, whatever its count says.
  long size = GetFileLength(f);
  // Example: 150 bytes after the header with records of 60 give 2, and the incomplete rest is
  // ignored.
  long present = size > header_size ? (size - header_size) / record_size : 0;
  if (count < 0) count = 0;
  if (count > present) count = int32_t(present);
  fseek(f, header_size, SEEK_SET);
  PlayLoader loader(o.event_delay);
  for (int i = 0; i < count; i++) {
    uint8_t b[RECORD_SIZE] = {};
    size_t want = record_size < RECORD_SIZE ? size_t(record_size) : RECORD_SIZE;
    if (fread(b, 1, want, f) != want) break;
    // Records may be longer than the 60 bytes known here; the rest is skipped to reach the next
    // one.
    if (record_size > RECORD_SIZE) fseek(f, record_size - RECORD_SIZE, SEEK_CUR);
    loader.add(decode(b, record_size));
  }
  loader.finish();
  fclose(f);
  macro_play_until = macro_play_store.NumItems;
  return true;
}

// Bit 0 of flags starts recording, bit 1 playing; 0 is the ordinary step of whatever is running.
// Both can run together.
void macro_advance(int flags) {
  if ((flags & 1) || macro_record) record_step(flags & 1);
  if ((flags & 2) || macro_play) play_step(flags & 2);
  if (flags) GUIUpdateMacroRecordAndPlay();
}

void macro_end(int flags) {
  if ((flags & 1) && macro_record) {
    int count = macro_record_store.NumItems;
    // The last record may have been begun but not filled. After it, blank records at the end go
    // too, and if nothing remains the file is left untouched.
    if (count && macro_record_store[count - 1].xdiff == MACRO_UNFILLED) count--;
    while (count && macro_mvi_blank(&macro_record_store[count - 1])) count--;
    if (count) write_macro_file(macro_record_file.c_str(), macro_record_store, count);
    macro_record = 0;
    mrsc = -1;
    macro_record_store.DeleteAll(true);
  }
  if (flags & 2) {
    macro_play = 0;
    mpsc = -1;
    macro_play_store.DeleteAll(true);
    macro_play_has_mouse = macro_play_has_keys = macro_play_has_joys = false;
  }
  // Recording and playing share this wait, so it is cleared only when neither runs.
  if (!macro_record && !macro_play) macro_start_after_ikbd_read_count = 0;
  GUIUpdateMacroRecordAndPlay();
}

void macro_record_key(uint8_t code) {
  if (!macro_record) return;
  MACROVBLINFO &r = recording();
  if (r.nkeys < MACRO_MAX_KEYS) r.keycode[r.nkeys++] = code;
}

void macro_record_mouse(int x, int y) {
  if (!macro_record) return;
  recording().xdiff = x;
  recording().ydiff = y;
}

void macro_record_joy() {
  if (!macro_record) return;
  memcpy(recording().stick, stick, 8);
  recording().jagpad[0] = macro_jagpad[0];
  recording().jagpad[1] = macro_jagpad[1];
}

void macro_play_keys() {
  // mpsc is -1 until play_step has loaded a macro and again after macro_end, so there is then no
  // record to read.
  if (mpsc < 0) return;
  for (int i = 0; i < playing().nkeys; i++) keyboard_buffer_write(playing().keycode[i]);
}

void macro_play_joy() {
  if (mpsc < 0) return;
  memcpy(stick, playing().stick, 8);
  macro_jagpad[0] = playing().jagpad[0];
  macro_jagpad[1] = playing().jagpad[1];
}

void macro_play_mouse(int &x, int &y) {
  x = y = 0;
  if (mpsc < 0) return;
  x = playing().xdiff;
  y = playing().ydiff;
}
