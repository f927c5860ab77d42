// The transform bit for bit against the plain radix-2 algorithm written out
// with the build's own number types: per group two sine calls, every
// butterfly stored into the bins before the next, the real parts divided by
// N on the way back. In the 48-bit build the transform works on unpacked
// values, four butterflies at a time where the processor can, and must
// still give every bit (and the overflow flag) the stored reals give, with
// the lanes and without them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/dsp.h"
#include "dsp/lanes48.h"
#include "dsp/private/wide_math.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

using namespace dsp_math;

void reference_transform(std::vector<Complex>& x, bool inverse) {
  const int n = static_cast<int>(x.size());
  const wide omega = two_pi() / wide(n);
  const int quarter = (n - 1) / 4 + 1, half_n = 2 * quarter;
  int j = 0;
  for (int i = 0; i <= n - 3; ++i) {
    if (j > i) std::swap(x[i], x[j]);
    int m = half_n;
    while (j >= m) j -= m, m /= 2;
    j += m;
  }
  int span = 1, half = 1, k = 0, k_step = 0, le = 0;
  do {
    le = span;
    span = 2 * le;
    for (int m = 0; m < le; ++m) {
      wide s = sin_w(wide(k) * omega);
      if (!inverse) s = -s;
      wide c = sin_w(wide(quarter - k) * omega);
      if (m >= half) {
        k -= k_step;
        c = -c;
      } else {
        k += k_step;
      }
      for (int i = m; i <= n - 1; i += span) {
        const int jj = i + le;
        const wide tr = c * wide(x[jj].re) - s * wide(x[jj].im);
        const wide ti = c * wide(x[jj].im) + s * wide(x[jj].re);
        const wide ar = x[i].re, ai = x[i].im;
        x[jj] = {real(ar - tr), real(ai - ti)};
        x[i] = {real(ar + tr), real(ai + ti)};
      }
    }
    half = le;
    k_step = quarter / le;
  } while (le < half_n);
  if (inverse) {
    for (Complex& c : x) c.re = real(wide(c.re) / wide(n));
  }
}

bool overflow_seen() {
#ifdef ANALYZER_REAL48
  return Real48::overflowed();
#else
  return false;
#endif
}
void clear_overflow() {
#ifdef ANALYZER_REAL48
  Real48::clear_overflow();
#endif
}

// Inputs that reach every path: ordinary values, zeros, values whose
// products underflow to zero, and values whose sums saturate.
struct Input {
  const char* name;
  double (*value)(std::mt19937_64& rng);
};
double ordinary(std::mt19937_64& rng) {
  return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
}
double mixed(std::mt19937_64& rng) {
  const double v = std::ldexp(ordinary(rng), std::uniform_int_distribution<int>(-40, 40)(rng));
  return std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 0.0 : v;
}
double tiny(std::mt19937_64& rng) {
  return std::ldexp(ordinary(rng), std::uniform_int_distribution<int>(-128, -110)(rng));
}
double huge(std::mt19937_64& rng) {
  return std::ldexp(ordinary(rng), std::uniform_int_distribution<int>(110, 127)(rng));
}
const Input kInputs[] = {{"ordinary", ordinary}, {"mixed", mixed}, {"tiny", tiny}, {"huge", huge}};

void expect_same_bins(const std::vector<Complex>& got, const std::vector<Complex>& want,
                      const std::string& what) {
  for (std::size_t k = 0; k < want.size(); ++k) {
    const bool same = std::memcmp(&got[k], &want[k], sizeof(Complex)) == 0;
    ASSERT_TRUE(same) << what << " bin " << k << ": " << d(got[k].re) << " " << d(got[k].im)
                      << " against " << d(want[k].re) << " " << d(want[k].im);
  }
}

void check_every_size(const std::string& path) {
  std::mt19937_64 rng(22);
  for (const Input& input : kInputs) {
    for (int n = 4; n <= kMaxPoints; n *= 2) {
      for (bool inverse : {false, true}) {
        std::vector<Complex> x(n);
        for (Complex& c : x) c = {real(input.value(rng)), real(input.value(rng))};
        std::vector<Complex> want = x;
        clear_overflow();
        reference_transform(want, inverse);
        const bool want_overflow = overflow_seen();
        clear_overflow();
        inverse ? ifft(x.data(), n) : fft(x.data(), n);
        const std::string what =
            path + " " + input.name + (inverse ? " ifft " : " fft ") + std::to_string(n);
        EXPECT_EQ(overflow_seen(), want_overflow) << what;
        expect_same_bins(x, want, what);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  clear_overflow();
}

TEST(DspTransformBits, EverySizeAndDirectionGivesThePlainAlgorithmsBits) {
  check_every_size("default");
#ifdef ANALYZER_REAL48
  lanes48::set_enabled(false);
  check_every_size("scalar");
  lanes48::set_enabled(true);
#endif
}

}  // namespace
}  // namespace dsp_test
