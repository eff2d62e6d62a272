// The detection registers after the detection call, the blank-disk request, and the
// extended monitor's steps at TOS's boot.
#include <sys/stat.h>

#include "input/stports.h"
#include "machine/emudetect.h"
#include "machine/iodecoder.h"
#include "machine/oshooks.h"
#include "machine/shell_services.h"
#include "machine_fixture.h"
#include "storage/floppy_image.h"
#include "tests/support/tempdir.h"

namespace {

// Gives each test a machine on which an ST program has already detected the emulator. The base
// SetUp runs emudetect_reset, so the detection state has to be set after it.
class EmudetectTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    build_version_text();
    emudetect_called = true;
    emudetect_init();
    run_speed_ticks_per_second = 1000;
    new_n_cpu_cycles_per_second = 0;
  }
  void TearDown() override {
    // The base SetUp leaves these two globals alone, so a speed set by one test would carry over
    // into the next.
    run_speed_ticks_per_second = 1000;
    new_n_cpu_cycles_per_second = 0;
    emudetect_reset();
  }
  // Writes a zero-terminated text at ST address a. RAM lies backwards in host memory, so a rising
  // ST address is a falling host pointer: "Hi" at 0x1000 has its zero at Mem_End_minus_1 - 0x1002.
  static void put_text(uint32_t a, const std::string &s) {
    for (char c : s) *(Mem_End_minus_1 - a++) = uint8_t(c);
    *(Mem_End_minus_1 - a) = 0;
  }
  // Clears ioaccess so that marks from an earlier access don't affect this one. A plain function
  // pointer is taken, so the lambdas passed in can't capture anything.
  static int bus_errors(void (*access)()) {
    ioaccess = 0;
    return raises(access);
  }
};

TEST_F(EmudetectTest, RegistersAfterDetection) {
  EXPECT_EQ(3, io_read_b(0xFFC100));     // "3.7.0"
  EXPECT_EQ(0x70, io_read_b(0xFFC101));
  EXPECT_EQ(8, io_read_b(0xFFC105));     // the standard clock
  io_write_b(0xFFC105, 16);
  EXPECT_EQ(16000000u, new_n_cpu_cycles_per_second);  // from the next VBL
  // The register counts in MHz and is limited: 200 gives 128 MHz, and 3 gives the standard clock
  // instead of 3 MHz.
  io_write_b(0xFFC105, 200);
  EXPECT_EQ(128000000u, new_n_cpu_cycles_per_second);
  io_write_b(0xFFC105, 3);
  EXPECT_EQ(CpuNormalHz, new_n_cpu_cycles_per_second);
  struct Speed {
    uint8_t high, low;
    int ticks;
  };
  // The two bytes form a percentage and the ticks go the other way, 100000 / percentage: 0x32 is
  // 50 and gives 2000, 0xC8 is 200 and gives 500.
  for (Speed s : {Speed{0x00, 0x32, 2000}, Speed{0x00, 0xC8, 500}, Speed{0x00, 0x64, 1000}}) {
    io_write_b(0xFFC108, s.high);
    io_write_b(0xFFC109, s.low);
    EXPECT_EQ(s.ticks, run_speed_ticks_per_second) << int(s.low);
  }
  avg_frame_time = 0;  // no 12 frames timed yet
  EXPECT_EQ(0, io_read_b(0xFFC10A) | io_read_b(0xFFC10B));
  set_now(0x12345678);
  EXPECT_EQ(0x12, io_read_b(0xFFC10C));
  EXPECT_EQ(0x78, io_read_b(0xFFC10F));
  // The size and height bits of the extended palette mode read back as written.
  for (uint8_t v : {uint8_t(3), uint8_t(1), uint8_t(2), uint8_t(0)}) {
    io_write_b(0xFFC11C, v);
    EXPECT_EQ(v, io_read_b(0xFFC11C));
  }
  EXPECT_EQ(0, bus_errors([] { io_write_b(0xFFC106, 1); }));
  EXPECT_EQ(1, bus_errors([] { io_write_b(0xFFC120, 1); }));
  EXPECT_EQ(0, bus_errors([] { io_read_b(0xFFC1FF); }));
}

TEST_F(EmudetectTest, SwitchedOffRegistersAreBusErrors) {
  io_write_b(0xFF9801, 0x35);
  // Bit 0 doesn't stick: 0x35 reads back as 0x34.
  EXPECT_EQ(0x34, io_read_b(0xFF9801));
  // Writing 0 here clears emudetect_called, which closes the 0xFF98xx page along with the 0xFFC1xx
  // one.
  io_write_b(0xFFC104, 0);
  EXPECT_FALSE(emudetect_called);
  EXPECT_EQ(1, bus_errors([] { io_read_b(0xFFC105); }));
  EXPECT_EQ(1, bus_errors([] { io_write_b(0xFF9800, 1); }));
  EXPECT_EQ(1, bus_errors([] { io_write_l(0xFFC1F0, 0x1000); }));
}

