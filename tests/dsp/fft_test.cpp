/*
 * Checks the way from time samples to a spectrum and back, and the phase read from a bin. Gating
 * copies the samples between two markers, windowed and scaled by half the time gain, into the real
 * parts from bin 0; fft and ifft then work in place, and run_ifft writes the record back to the
 * time block. The commands take their parameters from the global settings and leave results there,
 * so each test sets these before the call. The phase tests pass everything as arguments and need
 * no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

using DspGating = DspTest;
using DspTransform = DspTest;
using DspCommands = DspTest;

// With a constant record of 1 and unit gain, each gated bin reads half the window's weight
// directly.
void set_all_samples(double v) {
  for (int k = 1; k <= kMaxPoints; ++k) time_block.sample[k] = v;
}

// The sample at marker 1 lands in bin 0, and an impulse at index 0 transforms to a constant. Its
// height is 0.5 because the gate halves the samples.
TEST_F(DspGating, UnitSampleGivesAFlatHalf) {
  settings.record_size = 512;
  settings.marker1 = 20;
  settings.marker2 = 300;
  time_block.sample[20] = 1.0;
  for (int k = 21; k <= 300; ++k) time_block.sample[k] = 0;
  run_fft();
  for (int k = 0; k < 512; ++k) {
    ASSERT_NEAR(d(frequency_block.bin[k].re), 0.5, 1e-6) << k;
    ASSERT_NEAR(d(frequency_block.bin[k].im), 0.0, 1e-6) << k;
  }
  EXPECT_TRUE(settings.frequency_data_present);
  EXPECT_EQ(frequency_block.point_count, 512);
  // Samples count from 1, so marker 20 lies 19 sample periods after the start. The length counts
  // intervals, 300 - 20 = 280, one fewer than the samples copied.
  EXPECT_NEAR(d(settings.gate_start_s), 19.0 / 61440, 1e-9);
  EXPECT_EQ(settings.gate_length, 280);
}

// A gate of two samples is too short to window; like an unwindowed gate it
// holds its last value (times gain / 2) to the end of the record.
TEST_F(DspGating, ShortAndUnwindowedGatesHoldTheirLastValue) {
  struct Case {
    int window, a, b;
  } cases[] = {{2, 10, 11}, {1, 10, 10}, {0, 10, 60}, {5, 10, 60}};
  for (const Case& c : cases) {
    allocate_blocks();
    settings.window_type = static_cast<std::uint16_t>(c.window);
    // A gain of 2 cancels the gate's factor of one half, so an unwindowed bin equals its sample.
    settings.time_gain = 2.0;
    for (int k = 1; k <= kMaxPoints; ++k) time_block.sample[k] = 0.001 * k;
    gate_into_frequency_block(c.a, c.b);
    // Equal markers are widened by one sample: 10, 10 becomes 10, 11. A window needs at least two
    // intervals, which leaves only the last case windowed.
    int b = c.b == c.a ? c.a + 1 : c.b;
    bool windowed = c.window != 0 && b - c.a >= 2;
    for (int i = 0; i <= b - c.a; ++i) {
      double w = windowed ? (i == b - c.a ? 0.08 : 1.0) : 1.0;  // half Hamming ends at 0.08
      // The falling part between the middle and the last sample is not compared here; for 10 to 60
      // that is i = 26 to 49.
      if (windowed && i > (c.a + b) / 2 - c.a && i < b - c.a) continue;
      ASSERT_NEAR(d(frequency_block.bin[i].re), 0.001 * (c.a + i) * w, 1e-6)
          << c.window << " " << i;
    }
    // After a window the rest of the record is zero; otherwise it repeats sample b, for example
    // 0.060 for the gate 10 to 60.
    double pad = windowed ? 0.0 : 0.001 * b;
    for (int i = b - c.a + 1; i < 512; ++i)
      ASSERT_NEAR(d(frequency_block.bin[i].re), pad, 1e-6) << i;
  }
}

// Type 1 fits the Blackman formula: at k = 25 of 100 it gives 0.42 - 0 - 0.08 = 0.34. Type 3 has
// raised-cosine ends ten intervals long, hence 0.5 at k = 5 and 95. Types 4 to 6 stay at 1 at the
// points tested up to the middle and then give the values of types 1 to 3.
TEST_F(DspGating, WindowValues) {
  struct Case {
    int window, k;
    double w;
  } cases[] = {
      {1, 0, 0.0},  {1, 50, 1.0},   {1, 25, 0.34}, {2, 0, 0.08},
      {2, 50, 1.0}, {2, 100, 0.08}, {3, 5, 0.5},   {3, 10, 1.0},
      {3, 50, 1.0}, {3, 95, 0.5},   {3, 100, 0.0}, {3, 2, 0.5 - 0.5 * std::cos(0.2 * M_PI)},
      {4, 25, 1.0}, {4, 75, 0.34},  {5, 50, 1.0},  {5, 100, 0.08},
      {6, 5, 1.0},  {6, 95, 0.5},
  };
  set_all_samples(1.0);
  for (const Case& c : cases) {
    settings.window_type = static_cast<std::uint16_t>(c.window);
    gate_into_frequency_block(1, 101);  // d = 100, the middle is sample 51
    EXPECT_NEAR(d(frequency_block.bin[c.k].re), 0.5 * c.w, 1e-6)
        << "window " << c.window << " k " << c.k;
  }
}

// The middle sample, k = 50, still has full weight; the fall begins at the very next one.
TEST_F(DspGating, HalfHammingPassesTheFirstHalf) {
  set_all_samples(1.0);
  settings.window_type = 5;
  gate_into_frequency_block(1, 101);
  for (int k = 0; k <= 50; ++k) ASSERT_NEAR(d(frequency_block.bin[k].re), 0.5, 1e-7) << k;
  EXPECT_LT(d(frequency_block.bin[51].re), 0.5);
  EXPECT_NEAR(d(frequency_block.bin[100].re), 0.5 * 0.08, 1e-7);
  for (int k = 101; k < 512; ++k) ASSERT_EQ(d(frequency_block.bin[k].re), 0.0) << k;
}

TEST_F(DspGating, GateLengthAndWindowReset) {
  // A window type of 9 is out of range and must be put back to 0, which means no window.
  settings.window_type = 9;
  settings.valid_length = 200;
  gate_into_frequency_block(100, 400);
  EXPECT_EQ(settings.window_type, 0);
  EXPECT_EQ(settings.gate_length, 100);  // ends at the valid length
  // Raised again because the next gate, at 500, would lie wholly beyond a valid length of 200.
  settings.valid_length = 4095;
  gate_into_frequency_block(500, 500);  // widened to one sample
  EXPECT_EQ(settings.gate_length, 1);
}

// The transform against a direct DFT in long double, for every size.
double relative_rms_error(const Complex* got, const std::vector<std::complex<long double>>& want) {
  // Both sums run over the same bins, so their ratio needs no division by the count. The reference
  // must not be all zero.
  long double err = 0, ref = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    std::complex<long double> g(d(got[k].re), d(got[k].im));
    err += std::norm(g - want[k]);
    ref += std::norm(want[k]);
  }
  return static_cast<double>(std::sqrt(err / ref));
}

// This fixes the convention fft must follow: a negative exponent and no scaling. The cost grows
// with n squared.
std::vector<std::complex<long double>> direct_dft(const std::vector<Complex>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<std::complex<long double>> out(n);
  const long double w = -2.0L * 3.14159265358979323846264338327950288L / n;
  std::vector<std::complex<long double>> turn(n), in(n);
  for (int m = 0; m < n; ++m) turn[m] = std::polar(1.0L, w * m);
  for (int j = 0; j < n; ++j) in[j] = {d(x[j].re), d(x[j].im)};
  for (int k = 0; k < n; ++k) {
    std::complex<long double> s = 0;
    // The factors repeat every n steps, so the product is reduced to one turn: for n = 256, j =
    // 100 and k = 3, index 300 becomes 44.
    for (int j = 0; j < n; ++j) s += in[j] * turn[(static_cast<long long>(j) * k) % n];
    out[k] = s;
  }
  return out;
}

TEST_F(DspTransform, EqualsTheDirectDft) {
  // Rounding to the stored type at each of the log2 n stages: a few epsilon.
  const double tolerance = 8 * kStoredEpsilon;
  for (int n = 256; n <= 4096; n *= 2) {
    std::vector<Complex> x(n);
    fill_random(x.data(), n, 1000 + n);
    std::vector<std::complex<long double>> want = direct_dft(x);
    fft(x.data(), n);
    EXPECT_LT(relative_rms_error(x.data(), want), tolerance) << "n " << n;
  }
}

// An imaginary part of 0.5 comes back as about 128 at n = 256, so whoever needs the imaginary
// parts after ifft must divide them by n.
TEST_F(DspTransform, RoundTripScalesOnlyTheRealParts) {
  const double tolerance = 16 * kStoredEpsilon;
  for (int n = 256; n <= 4096; n *= 2) {
    std::vector<Complex> x(n), y(n);
    fill_random(x.data(), n, 7 + n);
    y = x;
    fft(y.data(), n);
    ifft(y.data(), n);
    double err = 0, ref = 0;
    for (int k = 0; k < n; ++k) {
      // Only the real parts are divided by n on the way back.
      double dr = d(y[k].re) - d(x[k].re);
      double di = d(y[k].im) / n - d(x[k].im);
      err += dr * dr + di * di;
      ref += d(x[k].re) * d(x[k].re) + d(x[k].im) * d(x[k].im);
    }
    EXPECT_LT(std::sqrt(err / ref), tolerance) << "n " << n;
  }
}

TEST_F(DspCommands, FftThenIfftRestoresTheGateButItsNyquistComponent) {
  const int n = 512;
  fill_time_random(3);
  settings.window_type = 2;
  settings.time_gain = 1.5;
  settings.marker1 = 1;
  settings.marker2 = 300;
  // Gated here with the same markers, window and gain that run_fft uses below, to keep a copy of
  // what goes into the transform.
  gate_into_frequency_block(1, 300);
  std::vector<double> gated(n);
  for (int k = 0; k < n; ++k) gated[k] = d(frequency_block.bin[k].re);
  // The amplitude of the alternating component, the mean of the samples with every second sign
  // turned. The inverse clears bin n / 2, so this part cannot come back.
  double nyquist = 0;
  for (int k = 0; k < n; ++k) nyquist += (k % 2 ? -gated[k] : gated[k]) / n;

  run_fft();
  ASSERT_TRUE(run_ifft());
  const double tolerance = kReal48Build ? 1e-10 : 2e-6;
  for (int k = 1; k <= n; ++k) {
    // The 2 undoes the gate's factor of one half. Window and time gain stay in the samples, which
    // is why both settings must read neutral afterwards; gating again would otherwise apply them
    // twice.
    double want = 2 * (gated[k - 1] - ((k - 1) % 2 ? -nyquist : nyquist));
    ASSERT_NEAR(d(time_block.sample[k]), want, tolerance) << k;
  }
  // Beyond the record the time block holds the last sample, so no old data remain.
  for (int k = n + 1; k <= kMaxPoints; ++k)
    ASSERT_EQ(d(time_block.sample[k]), d(time_block.sample[n]));
  EXPECT_FALSE(settings.frequency_data_present);
  EXPECT_EQ(settings.marker1, 1);
  EXPECT_EQ(settings.marker2, 300);
  EXPECT_EQ(settings.valid_length, 300);
  EXPECT_EQ(settings.window_type, 0);
  EXPECT_EQ(d(settings.time_gain), 1.0);
}

TEST_F(DspCommands, IfftWithoutDataChangesNothing) {
  time_block.sample[5] = 0.25;
  EXPECT_FALSE(run_ifft());
  EXPECT_EQ(d(time_block.sample[5]), 0.25);
  EXPECT_EQ(settings.record_size, 512);
}

TEST_F(DspCommands, IfftTakesRateSizeAndCodesFromTheBlock) {
  // Size and rate differ from the start settings, so the values checked below must come from the
  // block.
  make_response(1024, 1920, 5);
  frequency_block.calibrated = 1;
  settings.frequency_input_code = input_mic_corrected;
  settings.gate_start_s = 0.5;  // 960 samples at 1920 Hz
  settings.gate_length = 40;
  settings.frequency_gain_db = 6;
  ASSERT_TRUE(run_ifft());
  EXPECT_EQ(d(settings.sample_rate_hz), 1920.0);
  EXPECT_EQ(settings.record_size, 1024);
  EXPECT_EQ(settings.time_calibrated, 1);
  EXPECT_EQ(settings.time_input_code, input_mic_corrected);
  // The start time is converted with the block's rate: 0.5 s at 1920 Hz is sample 960, and the
  // gate length of 40 puts the second marker at 1000.
  EXPECT_EQ(settings.marker1, 960);
  EXPECT_EQ(settings.marker2, 1000);
  EXPECT_EQ(d(settings.frequency_gain_db), 0.0);
}

TEST_F(DspCommands, IfftPreparationLevelMirrorAndDelay) {
  const int n = 256;
  make_response(n, 25600, 9);  // 100 Hz bins
  // Copied first, because the preparation overwrites the bins in place.
  std::vector<Complex> before(frequency_block.bin, frequency_block.bin + n);
  settings.frequency_gain_db = 20;
  settings.phase_delay_ms = 1.25;  // ms
  prepare_for_ifft(frequency_block);
  const double tol = kReal48Build ? 1e-9 : 1e-5;
  for (int j = 1; j < n / 2; ++j) {
    std::complex<double> was(d(before[j].re), d(before[j].im));
    // 20 dB is a factor of 10. The delay turns bin j by 360 * 100 j * 0.00125 degrees, that is 45
    // degrees per bin.
    std::complex<double> want = 10.0 * was * std::polar(1.0, 2 * M_PI * j * 100 * 1.25e-3);
    ASSERT_NEAR(d(frequency_block.bin[j].re), want.real(), tol) << j;
    ASSERT_NEAR(d(frequency_block.bin[j].im), want.imag(), tol) << j;
    // The upper half must be the conjugate mirror of the lower, as a real time signal requires.
    // The random fill has no such symmetry, so the preparation has to create it.
    ASSERT_EQ(d(frequency_block.bin[n - j].re), d(frequency_block.bin[j].re));
    ASSERT_EQ(d(frequency_block.bin[n - j].im), -d(frequency_block.bin[j].im));
  }
  EXPECT_NEAR(d(frequency_block.bin[0].re), 10 * d(before[0].re), tol);
  EXPECT_EQ(d(frequency_block.bin[n / 2].re), 0.0);
  EXPECT_EQ(d(frequency_block.bin[n / 2].im), 0.0);
  // The delay is now in the bins; left in the settings, it could be applied a second time.
  EXPECT_EQ(d(settings.phase_delay_ms), 0.0);

  // Under SPL scaling the level is left as it is.
  make_response(n, 25600, 9);
  // The same seed rebuilds the bins saved in before, so that copy still serves as the reference.
  settings.use_spl = true;
  settings.frequency_input_code = input_mic_corrected;
  prepare_for_ifft(frequency_block);
  EXPECT_EQ(d(frequency_block.bin[3].re), d(before[3].re));
}

// A delay adds 360 f t degrees: 250 Hz and 1 ms give 90, while 750 Hz gives 270, wrapped to -90.
// The negative real axis reads +180, and a zero value reads 90.
TEST(DspPhase, Convention) {
  struct Case {
    double re, im, f_hz, delay_ms, degrees;
  } cases[] = {
      {-1, 0, 0, 0, 180},   {0, -1, 0, 0, -90}, {1, 0, 250, 1, 90},  {0, 1, 0, 0, 90},
      {-1, -1, 0, 0, -135}, {1, 1, 0, 0, 45},   {1, 0, 750, 1, -90}, {0, 0, 0, 0, 90},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(d(phase_degrees({c.re, c.im}, c.f_hz, c.delay_ms)), c.degrees, 1e-6)
        << c.re << " " << c.im << " " << c.f_hz << " " << c.delay_ms;
}

// This phase is about 2e31 turns. Taking off one turn is lost in rounding at that size, so a wrap
// by repeated subtraction would never finish.
TEST(DspPhase, AHugeDelayStillEnds) {
  double deg = d(phase_degrees({1, 0}, 20000, 1e30));
  EXPECT_LE(std::fabs(deg), 180.0);
}

// The wrap as it was first written, one turn at a time: the phases a user's
// delays give (up to some hundred milliseconds, and some seconds) must stay
// the same to the last bit, in each build's own rounding.
wide phase_one_turn_at_a_time(bool negative_re, wide f_hz, wide delay_ms) {
  const wide pi(3.14159265358979323846264338327950288L);
  const wide two_pi(2.0L * 3.14159265358979323846264338327950288L);
  const wide theta = negative_re ? pi : wide(0);
  // The results are compared exactly, so the order of these operations is part of the expectation.
  // The loops below leave a phase of exactly pi or -pi as it is.
  wide phi = theta + two_pi * f_hz * delay_ms / wide(1000);
  while (phi > pi) phi = phi - two_pi;
  while (phi < -pi) phi = phi + two_pi;
  return phi * wide(180) / pi;
}

TEST(DspPhase, TheWrapGivesWhatTurningOneTurnAtATimeGave) {
  // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same cases on every
  // run. Each draw lies from 0 up to the given range.
  std::uint32_t seed = 12345;
  const auto next = [&seed](double range) {
    seed = seed * 1664525u + 1013904223u;
    return range * (static_cast<double>(seed) / 4294967296.0);
  };
  for (int i = 0; i < 3000; ++i) {
    // Bins of the records (f = k rate / N) and delays as typed, either sign;
    // a few reach the largest phase still wrapped turn by turn (1e6 radians).
    const wide f_hz = wide(std::floor(next(2048)) * 15.0);
    // Within 500 ms the phase stays below about 96500 radians at the top bin of 30705 Hz. Only the
    // first 100 rounds, with up to 8192 ms, can pass 1e6 and be skipped.
    const double reach_ms = i < 100 ? 8192 : 500;
    const wide delay_ms = wide(next(2 * reach_ms) - reach_ms);
    // The skip leaves 10 radians of margin below 1e6, more than the pi that a negative real part
    // adds and the estimate leaves out.
    for (const bool negative_re : {false, true}) {
      // Past 1e6 radians the phase was never wrapped turn by turn.
      if (std::fabs(2 * 3.14159265358979 * d(f_hz) * d(delay_ms) / 1000) > 999990) continue;
      const double expected = d(phase_one_turn_at_a_time(negative_re, f_hz, delay_ms));
      const WideComplex value{wide(negative_re ? -1 : 1), wide(0)};
      ASSERT_EQ(d(phase_degrees(value, f_hz, delay_ms)), expected)
          << d(f_hz) << " Hz, " << d(delay_ms) << " ms";
    }
  }
}

}  // namespace
}  // namespace dsp_test
