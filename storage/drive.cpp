/*
 * Works out which byte of each drive's disk is under the head, on two separate clocks. The
 * sector-level engine takes the position from the scan line count and a fixed byte layout of the
 * track; the bit-level engine takes it from the CPU time of the last index pulse and
 * cycles_per_byte. Motor sets the pulse times when the disk starts, IndexPulse renews them once a
 * revolution, and Read and Write step current_byte along and set WD1772.NextUpdate. Drive, disk
 * and image are matched by Id & 1.
 */
#include "storage/drive.h"

#include <cstdlib>

#include "cpu/registers.h"
#include "machine/agenda.h"
#include "machine/option.h"
#include "machine/run.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"
#include "storage/stw.h"

TSF314 SF314[2];
TDisk Disk[2];

int TSF314::Track() const { return floppy_head_track[Id & 1]; }

int TSF314::nSectors() const {
  TFloppyImage &fd = FloppyDrive[Id & 1];
  if (fd.IsSTT) {
    FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
    return fd.GetIDFields(floppy_current_side(), Track(), ids);
  }
  return fd.SectorsPerTrack;
}

// Gaps and records add up to 6256 bytes for 9, 10 and 11 sectors: 60 + 670 + 9 × 614, 60 + 56 + 10
// × 614 and 10 + 20 + 11 × 566. Raising one value needs another lowered to stay within
// DISK_BYTES_PER_TRACK.
int TSF314::PostIndexGap() const { return nSectors() > 10 ? 10 : 60; }
int TSF314::PreDataGap() const {
  int n = nSectors();
  return n == 9 || n == 10 ? 60 : n == 11 ? 51 : 0;
}
int TSF314::PostDataGap() const { return nSectors() > 10 ? 1 : 40; }
int TSF314::PreIndexGap() const {
  int n = nSectors();
  return n == 9 ? 670 : n == 10 ? 56 : n == 11 ? 20 : 0;
}
int TSF314::RecordLength() const { return nSectors() > 10 ? 566 : 614; }
int TSF314::BytePositionOfFirstId() const {
  return PostIndexGap() + (nSectors() > 10 ? 7 : 16);
}

int TSF314::CyclesPerScanline() {
  int line = scanline_time_in_cpu_cycles_at_start_of_vbl;
  return line > 0 ? line : 512;
}

// A fifth of a second, one turn at 300 rpm whatever Speed holds: 8000000 Hz and 512-cycle lines
// give 3125 lines.
uint16_t TSF314::HblsPerRotation() { return uint16_t(CpuNormalHz / unsigned(CyclesPerScanline()) / 5); }

int TSF314::HblsAtIndex() {
  int rev = HblsPerRotation();
  return time_add(hbl_count.load(), -hbl_count_phase(rev));
}

int TSF314::HblsNextIndex() {
  int rev = HblsPerRotation();
  return rev - hbl_count_phase(rev);
}

int TSF314::BytesToHbls(int bytes) { return bytes * HblsPerRotation() / DISK_BYTES_PER_TRACK; }

int TSF314::HblsToBytes(int hbls) { return hbls * DISK_BYTES_PER_TRACK / HblsPerRotation(); }

int TSF314::HblsPerSector() const {
  int n = nSectors();
  return n ? (HblsPerRotation() - BytesToHbls(TrackGap())) / n : 0;
}

int TSF314::BytePosition() {
  if (!Adat() || cycles_per_byte == 0) return HblsToBytes(hbl_count_phase(HblsPerRotation()));
  TDisk &disk = Disk[Id & 1];
  int32_t now = cpu_time_now();
  int position = int(time_diff(now, int32_t(time_of_last_ip)) / int32_t(cycles_per_byte));
  if (position >= 0 && position < disk.TrackBytes) return position;
  // Reached when the elapsed time lies outside the track; the position is then counted back from
  // the next pulse. time_of_last_ip changes here, so BytePosition is not a plain query.
  time_of_last_ip = uint32_t(now);
  position = disk.TrackBytes - int(time_diff(int32_t(time_of_next_ip), now) / int32_t(cycles_per_byte));
  return position >= 0 && position < disk.TrackBytes ? position : 0;
}

int TSF314::BytesToID(int sector, int &hbls) {
  hbls = 0;
  if (FloppyDrive[Id & 1].Empty()) return 0;
  const int p = BytePosition(), f = BytePositionOfFirstId(), L = RecordLength(), n = nSectors();
  if (sector == 0) {
    sector = (p - f) / L + 2;
    if (sector > n) sector = 1;
  }
  int distance = f + L * (sector - 1) - p;
  if (distance < 0) distance += DISK_BYTES_PER_TRACK;
  hbls = BytesToHbls(distance);
  return distance;
}

int TSF314::NextID(int &index, int &hbls) {
  index = hbls = 0;
  if (FloppyDrive[Id & 1].Empty()) return 0;
  const int p = BytePosition(), f = BytePositionOfFirstId(), L = RecordLength(), n = nSectors();
  int distance;
  if (p < f) {
    distance = f - p;
  } else if (p >= f + L * (n - 1)) {
    distance = f + DISK_BYTES_PER_TRACK - p;
  } else {
    // A field starting right under the head counts as passed. With nine sectors and the head at
    // byte 700, fields start at 76, 690 and 1304, so index is 2 and distance 604.
    int i = 0;
    while (f + L * i <= p) i++;
    index = i;
    distance = f + L * i - p;
  }
  hbls = BytesToHbls(distance);
  return distance;
}

