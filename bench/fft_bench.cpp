// The analyzer's FFT at every record size, in the build's number type, beside
// FFTW's double-precision transform of the same size as a yardstick.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/dsp.h"

#ifdef HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<Complex> random_bins(int n) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Complex> bins(n);
  for (Complex& c : bins) c = {real(u(gen)), real(u(gen))};
  return bins;
}

void BM_AnalyzerFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Complex> input = random_bins(n);
  std::vector<Complex> bins = input;
  for (auto _ : state) {
    state.PauseTiming();
    bins = input;  // keep the values bounded from one run to the next
    state.ResumeTiming();
    fft(bins.data(), n);
    benchmark::DoNotOptimize(bins.data());
  }
  state.SetLabel(kReal48Build ? "48-bit real" : "float, long double arithmetic");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnalyzerFft)->RangeMultiplier(2)->Range(256, 4096);

#ifdef HAVE_FFTW
// Out of place, so the input is the same at every run without copying it
// back under a paused timer (pausing costs more than FFTW's small transforms).
void BM_FftwReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* in = fftw_alloc_complex(n);
  fftw_complex* out = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  const std::vector<Complex> input = random_bins(n);
  for (int i = 0; i < n; ++i) {
    in[i][0] = to_double(input[i].re);
    in[i][1] = to_double(input[i].im);
  }
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetLabel("FFTW, double");
  state.SetItemsProcessed(state.iterations() * n);
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
}
BENCHMARK(BM_FftwReference)->RangeMultiplier(2)->Range(256, 4096);
#endif

}  // namespace
