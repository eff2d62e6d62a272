// The option settings of the sound output, and of the three ST ports with the MIDI limits.
#include "input/host_options.h"
#include "input/stports.h"
#include "machine/shell_services.h"
#include "settings/option_groups.h"
#include "sound/host/rtaudio_output.h"
#include "sound/internal_speaker.h"
#include "sound/output_ring.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_record.h"

namespace {

// The lower and upper bounds handed to io.Int for the "Freq" key in sound_rate.
const int SOUND_FREQ_MIN = 4000, SOUND_FREQ_MAX = 200000;
const int OLD_QUALITY_CONVERTED = 999;  // "SoundLowQuality" once its rate went into "Freq"

// The output rate, and its older form: "SoundLowQuality" 1 or 0 for 25033 or 50066 Hz. A
// rate given on the command line is neither read nor stored.
void sound_rate(TSettingsIO &io) {
  // A save marks the older key as converted, so the next load finds neither 0 nor 1 there and goes
  // on to "Freq".
  if (io.Saving) {
    io.File->SetInt("Options", "SoundLowQuality", OLD_QUALITY_CONVERTED);
    // A rate equal to the command line's is left out of the store; one picked later that differs
    // from it is written as usual.
    if (sound_chosen_freq != sound_comline_freq) io.File->SetInt("Sound", "Freq", sound_chosen_freq);
    return;
  }
  long long quality;
  // A missing key counts as already converted, which leads to the "Freq" branch below.
  if (!io.Number("Options", "SoundLowQuality", quality)) quality = OLD_QUALITY_CONVERTED;
  if (quality == 0 || quality == 1) {
    sound_chosen_freq = quality ? 25033 : 50066;
    // The older key is overwritten as soon as it is used, so a later load does not convert it a
    // second time.
    io.File->SetInt("Options", "SoundLowQuality", OLD_QUALITY_CONVERTED);
  } else if (sound_comline_freq == 0) {
    sound_chosen_freq = io.Int("Sound", "Freq", sound_chosen_freq, SOUND_FREQ_MIN, SOUND_FREQ_MAX);
  }
}

// Builds the key of one port's setting: port 1 with "Type" gives "Port_1_Type", and with
// "Allow_2_Out" it gives "Port_1_Allow_2_Out".
EasyStr port_key(int p, const EasyStr &suffix) { return EasyStr("Port_") + p + "_" + suffix; }

// Loads or saves one port with a single list of keys; io.Saving decides the direction. p indexes
// both STPort and the three file names, so it must stay within 0 to 2.
void port(TSettingsIO &io, int p) {
  static const char *const files[3] = {"/midi.dmp", "/printer.dmp", "/serial.dmp"};
  // The port types offered to io.Choice. The count of 8 passed below has to grow with this array.
  static const int types[] = {PORTTYPE_NONE,     PORTTYPE_MIDI, PORTTYPE_PARALLEL,
                              PORTTYPE_COM,      PORTTYPE_FILE, PORTTYPE_LOOP,
                              PORTTYPE_IN_OUT_PAIR, PORTTYPE_UNKNOWN};
  TSTPort &port = STPort[p];
  port.Type = io.Choice("MIDI", port_key(p, "Type"), port.Type, types, 8);
  // The slot number is part of the stored key, so renumbering the PORTIO types would attach saved
  // devices and permissions to the wrong type.
  for (int s = 0; s < PORTIO_NUM_TYPES; s++) {
    EasyStr slot = EasyStr("Allow_") + s;
    port.PortDev[s] = io.Text("MIDI", port_key(p, EasyStr("Dev_") + s), port.PortDev[s]);
    // Index 0 of AllowIO is output and index 1 is input.
    port.AllowIO[s][0] = io.Flag("MIDI", port_key(p, slot + "_Out"), port.AllowIO[s][0]);
    port.AllowIO[s][1] = io.Flag("MIDI", port_key(p, slot + "_In"), port.AllowIO[s][1]);
  }
  port.InputDev = io.Text("MIDI", port_key(p, "PipeInput"), port.InputDev);
  // On loading, the default is the dump file in WriteDir and not the port's current name; for port
  // 1 that is WriteDir + "/printer.dmp".
  port.File = io.Text("MIDI", port_key(p, "File"), io.Saving ? port.File : WriteDir + files[p]);
}

// The MIDI limits, from their older keys when those hold them.
void midi_limits(TSettingsIO &io) {
  const int SYSEX_MAX = 1 << 20, SYSEX_BUFS_MAX = 64;
  long long old_max;
  // A nonzero older maximum selects the older keys. The order of the tests matters: old_max has a
  // value to look at only once io.Number has succeeded.
  if (!io.Saving && io.Number("MIDI", "Port_0_MIDIMessMax", old_max) && old_max) {
    MIDI_out_volume = io.Int("MIDI", "Port_0_MIDIVol", MIDI_out_volume, 0, 65535);
    // The single older limit serves both directions. One outside 1 to 1048576 leaves both sizes as
    // they were, yet the key is still cleared below.
    if (old_max > 0 && old_max <= SYSEX_MAX) MIDI_in_sysex_max = MIDI_out_sysex_max = int(old_max);
    // Zero marks the older keys as used, so the next load takes the branch with the newer ones.
    io.File->SetInt("MIDI", "Port_0_MIDIMessMax", 0);
  } else {
    MIDI_out_volume = io.Int("MIDI", "OutVolume", MIDI_out_volume, 0, 65535);
    MIDI_in_sysex_max = io.Int("MIDI", "InMaxSysEx", MIDI_in_sysex_max, 1, SYSEX_MAX);
    MIDI_out_sysex_max = io.Int("MIDI", "OutMaxSysEx", MIDI_out_sysex_max, 1, SYSEX_MAX);
  }
  MIDI_out_running_status_flag = io.Int("MIDI", "OutRunningStatus", MIDI_out_running_status_flag, 0, 1);
  MIDI_in_running_status_flag = io.Int("MIDI", "InRunningStatus", MIDI_in_running_status_flag, 0, 1);
  MIDI_in_n_sysex = io.Int("MIDI", "InSysExBufs", MIDI_in_n_sysex, 1, SYSEX_BUFS_MAX);
  MIDI_out_n_sysex = io.Int("MIDI", "OutSysExBufs", MIDI_out_n_sysex, 1, SYSEX_BUFS_MAX);
  MIDI_in_speed = io.Int("MIDI", "InSpeed", MIDI_in_speed, 1, 100);
}

}  // namespace

