// Host audio through RtAudio on ALSA: one output stream whose callback, on the library's own
// thread, plays the output ring.
#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <cstdarg>
#include <cstdio>

#include "sound/host/rtaudio_output.h"
#include "sound/output_ring.h"

typedef RtAudioError RtError;

// Owned here; null before Rt_Init succeeds and after Rt_Release, and the functions below test it
// for that reason.
static RtAudio *rt_audio = nullptr;
static bool rt_started = false;

// libasound reports every probe of a missing card on standard error; the stream's own errors
// reach us as RtError and are reported once.
static void rt_alsa_quiet(const char *, int, const char *, int, const char *, ...) {}

// Runs on RtAudio's thread, at the same time as the rest of the program. Returning 0 keeps the
// stream going.
static int Rt_Callback(void *output, void *, unsigned int frames, double, RtAudioStreamStatus,
                       void *) {
  sound_ring_play(static_cast<uint8_t *>(output), frames, rt_unsigned_8bit);
  return 0;
}

// Overwrites rt_audio without deleting it, so an earlier object must be released first; InitSound
// calls SoundRelease before this.
bool Rt_Init() {
  snd_lib_error_set_handler(rt_alsa_quiet);
  try {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    // Stays unspecified when ALSA is not compiled in, which leaves the choice of interface to
    // RtAudio.
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    for (RtAudio::Api a : apis)
      if (a == RtAudio::LINUX_ALSA) api = a;
    rt_audio = new RtAudio(api);
    rt_audio->showWarnings(false);
  } catch (RtError &e) {
    e.printMessage();
    rt_audio = nullptr;
    return false;
  }
  // Without a device name in the settings, the default output's name is taken. The inner try lets
  // the search go on past a device that cannot be queried.
  if (sound_device_name.Empty()) {
    unsigned n = rt_audio->getDeviceCount();
    fprintf(stderr, "There are %u devices\n", n);
    for (unsigned i = 0; i < n; i++) {
      fprintf(stderr, "getting info for device %u\n", i);
      try {
        RtAudio::DeviceInfo info = rt_audio->getDeviceInfo(i);
        if (info.probed && info.outputChannels > 0 && info.isDefaultOutput)
          sound_device_name = info.name.c_str();
      } catch (RtError &e) {
        e.printMessage();
      }
    }
  }
  return true;
}

std::vector<TSoundDevice> Rt_OutputDevices() {
  std::vector<TSoundDevice> devices;
  if (!rt_audio) return devices;
  // An error ends the listing, and the devices gathered up to then are still returned.
  try {
    unsigned n = rt_audio->getDeviceCount();
    for (unsigned i = 0; i < n; i++) {
      RtAudio::DeviceInfo info = rt_audio->getDeviceInfo(i);
      if (info.probed) devices.push_back({EasyStr(info.name.c_str()), int(i), info.isDefaultOutput});
    }
  } catch (RtError &e) {
    e.printMessage();
  }
  return devices;
}

// Stopping and closing have separate try blocks, so the stream is still closed when stopping
// throws. With no stream open this does nothing but clear rt_started.
static void Rt_FreeBuffer() {
  if (!rt_audio) return;
  if (rt_started) {
    try {
      rt_audio->stopStream();
    } catch (RtError &e) {
      e.printMessage();
    }
  }
  try {
    if (rt_audio->isStreamOpen()) rt_audio->closeStream();
  } catch (RtError &e) {
    e.printMessage();
  }
  rt_started = false;
}

static void Rt_Release() {
  // The stream must be closed before its RtAudio object is deleted.
  Rt_FreeBuffer();
  delete rt_audio;
  rt_audio = nullptr;
}

// Opens and starts a new stream in place of the current one; returns 0 on success and 1 on
// failure, after reporting the reason if the library is loaded. left and right are passed on to
// sound_stream_opened.
static int Rt_StartBuffer(int left, int right) {
  if (!rt_audio) return 1;
  Rt_FreeBuffer();
  unsigned n = 0;
  std::vector<EasyStr> names;
  std::vector<std::vector<unsigned>> rates;
  try {
    n = rt_audio->getDeviceCount();
    // names and rates must keep the library's device numbering, because the chosen index serves
    // both as rates index and as deviceId. A failed query therefore gives up instead of skipping
    // the device.
    for (unsigned i = 0; i < n; i++) {
      RtAudio::DeviceInfo info = rt_audio->getDeviceInfo(i);
      names.push_back(EasyStr(info.name.c_str()));
      rates.push_back(info.sampleRates);
    }
  } catch (RtError &e) {
    sound_report_no_output(e.getMessage().c_str());
    return 1;
  }
  // With no devices, rates would be empty and could not be indexed below.
  if (n == 0) {
    sound_report_no_output("no output device");
    return 1;
  }
  int device = sound_choose_device(names, sound_device_name);
  int freq = sound_choose_rate(rates[size_t(device)], sound_chosen_freq);
  try {
    RtAudio::StreamParameters out;
    out.deviceId = unsigned(device);
    out.nChannels = unsigned(sound_num_channels);
    unsigned frames = unsigned(rt_buffer_size);
    RtAudioFormat format = sound_num_bits == 8 ? RTAUDIO_SINT8 : RTAUDIO_SINT16;
    rt_audio->openStream(&out, nullptr, format, unsigned(freq), &frames, Rt_Callback, nullptr,
                         nullptr);
    // The callback may run as soon as the stream starts, so the rate and the fill values are
    // handed over before startStream.
    sound_stream_opened(freq, left, right);
  } catch (RtError &e) {
    // Closing can throw as well; that second error is swallowed so that the first one gets
    // reported.
    try {
      if (rt_audio->isStreamOpen()) rt_audio->closeStream();
    } catch (RtError &) {
    }
    sound_report_no_output(e.getMessage().c_str());
    return 1;
  }
  try {
    rt_audio->startStream();
  } catch (RtError &e) {
    try {
      rt_audio->stopStream();
    } catch (RtError &) {
    }
    try {
      if (rt_audio->isStreamOpen()) rt_audio->closeStream();
    } catch (RtError &) {
    }
    sound_report_no_output(e.getMessage().c_str());
    return 1;
  }
  // Set only after a successful start, so Rt_Active stays false on each failure path above.
  rt_started = true;
  sound_stream_started();
  return 0;
}

static bool Rt_Active() { return rt_audio && rt_started; }

const TSoundLibrary rt_sound_library = {SOUND_LIB_RTAUDIO, Rt_Release, Rt_StartBuffer,
                                        Rt_FreeBuffer, Rt_Active, nullptr};

int InitSound() {
  SoundRelease();
  if (x_sound_lib == SOUND_LIB_RTAUDIO && Rt_Init()) sound_use_library(&rt_sound_library);
  // The result is 1 even when no library was taken.
  return 1;
}
