// The Sound page: output type, audio library and device, timing, write-ahead, rate and
// format, the sound chip's options, WAV recording and the console speaker.
#include <strings.h>

#include <initializer_list>

#include "app/xgui.h"
#include "cpu/stmemory.h"
#include "machine/option.h"
#include "settings/option_page_util.h"
#include "sound/host/rtaudio_output.h"
#include "sound/internal_speaker.h"
#include "sound/output_ring.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "sound/sound_record.h"
#include "support/paths.h"
#include "support/translate.h"
#include "toolkit/fileselect.h"
#include "video/host/xshell.h"

namespace {

enum {
  ID_DEVICE = 5000, ID_OUTPUT_TYPE = 5001, ID_FREQ = 5002, ID_FORMAT = 5003, ID_DELAY = 5004,
  ID_TIMING = 5005, ID_LIBRARY = 5067, ID_KEY_CLICK = 4007, ID_MICROWIRE = 4009, ID_PSG_MOD = 4012,
  ID_RECORD = 5100, ID_RECORD_CHOOSE = 5101, ID_RECORD_WARN = 5102, ID_RECORD_FIELD = 5103,
  ID_SPEAKER = 5300,
};

// An address in the emulated machine's memory; the page reads and changes only bit 0 of the byte
// there.
const uint32_t KEY_CLICK_BYTE = 0x484;
// Sits above the format code, which holds the channels in bits 8 to 15 and the bits per sample in
// bits 0 to 7. 8-bit stereo unsigned is thus 0x10000 | 0x208 = 0x10208.
const int FORMAT_UNSIGNED = 1 << 16;

}  // namespace

void TOptionBox::CreateSoundPage() {
  const Window pw = page_window;
  const int x = page_left;
  qvk_dropdown *type = opt_dropdown(this, pw, x, 10, x + page_width, Translation("Output type"), ID_OUTPUT_TYPE, 200);
  // The position in this list is the sound mode itself: changesel takes sound_mode as an index,
  // and sound_dd hands the chosen index to SoundModeChange, so reordering the texts would change
  // what each one selects.
  for (const char *t : {"None (Mute)", "No filter", "Filter 'coaxial' (Vemra original)", "Filter 'SCART'",
                        "Filter 'coaxial' tunes only", "Filter 'coaxial' samples only", "Filter 'Zodiru'"}) {
    type->additem(Translation(t));
  }
  type->changesel(sound_mode);

  qvk_button *config = opt_group(this, pw, x, 45, page_width, 210, Translation("Configuration"));
  const Window cw = config->win;
  const int right = page_width - 10;
  qvk_dropdown *lib = opt_dropdown(this, cw, 10, 25, right, Translation("Library"), ID_LIBRARY, 300);
  lib->additem("None", SOUND_LIB_NONE);
  lib->additem("RtAudio", SOUND_LIB_RTAUDIO);
  opt_dd_select(lib, x_sound_lib);
  opt_dropdown(this, cw, 10, 55, right, Translation("Device"), ID_DEVICE, 300);
  qvk_dropdown *timing = opt_dropdown(this, cw, 10, 85, right, Translation("Timing Method"), ID_TIMING, 300);
  timing->additem("Write Cursor", 0);
  timing->additem("Clock", 2);
  opt_dd_select(timing, sound_time_method);
  qvk_dropdown *delay = opt_dropdown(this, cw, 10, 115, right, Translation("Delay"), ID_DELAY, 300);
  // Each step is shown as 20 ms, so the rows run from 20 to 800 ms, but the stored value is the
  // step: 5 for 100 ms.
  for (int n = 1; n <= 40; n++) delay->additem(EasyStr(n * 20) + " " + Translation("Milliseconds"), n);
  opt_dd_select(delay, psg_write_n_screens_ahead);
  qvk_dropdown *freq = opt_dropdown(this, cw, 10, 145, 365, Translation("Frequency"), ID_FREQ, 200);
  // A non-zero sound_comline_freq gets a row of its own, so that it can be selected even when it
  // is none of the four rates below.
  if (sound_comline_freq) freq->additem(EasyStr(sound_comline_freq) + "Hz", sound_comline_freq);
  for (int f : {50066, 44100, 25033, 22050}) freq->additem(EasyStr(f) + "Hz", f);
  opt_dd_select(freq, sound_chosen_freq);
  opt_dropdown(this, cw, 10, 175, 365, Translation("Format"), ID_FORMAT, 200);
  // Comes after both the device and the format list exist, since it looks them up by id and gives
  // up if either is missing.
  FillSoundDevicesDD();

  qvk_button *psg = opt_check(this, pw, x, 255, Translation("Sampled YM-2149"), ID_PSG_MOD, KVLOption.PsgMod);
  opt_hint(this, psg->win, Translation("Gives a punchier P.S.G. (YM-2149) sound using a table of volumes."));
  qvk_button *mw = opt_check(this, pw, x + 148, 255, Translation("Microwire"), ID_MICROWIRE, KVLOption.Microwire);
  opt_hint(this, mw->win, Translation("Microwire (STE sound), incomplete emulation"));
  qvk_button *click = opt_check(this, pw, x + 240, 255, Translation("Keyboard click"), ID_KEY_CLICK,
                                (ram_peek(KEY_CLICK_BYTE) & 1) != 0);
  opt_hint(this, click->win,
           Translation("This gives you direct access to bit1 of address $484, which enables or disables the "
                       "annoying keyboard click (in TOS/GEM programs only)."));

  qvk_button *rec = opt_group(this, pw, x, 277, page_width, 90, Translation("Record"));
  qvk_button *but = new qvk_button(XD, rec->win, 10, 25, 25, 25, button_notify_proc, this, BUTTON_ICON, "", ID_RECORD, BkCol);
  but->set_icon(&Ico32, 1);
  but->set_check(sound_record);
  EasyStr choose = Translation("Choose");
  // The button is as wide as its translated text plus 20, and the file field takes the rest. With
  // a page width of 400 and a button width of 70, the button starts at 320 and the field runs from
  // 40 to 310.
  int cw_ = qvk::get_text_width(XD, choose) + 20;
  opt_push(this, rec->win, page_width - 10 - cw_, 25, cw_, choose, ID_RECORD_CHOOSE, BkCol);
  opt_file_field(this, rec->win, 40, 25, page_width - 10 - cw_ - 10 - 40, sound_record_path())->id = ID_RECORD_FIELD;
  opt_check(this, rec->win, 10, 55, Translation("Warn before overwrite"), ID_RECORD_WARN, RecordWarnOverwrite);
  opt_check(this, pw, x, 377, Translation("Internal speaker sound"), ID_SPEAKER, sound_internal_speaker);
}

