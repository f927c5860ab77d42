// MLS records: the sequence generator, the two permutations that turn the
// circular correlation with the sequence into a Walsh-Hadamard transform, and
// the scaling of the result into the time block.
#include <algorithm>

#include "acquire/acquire.h"
#include "acquire/private/record.h"
#include "console/console.h"
#include "dsp/dsp.h"
#include "screen/screen.h"

namespace acquire {

MlsRegister mls_register;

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
  const wide counter = wide(record_counter);
  for (int i = 0; i < kSamplesPerRecord; ++i) {
    const wide scaled = wide(a[mls_work.output_permutation[i]]) / wide(kCountsPerUnit) /
                        wide(kCorrelationNorm) * wide(kMlsFactor);
    real& sample = block.sample[i + 1];
    sample = record_counter == 1 ? real(-scaled)
                                 : real(wide(sample) - (wide(sample) + scaled) / counter);
  }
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