void options_sound(TOptionBox &box, TSettingsIO &io) {
  MaxVolume = io.Int("Options", "Volume", MaxVolume, 0, 65535);
  sound_mode = io.Int("Options", "SoundMode", sound_mode, SOUND_MODE_MUTE, SOUND_MODE_MONITOR);
  sound_last_mode = io.Int("Options", "LastSoundMode", sound_last_mode, SOUND_MODE_MUTE, SOUND_MODE_MONITOR);
  // The rate is read before the stop and start below, so sound_chosen_freq already holds the
  // loaded value when the output restarts.
  sound_rate(io);
  // The format changes only while no stream runs: it is read before the output restarts.
  const int bits[] = {8, 16}, channels[] = {1, 2};
  int nbits = io.Choice("Sound", "Bits", sound_num_bits, bits, 2);
  int nchannels = io.Choice("Sound", "Channels", sound_num_channels, channels, 2);
  if (!io.Saving) {
    Sound_Stop(true);
    sound_set_format(nbits, nchannels);
    Sound_Start();
  }
  sound_write_primary = io.Flag("Sound", "WritePrimary", sound_write_primary);
  sound_time_method = io.Int("Sound", "TimeMethod", sound_time_method, 0, 2);
  psg_write_n_screens_ahead = io.Int("Sound", "WriteAhead", psg_write_n_screens_ahead, 1, 100);
  WAVOutputFile = io.Text("Sound", "WAVOutputFile", WAVOutputFile);
  box.RecordWarnOverwrite = io.Flag("Sound", "RecordWarnOverwrite", box.RecordWarnOverwrite);
  box.WAVOutputDir = io.Text("Sound", "WAVOutputDir", box.WAVOutputDir);
  // Empty names are filled in on loading only, once WriteDir can supply a default; a save stores
  // them as they stand.
  if (!io.Saving) {
    if (WAVOutputFile.Empty()) WAVOutputFile = WriteDir + "/st.wav";
    if (box.WAVOutputDir.Empty()) box.WAVOutputDir = WriteDir;
  }
  x_sound_lib = io.Int("Sound", "Library", x_sound_lib, SOUND_LIB_NONE, SOUND_LIB_RTAUDIO);
  rt_unsigned_8bit = io.Flag("Sound", "RtAudioUnsigned8Bit", rt_unsigned_8bit);
  sound_device_name = io.Text("Sound", "PADevice", sound_device_name);
  // The library and device are read after the restart above, so a later load has to stop the
  // output again and initialise it with the new choice. The first load skips this.
  if (!io.Saving && !io.FirstLoad) {
    // A profile may name another library or device.
    Sound_Stop(true);
    InitSound();
    Sound_Start();
  }
  sound_internal_speaker = io.Flag("Sound", "InternalSpeaker", sound_internal_speaker);
}

void options_ports(TSettingsIO &io) {
  for (int p = 0; p < 3; p++) port(io, p);
  // This has to follow the loop, which would otherwise load the forbidden type back over
  // PORTTYPE_NONE.
  if (!io.Saving) {
    // The command line can forbid the host's parallel and serial devices.
    if (!AllowLPT && STPort[PARALLEL_PORT].Type == PORTTYPE_PARALLEL) STPort[PARALLEL_PORT].Type = PORTTYPE_NONE;
    if (!AllowCOM && STPort[SERIAL_PORT].Type == PORTTYPE_COM) STPort[SERIAL_PORT].Type = PORTTYPE_NONE;
  }
  midi_limits(io);
}