// Empties and refills both lists, because the rows they offer depend on the library; it runs when
// the page is built and again after a library change.
void TOptionBox::FillSoundDevicesDD() {
  qvk_dropdown *dev = opt_find_dd(page_window, ID_DEVICE);
  qvk_dropdown *format = opt_find_dd(page_window, ID_FORMAT);
  if (!dev || !format) return;
  dev->make_empty();
  if (UseSound == SOUND_LIB_RTAUDIO) {
    int chosen = -1;
    for (const TSoundDevice &d : Rt_OutputDevices()) {
      dev->additem(d.name, d.id);
      if (d.is_default && chosen < 0) chosen = d.id;
    }
    // A device whose name matches the saved one, ignoring case, wins over the default found above;
    // the last match counts if a name occurs twice. With neither, id 0 is tried.
    for (int i = 0; i < dev->list_items->count; i++) {
      if (strcasecmp((*dev->list_items)[i].String, sound_device_name) == 0) chosen = int(opt_dd_data(dev, i));
    }
    opt_dd_select(dev, chosen < 0 ? 0 : chosen);
    // Replaces a saved name that is no longer listed with that of the device now selected; an
    // empty list leaves the name alone.
    if (dev->list_items->count) sound_device_name = (*dev->list_items)[dev->selection].String;
  } else {
    dev->additem(Translation("None"));
    dev->changesel(0);
  }
  dev->draw();

  format->make_empty();
  format->additem(Translation("8-Bit Mono"), 0x108);
  format->additem(Translation("8-Bit Stereo"), 0x208);
  if (x_sound_lib == SOUND_LIB_RTAUDIO) {
    format->additem(Translation("8-Bit Mono Unsigned"), FORMAT_UNSIGNED | 0x108);
    format->additem(Translation("8-Bit Stereo Unsigned"), FORMAT_UNSIGNED | 0x208);
  }
  format->additem(Translation("16-Bit Mono"), 0x110);
  format->additem(Translation("16-Bit Stereo"), 0x210);
  const int plain = sound_num_channels << 8 | sound_num_bits;
  // The unsigned flag can be set while no row carries it: 16-bit stereo then gives 0x10210, which
  // is not listed, so the plain 0x210 is selected instead.
  if (format->select_item_by_data(plain | (rt_unsigned_8bit ? FORMAT_UNSIGNED : 0), 0) < 0) opt_dd_select(format, plain);
  format->draw();
}

