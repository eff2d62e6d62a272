// The snapshot file format and its loader, on EmuTOS booted headless: the fields of every
// version and their length prefixes, records stored longer or shorter, newer files, the
// conversions the reader makes, the agenda, and files broken by hand, which are refused
// while the running machine stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "emutos_machine.h"
#include "headless.h"
#include "input/ikbd.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/snapshot.h"
#include "machine/snapshot_front.h"
#include "machine/tos.h"
#include "sound/dma_sound.h"
#include "sound/iir_filter.h"
#include "sound/psg.h"
#include "storage/fdc.h"
#include "storage/gemdos.h"
#include "sts_layout.h"
#include "tests/support/tempdir.h"
#include "video/shifter.h"

namespace {

// What a failed load must leave as it was: registers, RAM and the chips' state.
std::string fingerprint() {
  // The registers stay as readable text, so a mismatch there shows in the test output. The rest is
  // folded byte by byte into one 64-bit number, xor then multiply, so the order of the bytes and
  // of the mix calls counts.
  std::string s = headless_cpu_state();
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const uint8_t *>(p)[i]) * 1099511628211ull;
  };
  // RAM is the block of mem_len bytes that ends at Mem_End, so the hash has to start mem_len
  // before that end.
  mix(Mem_End - mem_len, mem_len);
  mix(mfp_reg, sizeof mfp_reg);
  mix(psg_reg, sizeof psg_reg);
  mix(&Shifter, sizeof Shifter);
  mix(acia, sizeof acia);
  mix(&ikbd, sizeof ikbd);
  // Just the entries in use are hashed. What lies in the array past agenda_length may differ
  // without failing a test, while the length itself is mixed in below.
  mix(agenda, sizeof(agenda_entry) * size_t(agenda_length));
  mix(keyboard_buffer, sizeof keyboard_buffer);
  // Collecting the single values in an int array lets one call hash them, with no padding bytes
  // between them to disturb the result.
  int values[] = {keyboard_buffer_length, screen_res, shifter_freq, agenda_length, vemrdos_current_drive,
                  int(mem_len), int(KVLOption.STType)};
  mix(values, sizeof values);
  return s + std::to_string(h);
}

// Boots EmuTOS for 150 frames before each test and gives the tests a way to turn the running
// machine into snapshot bytes and back. The machine lives in globals, so what a test changes
// there, such as a mount or on_rte, it has to put back itself.
class SnapshotTest : public ::testing::Test {
protected:
  // Holds save.sts and load.sts. Both names are reused by each call, so tests keep the bytes
  // returned and not the files.
  TempDir dir;

  void SetUp() override {
    // Skipping here also keeps the test body from running, so no test touches a machine that was
    // not booted.
    if (!have_emutos()) GTEST_SKIP() << "no TOS image at " << emutos_path();
    boot_emutos(150);
  }

  // Version -1 writes the current format, 49; any other number asks for the file as that version
  // stored it. The machine does not run meanwhile, so live globals can be compared with the bytes
  // returned.
  std::vector<uint8_t> save(int version = -1) {
    std::string path = dir / "save.sts";
    EXPECT_TRUE(SaveSnapShot(path.c_str(), version, false));
    return read_bytes(path);
  }
  // Takes the full path through a real file, so it changes the machine when the file is accepted.
  // Use check() to learn the result code and the version without loading.
  bool load(const std::vector<uint8_t> &bytes) {
    std::string path = dir.Write("load.sts", std::string(bytes.begin(), bytes.end()));
    return LoadSnapShot(path.c_str(), false, false, false);
  }
  // Reads the body alone from the bytes, as the front end's checking pass does.
  int check(const std::vector<uint8_t> &bytes, int *version = nullptr) {
    // fmemopen wants a buffer it may write to, hence the copy, which has to live until fclose.
    std::vector<uint8_t> copy = bytes;
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    int result = LoadSaveAllStuff(f, LS_CHECK, -1, false, version);
    fclose(f);
    return result;
  }
};

