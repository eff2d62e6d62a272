// The layout of a version-49 snapshot, written down apart from the code that reads and writes
// it: a walk over a file's bytes that names every field with its offset, so that tests can
// break one field by hand and so that a change of the layout fails here.
#ifndef VEMRA_TESTS_MACHINE_STS_LAYOUT_H
#define VEMRA_TESTS_MACHINE_STS_LAYOUT_H

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class StsFile {
public:
  struct Field {
    size_t prefix;  // offset of the 32-bit length before the field, or npos
    size_t offset;  // offset of the field's bytes
    size_t size;
  };
  static constexpr size_t npos = size_t(-1);

  std::vector<uint8_t> bytes;
  std::map<std::string, Field> fields;
  size_t body_end = 0;
  std::vector<std::string> differences;  // records whose stored length is not the layout's

  explicit StsFile(std::vector<uint8_t> b) : bytes(std::move(b)) { walk(); }

  uint32_t u32(size_t at) const {
    check(at, 4);
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
  void set_u32(size_t at, uint32_t v) {
    check(at, 4);
    for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
  }
  const Field &at(const std::string &name) const {
    auto it = fields.find(name);
    if (it == fields.end()) throw std::runtime_error("no field " + name);
    return it->second;
  }
  // Sets a field (or the 32-bit value at byte `within` of it).
  void set(const std::string &name, uint32_t v, size_t within = 0) { set_u32(at(name).offset + within, v); }
  void set_byte(const std::string &name, uint8_t v, size_t within = 0) { bytes[at(name).offset + within] = v; }
  // Replaces n bytes at `where` by `with`, moving the RAM offset along when it lies after them.
  void splice(size_t where, size_t n, const std::vector<uint8_t> &with) {
    size_t ram = at("ram_offset").offset;
    bytes.erase(bytes.begin() + long(where), bytes.begin() + long(where + n));
    bytes.insert(bytes.begin() + long(where), with.begin(), with.end());
    long delta = long(with.size()) - long(n);
    if (where < ram) ram = size_t(long(ram) + delta);
    set_u32(ram, uint32_t(long(u32(ram)) + delta));
    fields.clear();
    differences.clear();
    walk();
  }

private:
  size_t pos = 0;

  void check(size_t at, size_t n) const {
    if (at + n > bytes.size()) throw std::runtime_error("past the end of the file");
  }
  void plain(const std::string &name, size_t n) {
    check(pos, n);
    fields[name] = {npos, pos, n};
    pos += n;
  }
  // A field with its length before it; a record stored longer or shorter than the layout's
  // size is walked over by its stored length, and counts as a layout difference.
  void prefixed(const std::string &name, size_t n) {
    uint32_t stored = u32(pos);
    if (stored != n) differences.push_back(name + " stored with " + std::to_string(stored) + " bytes");
    fields[name] = {pos, pos + 4, stored};
    check(pos + 4, stored);
    pos += 4 + stored;
  }
  void string(const std::string &name) {
    uint32_t n = u32(pos);
    fields[name] = {pos, pos + 4, n};
    check(pos + 4, n);
    pos += 4 + n;
  }
  void walk() {
    pos = 0;
    plain("version", 4), plain("pc", 4), plain("pc_high_byte", 4), prefixed("r", 64), plain("sr", 2);
    plain("other_sp", 4), plain("xbios2", 4), prefixed("STpal", 32);
    for (const char *n : {"interrupt_depth", "on_rte", "on_rte_interrupt_depth", "shifter_draw_pointer",
                          "shifter_freq", "shifter_x", "shifter_y", "line_width", "fetch_extra", "hscroll"}) {
      plain(n, 4);
    }
    plain("screen_res", 1), plain("mmu_config", 1), prefixed("mfp_reg", 24), prefixed("reserved0", 16);
    prefixed("mfp_timer_counter", 16), plain("gpip_no_interrupt", 1), plain("psg_reg_select", 4);
    prefixed("psg_reg", 16), plain("dma_sound_control", 1), plain("dma_sound_start", 4), plain("dma_sound_end", 4);
    plain("dma_sound_mode", 1), prefixed("ikbd", 296), prefixed("keyboard_buffer", 1024);
    plain("keyboard_buffer_length", 4), plain("dma_mode", 2), plain("dma_status", 1), plain("dma_address", 4);
    plain("dma_count", 4);
    for (const char *n : {"fdc_cr", "fdc_tr", "fdc_sr", "fdc_str", "fdc_dr", "reserved1"}) plain(n, 1);
    prefixed("head_track", 2), prefixed("mediach", 8), plain("pexec_ptr", 4), prefixed("pexec_list", 304);
    plain("current_drive", 4), string("tos_path"), plain("tos_version", 2), plain("bank_length", 8);
    for (const char *n : {"disk_name_a", "disk_path_a", "disk_name_b", "disk_path_b"}) string(n);
    for (int d = 0; d < 26; d++) string("gemdos_path_" + std::string(1, char('A' + d)));
    prefixed("blit", 104), prefixed("st_key_down", 512), prefixed("acia0", 44), plain("dta", 4);
    plain("dma_sound_fetch", 4), plain("next_dma_sound_end", 4), plain("next_dma_sound_start", 4);
    plain("ram_offset", 4), plain("os_vectors", 12), plain("paddles", 2), string("cart_path");
    plain("rs232_byte", 1), plain("rs232_overrun", 1), plain("rs232_bits", 4), plain("rs232_lines", 4);
    string("member_a"), string("member_b"), plain("media_flags", 4);
    plain("search_count", 4);
    for (uint32_t i = 0, n = u32(fields["search_count"].offset); i < n; i++) {
      std::string s = "search" + std::to_string(i) + "_";
      plain(s + "dta", 4), string(s + "path"), string(s + "name"), plain(s + "attr", 4), plain(s + "time", 4);
    }
    plain("hscroll_extra_fetch", 1), plain("extended_monitor_fields", 20), prefixed("save_r", 64);
    plain("line_a_vdi", 8), plain("prescaler_pos", 4), prefixed("mfp_timer_period", 16);
    prefixed("mfp_period_change", 4), plain("reserved28", 4), plain("emudetect_called", 1);
    plain("microwire", 4), plain("dma_sound_levels", 24), plain("num_drives", 4), plain("spinning_flag", 1);
    plain("fdc_spinning_up", 4), plain("emudetect_logs", 1), plain("psg_reg_data", 1), plain("fdc_status_type", 4);
    plain("reserved35", 4), prefixed("reserved35a", 20), plain("dma_byte_counter", 4);
    plain("agenda_count", 4);
    for (uint32_t i = 0, n = u32(fields["agenda_count"].offset); i < n; i++) prefixed("agenda" + std::to_string(i), 12);
    plain("intercept_datetime", 1), plain("falcon_mode", 2), plain("palette_count", 4);
    plain("palette", 4 * size_t(u32(fields["palette_count"].offset)));
    prefixed("dma_sound_internal_buf", 8), plain("dma_sound_internal_buf_len", 4), plain("reserved40", 4);
    plain("extension_length", 4), plain("model", 1), plain("reserved41", 4), plain("sample_rate", 8);
    plain("bass", 4), plain("treble", 4), plain("keyboard_block", 200), prefixed("shifter", 328);
    plain("keyboard_option", 2), prefixed("acia1", 44), prefixed("dma", 48), prefixed("drive_a", 32);
    prefixed("drive_b", 32), plain("wake_up_state", 1), prefixed("ym2149", 8), prefixed("mfp", 92);
    body_end = pos;
  }
};

#endif
