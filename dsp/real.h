// The build's number type.
//
// `real` is how values are stored (blocks, settings); `wide` is what arithmetic
// is done in. analyzer87 stores 32-bit floats and computes in long double, as a
// coprocessor would; analyzer stores and computes the 48-bit software real.
#pragma once

#include <cmath>

#ifdef ANALYZER_REAL48
#include "dsp/wide48.h"
using real = Real48;
using wide = Wide48;
inline constexpr bool kReal48Build = true;
#else
using real = float;
using wide = long double;
inline constexpr bool kReal48Build = false;
#endif

// One spelling for leaving the number type, in both builds.
template <class T>
inline double to_double(T v) {
  return static_cast<double>(v);
}