TEST_F(EmudetectTest, LogTextGoesToTheParallelPortOnlyWhenAskedFor) {
  TempDir dir;
  STPort[PARALLEL_PORT].Type = PORTTYPE_FILE;
  STPort[PARALLEL_PORT].File = (dir / "printer.dmp").c_str();
  EasyStr error, title;
  ASSERT_TRUE(STPort[PARALLEL_PORT].Create(error, title, false));
  put_text(0x1000, "Hi");
  // This refused write must leave no text behind: the file is later expected to hold a single
  // "Hi", with the line end added by the emulator.
  EXPECT_EQ(1, bus_errors([] { io_write_l(0xFFC1F0, 0x1000); }));
  io_write_b(0xFFC11A, 1);
  io_write_l(0xFFC1F0, 0x1000);
  STPort[PARALLEL_PORT].Close();
  STPort[PARALLEL_PORT].Type = PORTTYPE_NONE;
  EXPECT_EQ("Hi\r\n", TempDir::Read(dir / "printer.dmp"));
}

// A long write to 0xFFC100 passes the address of a name, followed by texts for sides, tracks and
// sectors. A refused name must leave drive 0 empty and the files already there untouched.
TEST_F(EmudetectTest, BlankDiskStaysInTheFolderAndNeverOverwrites) {
  TempDir top;
  std::filesystem::create_directories(top / "home");
  WriteDir = (top / "home").c_str();
  top.Write("home/KEEP.st", "mine");
  top.Write("EVIL.st", "outside");
  struct Case {
    // These need an explicit length because they contain zeros. The literals are split so that
    // "\0" and the digits after it don't merge into one octal escape. Out-of-range numbers, as in
    // ODD, give the default 2 sides, 80 tracks and 9 sectors.
    std::string name, numbers;  // the numbers as zero-terminated texts
    const char *made;           // the file made in the folder, or null
    long size;
  };
  const Case cases[] = {
      {"NEW", "", "NEW.st", 2 * 80 * 9 * 512},
      {"SMALL", std::string("1\0" "40\0" "10\0", 9), "SMALL.st", 1 * 40 * 10 * 512},
      {"ODD", std::string("3\0" "99\0" "30\0", 9), "ODD.st", 2 * 80 * 9 * 512},
      {"../EVIL", "", nullptr, 0},
      {"sub/X", "", nullptr, 0},
      {"sub\\X", "", nullptr, 0},
      {"..", "", nullptr, 0},
      {"", "", nullptr, 0},
      {"KEEP", "", nullptr, 0},
  };
  for (const Case &c : cases) {
    // Emptied first, so that Empty() below speaks for this case alone.
    FloppyDrive[0].RemoveDisk(false);
    put_text(0x2000, c.name);
    // The numbers start right after the name's zero: for "SMALL" that is 0x2006.
    uint32_t at = 0x2000 + uint32_t(c.name.size()) + 1;
    for (char ch : c.numbers) *(Mem_End_minus_1 - at++) = uint8_t(ch);
    *(Mem_End_minus_1 - at) = 0;
    io_write_l(0xFFC100, 0x2000);
    if (c.made) {
      struct stat st;
      ASSERT_EQ(0, stat((top / "home/" + c.made).c_str(), &st)) << c.name;
      EXPECT_EQ(c.size, long(st.st_size)) << c.name;
      EXPECT_FALSE(FloppyDrive[0].Empty()) << c.name;
    } else {
      EXPECT_TRUE(FloppyDrive[0].Empty()) << c.name;
    }
  }
  FloppyDrive[0].RemoveDisk(false);
  EXPECT_EQ("mine", TempDir::Read(top / "home/KEEP.st"));
  EXPECT_EQ("outside", TempDir::Read(top / "EVIL.st"));
  int files = 0;
  // Counting from the top folder, not from home, also finds a file made outside WriteDir.
  for (auto &e : std::filesystem::recursive_directory_iterator(top.path)) files += e.is_regular_file();
  EXPECT_EQ(5, files);  // KEEP, EVIL, NEW, SMALL, ODD
  WriteDir = "";
}

// ---------------------------------------------------------------- the extended monitor

TEST_F(EmudetectTest, GeometryIsCheckedAgainstTheRam) {
  struct Case {
    int width, height, planes;
    uint32_t ram;
    bool usable;
    int width_after;
  };
  // The screen takes width * height * planes / 8 bytes. 1024x768x4 needs 393216, too much for 512
  // KB once TOS has its share; 4096x2048x4 needs 4194304, the whole 4 MB. A width of 1030 becomes
  // 64 words of 16 pixels, 1024.
  const Case cases[] = {
      {1024, 768, 1, 1024 * 1024, true, 1024},
      {1030, 768, 1, 1024 * 1024, true, 1024},  // rounded down to whole words, with a message
      {0, 0, 1, 1024 * 1024, false, 0},
      {1024, 0, 4, 1024 * 1024, false, 1024},
      {1024, 768, 3, 1024 * 1024, false, 1024},
      {1024, 768, 4, 512 * 1024, false, 1024},  // 393216 bytes of screen and TOS's workspace
      {4096, 2048, 4, 4096 * 1024, false, 4096},
      {800, 600, 4, 1024 * 1024, true, 800},
  };
  for (const Case &c : cases) {
    // Copies, because the check may change the width it is given.
    int w = c.width, h = c.height;
    bool usable = true;
    EasyStr message = extended_monitor_check(w, h, c.planes, c.ram, usable);
    EXPECT_EQ(c.usable, usable) << c.width << "x" << c.height << "x" << c.planes;
    EXPECT_EQ(c.width_after, w) << c.width;
    // A message is due both for a refusal and for a rounded width, so a usable geometry can still
    // carry one.
    EXPECT_EQ(c.usable && c.width_after == c.width, message.Empty()) << message.c_str();
  }
}