bool TOptionBox::sound_dd(qvk_dropdown *dd, int index) {
  const long v = opt_dd_data(dd, index);
  switch (dd->id) {
    case ID_OUTPUT_TYPE: SoundModeChange(index, true, false); return true;
    case ID_LIBRARY:
      // The old library is stopped and released while x_sound_lib still names it; the lists are
      // refilled after InitSound, and sound starts last.
      Sound_Stop(true);
      SoundRelease();
      x_sound_lib = int(v);
      InitSound();
      FillSoundDevicesDD();
      Sound_Start();
      return true;
    case ID_DEVICE:
      if (index >= 0 && index < dd->list_items->count) sound_device_name = (*dd->list_items)[index].String;
      SoundModeChange(sound_mode, false, false);
      return true;
    case ID_TIMING: sound_time_method = int(v); return true;
    case ID_DELAY: psg_write_n_screens_ahead = int(v); return true;
    case ID_FREQ:
      sound_chosen_freq = int(v);
      UpdateSoundFreq();
      return true;
    case ID_FORMAT:
      // Only the unsigned rows have bits above 15. Other rows clear the flag under RtAudio alone,
      // since without it no unsigned rows are offered and the earlier choice is kept. Below,
      // 0x10208 splits into 8 bits and 2 channels.
      if (v >> 16) {
        rt_unsigned_8bit = true;
      } else if (x_sound_lib == SOUND_LIB_RTAUDIO) {
        rt_unsigned_8bit = false;
      }
      ChangeSoundFormat(uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF));
      return true;
  }
  return false;
}

bool TOptionBox::sound_button(qvk_button *b) {
  switch (b->id) {
    case ID_PSG_MOD:
      KVLOption.PsgMod = b->check_state;
      if (KVLOption.PsgMod) {
        YM2149.LoadFixedVolTable();
      } else {
        YM2149.FreeFixedVolTable();
      }
      return true;
    case ID_MICROWIRE: KVLOption.Microwire = b->check_state; return true;
    case ID_KEY_CLICK: {
      // Emulated memory runs backwards from Mem_End_minus_1, so the address is subtracted. The
      // other seven bits of the byte are kept.
      uint8_t *byte = Mem_End_minus_1 - KEY_CLICK_BYTE;
      *byte = uint8_t(b->check_state ? *byte | 1 : *byte & ~1);
      return true;
    }
    case ID_RECORD: SetRecord(!sound_record); return true;
    case ID_RECORD_CHOOSE: {
      fileselect.set_corner_icon(&Ico16, 25);
      EasyStr path = fileselect.choose(XD, WAVOutputDir, GetFileNameFromPath(sound_record_path()),
                                       Translation("Choose WAV Output File"), FSM_OK, wavfile_parse_routine, ".wav");
      // An empty path changes nothing. Otherwise the directory starts as the full path and is then
      // cut down in place.
      if (path.NotEmpty()) {
        WAVOutputFile = path;
        WAVOutputDir = path;
        RemoveFileNameFromPath(WAVOutputDir.c_str(), true);
        if (qvk_button *field = opt_find_button(page_window, ID_RECORD_FIELD)) field->set_text(path);
      }
      return true;
    }
    case ID_RECORD_WARN: RecordWarnOverwrite = b->check_state; return true;
    case ID_SPEAKER:
      if (internal_speaker_last_value != 0) internal_speaker_sound_by_period(0);
      sound_internal_speaker = !sound_internal_speaker;
      b->set_check(sound_internal_speaker);
      return true;
  }
  return false;
}