TEST_F(SnapshotTest, WrittenFileFollowsTheVersion49Layout) {
  StsFile file(save());
  // The text after << is evaluated just when the expectation fails, so differences[0] is read when
  // the list has an entry.
  EXPECT_TRUE(file.differences.empty()) << file.differences[0];
  EXPECT_EQ(file.u32(0), 49u);
  // In a file of this version nothing lies between the body and the RAM code, so the stored offset
  // must equal the place where the layout walk stopped. A field added to the writer but not to the
  // layout shows up here.
  EXPECT_EQ(file.u32(file.at("ram_offset").offset), file.body_end);
  EXPECT_EQ(file.u32(file.at("pc").offset), pc);
  EXPECT_EQ(file.u32(file.at("keyboard_buffer_length").offset), uint32_t(keyboard_buffer_length));
  // The RAM code: the header word, then the top word of RAM first.
  EXPECT_EQ(file.bytes[file.body_end] | file.bytes[file.body_end + 1] << 8, 0);
  // No host address: the sound chip's table slot is written as 0.
  EXPECT_EQ(file.u32(file.at("ym2149").offset + 4), 0u);
}

// A snapshot this build wrote (EmuTOS after 100 frames on 512 KB, its TOS named "tos.img"):
// later builds must load it to the same machine and save it again byte for byte.
TEST_F(SnapshotTest, FileOfThisVersionLoadsAndSavesAgainByteForByte) {
  std::vector<uint8_t> kept = read_bytes(VEMRA_SOURCE_DIR "/tests/machine/data/emutos_v49.sts");
  StsFile file(kept);
  EXPECT_TRUE(file.differences.empty()) << file.differences[0];
  // Keep the TOS image of this machine: the file names one that is not here.
  file.set("media_flags", SNAPSHOT_KEEP_TOS | SNAPSHOT_KEEP_DISKS | SNAPSHOT_KEEP_CART);
  ASSERT_TRUE(load(file.bytes));
  EXPECT_EQ(headless_cpu_state(),
            "PC=E0A030 SR=2300 USP/SSP(other)=00000000\n"
            "D0=0000013A D1=00000134 D2=0000008A D3=00000000 D4=00001004 D5=0008008A D6=00000005 D7=00000001\n"
            "A0=00000DB5 A1=00000DBB A2=00000DDE A3=00000DB6 A4=00E0A014 A5=00000DB5 A6=00E139BC A7=00000D82\n");
  EXPECT_EQ(mem_len, 0x80000u);
  EXPECT_EQ(headless_lpeek(0x42E), 0x80000u) << "phystop, from the RAM";
  // The snapshot stores the name of the TOS image. To get the same bytes again the machine has to
  // carry the name in the kept file for the length of the save; the real name is copied first and
  // put back after.
  std::string rom = ROMFile.c_str();
  ROMFile = "tos.img";
  // Compared with kept, the bytes as read from disk, and not with file, whose media_flags were
  // edited for loading.
  EXPECT_EQ(save(), kept);
  ROMFile = rom.c_str();
}

TEST_F(SnapshotTest, SavingTwiceWithoutRunningGivesTheSameFile) {
  std::vector<uint8_t> a = save(), b = save();
  EXPECT_EQ(a, b);
  // And a loaded snapshot saves again as itself.
  ASSERT_TRUE(load(a));
  // c is taken after one trip through the loader and is then compared with a second trip. It is
  // not compared with a, the state before any load.
  std::vector<uint8_t> c = save();
  ASSERT_TRUE(load(c));
  EXPECT_EQ(save(), c);
}

