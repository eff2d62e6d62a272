/*
 * Runs samples one at a time through a second-order filter. FilterAudio compares its settings with
 * the cached ones, calls Compute if they differ, and then updates the history of two inputs and
 * two outputs. That history belongs to one signal, so each channel needs a filter object of its
 * own.
 */
#include "sound/iir_filter.h"

#include <cmath>

double SampleRate = 4096.0;

// The cached values match no real setting, so the first FilterAudio call computes the
// coefficients.
TIirFilter::TIirFilter()
    : x1(0), x2(0), y1(0), y2(0), a0inv(1), a1(0), a2(0), b0(1), b1(0), b2(0),
      cached_freq(-1), cached_q(-1), cached_gain(-1000), type(0xFFFFFFFF) {}

void TIirFilter::Compute(double frequency, double q, double gain_db, uint32_t filter_type) {
  cached_freq = frequency;
  cached_q = q;
  cached_gain = gain_db;
  type = filter_type;
  const double w0 = 2 * M_PI * frequency / SampleRate;
  const double c = std::cos(w0), sn = std::sin(w0);
  const double lin = std::pow(10.0, gain_db / 20);
  // A is the square root of lin: at -6 dB lin is about 0.50 and A about 0.71.
  const double A = std::pow(10.0, gain_db / 40);
  double a0 = 1;
  a1 = a2 = b1 = b2 = 0;
  switch (filter_type) {
    case IIR_GAIN:
      b0 = lin;
      break;
    case IIR_LOW_SHELF: {
      const double s = std::sqrt(2 * A) * sn;
      a0 = (A + 1) + (A - 1) * c + s;
      a1 = -2 * ((A - 1) + (A + 1) * c);
      a2 = (A + 1) + (A - 1) * c - s;
      b0 = A * ((A + 1) - (A - 1) * c + s);
      b1 = 2 * A * ((A - 1) - (A + 1) * c);
      b2 = A * ((A + 1) - (A - 1) * c - s);
      break;
    }
    case IIR_HIGH_SHELF: {
      const double s = std::sqrt(2 * A) * sn;
      a0 = (A + 1) - (A - 1) * c + s;
      a1 = 2 * ((A - 1) - (A + 1) * c);
      a2 = (A + 1) - (A - 1) * c - s;
      b0 = A * ((A + 1) + (A - 1) * c + s);
      b1 = -2 * A * ((A - 1) + (A + 1) * c);
      b2 = A * ((A + 1) + (A - 1) * c - s);
      break;
    }
    default:  // the other types are never selected: they pass the signal through
      b0 = 1;
      break;
  }
  // Dividing by a0 here spares FilterAudio a division per sample.
  a0inv = 1 / a0;
  a1 *= a0inv, a2 *= a0inv, b0 *= a0inv, b1 *= a0inv, b2 *= a0inv;
}

double TIirFilter::FilterAudio(double x, double frequency, double q, double gain_db,
                               uint32_t filter_type) {
  if (frequency != cached_freq || q != cached_q || gain_db != cached_gain || filter_type != type)
    Compute(frequency, q, gain_db, filter_type);
  double y = filter_type == IIR_GAIN ? b0 * x : b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  // The older values must be moved first, or both history slots would hold the newest sample.
  x2 = x1, x1 = x, y2 = y1, y1 = y;
  return y;
}
