// The minimum-phase version of a response, through the real cepstrum: the
// phase is recomputed from the log magnitude alone.
#include "dsp/dsp.h"
#include "dsp/private/wide_math.h"

using namespace dsp_math;

namespace {

constexpr double kLogOfNothing = -89.8;        // ln of a magnitude at or below 1e-39
constexpr double kLargestLog = 10;             // log magnitudes from here on ...
constexpr double kLargestMagnitude = 22026.4;  // ... come back as e^10

}  // namespace

void minimum_phase(ComplexBlock& block) {
  progress.show_busy("Hilb-Xform");
  const int n = block.point_count;
  if (n < 4 || n > kMaxPoints) return;
  for (int i = 1; i <= n / 2 - 1; ++i) {
    wide re = block.bin[i].re;
    wide im = block.bin[i].im;
    wide m = sqrt_w(re * re + im * im);
    wide l = m <= wide(1e-39) ? wide(kLogOfNothing) : log_w(m);
    block.bin[i] = {real(l), real(0)};
    block.bin[n - i] = block.bin[i];
  }
  block.bin[n / 2] = {};
  block.bin[0] = {};

  ifft(block);  // the real cepstrum

  // Fold the cepstrum onto its causal half.
  for (int i = 1; i <= n / 2 - 1; ++i) {
    block.bin[i] = {real(wide(2) * wide(block.bin[i].re)), real(wide(2) * wide(block.bin[i].im))};
    block.bin[n - i] = {};
  }

  fft(block);  // log magnitude in the real parts, minimum phase in the imaginary

  for (int i = 1; i <= n / 2 - 1; ++i) {
    wide phi = block.bin[i].im;
    wide l = block.bin[i].re;
    wide m = l >= wide(kLargestLog) ? wide(kLargestMagnitude) : exp_w(l);
    block.bin[i] = {real(m * cos_w(phi)), real(m * sin_w(phi))};
  }
  block.bin[0] = {};
  block.bin[n / 2] = {};
}

bool run_minimum_phase() {
  if (!settings.frequency_data_present) return false;
  minimum_phase(frequency_block);
  update_magnitude_cache(frequency_block);
  return true;
}