TEST_F(SnapshotTest, EveryOlderVersionLoadsWithItsFields) {
  // The reference values are taken once, before the loop. Each load replaces the machine that the
  // next version is saved from, so a value lost by one version also fails the passes after it.
  std::string before = headless_cpu_state();
  std::vector<uint16_t> top(256);
  // Samples 256 words of RAM, from 0x1000 up to 0x11FE.
  for (int i = 0; i < 256; i++) top[i] = ram_dpeek(uint32_t(2 * i + 0x1000));
  uint16_t pal[16];
  memcpy(pal, STpal, sizeof pal);
  for (int version : {0, 2, 4, 8, 9, 10, 11, 17, 18, 25, 35, 36, 41, 44, 48}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> file = save(version);
    int read_version = 0;
    // Checked before loading, so a refusal is reported with its result code and not just as a
    // failed load.
    ASSERT_EQ(check(file, &read_version), SNAPSHOT_OK);
    EXPECT_EQ(read_version, version);
    ASSERT_TRUE(load(file));
    EXPECT_EQ(headless_cpu_state(), before);
    EXPECT_EQ(memcmp(pal, STpal, sizeof pal), 0);
    for (int i = 0; i < 256; i++) ASSERT_EQ(ram_dpeek(uint32_t(2 * i + 0x1000)), top[i]);
  }
}

