// The bit-reversal step of the radix-2 transform, on whatever the bins are.
#pragma once

#include <utility>

// Swaps x[i] and x[j] for the bit-reversed j of every i below it, as the
// transform's first step does: i = 0 .. n - 3, half_n = n / 2.
template <class T>
void bit_reverse(T* x, int n, int half_n) {
  int j = 0;
  for (int i = 0; i <= n - 3; ++i) {
    if (j > i) std::swap(x[i], x[j]);
    int m = half_n;
    while (m > 0 && j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
}
