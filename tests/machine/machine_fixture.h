// A small ST for the machine core's tests: 512 KB of RAM, default options, the
// event plans laid out, chips reset, and the time base at a chosen cycle.
#ifndef VEMRA_TESTS_MACHINE_FIXTURE_H
#define VEMRA_TESTS_MACHINE_FIXTURE_H

#include <gtest/gtest.h>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/agenda.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "tests/cpu/raises.h"
#include "video/draw.h"
#include "video/shifter.h"

// Where interrupt handlers start the CPU: a RAM address no handler uses.
const uint32_t IDLE_PC = 0x1000;

inline void set_now(int t) {
  cpu_timer = t;
  cpu_cycles = 0;
}

class MachineTest : public ::testing::Test {
protected:
  void SetUp() override {
    KVLOption.Init();
    ASSERT_NE(make_Mem(MEMCONF_512, MEMCONF_0), 0u);
    n_cpu_cycles_per_second = 8000000;
    SwitchSTType(STE);
    prepare_cpu_boosted_event_plans();
    screen_event_pointer = event_plan[0];
    cpu_time_of_last_vbl = 0;
    sr = 0x2700;
    ioaccess = 0;
    pJmpBuf = nullptr;
    agenda_clear();
    hbl_count = 0;
    agenda_next_time = -1;
    mfp_reset(true);
    MC68901.Init();
    for (int &t : mfp_time_of_start_of_last_interrupt) t = -1000000;
    mfp_init_timers();
    emudetect_reset();
    vbl_pending = hbl_pending = false;
    os_gemdos_vector = os_bios_vector = os_xbios_vector = 0;
    make_Rom();
    r[15] = 0x7000;
    M68000.SetPC(IDLE_PC);
    WD1772.NextUpdate = SF314[0].time_of_next_ip = SF314[1].time_of_next_ip = 0x40000000;
    set_now(1000);
  }
};

#endif