TEST_F(SnapshotTest, LengthPrefixesFollowTheFieldKinds) {
  // Version 17: every plain field after the version has its length before it, and the
  // resolution takes four bytes as in version 18.
  std::vector<uint8_t> v17 = save(17);
  // StsFile cannot be used on these files, because it walks the version-49 layout. The offsets
  // below are therefore counted by hand.
  auto u32 = [](const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  EXPECT_EQ(u32(v17, 4), 4u);       // before pc
  EXPECT_EQ(u32(v17, 8), pc);
  EXPECT_EQ(u32(v17, 12), 4u);      // before pc_high_byte
  // The version takes bytes 0 to 3, the length and value of pc 4 to 11, those of pc_high_byte 12
  // to 19, so the length of r is at 20: sixteen registers of four bytes, 64.
  EXPECT_EQ(u32(v17, 20), 64u);     // kind A before r
  // Version 4: no prefix before the keyboard processor record (kind B), one before r (kind A).
  std::vector<uint8_t> v4 = save(4), v5 = save(5);
  // Without lengths before pc and pc_high_byte, r's own length moves up to 12, after three plain
  // values of four bytes.
  EXPECT_EQ(u32(v4, 12), 64u);
  // Version 5 adds the key states (kind A) and prefixes the two kind-B records.
  EXPECT_EQ(v5.size() - v4.size(), 4u + 512 + 4 + 4);
  // Version 2: no prefix at all.
  std::vector<uint8_t> v2 = save(2);
  // With no length stored, offset 12 holds the first register itself.
  EXPECT_EQ(u32(v2, 12), uint32_t(r[0]));
}

TEST_F(SnapshotTest, RecordsStoredLongerOrShorterStillLoad) {
  StsFile file(save());
  IKBD_STATE kept = ikbd;
  // Longer: the first 296 bytes are read and the rest skipped.
  {
    StsFile longer = file;
    // The stored length has to change before the splice: splice walks the file again by the stored
    // lengths, and with the old 296 it would take the four added bytes for the next record's
    // length.
    longer.set_u32(longer.at("ikbd").prefix, 300);
    longer.splice(longer.at("ikbd").offset + 296, 0, {1, 2, 3, 4});
    ASSERT_TRUE(load(longer.bytes));
    EXPECT_EQ(memcmp(&ikbd, &kept, sizeof ikbd), 0);
    // This field lies behind the lengthened record, so it reads correctly only if the loader
    // skipped exactly the four extra bytes.
    EXPECT_EQ(keyboard_buffer_length, int(file.u32(file.at("keyboard_buffer_length").offset)));
  }
  // Shorter: the bytes stored are read, the rest of the record keeps what it held.
  {
    StsFile shorter = file;
    shorter.set_u32(shorter.at("ikbd").prefix, 8);
    shorter.set("ikbd", 7, 4);  // params_received
    // Cuts the record from 296 to the 8 bytes its length now states. params_received, at byte 4,
    // is still among them.
    shorter.splice(shorter.at("ikbd").offset + 8, 288, {});
    // A marker in the live record: if the loader left the missing part untouched, 77 would still
    // be there after the load.
    ikbd.mouse_mode = 77;
    ASSERT_TRUE(load(shorter.bytes));
    EXPECT_EQ(ikbd.params_received, 7);
    // The rest is what the reset before loading left.
    EXPECT_EQ(ikbd.mouse_mode, IKBD_MOUSE_MODE_RELATIVE);
  }
}

TEST_F(SnapshotTest, NewerVersionSkipsWhatItAddsThroughTheRamOffset) {
  std::string before = headless_cpu_state();
  StsFile file(save());
  file.set("version", 60);
  // The insertion point is behind the ram_offset field, so that field stays in place while its
  // value grows by 37. A reader that took the RAM code to start right after the fields it knows
  // would decode the 0xA5 bytes as RAM.
  file.splice(file.body_end, 0, std::vector<uint8_t>(37, 0xA5));
  int version = 0;
  EXPECT_EQ(check(file.bytes, &version), SNAPSHOT_OK);
  EXPECT_EQ(version, 60);
  ASSERT_TRUE(load(file.bytes));
  EXPECT_EQ(headless_cpu_state(), before);
}

TEST_F(SnapshotTest, StringsUpTo260CharactersLoad) {
  StsFile file(save());
  size_t z = file.at("gemdos_path_Z").prefix;
  StsFile ok = file;
  std::vector<uint8_t> s(4 + 260, 'A');
  s[0] = 4, s[1] = 1, s[2] = s[3] = 0;  // 260
  // Replaces just the four length bytes, which fits because drive Z is stored with an empty path.
  // The new length and its 260 characters go in together, so the walk inside splice finds a
  // consistent file.
  ok.splice(z, 4, s);
  EXPECT_EQ(check(ok.bytes), SNAPSHOT_OK);
  StsFile too_long = ok;
  // The extra character is added too, so the file is well formed apart from the limit and 261
  // alone can be the cause of the refusal.
  too_long.set_u32(z, 261);
  too_long.splice(z + 4, 0, {'A'});
  EXPECT_EQ(check(too_long.bytes), SNAPSHOT_CORRUPT);
}

TEST_F(SnapshotTest, ReaderConvertsValuesOutsideTheirRange) {
  // One field to edit in the file, and what the live machine must hold once that file is loaded.
  struct Case {
    const char *field;
    std::function<void(StsFile &)> change;
    std::function<void()> expect;
  };
  // These files must load, with the value replaced, where the files of the test for broken ones
  // must be refused. The line can be fine: frequency 70 becomes 72, but 55 is refused. NaN has its
  // own case because it compares false with both ends of a range.
  const Case cases[] = {
      {"sample rate 5000", [](StsFile &f) { double d = 5000; memcpy(&f.bytes[f.at("sample_rate").offset], &d, 8); },
       [] { EXPECT_EQ(SampleRate, 12517); }},
      {"sample rate NaN", [](StsFile &f) { double d = NAN; memcpy(&f.bytes[f.at("sample_rate").offset], &d, 8); },
       [] { EXPECT_EQ(SampleRate, 12517); }},
      {"bass 12", [](StsFile &f) { f.set("bass", 12); }, [] { EXPECT_EQ(dma_sound_bass, 6); }},
      {"treble -1", [](StsFile &f) { f.set("treble", uint32_t(-1)); }, [] { EXPECT_EQ(dma_sound_treble, 6); }},
      {"wake-up state 6", [](StsFile &f) { f.set_byte("wake_up_state", 6); }, [] { EXPECT_EQ(KVLOption.WakeUpState, 0); }},
      {"frequency 70", [](StsFile &f) { f.set("shifter_freq", 70); }, [] { EXPECT_EQ(shifter_freq, 72); }},
      {"bool byte 2", [](StsFile &f) { f.set_byte("intercept_datetime", 2); }, [] { EXPECT_TRUE(vemrdos_intercept_datetime); }},
  };
  StsFile file(save());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    StsFile broken = file;
    c.change(broken);
    ASSERT_TRUE(load(broken.bytes));
    c.expect();
  }
}

