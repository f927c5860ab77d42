// The radix-2 transform of the `analyzer` build.
//
// The same butterflies as the plain transform, each operation rounded as
// Wide48 rounds it, so every bin comes out the same bit for bit. What
// differs is where the values live meanwhile: the bins are unpacked once
// into two arrays of doubles (real and imaginary parts, in bit-reversed
// order), every stage works there, and the result is packed into the
// six-byte reals once at the end. The butterflies of one stage touch
// disjoint bins, so they may be done in any order, four at a time where the
// processor has AVX2 (dsp/lanes48.h).
#ifdef ANALYZER_REAL48

#include "dsp/private/fft48.h"

#include <array>
#include <cstdint>
#include <numeric>

#include "dsp/dsp.h"
#include "dsp/lanes48.h"
#include "dsp/private/bit_reverse.h"

namespace {

// What one size needs besides the bins: the bit-reversed order and the
// twiddle factors of every stage, stage `le` at indices le .. 2 le - 1.
struct Plan {
  std::vector<std::uint16_t> order;
  std::vector<double> c, s_forward, s_inverse;
};

// Each twiddle factor with exactly the sign and the index walk of the plain
// transform: k goes up to n/4 and back within a stage.
Plan make_plan(int n, const std::vector<wide>& sine) {
  Plan p;
  const int quarter = (n - 1) / 4 + 1;
  const int half_n = 2 * quarter;
  p.order.resize(n);
  std::iota(p.order.begin(), p.order.end(), std::uint16_t{0});
  bit_reverse(p.order.data(), n, half_n);
  p.c.assign(n, 0);
  p.s_forward.assign(n, 0);
  p.s_inverse.assign(n, 0);
  int k = 0, k_step = 0, half = 1;
  for (int le = 1; le < n; le *= 2) {
    for (int m = 0; m < le; ++m) {
      wide c = sine[quarter - k];
      p.s_forward[le + m] = (-sine[k]).to_double();
      p.s_inverse[le + m] = sine[k].to_double();
      if (m >= half) {
        k -= k_step;
        c = -c;
      } else {
        k += k_step;
      }
      p.c[le + m] = c.to_double();
    }
    half = le;
    k_step = quarter / le;
  }
  return p;
}

const Plan& plan_for(int n, const std::vector<wide>& sine) {
  static std::array<Plan, 13> plans;
  int index = 0;
  while ((1 << index) < n) ++index;
  Plan& p = plans[index];
  if (p.order.empty()) p = make_plan(n, sine);
  return p;
}

// The bins while they are transformed.
alignas(32) double re[kMaxPoints];
alignas(32) double im[kMaxPoints];

struct Twiddles {
  const double* c;
  const double* s;
};

// One butterfly of the plain transform on bins i and j = i + le.
void butterfly(int i, int j, double c_value, double s_value) {
  const Wide48 c = Wide48::exact(c_value), s = Wide48::exact(s_value);
  const Wide48 xr = Wide48::exact(re[j]), xi = Wide48::exact(im[j]);
  const Wide48 tr = c * xr - s * xi;
  const Wide48 ti = c * xi + s * xr;
  const Wide48 ar = Wide48::exact(re[i]), ai = Wide48::exact(im[i]);
  re[j] = (ar - tr).to_double();
  im[j] = (ai - ti).to_double();
  re[i] = (ar + tr).to_double();
  im[i] = (ai + ti).to_double();
}

// The butterflies of stage `le` whose upper bin lies in from .. to - 1.
void scalar_butterflies(int le, int from, int to, Twiddles t) {
  for (int i = from; i < to; ++i) {
    if ((i & le) != 0) continue;  // a lower bin: its butterfly starts le below
    const int m = i & (le - 1);
    butterfly(i, i + le, t.c[le + m], t.s[le + m]);
  }
}

// Four butterflies at once; false (and nothing changed) when a result would
// saturate, so the caller does them one at a time and the flag is raised.
LANES48_TARGET bool butterflies4(__m256d& ar, __m256d& ai, __m256d& br, __m256d& bi, __m256d c,
                                 __m256d s) {
  using namespace lanes48;
  __m256i overflow = _mm256_setzero_si256();
  const __m256d tr = sub(mul(c, br, overflow), mul(s, bi, overflow), overflow);
  const __m256d ti = add(mul(c, bi, overflow), mul(s, br, overflow), overflow);
  const __m256d new_br = sub(ar, tr, overflow), new_bi = sub(ai, ti, overflow);
  const __m256d new_ar = add(ar, tr, overflow), new_ai = add(ai, ti, overflow);
  if (any(overflow)) return false;
  ar = new_ar, ai = new_ai, br = new_br, bi = new_bi;
  return true;
}

// Stage 1: the pairs (i, i + 1), taken from eight bins: the even ones of
// both halves against the odd ones.
[[gnu::target("avx2")]] void first_stage4(int n, Twiddles t) {
  const __m256d c = _mm256_set1_pd(t.c[1]), s = _mm256_set1_pd(t.s[1]);
  for (int q = 0; q < n; q += 8) {
    const __m256d r0 = _mm256_load_pd(re + q), r1 = _mm256_load_pd(re + q + 4);
    const __m256d i0 = _mm256_load_pd(im + q), i1 = _mm256_load_pd(im + q + 4);
    __m256d ar = _mm256_unpacklo_pd(r0, r1), br = _mm256_unpackhi_pd(r0, r1);
    __m256d ai = _mm256_unpacklo_pd(i0, i1), bi = _mm256_unpackhi_pd(i0, i1);
    if (!butterflies4(ar, ai, br, bi, c, s)) {
      scalar_butterflies(1, q, q + 8, t);
      continue;
    }
    _mm256_store_pd(re + q, _mm256_unpacklo_pd(ar, br));
    _mm256_store_pd(re + q + 4, _mm256_unpackhi_pd(ar, br));
    _mm256_store_pd(im + q, _mm256_unpacklo_pd(ai, bi));
    _mm256_store_pd(im + q + 4, _mm256_unpackhi_pd(ai, bi));
  }
}

// Stage 2: the pairs (i, i + 2) of two groups of four bins.
[[gnu::target("avx2")]] void second_stage4(int n, Twiddles t) {
  const __m256d c = _mm256_setr_pd(t.c[2], t.c[3], t.c[2], t.c[3]);
  const __m256d s = _mm256_setr_pd(t.s[2], t.s[3], t.s[2], t.s[3]);
  for (int q = 0; q < n; q += 8) {
    const __m256d r0 = _mm256_load_pd(re + q), r1 = _mm256_load_pd(re + q + 4);
    const __m256d i0 = _mm256_load_pd(im + q), i1 = _mm256_load_pd(im + q + 4);
    __m256d ar = _mm256_permute2f128_pd(r0, r1, 0x20), br = _mm256_permute2f128_pd(r0, r1, 0x31);
    __m256d ai = _mm256_permute2f128_pd(i0, i1, 0x20), bi = _mm256_permute2f128_pd(i0, i1, 0x31);
    if (!butterflies4(ar, ai, br, bi, c, s)) {
      scalar_butterflies(2, q, q + 8, t);
      continue;
    }
    _mm256_store_pd(re + q, _mm256_permute2f128_pd(ar, br, 0x20));
    _mm256_store_pd(re + q + 4, _mm256_permute2f128_pd(ar, br, 0x31));
    _mm256_store_pd(im + q, _mm256_permute2f128_pd(ai, bi, 0x20));
    _mm256_store_pd(im + q + 4, _mm256_permute2f128_pd(ai, bi, 0x31));
  }
}

// A later stage: four neighbouring butterflies of a group at a time.
[[gnu::target("avx2")]] void later_stage4(int n, int le, Twiddles t) {
  for (int g = 0; g < n; g += 2 * le) {
    for (int m = 0; m < le; m += 4) {
      const int i = g + m, j = i + le;
      __m256d ar = _mm256_load_pd(re + i), ai = _mm256_load_pd(im + i);
      __m256d br = _mm256_load_pd(re + j), bi = _mm256_load_pd(im + j);
      const __m256d c = _mm256_loadu_pd(t.c + le + m), s = _mm256_loadu_pd(t.s + le + m);
      if (!butterflies4(ar, ai, br, bi, c, s)) {
        scalar_butterflies(le, i, i + 4, t);
        continue;
      }
      _mm256_store_pd(re + i, ar);
      _mm256_store_pd(im + i, ai);
      _mm256_store_pd(re + j, br);
      _mm256_store_pd(im + j, bi);
    }
  }
}

void stage(int n, int le, Twiddles t) {
  if (!lanes48::in_use() || n < 8) return scalar_butterflies(le, 0, n, t);
  if (le == 1) return first_stage4(n, t);
  if (le == 2) return second_stage4(n, t);
  later_stage4(n, le, t);
}

}  // namespace

void transform48(Complex* x, int n, bool inverse, const std::vector<wide>& sine) {
  const Plan& p = plan_for(n, sine);
  for (int i = 0; i < n; ++i) {
    const Complex& bin = x[p.order[i]];
    re[i] = bin.re.to_double();
    im[i] = bin.im.to_double();
  }
  const Twiddles t{p.c.data(), inverse ? p.s_inverse.data() : p.s_forward.data()};
  for (int le = 1; le < n; le *= 2) {
    stage(n, le, t);
    progress.advance_spinner();
  }
  // Dividing by n, a power of two, is multiplying by its exact inverse.
  const Wide48 scale = Wide48::exact(1.0 / n);
  for (int i = 0; i < n; ++i) {
    x[i].re =
        inverse ? static_cast<Real48>(Wide48::exact(re[i]) * scale) : Real48::from_double(re[i]);
    x[i].im = Real48::from_double(im[i]);
  }
}

#endif
