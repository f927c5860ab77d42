// The real transforms of the loop channel's correlation, planned once per
// size: the bit reversal and every stage's twiddles worked out in advance.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace soundcard {

class RealFft {
 public:
  explicit RealFft(std::size_t n);  // a power of two, at least 4
  std::size_t size() const { return 2 * half_; }
  // Bins 0..n/2 of n real samples.
  void forward(const std::vector<double>& x, std::vector<std::complex<double>>& spectrum) const;
  // The n real samples of bins 0..n/2 (the others their conjugates), times n.
  void inverse(const std::vector<std::complex<double>>& spectrum, std::vector<double>& x) const;

 private:
  void complex_fft(std::vector<std::complex<double>>& z, bool inverse) const;

  std::size_t half_;
  std::vector<std::size_t> reversed_;            // bit-reversed index of each of the n/2 points
  std::vector<std::complex<double>> stages_;     // e^(-j 2 pi k / len) for each stage's k < len/2
  std::vector<std::complex<double>> unpacking_;  // e^(-j 2 pi k / n), k < n/2
  mutable std::vector<std::complex<double>> work_;
};

}  // namespace soundcard
