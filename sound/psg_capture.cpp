/*
 * Logs register writes as six-byte records timed from a base that moves on second by second.
 * psg_set_reg feeds it values already masked, with unchanged ones dropped except for the shape
 * register.
 */
#include "sound/psg_capture.h"

#include "cpu/registers.h"
#include "machine/run.h"
#include "sound/psg.h"
#include "support/byteorder.h"

FILE *psg_capture_file = nullptr;
int psg_capture_cycle_base = 0;

namespace {

void put_record(uint32_t time, uint8_t reg, uint8_t value) {
  uint8_t rec[6];
  put_le32(rec, time);
  rec[4] = reg;
  rec[5] = value;
  fwrite(rec, 1, sizeof rec, psg_capture_file);
}

}  // namespace

void psg_capture(bool start, const char *file_name) {
  if (psg_capture_file) {
    fclose(psg_capture_file);
    psg_capture_file = nullptr;
  }
  if (!start) return;
  psg_capture_file = fopen(file_name, "wb");
  if (!psg_capture_file) return;
  uint8_t header[22];
  put_le16(header, 0x2149);
  put_le32(header + 2, sizeof header);
  put_le16(header + 6, 1);
  // The starting registers are saved because later records hold only changes.
  for (int r = 0; r < 14; r++) header[8 + r] = psg_reg[r];
  fwrite(header, 1, sizeof header, psg_capture_file);
  psg_capture_cycle_base = cpu_time_now();
}

void psg_capture_check_boundary() {
  if (!psg_capture_file) return;
  if (time_diff(cpu_time_now(), psg_capture_cycle_base) >= int(n_cpu_cycles_per_second)) {
    // Advancing by exactly one second keeps the remainder: at 8000000 cycles a second, a write at
    // 8000120 gets a mark and then time 120. A call adds at most one mark, so calls must come at
    // least once a second.
    psg_capture_cycle_base = time_add(psg_capture_cycle_base, int(n_cpu_cycles_per_second));
    put_record(0, 255, 255);
  }
}

void psg_capture_write(int reg, uint8_t value) {
  if (!psg_capture_file) return;
  psg_capture_check_boundary();
  uint32_t time = uint32_t(time_diff(cpu_time_now(), psg_capture_cycle_base));
  if (n_millions_cycles_per_sec != 8) time = time * 8 / n_millions_cycles_per_sec;
  put_record(time, uint8_t(reg), value);
}
