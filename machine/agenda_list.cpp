// The agenda routines that snapshots store by index. The order is part of the
// snapshot format: append only.
#include "input/ikbd.h"
#include "input/rs232.h"
#include "input/stports.h"
#include "machine/acia.h"
#include "machine/agenda.h"
#include "storage/fdc.h"

// The closing value 1 is an end mark and not a callable address, so test for it before calling an
// entry. New routines go directly in front of it.
const LPAGENDAPROC agenda_list[] = {
    agenda_fdc_spun_up,
    agenda_fdc_motor_flag_off,
    agenda_fdc_finished,
    agenda_floppy_seek,
    agenda_floppy_readwrite_sector,
    agenda_floppy_read_address,
    agenda_floppy_read_track,
    agenda_floppy_write_track,
    agenda_serial_sent_byte,
    agenda_serial_break_boundary,
    agenda_serial_loopback_byte,
    agenda_midi_replace,
    agenda_check_centronics_interrupt,
    agenda_ikbd_process,
    agenda_keyboard_reset,
    agenda_acia_tx_delay_IKBD,
    agenda_acia_tx_delay_MIDI,
    ikbd_send_joystick_message,
    ikbd_report_abs_mouse,
    agenda_keyboard_replace,
    agenda_fdc_verify,
    (LPAGENDAPROC)1,
};

// Searches from the start up to the end mark; agenda_midi_replace, for example, gives 11. A null
// routine is not in the table and gives -1.
int agenda_list_index(LPAGENDAPROC routine) {
  for (int i = 0; agenda_list[i] != (LPAGENDAPROC)1; i++) {
    if (agenda_list[i] == routine) return i;
  }
  return -1;
}
