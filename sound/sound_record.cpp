/*
 * Writes the ring's samples to a WAV file whose header is finished last. Opening puts down 44
 * bytes with the sizes and sample format blank, sound_record_to_wav appends raw ring bytes behind
 * them, and closing seeks back to fill in the blanks. wav_file is the state the three share: while
 * it is null, appending and closing do nothing.
 */
#include "sound/sound_record.h"

#include <cstring>

#include "machine/shell_services.h"
#include "machine/run.h"
#include "sound/output_ring.h"
#include "support/byteorder.h"
#include "support/translate.h"

bool sound_record = false;
FILE *wav_file = nullptr;
EasyStr WAVOutputFile;
uint32_t sound_record_start_time = 0;

namespace {

constexpr int WAV_HEADER_LENGTH = 44;

}  // namespace

EasyStr sound_record_path() {
  if (WAVOutputFile.NotEmpty()) return WAVOutputFile;
  return WriteDir + "/st.wav";
}

bool sound_record_open_file() {
  if (wav_file) return true;
  EasyStr path = sound_record_path();
  wav_file = fopen(path.c_str(), "wb");
  uint8_t header[WAV_HEADER_LENGTH] = {};
  memcpy(header, "RIFF    WAVEfmt ", 16);
  put_le32(header + 16, 16);
  put_le16(header + 20, 1);
  memcpy(header + 36, "data    ", 8);
  if (wav_file && fwrite(header, 1, sizeof header, wav_file) != sizeof header) {
    fclose(wav_file);
    wav_file = nullptr;
  }
  if (!wav_file) {
    Alert(Translation("Could not open WAV file for writing"), Translation("WAV Recording Error"),
          48);
    sound_record = false;
    return false;
  }
  return true;
}

void sound_record_close_file() {
  if (!wav_file) return;
  fflush(wav_file);
  long p = ftell(wav_file);
  uint8_t length[4];
  // With 1000 bytes of samples p is 1044: the RIFF length becomes 1036, leaving out the first 8
  // bytes, and the data length at offset 40 becomes 1000.
  put_le32(length, uint32_t(p - 8));
  fseek(wav_file, 4, SEEK_SET);
  fwrite(length, 1, 4, wav_file);
  // These 14 bytes fill offsets 22 to 35. The values are read now, not at opening, so the sample
  // format must not change while a file is open.
  uint8_t fmt[14];
  put_le16(fmt, unsigned(sound_num_channels));
  put_le32(fmt + 2, uint32_t(sound_freq));
  put_le32(fmt + 6, uint32_t(sound_freq * sound_bytes_per_sample));
  put_le16(fmt + 10, unsigned(sound_bytes_per_sample));
  put_le16(fmt + 12, unsigned(sound_num_bits));
  fseek(wav_file, 22, SEEK_SET);
  fwrite(fmt, 1, sizeof fmt, wav_file);
  put_le32(length, uint32_t(p - WAV_HEADER_LENGTH));
  fseek(wav_file, 40, SEEK_SET);
  fwrite(length, 1, 4, wav_file);
  fclose(wav_file);
  wav_file = nullptr;
  sound_record = false;
  GUIUpdateRecordBut();
}

void sound_record_to_wav(uint32_t first, uint32_t count) {
  // The signed difference keeps the test right when the millisecond count wraps.
  if (!wav_file || int(timer - sound_record_start_time) < 0) return;
  if (count > uint32_t(sound_buffer_length)) count = uint32_t(sound_buffer_length);
  uint8_t out[4096];
  size_t n = 0;
  int pos = int(first % uint32_t(sound_buffer_length)) * sound_bytes_per_sample;
  for (uint32_t i = 0; i < count * uint32_t(sound_bytes_per_sample); i++) {
    out[n++] = x_sound_buf[pos].load(std::memory_order_relaxed);
    if (++pos >= SOUND_RING_BYTES) pos = 0;
    if (n == sizeof out) {
      fwrite(out, 1, n, wav_file);
      n = 0;
    }
  }
  if (n) fwrite(out, 1, n, wav_file);
}
