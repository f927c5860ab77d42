// analyzer-convert: curves from other tools into the analyzer's files, and
// back. A frequency response (FRD: frequency, dB, phase) or an impedance
// (ZMA: frequency, ohm, phase) as text becomes a full frequency file (FR2) or
// a full impedance file (ZF2) that File, Retrieve and the overlays read; an
// FR2 or ZF2 becomes the text the analyzer's own export writes.
//
// The conversions work on text and bytes only; the program (run_convert)
// reads the input, and writes the output whole or not at all.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/codec.h"
#include "files/response_file.h"

namespace convert {

enum class CurveKind { frequency, impedance };

struct CurvePoint {
  double hz = 0;
  double value = 0;  // dB for a frequency response, ohms for an impedance
  double phase_deg = 0;
};

struct Curve {
  CurveKind kind = CurveKind::frequency;
  std::vector<CurvePoint> points;  // frequencies above 0, increasing
};

// Text as crossover and measurement tools write it: one point a line,
// fields apart by blanks, tabs, commas or semicolons; a line whose first field
// is not a number (a comment, a header) is skipped; a missing phase is 0; a
// line at 0 Hz is left out. Errors name the line.
files::Decoded<Curve> read_curve_text(std::string_view text, CurveKind kind);

// The bins a converted file gets.
struct Grid {
  int rate_hz = 61440;
  int points = 4096;
};
inline constexpr int kMinRateHz = 100;
inline constexpr int kMaxRateHz = 1000000;
bool valid_rate(long rate_hz);

// Samples the curve at bins 1..N/2: level (or the logarithm of the
// impedance) and unwrapped phase, each interpolated linearly in log frequency.
// Bins below the curve's first point take that point's level and phase, bins
// above its last point the last one's; the file's frequency edges are the
// curve's range, so plots and exports show only what the curve holds. Bin 0
// is zero, as every load makes it. Fails when no bin lies within the curve.
files::Decoded<files::SpectrumFile> curve_to_spectrum(const Curve& curve, const Grid& grid,
                                                      std::string_view title);

// The analyzer's own text export of a loaded file: FRD lines for the
// frequency layout, ZMA lines for the impedance layout, the bins between the
// file's frequency edges, the levels with the file's gain (or its sound
// pressure scaling) and the phases with its delay removed.
files::Decoded<std::string> spectrum_to_text(const files::SpectrumFile& file);

// The whole program: options, IN, OUT. Returns the exit code (0 done, 1 the
// conversion failed, 2 a bad command line); messages go to stderr.
int run_convert(std::span<const std::string_view> args);

// One conversion as the program makes it with no options: the host file `in`
// (FRD, ZMA, FR2 or ZF2) into the host file `out`, the extensions saying
// which, never over a file that is there. The message when nothing was
// written, else "".
std::string convert_file(const std::string& in, const std::string& out);

}  // namespace convert
