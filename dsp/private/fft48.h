// The radix-2 transform of the `analyzer` build, bit for bit the plain one.
#pragma once

#ifdef ANALYZER_REAL48

#include <vector>

#include "dsp/blocks.h"

// In place over x[0 .. n - 1], n a power of two from 4 to 4096; `sine` holds
// sin(k * 2 pi / n) for k = 0 .. n/4 as the plain transform takes it.
void transform48(Complex* x, int n, bool inverse, const std::vector<wide>& sine);

#endif
