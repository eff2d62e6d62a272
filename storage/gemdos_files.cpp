// GEMDOS handles served from host files: opening, reading, writing, seeking,
// closing, the single-file calls and the console calls of forced standard handles.
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <vector>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/oshooks.h"
#include "storage/gemdos_internal.h"
#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"

// Serves file calls from host files, with records indexed by the handle number TOS gave out.
// fcreate_fopen opens the host file, parks it in vemrdos_new_file and asks TOS for a number;
// vemrdos_fdup_returned then moves it into vemrdos_file. Standard handles 0 to 5 reach a record
// through vemrdos_std_handle_forced_to. Handlers return false to leave a call to TOS, and true
// once they have answered it or started its steps.
vemrdos_file_struct vemrdos_file[VEMRDOS_LAST_HANDLE + 1];
static vemrdos_file_struct vemrdos_new_file;  // opened while TOS is asked for a handle
static int vemrdos_std_handle_forced_to[6];   // 0: not forced

namespace {

// The range is tested before the table is indexed, so any number a program passes may be tried.
bool served_handle(int h) { return h >= VEMRDOS_FIRST_HANDLE && h <= VEMRDOS_LAST_HANDLE && vemrdos_file[h].open; }

// The record a handle word stands for, standard handles through their forcing; -1 for TOS.
int record_for(uint16_t word) {
  // The word is signed: 0xFFFF becomes -1, which no record serves. An unforced standard handle
  // becomes 0 and likewise goes to TOS.
  int h = int16_t(word);
  if (h >= 0 && h < 6) h = vemrdos_std_handle_forced_to[h];
  return served_handle(h) ? h : -1;
}

void close_file(vemrdos_file_struct &rec) {
  if (rec.f) {
    fflush(rec.f);
    fclose(rec.f);
  }
  // The attribute is applied only after the last write and the close, and before the record, which
  // holds the path, is cleared.
  if (rec.attr_on_close & 1) SetFileAttributes(rec.path, FILE_ATTRIBUTE_READONLY);
  rec = vemrdos_file_struct();
}

// stdio needs a seek between reading and writing the same stream.
FILE *stream(int h) {
  FILE *f = vemrdos_file[h].f;
  fseek(f, 0, SEEK_CUR);
  return f;
}

int read_byte(int h) {
  int c = fgetc(stream(h));
  // The end of the file reads as 0, which the caller cannot tell from a zero byte.
  return c == EOF ? 0 : c;
}

int32_t write_bytes(int h, const char *bytes, size_t n) {
  if (n == 0) return 0;
  size_t done = fwrite(bytes, 1, n, stream(h));
  // A partial write counts as success and returns the bytes written; only a write of nothing is an
  // error.
  return done == 0 ? GEMDOS_EACCDN : int32_t(done);
}

// Console, auxiliary and printer calls while their standard handle is forced.
bool character_call(int function) {
  // Finds which standard handle the function uses: 0 console input, 1 console output, 2 auxiliary,
  // 3 printer.
  int std = -1;
  switch (function) {
    case 1: case 6: case 7: case 8: case 10: case 11: std = 0; break;
    case 2: case 9: case 16: std = 1; break;
    case 3: case 4: case 18: case 19: std = 2; break;
    case 5: case 17: std = 3; break;
  }
  if (std < 0) return false;
  int h = vemrdos_std_handle_forced_to[std];
  if (!served_handle(h)) return false;
  vemrdos_activity();
  char c = char(vemrdos_arg_w(2) & 0xFF);
  switch (function) {
    case 6:  // Crawio: only its input form
      // Any value but 0xFF is a character to print, which is left to TOS even while input is
      // forced.
      if ((vemrdos_arg_w(2) & 0xFF) != 0xFF) return false;
      vemrdos_return(read_byte(h));
      break;
    case 1: case 7: case 8: case 3:
      vemrdos_return(read_byte(h));
      break;
    case 10: vemrdos_return(0); break;
    // Status calls: -1 means ready.
    case 11: case 16: case 19: case 17: vemrdos_return(-1); break;
    case 2: case 4: case 5:
      write_bytes(h, &c, 1);
      vemrdos_return(0);
      break;
    case 9: {
      EasyStr text = read_string_from_memory(vemrdos_arg_l(2) & 0xFFFFFF, 32000);
      vemrdos_return(write_bytes(h, text, size_t(text.Length())));
      break;
    }
    case 18: {
      FILE *f = stream(h);
      // Peeks one byte and puts it back, so asking for the status does not use up input.
      int next = fgetc(f);
      if (next != EOF) ungetc(next, f);
      vemrdos_return(next == EOF ? 0 : -1);
      break;
    }
  }
  return true;
}

bool fcreate_fopen(bool create) {
  vemrdos_path_kind kind = vemrdos_arg_path(2);
  if (kind == VEMRDOS_PATH_TOS) return false;
  // Must precede the first vemrdos_end_call, which restores the sr saved here; that is why even
  // the early refusals below end that way.
  vemrdos_begin_steps();
  if (kind == VEMRDOS_PATH_NOT_FOUND) return vemrdos_end_call(create ? GEMDOS_EPTHNF : GEMDOS_EFILNF), true;
  uint16_t mode = vemrdos_arg_w(6);  // Fopen mode, Fcreate attribute
  // Attribute bit 3 asks for a volume label; no host file is made.
  if (create && (mode & 8)) return vemrdos_end_call(0), true;
  bool inside = vemrdos_get_PC_path();
  if (PC_filename.Empty() || PC_filename.RightChar() == '/') return vemrdos_end_call(GEMDOS_EPTHNF), true;
  if (!inside || vemrdos_path_has_wildcards()) return vemrdos_end_call(GEMDOS_EFILNF), true;
  int attr = GetFileAttributes(PC_filename);
  FILE *f = nullptr;
  if (create) {
    // The file is emptied in place, so it keeps its host permissions; a read-only
    // file is not replaced.
    if (attr >= 0 && (attr & FILE_ATTRIBUTE_DIRECTORY)) return vemrdos_end_call(GEMDOS_EPTHNF), true;
    if (attr >= 0 && (attr & FILE_ATTRIBUTE_READONLY)) return vemrdos_end_call(GEMDOS_EACCDN), true;
    f = fopen(PC_filename, "w+b");
    if (!f) return vemrdos_end_call(GEMDOS_EPTHNF), true;
  } else {
    if (attr < 0) return vemrdos_end_call(GEMDOS_EFILNF), true;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return vemrdos_end_call(GEMDOS_EPTHNF), true;
    bool read_only = attr & FILE_ATTRIBUTE_READONLY;
    // The low two mode bits are 0 for reading, 1 for writing and 2 for both, so a read-only file
    // opens with 0 alone.
    if (read_only && (mode & 3) != 0) return vemrdos_end_call(GEMDOS_EACCDN), true;
    bool reading = read_only || ((mode & 3) == 0 && vemrdos_comline_read_is_rb);
    f = fopen(PC_filename, reading ? "rb" : "r+b");
    // A file opened for reading gets a second try without write access, in case the host refuses
    // "r+b".
    if (!f && (mode & 3) == 0) f = fopen(PC_filename, "rb");
    if (!f) return vemrdos_end_call(GEMDOS_EPTHNF), true;
  }
  // Tested before the file is parked, so the stream has to be closed here by hand.
  if (!vemrdos_stack_ok(4)) {
    fclose(f);
    return vemrdos_end_call(GEMDOS_EINTRN), true;
  }
  vemrdos_new_file = vemrdos_file_struct();
  vemrdos_new_file.open = true;
  vemrdos_new_file.f = f;
  vemrdos_new_file.owner = vemrdos_Pexec_list_ptr;
  vemrdos_new_file.path = PC_filename;
  vemrdos_new_file.attr_on_close = create ? (mode & 1) : 0;
  // Fdup of standard handle 3 makes TOS give out a handle number of its own, which the program
  // then receives. The call goes on in vemrdos_fdup_returned.
  vemrdos_call_tos(VEMRDOS_RTE_FDUP, {W(0x45), W(3)});
  return true;
}

bool fclose_call() {
  int h = int16_t(vemrdos_arg_w(2));
  if (h >= 0 && h < 6) {
    // Closing a forced standard handle ends the forcing and also closes the file it pointed to.
    int forced = vemrdos_std_handle_forced_to[h];
    if (!forced) return false;
    vemrdos_std_handle_forced_to[h] = 0;
    h = forced;
  }
  if (!served_handle(h)) return false;
  vemrdos_activity();
  close_file(vemrdos_file[h]);
  vemrdos_begin_steps();
  if (!vemrdos_stack_ok(4)) return vemrdos_end_call(0), true;
  // TOS must close its duplicate too, or the number would stay taken. Without stack room for that
  // the answer is still 0, as the host file is already closed.
  vemrdos_call_tos(VEMRDOS_RTE_FCLOSE, {W(0x3E), W(uint32_t(h))});
  return true;
}

bool fread_fwrite(bool writing) {
  int h = record_for(vemrdos_arg_w(2));
  if (h < 0) return false;
  vemrdos_activity();
  uint32_t count = vemrdos_arg_l(4);
  uint32_t buffer = vemrdos_arg_l(8) & 0xFFFFFF;
  FILE *f = stream(h);
  if (!writing) {
    long here = ftell(f), length = GetFileLength(f);
    uint64_t left = here >= 0 && length > here ? uint64_t(length - here) : 0;
    // Programs often ask for far more than the file holds. The count is cut to what is left before
    // the buffer is checked: at position 200 of 1000 bytes, a huge request becomes 800.
    if (count > left) count = uint32_t(left);
  }
  if (count == 0) return vemrdos_return(0), true;
  // Data to be written may come from ROM or cartridge; data read must land in RAM.
  bool usable = writing ? vemrdos_readable_range(buffer, count) : vemrdos_ram_range(buffer, count);
  if (!usable) return vemrdos_return(GEMDOS_EIMBA), true;
  // Moves at most 64 KB at a time, so a large count from the ST does not become an equally large
  // host buffer.
  std::vector<uint8_t> chunk(std::min<uint32_t>(count, 0x10000));
  uint32_t moved = 0;
  while (moved < count) {
    uint32_t n = std::min<uint32_t>(count - moved, uint32_t(chunk.size()));
    size_t done;
    if (writing) {
      vemrdos_mem_read(buffer + moved, chunk.data(), n);
      done = fwrite(chunk.data(), 1, n, f);
    } else {
      done = fread(chunk.data(), 1, n, f);
      vemrdos_ram_write(buffer + moved, chunk.data(), uint32_t(done));
    }
    moved += uint32_t(done);
    // A short transfer ends the loop, and the bytes moved so far are the answer.
    if (done < n) break;
  }
  if (writing && moved == 0) return vemrdos_return(GEMDOS_EACCDN), true;
  vemrdos_return(int32_t(moved));
  return true;
}

bool fseek_call() {
  int h = record_for(vemrdos_arg_w(6));
  if (h < 0) return false;
  vemrdos_activity();
  int32_t offset = int32_t(vemrdos_arg_l(2));
  FILE *f = stream(h);
  // The target is worked out in 64 bits so that adding the offset cannot overflow. With 1000
  // bytes, mode 2 and offset -100 give 900.
  int64_t length = GetFileLength(f), target;
  switch (vemrdos_arg_w(8)) {
    case 0: target = offset; break;
    case 1: target = int64_t(ftell(f)) + offset; break;
    case 2: target = length + offset; break;
    default: return vemrdos_return(GEMDOS_ERANGE), true;
  }
  // Seeking exactly to the end is allowed, past it is not.
  if (target < 0 || target > length) return vemrdos_return(GEMDOS_ERANGE), true;
  fseek(f, long(target), SEEK_SET);
  vemrdos_return(int32_t(target));
  return true;
}

bool fdelete_call() {
  vemrdos_path_kind kind = vemrdos_arg_path(2);
  if (kind == VEMRDOS_PATH_TOS) return false;
  // -1 stands for no such file, so paths that cannot be followed share that answer.
  int attr = kind == VEMRDOS_PATH_SERVED ? vemrdos_single_file() : -1;
  int32_t result = GEMDOS_EFILNF;
  if (attr >= 0 && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    if (attr & FILE_ATTRIBUTE_READONLY) result = GEMDOS_EACCDN;
    else if (DeleteFile(PC_filename)) result = 0;
  }
  vemrdos_return(result);
  return true;
}

bool fattrib_call() {
  vemrdos_path_kind kind = vemrdos_arg_path(2);
  if (kind == VEMRDOS_PATH_TOS) return false;
  if (kind == VEMRDOS_PATH_NOT_FOUND) return vemrdos_return(GEMDOS_EPTHNF), true;
  int attr = vemrdos_path_is_root() ? -1 : vemrdos_single_file();
  if (attr < 0) return vemrdos_return(GEMDOS_EFILNF), true;
  bool folder = attr & FILE_ATTRIBUTE_DIRECTORY;
  // 0 asks for the attributes: only read-only (bit 0) and folder (bit 4) are reported.
  if (vemrdos_arg_w(6) == 0) {
    vemrdos_return((attr & FILE_ATTRIBUTE_READONLY ? 1 : 0) | (folder ? 0x10 : 0));
    return true;
  }
  uint16_t wanted = vemrdos_arg_w(8);
  bool wants_folder = wanted & 0x10;
  // A change may not turn a file into a folder or back, nor make a volume label. Only bit 0
  // reaches the host.
  if ((wanted & 8) || wants_folder != folder ||
      !SetFileAttributes(PC_filename, (wanted & 1) | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0)))
    return vemrdos_return(GEMDOS_EACCDN), true;
  vemrdos_return(wanted);
  return true;
}