class ExtendedMonitorTest : public EmudetectTest {
protected:
  static uint16_t word(uint32_t a) { return ram_dpeek(a); }
  // Zero in line_a_base marks the stage where TOS's line-A variables haven't been located yet. The
  // depth of 1 stands for running inside the GEMDOS handler.
  void SetUp() override {
    EmudetectTest::SetUp();
    extended_monitor_select(1024, 768, 1);
    line_a_base = 0;
    vdi_intout = 0;
    on_rte = ON_RTE_NONE;
    interrupt_depth = 1;
    os_gemdos_vector = 0x3000;
    host_wr32(Mem_End_minus_4 - 0x28, 0x2000);  // the line-A vector
  }
  void TearDown() override {
    extended_monitor = 0;
    interrupt_depth = 0;
    EmudetectTest::TearDown();
  }
};

// Follows the boot steps in order: a line-A call is stacked, its return patches the variables, and
// the same return starts the Malloc call for the screen.
TEST_F(ExtendedMonitorTest, LineACallThenPatchThenScreenBuffer) {
  // TOS's GEMDOS handler is about to look for its AUTO programs.
  M68000.SetPC(0x3000);
  sr = 0x2300;
  r[15] = 0x7000;
  r[3] = 33;
  call_a000();
  EXPECT_EQ(0x2000u, pc);
  // The stacked return address is 0, so the opcode is put there for the handler to read. The frame
  // below 0x7000 is the 68000's six bytes: SR at 0x6FFA, then the PC at 0x6FFC.
  EXPECT_EQ(0xA000, word(0));  // the opcode the handler finds at the stacked address
  EXPECT_EQ(0u, ram_lpeek(0x6FFC));
  EXPECT_EQ(0x2300, word(0x6FFA));
  EXPECT_EQ(ON_RTE_MONITOR_RETURN, on_rte);
  EXPECT_EQ(2, on_rte_interrupt_depth);
  // The handler returns the line-A base in A0 and has used D3.
  r[8] = 0x5000;
  r[3] = 0;
  // Stands in for the handler's RTE: the hack runs with the PC at the return address and must give
  // D3 its 33 back.
  M68000.SetPC(on_rte_return_address);
  extended_monitor_hack();
  EXPECT_EQ(0x5000u, line_a_base);
  EXPECT_EQ(33, r[3]);
  EXPECT_EQ(host_rd32(Rom_End_minus_4), ram_lpeek(0));  // low memory as it was
  struct Variable {
    int offset, value;
  };
  // Derived from 1024x768 in one plane: 1024 / 8 = 128 bytes a line, 16 lines of text cell make
  // 2048, and the last column and row are 1024 / 8 - 1 = 127 and 768 / 16 - 1 = 47.
  for (Variable v : {Variable{-12, 1024}, Variable{-4, 768}, Variable{-2, 128}, Variable{2, 128}, Variable{0, 1},
                     Variable{-40, 2048}, Variable{-44, 127}, Variable{-42, 47}})
    EXPECT_EQ(v.value, word(0x5000 + uint32_t(v.offset))) << v.offset;
  // 98304 bytes of screen: GEMDOS is asked for them with Malloc.
  EXPECT_EQ(ON_RTE_MONITOR_SCREEN, on_rte);
  EXPECT_EQ(0x3000u, pc);
  // The six-byte exception frame lies on top, so the function number is at sp + 6 and the size at
  // sp + 8.
  uint32_t sp = uint32_t(r[15]);
  EXPECT_EQ(72, word(sp + 6));
  EXPECT_EQ(98304u, ram_lpeek(sp + 8));
  EXPECT_EQ(SR_IPL, sr & SR_IPL);
}

// With line_a_base already known the hack takes its other path: it stores the largest coordinates,
// size minus one, and stacks no call, so r[15] stays put.
TEST_F(ExtendedMonitorTest, OpenWorkstationReportsTheScreenSize) {
  line_a_base = 0x5000;
  vdi_intout = 0x5800;
  r[15] = 0x7000;
  extended_monitor_hack();
  EXPECT_EQ(1023, word(0x5000 - 692));
  EXPECT_EQ(767, word(0x5000 - 690));
  EXPECT_EQ(1023, word(0x5800));
  EXPECT_EQ(767, word(0x5802));
  EXPECT_EQ(ON_RTE_NONE, on_rte);  // no second screen buffer
  EXPECT_EQ(0x7000, r[15]);
}

}  // namespace
