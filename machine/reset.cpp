/*
 * Brings the emulated machine to its starting state at power-on and at resets. reset_st is the way
 * in: a cold reset takes over the pending option changes and then runs power_on, while a warm
 * reset does not clear RAM and resets only the devices and the CPU. Both go through
 * reset_peripherals, which picks resolution and frequency from the monitor before it resets the
 * devices. The shared runstate decides whether the event clock restarts or goes on, so reset_st
 * settles it first.
 */
#include "machine/reset.h"

#include <cstdio>
#include <cstring>

#include "machine/shell_services.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/ikbd.h"
#include "input/input_frame.h"
#include "input/paste.h"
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
#include "machine/run.h"
#include "machine/snapshot.h"
#include "machine/snapshot_front.h"
#include "machine/sound_regs.h"
#include "machine/tos.h"
#include "storage/dma.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/translate.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

// Indexed by the monitor selection minus 2, so selection 4 is 1024 by 768 in one plane. The order
// is therefore part of the selection numbers.
const extmon_size extmon_res[11] = {
    {800, 600, 1},  {1024, 720, 1}, {1024, 768, 1}, {1280, 960, 1}, {1280, 1024, 1}, {640, 400, 4},
    {800, 600, 4},  {1024, 720, 4}, {1024, 768, 4}, {1280, 960, 4}, {1280, 1024, 4}};

static void set_freq(int freq) {
  shifter_freq = freq;
  shifter_freq_idx = freq == 50 ? 0 : freq == 60 ? 1 : 2;
}

void power_on() {
  if (Mem_End) memset(Mem_End - mem_len, 0, mem_len);
  on_rte = ON_RTE_NONE;
  M68000.SetPC(rom_addr);
  memset(r, 0, sizeof r);
  other_sp = 0;
  ioaccess = 0;

  xbios2 = mem_len - 0x8000;
  if (extended_monitor) {
    // The picture sits at the very top of RAM. 1280 by 1024 in 4 planes takes 655360 bytes, more
    // than 512 KB, so the subtraction is signed and a negative base becomes 0.
    long base = long(mem_len) - long(em_width) * em_height * em_planes / 8;
    xbios2 = uint32_t(base < 0 ? 0 : base);
  }

  memset(STpal, 0, sizeof STpal);
  STpal[0] = tos_version > 0x104 ? 0xFFF : tos_version ? 0x777 : 0;
  // The table runs backwards with the low byte first: colour 0 is at 78 and 79, colour 15 at 48
  // and 49.
  for (int n = 0; n < 16; n++) {
    palette_exec_mem[78 - 2 * n] = uint8_t(STpal[n]);
    palette_exec_mem[79 - 2 * n] = uint8_t(STpal[n] >> 8);
  }
  palette_convert_all();

  printf("************************* Power On ************************\n");
  osd_init_run(false);

  mixed_output = 0;
  floppy_mediach[0] = floppy_mediach[1] = 0;
  os_gemdos_vector = os_bios_vector = os_xbios_vector = 0;
  vemrdos_reset();
  interrupt_depth = 0;
  hbl_count = 0;
  agenda_clear();

  // The last two longs of ROM are copied to the end of RAM. This must follow the clearing of RAM
  // above.
  if (Mem_End && Rom_End) {
    host_wr32(Mem_End_minus_4 - 0, host_rd32(Rom_End_minus_4 - 0));
    host_wr32(Mem_End_minus_4 - 4, host_rd32(Rom_End_minus_4 - 4));
  }
  sr = 0x2700;

  emudetect_reset();
  snapshot_loaded = 0;

  floppy_power_on();
  psg_reg_select = psg_reg_data = 0;
  Dma.MCR = 0;

  SwitchSTType(KVLOption.STType);

  memset(&mfp_reg[MFPR_TADR], 0, 4);
  hdimg_reset();

  // init_timings uses the resolution and frequency chosen in here, so this comes first. It also
  // leaves an HBL pending, which is why that flag is cleared only afterwards.
  reset_peripherals(true);
  init_screen();
  init_timings();
  hbl_pending = false;
  disable_input_vbl_count = 150;
}

void reset_peripherals(bool cold) {
  if (extended_monitor) {
    screen_res = em_planes == 1 ? 2 : 0;
    set_freq(50);
  } else if (mfp_colour_monitor()) {
    bool was_high = screen_res == 2;
    screen_res = 0;
    set_freq(60);
    if (was_high) init_screen();
  } else {
    screen_res = 2;
    set_freq(72);
  }

  M68000.Reset();
  Shifter.Reset(cold);
  WD1772.Reset(cold);

  shifter_hscroll = shifter_hscroll_extra_fetch = shifter_fetch_extra_words = 0;
  shifter_first_draw_line = 0;
  shifter_last_draw_line = shifter_y;
  cpu_cycles_from_hbl_to_timer_b = shifter_freq == 60 ? 400 : shifter_freq == 72 ? 192 : 404;
  vbl_pending = false;
  Dma.Reset();

  mfp_reset(cold);
  dma_sound_reset();

  if (cold) ACIA_Reset(ACIA_IKBD, true);
  ikbd_reset(true);
  HD6301.ResetChip(cold);
  if (cold) {
    keyboard_buffer_length = 0;
    ACIA_Reset(ACIA_MIDI, true);
  }

  for (int p = 0; p < 3; p++) STPort[p].Reset();
  psg_reset();
  RS232_CalculateBaud(mfp_reg[MFPR_UCR] & 0x80, mfp_get_timer_control_register(MFP_TIMER_D), true);
  RS232_VBL(0);

  Blitter_Reset();
  cpu_stopped = false;

  // The resets above can move timer and floppy event times, so a run that goes on must choose its
  // next event again.
  if (runstate == RUNSTATE_RUNNING) prepare_event_again();
}

