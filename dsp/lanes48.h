// Four 48-bit reals at a time, for the hot loops of the `analyzer` build.
//
// A Wide48 is a double that holds a 48-bit real's value, and an operation
// rounds the double's result by adding half a unit at bit 40 and clearing
// the bits below it (dsp/wide48.h). That bit arithmetic is the same on four
// doubles in an AVX2 register, so a loop can run four lanes at once and be
// the same bit for bit. Results too small for a real underflow to zero in
// the lanes too; results too large (they saturate and raise the sticky
// overflow flag) are left to the scalar Wide48 code: a lane that meets one
// says so, and its caller does those values again one at a time.
//
// Whether the lanes are used is decided once from the processor; without
// AVX2 every loop takes its scalar form, which gives the same bits.
#pragma once

#ifdef ANALYZER_REAL48

#include <immintrin.h>

#include <cstdint>

#include "dsp/real48.h"

namespace lanes48 {

// The processor has AVX2 and the lanes are not switched off.
bool in_use();
// Tests switch the lanes off to compare them with the scalar path.
void set_enabled(bool on);

#define LANES48_TARGET [[gnu::target("avx2"), gnu::always_inline]] inline

// Magnitude bounds of a real's value as double bits: the double exponents
// of 48-bit exponents 1 .. 255.
inline constexpr std::int64_t kLowestBits = (Real48::kExponentShift + 1) << 52;
inline constexpr std::int64_t kHighestBits = ((Real48::kExponentShift + 256) << 52) - 1;

// Each lane rounded as Wide48 rounds it; a lane that would saturate sets its
// bits in `overflow` (its value here is then of no use).
LANES48_TARGET __m256d rounded(__m256d v, __m256i& overflow) {
  const __m256i half_unit = _mm256_set1_epi64x(static_cast<std::int64_t>(Real48::kHalfUnit));
  const __m256i dropped = _mm256_set1_epi64x(static_cast<std::int64_t>(Real48::kDroppedBits));
  const __m256i magnitude_bits = _mm256_set1_epi64x(INT64_MAX);
  __m256i bits = _mm256_add_epi64(_mm256_castpd_si256(v), half_unit);
  bits = _mm256_andnot_si256(dropped, bits);
  const __m256i magnitude = _mm256_and_si256(bits, magnitude_bits);
  const __m256i too_small = _mm256_cmpgt_epi64(_mm256_set1_epi64x(kLowestBits), magnitude);
  overflow =
      _mm256_or_si256(overflow, _mm256_cmpgt_epi64(magnitude, _mm256_set1_epi64x(kHighestBits)));
  return _mm256_castsi256_pd(_mm256_andnot_si256(too_small, bits));
}

LANES48_TARGET __m256d add(__m256d a, __m256d b, __m256i& overflow) {
  return rounded(_mm256_add_pd(a, b), overflow);
}
LANES48_TARGET __m256d sub(__m256d a, __m256d b, __m256i& overflow) {
  return rounded(_mm256_sub_pd(a, b), overflow);
}
LANES48_TARGET __m256d mul(__m256d a, __m256d b, __m256i& overflow) {
  return rounded(_mm256_mul_pd(a, b), overflow);
}
// Only for divisors that are not zero (Wide48 saturates a division by zero).
LANES48_TARGET __m256d div(__m256d a, __m256d b, __m256i& overflow) {
  return rounded(_mm256_div_pd(a, b), overflow);
}

LANES48_TARGET bool any(__m256i mask) {
  return !_mm256_testz_si256(mask, mask);
}

}  // namespace lanes48

#endif