TEST_F(SnapshotTest, AgendaComesBackInOrderRelativeToTheLineCount) {
  // Drops what the boot left waiting, so the agenda holds just the four entries added here.
  agenda_clear();
  agenda_add(agenda_fdc_finished, 500, 3);
  agenda_add(agenda_keyboard_replace, 20, 0);
  agenda_add(agenda_ikbd_process, 21, 0x80);
  auto unknown = [](int) { FAIL() << "a routine outside the table ran"; };
  agenda_add(unknown, 300, 9);
  struct Entry {
    LPAGENDAPROC perform;
    int due, param;
  };
  std::vector<Entry> expected;
  for (int i = 0; i < agenda_length; i++) {
    // A snapshot can name a routine only through the table, so an entry whose routine is not in it
    // is expected back with a null routine, its time and parameter kept.
    LPAGENDAPROC p = agenda[i].perform == (LPAGENDAPROC)unknown ? nullptr : agenda[i].perform;
    // Times are kept as distances from hbl_count, since the absolute values mean nothing once the
    // line count differs.
    expected.push_back({p, agenda[i].time - hbl_count.load(), agenda[i].param});
  }
  ASSERT_TRUE(load(save()));
  ASSERT_EQ(agenda_length, int(expected.size()));
  for (int i = 0; i < agenda_length; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(agenda[i].perform, expected[i].perform);
    EXPECT_EQ(agenda[i].time - hbl_count.load(), expected[i].due);
    EXPECT_EQ(agenda[i].param, expected[i].param);
  }
  // The array runs from the latest entry to the soonest, so the next one due is the last.
  EXPECT_EQ(agenda_next_time, agenda[agenda_length - 1].time);
  headless_run_frames(2);  // the entry without a routine falls due without effect
}