void reset_st(unsigned long flags) {
  prefetched_2 = false;
  // With RESET_NOSTOP the state stays RUNNING, and init_timings then keeps the clock going instead
  // of starting a new frame.
  if (runstate == RUNSTATE_RUNNING && !(flags & RESET_NOSTOP)) runstate = RUNSTATE_STOPPING;
  if (!(flags & RESET_NOBACKUP)) GUISaveResetBackup();
  if (flags & RESET_WARM) {
    reset_peripherals(false);
    vemrdos_set_drive_reset();
    // The 68000's own reset: supervisor mode, interrupts masked, the stack
    // pointer and program counter from the reset vectors.
    if (!(sr & SR_SUPER)) change_to_supervisor_mode();
    // Only the five condition flags survive: 0x2304 becomes 0x2704.
    sr = uint16_t((sr & 0x1F) | 0x2700);
    r[15] = int32_t(ram_lpeek(0));
    M68000.SetPC(ram_lpeek(4));
    if (runstate == RUNSTATE_STOPPED) {
      uint32_t base = xbios2;
      xbios2 = 0;
      draw_end();
      draw(false);
      xbios2 = base;
    }
  } else {
    // Memory size, monitor and TOS must be in place first: power_on clears RAM by mem_len and
    // starts the CPU at rom_addr.
    if (!(flags & RESET_NOCHANGESETTINGS)) GUIColdResetChangeSettings();
    power_on();
    palette_convert_all();
    if (ResChangeResize) VemrWinResize(0, 0);
    draw_end();
    draw(true);
  }
  // Inside a run the clock goes on through the reset, and the 68000's reset sequence (the
  // stack pointer and the program counter read from the vectors) takes its 40 cycles before
  // the first instruction: a machine that faults again at once still moves on in time.
  if (runstate == RUNSTATE_RUNNING) TM68000::InstructionTime(40);
  shifter_freq_at_start_of_vbl = shifter_freq;
  PasteIntoSTAction(2);
  CheckResetIcon();
  CheckResetDisplay(false);
  line_a_base = 0;
  vdi_intout = 0;
  aes_calls_since_reset = 0;
  if (extended_monitor) extended_monitor = 1;
}

void GUIColdResetChangeSettings() {
  TOptionChanges &OptionBox = GUIOptionChanges();  // the options dialog's pending changes
  // 640 KB and 2.5 MB last only until a cold reset: unless another size is pending, they become
  // 512 KB or 2 MB, all in the first bank.
  if (OptionBox.NewMemConf0 < 0 && (mem_len == 0xA0000 || mem_len == 0x280000)) {
    OptionBox.NewMemConf0 = mem_len == 0xA0000 ? MEMCONF_512 : MEMCONF_2MB;
    OptionBox.NewMemConf1 = MEMCONF_0;
  }
  if (OptionBox.NewMemConf0 >= 0) {
    // make_Mem keeps the old RAM when the new block cannot be had.
    if (make_Mem(OptionBox.NewMemConf0, OptionBox.NewMemConf1) == 0)
      Alert(Translation("Could not allocate enough memory!").c_str(),
            Translation("Out Of Memory").c_str(), 16);
    OptionBox.NewMemConf0 = -1;
  }
  if (OptionBox.NewMonitorSel >= 0) {
    int k = OptionBox.NewMonitorSel;
    bool extended_before = extended_monitor != 0;
    extended_monitor = 0;
    // Bit 7 of the MFP's input port is low for a monochrome monitor and high for a colour one.
    if (k == 1) {
      mfp_gpip_no_interrupt &= 0x7F;
    } else if (k == 0) {
      mfp_gpip_no_interrupt |= 0x80;
    } else if (k - 2 < 11) {
      const extmon_size &m = extmon_res[k - 2];
      extended_monitor_select(m.width, m.height, m.planes);
    }
    if (extended_before || extended_monitor) {
      if (FullScreen) change_fullscreen_display_mode(true);
      else Disp.ScreenChange();
    }
    OptionBox.NewMonitorSel = -1;
  }
  if (OptionBox.NewROMFile.NotEmpty()) {
    // A nonzero return means failure. ROMFile changes only on success, but the pending name is
    // dropped either way, so a bad file is not tried again at the next reset.
    if (load_TOS(OptionBox.NewROMFile.c_str())) {
      EasyStr text = Translation("The selected TOS file") + " " + OptionBox.NewROMFile + " " +
                     Translation("is not in the correct format or may be corrupt.");
      Alert(text.c_str(), Translation("Cannot Load TOS").c_str(), 48);
    } else {
      ROMFile = OptionBox.NewROMFile;
    }
    OptionBox.NewROMFile = "";
  }
}
