#include <string>

#include "input/input_frame.h"
#include "machine/acia.h"
#include "machine/reset.h"
#include "machine_fixture.h"
#include "machine/shell_services.h"
#include "video/palette.h"

namespace {

void st_lpoke(uint32_t a, uint32_t v) { host_wr32(Mem_End_minus_4 - a, v); }
void rom_lpoke(uint32_t offset, uint32_t v) { host_wr32(Rom_End_minus_4 - offset, v); }

class ResetTest : public MachineTest {
protected:
  void TearDown() override {
    runstate = RUNSTATE_STOPPED;
    mfp_gpip_no_interrupt = 0xF7;
    tos_version = 0;
    GUIOptionChanges() = TOptionChanges();
  }
};

TEST_F(ResetTest, WarmResetIsThe68000sOwnReset) {
  // A program in user mode with interrupts open and the trace bit set.
  st_lpoke(0, 0x6000);
  st_lpoke(4, 0x2000);
  st_lpoke(0x10000, 0x12345678);
  sr = 0x8015;
  r[15] = 0x3000;   // user stack
  other_sp = 0x7000;
  mfp_reg[MFPR_TCDR] = 192;
  acia_io_write(0xFFFC00, 0x95);
  runstate = RUNSTATE_RUNNING;

  reset_st(RESET_WARM | RESET_NOSTOP | RESET_NOBACKUP);

  EXPECT_EQ(runstate, RUNSTATE_RUNNING);  // flag 4: the run goes on
  EXPECT_EQ(sr & 0xA700, 0x2700);          // supervisor, mask 7, no trace
  EXPECT_EQ(sr & 0x1F, 0x15);
  EXPECT_EQ(uint32_t(r[15]), 0x6000u);     // SSP from the long at 0
  EXPECT_EQ(uint32_t(other_sp), 0x3000u);  // the user stack pointer is kept
  EXPECT_EQ(pc, 0x2000u);                  // PC from the long at 4
  // RAM, the timer data and the keyboard ACIA survive a warm reset.
  EXPECT_EQ(ram_lpeek(0x10000), 0x12345678u);
  EXPECT_EQ(mfp_reg[MFPR_TCDR], 192);
  EXPECT_EQ(acia[ACIA_IKBD].clock_divide, 1);

  // Without flag 4 a reset inside a run asks the run to stop.
  reset_st(RESET_WARM | RESET_NOBACKUP);
  EXPECT_EQ(runstate, RUNSTATE_STOPPING);
}

TEST_F(ResetTest, PowerOnStartsFromTheRom) {
  rom_lpoke(0, 0x0000F000);
  rom_lpoke(4, rom_addr + 0x30);
  struct {
    uint16_t version;
    uint16_t colour0;
  } cases[] = {{0x104, 0x777}, {0x106, 0xFFF}, {0, 0}};
  for (auto &c : cases) {
    st_lpoke(0x10000, 0x12345678);
    sr = 0x0000;
    mfp_reg[MFPR_TADR] = 55;
    agenda_add([](int) {}, 10, 0);
    os_gemdos_vector = 0xE12345;
    tos_version = c.version;

    power_on();

    EXPECT_EQ(STpal[0], c.colour0) << std::hex << c.version;
    EXPECT_EQ(sr, 0x2700);
    EXPECT_EQ(pc, rom_addr);
    EXPECT_EQ(ram_lpeek(0), 0x0000F000u);
    EXPECT_EQ(ram_lpeek(4), rom_addr + 0x30);
    EXPECT_EQ(ram_lpeek(0x10000), 0u);
    EXPECT_EQ(mfp_reg[MFPR_TADR], 0);
    EXPECT_EQ(agenda_length, 0);
    EXPECT_EQ(hbl_count.load(), 0);
    EXPECT_EQ(os_gemdos_vector, 0u);
    EXPECT_EQ(disable_input_vbl_count, 150);  // host input waits 150 frames
    EXPECT_EQ(cpu_time_now(), 0);
  }
}

TEST_F(ResetTest, ColdResetAppliesThePendingChanges) {
  // Machines of 640 KB and 2.5 MB become 512 KB and 2 MB.
  struct {
    int code0, code1;
    unsigned after;
  } sizes[] = {{MEMCONF_512, MEMCONF_128, 0x80000}, {MEMCONF_2MB, MEMCONF_512, 0x200000},
               {MEMCONF_512, MEMCONF_512, 0x100000}};
  for (auto &s : sizes) {
    make_Mem(s.code0, s.code1);
    reset_st(RESET_NOBACKUP);
    EXPECT_EQ(mem_len, s.after);
    EXPECT_EQ(GUIOptionChanges().NewMemConf0, -1);
  }

  GUIOptionChanges().NewMemConf0 = MEMCONF_2MB;
  GUIOptionChanges().NewMemConf1 = MEMCONF_2MB;
  GUIOptionChanges().NewMonitorSel = 1;  // monochrome
  reset_st(RESET_NOBACKUP);
  EXPECT_EQ(mem_len, 0x400000u);
  EXPECT_EQ(mfp_gpip_no_interrupt & 0x80, 0);
  EXPECT_EQ(screen_res, 2);
  EXPECT_EQ(shifter_freq, 72);
  EXPECT_EQ(GUIOptionChanges().NewMonitorSel, -1);

  // Flag 2 leaves the pending changes for later.
  GUIOptionChanges().NewMonitorSel = 0;
  reset_st(RESET_NOBACKUP | RESET_NOCHANGESETTINGS);
  EXPECT_EQ(GUIOptionChanges().NewMonitorSel, 0);
  EXPECT_EQ(mfp_gpip_no_interrupt & 0x80, 0);
}

TEST_F(ResetTest, ChangesThatFailAreReportedAndTheMachineKept) {
  make_Mem(MEMCONF_512, MEMCONF_512);
  ROMFile = "old.img";
  GUIOptionChanges().NewROMFile = "/nonexistent/tos.img";
  GUIOptionChanges().NewMemConf0 = MEMCONF_2MB;
  GUIOptionChanges().NewMemConf1 = 9;  // no such bank: the block cannot be made
  testing::internal::CaptureStdout();
  reset_st(RESET_NOBACKUP);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Cannot Load TOS: The selected TOS file /nonexistent/tos.img is not in the "
                     "correct format or may be corrupt."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Out Of Memory: Could not allocate enough memory!"), std::string::npos) << out;
  EXPECT_STREQ(ROMFile.c_str(), "old.img");
  EXPECT_TRUE(GUIOptionChanges().NewROMFile.Empty());
  EXPECT_EQ(mem_len, 0x100000u);
  EXPECT_EQ(GUIOptionChanges().NewMemConf0, -1);
}

}  // namespace