bool frename_call() {
  vemrdos_path_kind old_kind = vemrdos_arg_path(4);
  if (old_kind == VEMRDOS_PATH_TOS) return false;
  int old_drive = vemrdos_path_drive();
  bool old_root = vemrdos_path_is_root();
  int attr = old_root || old_kind != VEMRDOS_PATH_SERVED ? -1 : vemrdos_single_file();
  // Copied because resolving the new name overwrites PC_filename, and likewise vemrdos_filename.
  EasyStr old_host = PC_filename;
  EasyStr new_name;
  bool new_ended = vemrdos_arg_name(8, new_name);
  StrUpperNoSpecial(new_name);
  // A drive letter in the new name is compared before either path is reported missing, so another
  // drive always gives the not-same-drive error. 'C' - 'A' is 2, the drive number of C.
  if (new_name[0] && new_name[1] == ':' && new_name[0] - 'A' != old_drive) return vemrdos_return(GEMDOS_ENSAME), true;
  if (old_kind == VEMRDOS_PATH_NOT_FOUND) return vemrdos_return(GEMDOS_EPTHNF), true;
  if (attr < 0) return vemrdos_return(GEMDOS_EFILNF), true;
  vemrdos_path_kind new_kind = vemrdos_name_path(new_name, new_ended);
  if (new_kind == VEMRDOS_PATH_TOS || vemrdos_path_drive() != old_drive) return vemrdos_return(GEMDOS_ENSAME), true;
  if (new_kind == VEMRDOS_PATH_NOT_FOUND) return vemrdos_return(GEMDOS_EPTHNF), true;
  // The target must not exist yet, so a rename never replaces a file.
  if (vemrdos_path_is_root() || vemrdos_path_has_wildcards() || !vemrdos_get_PC_path() ||
      GetFileAttributes(PC_filename) >= 0 || !MoveFile(old_host, PC_filename))
    return vemrdos_return(GEMDOS_EACCDN), true;
  vemrdos_return(0);
  return true;
}