// Files broken in one field each: every one is refused before the machine changes.
TEST_F(SnapshotTest, BrokenFilesAreRefusedAndTheMachineKeepsRunning) {
  struct Case {
    const char *what;
    std::function<void(StsFile &)> change;
  };
  // Builds the edit for one 32-bit value; within is its byte offset inside the field, so 8 in
  // mfp_timer_counter is the third of four counters. The edit does not walk the file again, so an
  // absurd count such as 33 agenda entries can be written without StsFile throwing.
  auto set = [](const char *field, uint32_t v, size_t within = 0) {
    return [=](StsFile &f) { f.set(field, v, within); };
  };
  // For fields of one byte and bytes packed in a record, where a 32-bit write would also spoil the
  // three bytes after it and blur which value was refused.
  auto set_byte = [](const char *field, uint8_t v, size_t within = 0) {
    return [=](StsFile &f) { f.set_byte(field, v, within); };
  };
  const Case cases[] = {
      {"keyboard buffer length 1025", set("keyboard_buffer_length", 1025)},
      {"keyboard buffer length -1", set("keyboard_buffer_length", uint32_t(-1))},
      {"resolution 5", set_byte("screen_res", 5)},
      {"resolution 3 without the extended monitor", set_byte("screen_res", 3)},
      {"frequency 55", set("shifter_freq", 55)},
      {"timer counter beyond 256 ticks", set("mfp_timer_counter", 0x7FFFFFFF, 8)},
      {"timer period negative", set("mfp_timer_period", uint32_t(-5), 4)},
      {"agenda count 33", set("agenda_count", 33)},
      {"agenda out of order", [](StsFile &f) {
         // Byte 4 of an agenda entry is its due time. Entry 0 must be the later one, so 1 before
         // 1000 breaks the order.
         f.set("agenda0", 1, 4);
         f.set("agenda1", 1000, 4);
       }},
      {"agenda due far away", set("agenda0", 0x7FFFFFF0, 4)},
      {"current drive 26", set("current_drive", 26)},
      {"program list count 77", set("pexec_ptr", 77)},
      {"string length 261", [](StsFile &f) { f.set_u32(f.at("tos_path").prefix, 261); }},
      {"string length negative", [](StsFile &f) { f.set_u32(f.at("tos_path").prefix, 0x80000000); }},
      {"search count 101", set("search_count", 101)},
      {"palette count 257", set("palette_count", 257)},
      {"DMA sound buffer length 5", set("dma_sound_internal_buf_len", 5)},
      {"DMA sound volume 41", set("dma_sound_levels", 41)},
      {"number of drives 3", set("num_drives", 3)},
      {"machine model 3", set_byte("model", 3)},
      {"spinning up 3", set("fdc_spinning_up", 3)},
      {"DMA byte counter 513", set("dma_byte_counter", 513)},
      {"DMA FIFO index 31", set_byte("dma", 31 << 2, 12)},
      {"drive speed 4908", set_byte("drive_a", 0x13, 19)},
      {"ACIA clock divide 4", set("acia0", 4)},
      {"ACIA overrun 3", set("acia1", 3, 12)},
      {"MFP next interrupt 16", set_byte("mfp", 16, 1)},
      {"MFP register written 24", set_byte("mfp", 24, 4)},
      {"sound chip drive 2", set_byte("ym2149", 2)},
      {"keyboard parameters received 9", set("ikbd", 9, 4)},
      {"Blitter halftone line 16", set_byte("blit", 16, 66)},
      {"Blitter operation 16", set_byte("blit", 16, 65)},
      {"serial bits per word 0", set("rs232_bits", 0)},
      {"extended monitor with a size of its own", [](StsFile &f) {
         f.set("extended_monitor_fields", 1, 12);
         f.set("extended_monitor_fields", 999, 0);
       }},
      {"RTE action 9", set("on_rte", 9)},
      {"fine scroll 16", set("hscroll", 16)},
      {"fine scroll 127", set("hscroll", 127)},
      {"fine scroll extra fetch 2", set_byte("hscroll_extra_fetch", 2)},
      {"screen base odd", set("xbios2", 0x78001)},
      {"screen base past 4 MB with 1 MB of RAM", set("xbios2", 0x400000)},
      {"palette colour 0x1777", set_byte("STpal", 0x17, 1)},
      {"picture width 321", set("shifter_x", 321)},
      {"picture height 0", set("shifter_y", 0)},
      {"video counter middle byte 256", set("shifter", 256)},
      {"line of 513 cycles", set("shifter", 513, 4 + 12)},
      {"line ending at cycle -1", set("shifter", uint32_t(-1), 24 + 4)},
      {"line fetching 2^31 bytes", set("shifter", 0x80000000, 24 + 8)},
      {"unknown trick bit", set("shifter", 0x40000, 44 + 16)},
      {"two end-of-line additions", set("shifter", 2, 64)},
      {"medium fine scroll 16", set("shifter", 16, 68)},
      {"pixel shift -16", set("shifter", uint32_t(-16), 72)},
      {"unknown applied trick bit", set("shifter", 0x80000000, 80)},
      {"preload 8", set_byte("shifter", 8, 84)},
      {"preload address past 16 MB", set("shifter", 0x7FFFFFF0, 320)},
      {"314 lines of 508 cycles", set("shifter", 314, 324)},
      {"extended palette size 0", set_byte("falcon_mode", 0, 1)},
      {"GEMDOS path with ..", [](StsFile &f) {
         // The length 8 covers the characters \..\..\X, a path that would climb out of the folder
         // it starts from.
         f.splice(f.at("gemdos_path_C").prefix, 4, {8, 0, 0, 0, '\\', '.', '.', '\\', '.', '.', '\\', 'X'});
       }},
      {"bank length of no RAM size", set("bank_length", 12345)},
      {"no RAM at all", [](StsFile &f) {
         // The field holds two 32-bit bank lengths, and both have to be 0 for a machine without
         // RAM.
         f.set("bank_length", 0);
         f.set("bank_length", 0, 4);
       }},
      {"RAM offset inside the body", set("ram_offset", 100)},
      {"RAM offset past the end", set("ram_offset", 0x7FFFFFF0)},
      {"record prefix longer than the file", [](StsFile &f) { f.set_u32(f.at("mfp").prefix, 0x100000); }},
      {"file cut inside the body", [](StsFile &f) { f.bytes.resize(f.body_end / 2); }},
      {"RAM code without its end mark", [](StsFile &f) { f.bytes.resize(f.bytes.size() - 2); }},
      {"RAM code longer than the RAM", [](StsFile &f) {
         // Each run goes in before the last two bytes, so the end mark stays last and the length
         // is the one thing wrong. 200 runs of 32766 words add 13,106,400 bytes to RAM that the
         // code already fills.
         const uint8_t run[4] = {0xFE, 0xFF, 0, 0};  // 32766 words of 0
         for (int i = 0; i < 200; i++) f.bytes.insert(f.bytes.end() - 2, run, run + 4);
       }},
      {"empty file", [](StsFile &f) { f.bytes.clear(); }},
  };
  // Two entries are needed in the agenda: the cases that edit agenda0 and agenda1 throw if the
  // saved file lacks those fields.
  agenda_add(agenda_fdc_finished, 1000, 0);
  agenda_add(agenda_fdc_motor_flag_off, 10, 0);
  StsFile good(save());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StsFile broken = good;
    c.change(broken);
    // Taken anew for each case, so one file that does change the machine does not make the cases
    // after it fail as well.
    std::string before = fingerprint();
    EXPECT_FALSE(load(broken.bytes));
    EXPECT_EQ(fingerprint(), before);
  }
  // The machine runs on as it was.
  headless_run_frames(10);
  // The unedited file still loads, which shows that the refusals came from the edits and that they
  // left the loader usable.
  EXPECT_TRUE(load(good.bytes));
}

