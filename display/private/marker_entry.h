// The markers of every display kind: the strip under the plots, the flags on
// the curves, the readout line, the cursor readouts, and the dialog that the
// 5:MKR1 and 6:MKR2 keys open.
#pragma once

#include <string>
#include <string_view>

#include "display/display.h"
#include "dsp/dsp.h"

namespace display {

// Position in the marker strip of the markers of each kind (kNoStripPosition
// when off the strip).
inline constexpr int kNoStripPosition = 2000;
int time_strip_position(const DrawContext& ctx, int sample);
int bin_strip_position(const DrawContext& ctx, const ComplexBlock& block, int bin);
// The strip position of the dialog's cursor at a bin: on the axis pixel itself,
// one column left of a marker's triangle at the same bin.
int bin_cursor_strip_position(const DrawContext& ctx, const ComplexBlock& block, int bin);
void draw_strip_triangle(int position);   // a marker, slot 14
void draw_cursor_triangle(int position);  // the moving cursor, slot 12

void draw_time_markers(const DrawContext& ctx);
void draw_freq_markers(const DrawContext& ctx);
void draw_impedance_markers(const DrawContext& ctx);  // display kind 5

// The markers and readouts of a drawing (its context's markers and data).

// The readout line under the plots. The frequency readout gives a block's
// levels and phases at the frequency markers: nothing for the microphone
// curve, unsmoothed for the calibration curve.
void time_readout(const DrawContext& ctx);
void freq_readout(const DrawContext& ctx, const ComplexBlock& block, CurveKind kind);
void impedance_readout(const DrawContext& ctx);
std::string time_readout_text(const DrawContext& ctx);
// What the frequency readout shows, worked out once for the line and the
// results stream: each marker's frequency, level and phase, and the ratio.
struct FreqReadout {
  wide hz1, db1, deg1, delta_db, hz2, db2, deg2;
  bool spl;  // the levels are dB SPL
};
std::string freq_readout_text(const DrawContext& ctx, const ComplexBlock& block,
                              bool smoothed = true);
std::string impedance_readout_text(const DrawContext& ctx);

// The live readouts of the point under the cursor (the prompt line).
std::string time_cursor_readout(const DrawContext& ctx, int sample);
std::string freq_cursor_readout(const DrawContext& ctx, int bin);
std::string impedance_cursor_readout(const DrawContext& ctx, int bin);

// The same readouts as lines of the results stream, each time one is shown.
void report_time_readout(const DrawContext& ctx);
// The levels and phases of a response or of the calibration curve.
void report_freq_readout(const DrawContext& ctx, const ComplexBlock& block, const FreqReadout& r);
void report_impedance_readout(const DrawContext& ctx);
void report_time_cursor(const DrawContext& ctx, int sample);
void report_bin_cursor(const DrawContext& ctx, bool impedance,
                       int bin);  // the frequency or impedance cursor

// The bins a curve of the block covers, as the plots clamp their markers.
struct BinSpan {
  int first = 1;
  int last = 1;
};
BinSpan frequency_bin_span(const DrawContext& ctx);
BinSpan impedance_bin_span(const DrawContext& ctx);

// The dialog: the user moves a cursor (arrow keys, mouse) or types a sample
// number or a frequency ("1.5K"); Esc keeps `value`. Returns the new value.
int marker_entry(const DrawContext& ctx, std::string_view prompt, int value);

}  // namespace display
