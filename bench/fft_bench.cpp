// The analyzer's FFT at every record size, in the build's number type, beside
// FFTW's double-precision transform of the same size as a yardstick, and
// FFTW in long double, the precision analyzer87 computes in.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "dsp/dsp.h"

#if defined(HAVE_FFTW) || defined(HAVE_FFTW_LONG)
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

// The phase of every bin of a 4096-point response at 61440 Hz with the delay
// (ms) taken out: what each phase curve, readout and export pays. A long delay
// must cost what a short one does.
void BM_PhaseOfEveryBin(benchmark::State& state) {
  const wide delay_ms = wide(state.range(0));
  const std::vector<Complex> bins = random_bins(kMaxPoints / 2);
  for (auto _ : state) {
    wide sum = 0;
    for (int k = 0; k < kMaxPoints / 2; ++k)
      sum = sum + phase_degrees(widen(bins[k]), wide(k * 15), delay_ms);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kMaxPoints / 2));
}
BENCHMARK(BM_PhaseOfEveryBin)->Arg(0)->Arg(10)->Arg(300)->Arg(8192);

#if defined(HAVE_FFTW) || defined(HAVE_FFTW_LONG)
// FFTW's plans are measured (FFTW_MEASURE) before the input is written,
// since measuring overwrites the arrays; out of place, so the input is the
// same at every run without copying it back under a paused timer (pausing
// costs more than FFTW's small transforms).
template <class Api>
void run_fftw(benchmark::State& state, bool real_input, const char* label) {
  const int n = static_cast<int>(state.range(0));
  auto* in = static_cast<typename Api::complex*>(Api::malloc(sizeof(typename Api::complex) * n));
  auto* out = static_cast<typename Api::complex*>(Api::malloc(sizeof(typename Api::complex) * n));
  auto* real_in = reinterpret_cast<typename Api::real*>(in);
  typename Api::plan plan =
      real_input ? Api::plan_r2c(n, real_in, out, FFTW_MEASURE | FFTW_PRESERVE_INPUT)
                 : Api::plan_c2c(n, in, out, FFTW_FORWARD, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
  const std::vector<Complex> input = random_bins(n);
  for (int i = 0; i < n; ++i) {
    if (real_input) {
      real_in[i] = to_double(input[i].re);
    } else {
      in[i][0] = to_double(input[i].re);
      in[i][1] = to_double(input[i].im);
    }
  }
  for (auto _ : state) {
    Api::execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetLabel(label);
  state.SetItemsProcessed(state.iterations() * n);
  Api::destroy_plan(plan);
  Api::free(out);
  Api::free(in);
}

#endif

#ifdef HAVE_FFTW
struct DoubleFftw {
  using real = double;
  using complex = fftw_complex;
  using plan = fftw_plan;
  static void* malloc(std::size_t bytes) { return fftw_malloc(bytes); }
  static void free(void* p) { fftw_free(p); }
  static plan plan_c2c(int n, complex* in, complex* out, int sign, unsigned flags) {
    return fftw_plan_dft_1d(n, in, out, sign, flags);
  }
  static plan plan_r2c(int n, real* in, complex* out, unsigned flags) {
    return fftw_plan_dft_r2c_1d(n, in, out, flags);
  }
  static void execute(plan p) { fftw_execute(p); }
  static void destroy_plan(plan p) { fftw_destroy_plan(p); }
};

void BM_FftwReference(benchmark::State& state) {
  run_fftw<DoubleFftw>(state, false, "FFTW, double");
}
BENCHMARK(BM_FftwReference)->RangeMultiplier(2)->Range(256, 4096);
#endif

#ifdef HAVE_FFTW_LONG
// The peer of analyzer87's arithmetic: FFTW in long double, on complex
// input as the analyzer's transform takes it, and on real input as a gated
// record is.
struct LongDoubleFftw {
  using real = long double;
  using complex = fftwl_complex;
  using plan = fftwl_plan;
  static void* malloc(std::size_t bytes) { return fftwl_malloc(bytes); }
  static void free(void* p) { fftwl_free(p); }
  static plan plan_c2c(int n, complex* in, complex* out, int sign, unsigned flags) {
    return fftwl_plan_dft_1d(n, in, out, sign, flags);
  }
  static plan plan_r2c(int n, real* in, complex* out, unsigned flags) {
    return fftwl_plan_dft_r2c_1d(n, in, out, flags);
  }
  static void execute(plan p) { fftwl_execute(p); }
  static void destroy_plan(plan p) { fftwl_destroy_plan(p); }
};

void BM_FftwLongDouble(benchmark::State& state) {
  run_fftw<LongDoubleFftw>(state, false, "FFTW, long double, complex input");
}
BENCHMARK(BM_FftwLongDouble)->RangeMultiplier(2)->Range(256, 4096);

void BM_FftwLongDoubleRealInput(benchmark::State& state) {
  run_fftw<LongDoubleFftw>(state, true, "FFTW, long double, real input");
}
BENCHMARK(BM_FftwLongDoubleRealInput)->RangeMultiplier(2)->Range(256, 4096);
#endif

}  // namespace