TEST_F(SnapshotTest, HostPathsFromAFileStayInsideMountedFolders) {
  TempDir drive;
  // Index 2 is drive C, counting from A as 0.
  mount_flag[2] = true;
  mount_path[2] = drive.path.c_str();
  vemrdos_fsnext_struct[0].dta = 0x1234;
  // One search lies in the mounted folder and one outside it. Both are set before saving, so the
  // file carries both and it is the load that has to tell them apart.
  vemrdos_fsnext_struct[0].path = (drive.path + "/*.*").c_str();
  vemrdos_fsnext_struct[1].dta = 0x5678;
  vemrdos_fsnext_struct[1].path = "/etc/*.*";
  StsFile file(save());
  ASSERT_TRUE(load(file.bytes));
  EXPECT_EQ(vemrdos_fsnext_struct[0].dta, 0x1234u);
  EXPECT_EQ(vemrdos_fsnext_struct[1].dta, 0u) << "a search outside every mounted folder is dropped";
  EXPECT_TRUE(vemrdos_fsnext_struct[1].path.Empty());
  // The mount is global and would otherwise go on pointing at the folder of drive after this test.
  mount_flag[2] = false;
  mount_path[2] = "";
}

TEST_F(SnapshotTest, SavingKeepsTheOldFileWhenAWriteFails) {
  std::string path = dir / "keep.sts";
  ASSERT_TRUE(SaveSnapShot(path.c_str(), -1, false));
  std::string old = TempDir::Read(path);
  // Writes that fail part of the way: the file-size limit stops the temporary file.
  struct rlimit limit, kept;
  getrlimit(RLIMIT_FSIZE, &kept);
  limit = kept;
  // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  limit.rlim_cur = 4000;
  // By default SIGXFSZ ends the process. Once ignored, a write past the limit fails with an error
  // instead, so this has to come before the limit is set.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  bool saved = SaveSnapShot(path.c_str(), -1, false);
  // The limit holds for the whole process, so it is lifted before the expectations, whose output
  // may go to a file too.
  setrlimit(RLIMIT_FSIZE, &kept);
  EXPECT_FALSE(saved);
  EXPECT_EQ(TempDir::Read(path), old);
  // This test does not use save() or load(), so keep.sts should be the one entry in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << "no temporary file left";
  // A folder that does not exist.
  EXPECT_FALSE(SaveSnapShot((dir / "missing/x.sts").c_str(), -1, false));
  // The ST in the middle of a multi-step call: no snapshot.
  on_rte = 1;
  EXPECT_FALSE(SaveSnapShot(path.c_str(), -1, false));
  // on_rte is a global; left at 1 it would make later saves in this process fail.
  on_rte = 0;
}

}  // namespace