bool fdatime_call() {
  int h = record_for(vemrdos_arg_w(6));
  if (h < 0) return false;
  vemrdos_activity();
  uint32_t buffer = vemrdos_arg_l(2) & 0xFFFFFF;
  if (!vemrdos_ram_range(buffer, 4)) return vemrdos_return(GEMDOS_EIMBA), true;
  vemrdos_file_struct &rec = vemrdos_file[h];
  if (vemrdos_arg_w(8)) {
    // The new stamp is kept in the record only, time in the first word and date in the second; the
    // host file's own time is not changed.
    rec.time = ram_dpeek(buffer);
    rec.date = ram_dpeek(buffer + 2);
  } else {
    uint16_t time = rec.time, date = rec.date;
    struct stat st;
    // With no stamp set, the host's modification time is given; if that fails too, both words are
    // 0.
    if (!time && !date && stat(rec.path, &st) == 0) {
      uint32_t dt = vemrdos_dos_date_time(st.st_mtime);
      time = uint16_t(dt & 0xFFFF);
      date = uint16_t(dt >> 16);
    }
    vemrdos_ram_dpoke(buffer, time);
    vemrdos_ram_dpoke(buffer + 2, date);
  }
  vemrdos_return(0);
  return true;
}

bool fforce_call() {
  int std = int16_t(vemrdos_arg_w(2));
  if (std < 0 || std >= 6) return false;
  int h = int16_t(vemrdos_arg_w(4));
  if (served_handle(h)) {
    vemrdos_std_handle_forced_to[std] = h;
    vemrdos_return(0);
    return true;
  }
  // Forcing to a handle not served here ends any earlier forcing, then TOS does its own.
  vemrdos_std_handle_forced_to[std] = 0;
  return false;
}

}  // namespace

