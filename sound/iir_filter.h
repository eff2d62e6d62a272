// Second-order IIR filters with the audio cookbook's coefficients, recomputed only when a
// setting changes; the STE's tone and volume control runs its samples through them.
#ifndef VEMRA_SOUND_IIR_FILTER_H
#define VEMRA_SOUND_IIR_FILTER_H

#include <cstdint>

enum {
  IIR_GAIN = 0, IIR_LOW_PASS, IIR_HIGH_PASS, IIR_BAND_PASS, IIR_NOTCH, IIR_LOW_SHELF,
  IIR_HIGH_SHELF, IIR_PEAKING
};

// The rate the coefficients are computed for; the filters do not notice when it changes.
extern double SampleRate;

class TIirFilter {
public:
  double x1, x2, y1, y2;  // previous inputs and outputs
  double a0inv, a1, a2, b0, b1, b2;  // coefficients divided by a0
  double cached_freq, cached_q, cached_gain;
  uint32_t type;

  TIirFilter();
  double FilterAudio(double x, double frequency, double q, double gain_db, uint32_t filter_type);

private:
  void Compute(double frequency, double q, double gain_db, uint32_t filter_type);
};

class TIirLowShelf {
public:
  TIirFilter Filter;
  double FilterAudio(double x, double frequency, double gain_db) {
    return Filter.FilterAudio(x, frequency, 1.0, gain_db, IIR_LOW_SHELF);
  }
};

class TIirHighShelf {
public:
  TIirFilter Filter;
  double FilterAudio(double x, double frequency, double gain_db) {
    return Filter.FilterAudio(x, frequency, 1.0, gain_db, IIR_HIGH_SHELF);
  }
};

class TIirVolume {
public:
  TIirFilter Filter;
  double FilterAudio(double x, double gain_db) {
    return Filter.FilterAudio(x, 0.0, 1.0, gain_db, IIR_GAIN);
  }
};

#endif
