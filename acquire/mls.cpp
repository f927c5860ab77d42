// MLS records: the sequence generator, the two permutations that turn the
// circular correlation with the sequence into a Walsh-Hadamard transform, and
// the scaling of the result into the time block.
#include <algorithm>

#include "acquire/acquire.h"
#include "acquire/private/record.h"
#include "console/console.h"
#include "dsp/dsp.h"
#include "dsp/lanes48.h"
#include "screen/screen.h"

namespace acquire {

MlsRegister mls_register;
MlsWork mls_work;

namespace {

constexpr int kCells = 12;
constexpr int kTableSize = 4096;
// counts / 2000 as in impulse mode, 2048 = (4095 + 1) / 2 normalises the
// correlation, and the module's own factor 3.1.
constexpr int kCountsPerUnit = 2000;
constexpr int kCorrelationNorm = 2048;
constexpr double kMlsFactor = 3.1;

void take_raw(void*, int k, int counts) {
  mls_work.raw[k - 1] = static_cast<std::int16_t>(counts);
}

// The register as a 12-bit word, cell i in bit i: the tables take 53 235
// steps, on which the cell-by-cell shift of mls_step would spend a good part
// of start-up. One step is exactly mls_step's.
int step_word(unsigned& word) {
  const int out = static_cast<int>(word & 1);
  const unsigned feedback = (word ^ (word >> 1) ^ (word >> 2) ^ (word >> 10)) & 1;
  word = (word >> 1) | (feedback << 11);
  return out;
}

void store_word(unsigned word) {
  for (int i = 0; i < kCells; ++i)
    mls_register.cell[i] = static_cast<std::uint8_t>((word >> i) & 1);
}

void build_input_permutation() {
  std::uint16_t* p = mls_work.input_permutation;
  unsigned cells = (1u << kCells) - 1;  // all ones, as mls_reset leaves them
  int w = 0;
  for (int i = 0; i < kCells; ++i) w = 2 * w + step_word(cells);
  auto next = [&](int index) {
    p[index] = static_cast<std::uint16_t>(w);
    w = (2 * w) % kTableSize + step_word(cells);
  };
  for (int i = 12; i <= kSamplesPerRecord; ++i) next(i - 1);
  for (int i = 1; i <= 11; ++i) next(i - 1);
}

void build_output_permutation() {
  std::uint16_t* q = mls_work.output_permutation;
  std::fill(q, q + kSamplesPerRecord, 0);
  int weight = 1;
  unsigned cells = 0;
  for (int bit = 0; bit < kCells; ++bit) {
    cells = 1u << (11 - bit);
    for (int n = kSamplesPerRecord; n >= 1; --n) {
      step_word(cells);
      if ((cells >> 11) & 1) q[n - 1] = static_cast<std::uint16_t>(q[n - 1] + weight);
    }
    weight *= 2;
  }
  store_word(cells);  // the register as stepping it cell by cell leaves it
}

// Time sample i + 1 from the correlation at lag i: the first record's
// value, or the running mean with it.
void store_lag(TimeBlock& block, int record_counter, int i) {
  const wide scaled = wide(mls_work.hadamard[mls_work.output_permutation[i]]) /
                      wide(kCountsPerUnit) / wide(kCorrelationNorm) * wide(kMlsFactor);
  real& sample = block.sample[i + 1];
  sample = record_counter == 1
               ? real(-scaled)
               : real(wide(sample) - (wide(sample) + scaled) / wide(record_counter));
}

#ifdef ANALYZER_REAL48
// store_lag four lags at a time, every operation rounded as there; returns
// the first lag left to do. Four lags whose mean would saturate are done one
// at a time, so that the overflow flag is raised.
[[gnu::target("avx2")]] int store_lags4(TimeBlock& block, int record_counter) {
  using namespace lanes48;
  const __m256d counts_per_unit = _mm256_set1_pd(wide(kCountsPerUnit).to_double());
  // Dividing by 2048, a power of two, is multiplying by its exact inverse.
  const __m256d inverse_norm = _mm256_set1_pd(1.0 / kCorrelationNorm);
  const __m256d factor = _mm256_set1_pd(wide(kMlsFactor).to_double());
  const __m256d counter = _mm256_set1_pd(wide(record_counter).to_double());
  const __m256d sign = _mm256_set1_pd(-0.0);
  const std::int32_t* a = mls_work.hadamard;
  const std::uint16_t* q = mls_work.output_permutation;
  int i = 0;
  for (; i + 4 <= kSamplesPerRecord; i += 4) {
    __m256i overflow = _mm256_setzero_si256();
    const __m256d correlation =
        rounded(_mm256_cvtepi32_pd(_mm_setr_epi32(a[q[i]], a[q[i + 1]], a[q[i + 2]], a[q[i + 3]])),
                overflow);
    const __m256d scaled = mul(
        mul(div(correlation, counts_per_unit, overflow), inverse_norm, overflow), factor, overflow);
    real* const samples = block.sample + i + 1;
    __m256d result = _mm256_xor_pd(scaled, sign);  // a zero's sign is lost in the stored real
    if (record_counter != 1) {
      const __m256d old = _mm256_setr_pd(samples[0].to_double(), samples[1].to_double(),
                                         samples[2].to_double(), samples[3].to_double());
      result = sub(old, div(add(old, scaled, overflow), counter, overflow), overflow);
    }
    if (any(overflow)) {
      for (int k = i; k < i + 4; ++k) store_lag(block, record_counter, k);
      continue;
    }
    alignas(32) double values[4];
    _mm256_store_pd(values, result);
    for (int k = 0; k < 4; ++k) samples[k] = Real48::from_double(values[k]);
  }
  return i;
}
#endif

}  // namespace

void mls_reset() {
  std::fill(std::begin(mls_register.cell), std::end(mls_register.cell), 1);
}

int mls_step() {
  std::uint8_t* r = mls_register.cell;
  const std::uint8_t out = r[0];
  for (int i = 0; i < 11; ++i) r[i] = r[i + 1];
  r[11] = out ^ r[0] ^ r[1] ^ r[9];
  return out;
}

void build_mls_tables() {
  build_input_permutation();
  build_output_permutation();
}

void hadamard_transform(std::int32_t* a) {
  for (int n = 1; n < kTableSize; n *= 2) {
    for (int i = 0; i < n; ++i) {
      for (int b = i; b + n < kTableSize; b += 2 * n) {
        const std::int32_t x = a[b];
        const std::int32_t y = a[b + n];
        a[b] = x + y;
        a[b + n] = x - y;
      }
    }
  }
}

void mls_deconvolve(TimeBlock& block, int record_counter) {
  std::int32_t* a = mls_work.hadamard;
  a[0] = 0;
  for (int i = 0; i < kSamplesPerRecord; ++i) a[mls_work.input_permutation[i]] = mls_work.raw[i];
  hadamard_transform(a);
  int i = 0;
#ifdef ANALYZER_REAL48
  if (lanes48::in_use()) i = store_lags4(block, record_counter);
#endif
  for (; i < kSamplesPerRecord; ++i) store_lag(block, record_counter, i);
  block.sample[kSamplesPerRecord + 1] = block.sample[kSamplesPerRecord];
}

void acquire_mls_record(TimeBlock& block, int& record_counter) {
  progress.show_busy(" SAMP:MLS" + screen::format_int(record_counter, 3));
  begin_record_settings();
  const ExchangeResult result =
      module_exchange(control_base(true), ExchangeKind::mls, take_raw, nullptr);
  acquisition.no_response = result.no_response;
  acquisition.shortest_triggered_length = kSamplesPerRecord;
  progress.clear_busy();
  if (result.overload) console::beep();
  progress.show_busy(" FHT-ING:MLS  ");
  mls_deconvolve(block, record_counter);
  ++record_counter;
  progress.clear_busy();
}

}  // namespace acquire