uint32_t TSF314::CyclesPerByte() {
  // Whole turns a second, so a Speed under 60 yields 0 cycles per byte. 300 rpm, 8000000 cycles a
  // second and 6270 bytes give 255.
  unsigned revolutions_per_second = Speed / 60u;
  TDisk &disk = Disk[Id & 1];
  cycles_per_byte = revolutions_per_second && disk.TrackBytes
                        ? n_cpu_cycles_per_second / revolutions_per_second / disk.TrackBytes
                        : 0;
  return cycles_per_byte;
}

void TSF314::IndexPulse() {
  TDisk &disk = Disk[Id & 1];
  if (!(Adat() && FloppyDrive[Id & 1].NotEmpty() && (State & DRIVE_MOTOR))) {
    time_of_next_ip = uint32_t(time_of_next_event) + n_cpu_cycles_per_second;
    return;
  }
  // The scheduled time is used, not the present one, so that late handling does not add up from
  // turn to turn.
  time_of_last_ip = uint32_t(time_of_next_event);
  if (!(State & (DRIVE_READING | DRIVE_WRITING)) || disk.current_byte >= disk.TrackBytes - 1)
    disk.current_byte = 0;
  time_of_next_ip = time_of_last_ip + CyclesPerByte() * disk.TrackBytes;
  if (floppy_selected_drive() == (Id & 1)) WD1772.OnIndexPulse();
}

void TSF314::Motor(bool on) {
  if (Adat()) {
    TDisk &disk = Disk[Id & 1];
    if (!on && (State & DRIVE_MOTOR)) {
      stopped_position = uint16_t(BytePosition() % disk.TrackBytes);
      stopped_position_known = 1;
    } else if (on && !(State & DRIVE_MOTOR)) {
      // The disk turns on from where it stopped.
      int position = stopped_position_known ? stopped_position : rand() % disk.TrackBytes;
      // At byte 6000 of 6270 and 255 cycles a byte, the next pulse is 270 × 255 = 68850 cycles
      // ahead, and the last one is set back so far that BytePosition gives 6000.
      uint32_t cpb = CyclesPerByte();
      time_of_next_ip = uint32_t(cpu_time_now()) + uint32_t(disk.TrackBytes - position) * cpb;
      time_of_last_ip = time_of_next_ip - uint32_t(disk.TrackBytes) * cpb;
    }
  }
  if (on) State |= DRIVE_MOTOR;
  else State &= uint8_t(~DRIVE_MOTOR);
}

void TSF314::Step(bool inwards) {
  uint8_t &head = floppy_head_track[Id & 1];
  if (inwards) {
    // Stepping keeps the head within 0 to 83; a step past either end leaves it there.
    if (head <= 82) head++;
  } else if (head > 0) {
    head--;
  }
  if (head == 0) {
    WD1772.Lines |= FDC_LINE_TRACK0;
    WD1772.STR |= FDC_STR_T00;
  } else {
    WD1772.Lines &= uint8_t(~FDC_LINE_TRACK0);
    WD1772.STR &= uint8_t(~FDC_STR_T00);
  }
  CyclesPerByte();
}

void TSF314::NextWordTime() {
  const TDisk &disk = Disk[Id & 1];
  if (disk.current_byte >= disk.TrackBytes) return;
  const int32_t now = cpu_time_now();
  int32_t next = time_add(int32_t(time_of_last_ip),
                          int32_t(cycles_per_byte * (disk.current_byte + 1u)));
  if (time_diff(next, now) < 0) next = time_add(now, int32_t(cycles_per_byte));
  WD1772.NextUpdate = uint32_t(next);
}

void TSF314::Read() {
  TDisk &disk = Disk[Id & 1];
  // While reading goes on, the next word is taken by count and not by time, so a late update
  // neither skips nor repeats one.
  if ((State & DRIVE_READING) && disk.current_byte < disk.TrackBytes - 1) {
    disk.current_byte++;
  } else {
    State = uint8_t((State | DRIVE_READING) & ~DRIVE_WRITING);
    disk.current_byte = uint16_t(BytePosition());
  }
  if (ImageType == DRIVE_IMAGE_STW)
    WD1772.Mfm.encoded = ImageSTW[Id & 1].GetMfmData(disk.current_byte);
  NextWordTime();
}

void TSF314::Write() {
  TDisk &disk = Disk[Id & 1];
  if ((State & (DRIVE_READING | DRIVE_WRITING)) && disk.current_byte < disk.TrackBytes - 1)
    disk.current_byte++;
  else
    disk.current_byte = uint16_t(BytePosition());
  // Set after the test above, which lets a write follow straight on from reading; Read instead
  // finds its place anew after a write.
  State = uint8_t((State | DRIVE_WRITING) & ~DRIVE_READING);
  if (ImageType == DRIVE_IMAGE_STW) {
    ImageSTW[Id & 1].SetMfmData(disk.current_byte, WD1772.Mfm.encoded);
    FloppyDrive[Id & 1].WrittenTo = true;
  }
  NextWordTime();
}
