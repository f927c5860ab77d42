// Pixel arithmetic shared by the plots.
#pragma once

#include <cmath>

namespace display {

// Far enough outside every viewport to be clipped, small enough for any line.
inline constexpr int kFarPixel = 30000;

// The nearest integer (halves away from zero); values far off the screen,
// infinities and NaN become a clipped coordinate instead of overflowing.
inline int round_pixel(double v) {
  if (std::isnan(v) || v > kFarPixel) return kFarPixel;
  if (v < -kFarPixel) return -kFarPixel;
  return static_cast<int>(std::lround(v));
}

}  // namespace display
