// A radix-2 transform of half the length carries a real signal: the even
// samples as its real parts, the odd ones as its imaginary parts, and one
// pass of twiddles unpacks the two.
#include "soundcard/private/audio_fft.h"

#include <numbers>

namespace soundcard {

namespace {

using cd = std::complex<double>;

cd turn(double fraction) {
  return std::polar(1.0, -2 * std::numbers::pi * fraction);
}

}  // namespace

RealFft::RealFft(std::size_t n) : half_(n / 2), reversed_(n / 2), unpacking_(n / 2), work_(n / 2) {
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < half_) ++bits;
  for (std::size_t i = 0; i < half_; ++i) {
    std::size_t r = 0;
    for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = r;
  }
  for (std::size_t len = 2; len <= half_; len *= 2) {
    for (std::size_t k = 0; k < len / 2; ++k)
      stages_.push_back(turn(static_cast<double>(k) / static_cast<double>(len)));
  }
  for (std::size_t k = 0; k < half_; ++k)
    unpacking_[k] = turn(static_cast<double>(k) / static_cast<double>(n));
}

void RealFft::complex_fft(std::vector<cd>& z, bool inverse) const {
  for (std::size_t i = 0; i < half_; ++i) {
    if (i < reversed_[i]) std::swap(z[i], z[reversed_[i]]);
  }
  const double sign = inverse ? -1 : 1;  // the inverse turns the other way
  const cd* w = stages_.data();
  for (std::size_t len = 2; len <= half_; len *= 2) {
    const std::size_t h = len / 2;
    for (std::size_t i = 0; i < half_; i += len) {
      cd* a = z.data() + i;
      cd* b = a + h;
      for (std::size_t k = 0; k < h; ++k) {
        // The product written out: std::complex's checks for infinities
        // cost more than the butterfly itself.
        const double wr = w[k].real(), wi = sign * w[k].imag();
        const double re = b[k].real() * wr - b[k].imag() * wi;
        const double im = b[k].real() * wi + b[k].imag() * wr;
        b[k] = cd(a[k].real() - re, a[k].imag() - im);
        a[k] = cd(a[k].real() + re, a[k].imag() + im);
      }
    }
    w += h;
  }
}

void RealFft::forward(const std::vector<double>& x, std::vector<cd>& spectrum) const {
  for (std::size_t k = 0; k < half_; ++k) work_[k] = cd(x[2 * k], x[2 * k + 1]);
  complex_fft(work_, false);
  spectrum.resize(half_ + 1);
  for (std::size_t k = 0; k <= half_; ++k) {
    const cd a = work_[k % half_], b = std::conj(work_[(half_ - k) % half_]);
    const cd even = (a + b) * 0.5, odd = (a - b) * cd(0, -0.5);
    spectrum[k] = even + (k < half_ ? unpacking_[k] : cd(-1, 0)) * odd;
  }
}

void RealFft::inverse(const std::vector<cd>& spectrum, std::vector<double>& x) const {
  for (std::size_t k = 0; k < half_; ++k) {
    const cd a = spectrum[k], b = std::conj(spectrum[half_ - k]);
    work_[k] = (a + b) + cd(0, 1) * ((a - b) * std::conj(unpacking_[k]));
  }
  complex_fft(work_, true);
  x.resize(2 * half_);
  for (std::size_t i = 0; i < half_; ++i) {
    x[2 * i] = work_[i].real();
    x[2 * i + 1] = work_[i].imag();
  }
}

}  // namespace soundcard
