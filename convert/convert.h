// analyzer-convert: curves from other tools into the analyzer's files, and
// back. A frequency response (FRD: frequency, dB, phase) or an impedance
// (ZMA: frequency, ohm, phase) as text becomes a full frequency file (FR2) or
// a full impedance file (ZF2) that File, Retrieve and the overlays read; an
// FR2 or ZF2 becomes the text the analyzer's own export writes.
//
// The conversions work on text and bytes only; convert_file reads the input,
// and writes the output whole or not at all.
#pragma once

#include <optional>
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
  bool has_phase = true;           // false: no line gave one, the phases are 0
  std::vector<std::string> notes;  // what the reader took on its own judgement
};

// Text as crossover and measurement tools write it: one point a line,
// fields apart by blanks, tabs, commas or semicolons; a line whose first field
// is not a number (a comment, a header) is skipped, and so is a line before
// the first data line that does not read as one ("1 m, 2.83 V", with a note);
// a line at 0 Hz is left out. Either every line has its phase or none has.
// Errors name the line.
files::Decoded<Curve> read_curve_text(std::string_view text, CurveKind kind);

inline constexpr int kMinRateHz = 100;
inline constexpr int kMaxRateHz = 1000000;
inline constexpr int kHighRateHz = 61440;
inline constexpr int kLowRateHz = 1920;
// The bins a converted file gets.
struct Grid {
  int rate_hz = kHighRateHz;
  int points = 4096;
};
bool valid_rate(long rate_hz);

// The rate a curve gets when none is asked for: the low rate for an impedance
// whose resonance (its highest peak between two lower points) lies below
// 200 Hz, where the high rate's bins are too coarse for a fit; else the high
// rate. `why` tells the choice.
int chosen_rate_hz(const Curve& curve, std::string& why);

// Where a response's levels are put so that the plot shows them with its
// default scales (5 dB a division, the top grid line 0 dB, or 87 dB SPL under
// SPL scaling; the band reaches a division above it and three below).
enum class Levels { automatic, spl, db };
struct LevelPlacement {
  bool spl = false;     // the levels are dB SPL: the file is marked SPL data
  double shift_db = 0;  // every level is shown this much lower (0: as it is)
  CurvePoint loudest;   // the point the placement went by
};
// Levels in dB SPL when asked, or (automatic) when the loudest point between
// 20 Hz and 20 kHz is 30 dB or more (the lowest SPL reference the analyzer
// takes). The shift is the one asked for, or 0 when the loudest point lies in
// the band's top three divisions, else the multiple of 10 dB that brings it
// there.
LevelPlacement place_levels(const Curve& curve, Levels levels,
                            std::optional<double> shift_db = std::nullopt);

// What a converted file carries beside its bins.
struct FileSetup {
  Grid grid;
  std::string title;
  LevelPlacement levels;        // a frequency response's
  DriverSettings driver_setup;  // an impedance's Thiele/Small setup
};

// Samples the curve at bins 1..N/2: level (or the logarithm of the
// impedance) and unwrapped phase, each interpolated linearly in log frequency.
// Bins below the curve's first point take that point's level and phase, bins
// above its last point the last one's; the file's frequency edges are the
// curve's range. A curve without phases gets the minimum phase of its
// magnitude. Bin 0 is zero, as every load makes it. Fails when no bin lies
// within the curve.
files::Decoded<files::SpectrumFile> curve_to_spectrum(const Curve& curve, const FileSetup& setup);

// The analyzer's own text export of a file just retrieved: FRD lines for the
// frequency layout, ZMA lines for the impedance layout, exactly as File, Save,
// Ascii writes them after File, Retrieve of the same file.
files::Decoded<std::string> spectrum_to_text(const files::SpectrumFile& file);

// One conversion, as the command line asks for it.
struct Request {
  std::string in, out;  // host paths
  // What IN holds when its extension does not say (a tool's .txt).
  std::optional<CurveKind> from;
  // Text input only:
  std::optional<int> rate_hz, points;
  std::optional<std::string> title;
  Levels levels = Levels::automatic;
  std::optional<double> shift_db;
  std::optional<double> added_mass_g, diameter_cm, dc_resistance_ohms, box_volume_l;
  bool force = false;  // replace an existing OUT
};

struct Outcome {
  std::string error;               // empty when OUT was written
  bool bad_request = false;        // the request itself was wrong (not the files)
  std::vector<std::string> notes;  // what the user should know, written or not
  bool ok() const { return error.empty(); }
};

// The library's entry: converts IN to OUT as the request says. The messages
// name the file (and the line) at fault, without the program's name.
Outcome convert_file(const Request& request);

// The whole program: options, IN, OUT. Returns the exit code (0 done, 1 the
// conversion failed, 2 a bad command line); messages go to stderr.
int run_convert(std::span<const std::string_view> args);

}  // namespace convert