void vemrdos_fdup_returned() {
  int32_t h = r[0];
  if (h < VEMRDOS_FIRST_HANDLE || h > VEMRDOS_LAST_HANDLE) {
    close_file(vemrdos_new_file);
    // A negative value is TOS's own error and is passed on; a number outside the table becomes an
    // internal error.
    vemrdos_end_call(h < 0 ? h : GEMDOS_EINTRN);
  } else if (vemrdos_file[h].open) {
    // TOS gave out a number whose record is still in use here. That number is now taken on its
    // side, so asking again yields another.
    if (vemrdos_stack_ok(4)) {
      vemrdos_call_tos(VEMRDOS_RTE_FDUP, {W(0x45), W(3)});
    } else {
      close_file(vemrdos_new_file);
      vemrdos_end_call(GEMDOS_EINTRN);
    }
  } else {
    vemrdos_file[h] = vemrdos_new_file;
    // Cleared without closing, since the stream now belongs to vemrdos_file[h].
    vemrdos_new_file = vemrdos_file_struct();
    vemrdos_end_call(h);
  }
}

bool vemrdos_file_call(int function) {
  switch (function) {
    case 0x3C: return fcreate_fopen(true);
    case 0x3D: return fcreate_fopen(false);
    case 0x3E: return fclose_call();
    case 0x3F: return fread_fwrite(false);
    case 0x40: return fread_fwrite(true);
    case 0x41: return fdelete_call();
    case 0x42: return fseek_call();
    case 0x43: return fattrib_call();
    case 0x46: return fforce_call();
    case 0x56: return frename_call();
    case 0x57: return fdatime_call();
  }
  return character_call(function);
}

void vemrdos_close_record(int handle) {
  if (handle >= 0 && handle <= VEMRDOS_LAST_HANDLE && vemrdos_file[handle].open) close_file(vemrdos_file[handle]);
  // Forcings to this handle are dropped even if its record was not open, so no standard handle
  // keeps pointing at it.
  for (int &forced : vemrdos_std_handle_forced_to)
    if (forced == handle) forced = 0;
}

bool vemrdos_any_files_open() {
  for (int h = VEMRDOS_FIRST_HANDLE; h <= VEMRDOS_LAST_HANDLE; h++)
    if (vemrdos_file[h].open) return true;
  return false;
}

void vemrdos_close_all_files() {
  // A file may still be parked here, waiting for TOS to give it a handle; no table entry refers to
  // it yet.
  if (vemrdos_new_file.open) close_file(vemrdos_new_file);
  vemrdos_close_program_file();
  for (int h = VEMRDOS_FIRST_HANDLE; h <= VEMRDOS_LAST_HANDLE; h++) vemrdos_close_record(h);
  for (int &forced : vemrdos_std_handle_forced_to) forced = 0;
}
