// The display kinds and what each one shows: one table, so that the status
// line, the marker keys, the clicks and the redraw all agree on a kind.
#include <iterator>

#include "display/display.h"
#include "display/private/kind_draws.h"
#include "display/private/marker_fit.h"
#include "dsp/dsp.h"

namespace display {

DisplayKind display_kind = DisplayKind::impulse;

namespace {

using console::PlotBand;
using console::PlotClicks;
constexpr MarkerSet kNoMarkers = MarkerSet::none, kTime = MarkerSet::time,
                    kFrequency = MarkerSet::frequency, kImpedance = MarkerSet::impedance;
constexpr LevelShown kNoLevel = LevelShown::none, kTimeGain = LevelShown::time_gain,
                     kFrequencyGain = LevelShown::frequency_gain;
constexpr PlotClicks kNoClicks{false, PlotBand::none, PlotBand::none};
constexpr PlotClicks kEdgesOnly{false, PlotBand::none, PlotBand::full};
constexpr PlotClicks kLowerBand{true, PlotBand::lower, PlotBand::none};
constexpr PlotClicks kLowerBandAndEdges{true, PlotBand::lower, PlotBand::lower};
constexpr PlotClicks kFullPlot{true, PlotBand::full, PlotBand::full};

constexpr bool kOverlay = true, kSingle = false;
constexpr bool kFrequencyAxis = true, kNoFrequencyAxis = false;

// By kind, from 1: status markers, level, marker keys, clicks, frequency
// markers after a redraw, one full plot, overlay, the redraw, the markers'
// fit, a frequency axis. The waterfall is never redrawn.
constexpr DisplayKindTraits kTraits[] = {
    {kTime, kTimeGain, kTime, kLowerBand, false, false, kSingle, draw_impulse_display,
     fit_time_markers, kNoFrequencyAxis},
    {kFrequency, kFrequencyGain, kFrequency, kLowerBandAndEdges, true, false, kSingle,
     draw_time_and_response, fit_time_and_response_markers, kFrequencyAxis},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, kSingle,
     draw_frequency_response, fit_present_response_markers, kFrequencyAxis},
    // The waterfall.
    {kNoMarkers, kFrequencyGain, kNoMarkers, kNoClicks, false, false, kSingle, nullptr, nullptr,
     kFrequencyAxis},
    {kImpedance, kNoLevel, kImpedance, kFullPlot, false, true, kSingle, draw_impedance_display,
     fit_impedance_markers, kFrequencyAxis},
    {kNoMarkers, kNoLevel, kFrequency, kFullPlot, true, false, kSingle, draw_driver_data,
     fit_driver_data_markers, kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kNoClicks, false, false, kSingle, draw_cal_curve,
     fit_cal_curve_markers, kFrequencyAxis},
    {kNoMarkers, kFrequencyGain, kNoMarkers, kNoClicks, false, false, kSingle, draw_merge_previews,
     nullptr, kFrequencyAxis},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, kSingle,
     draw_merge_and_magnitude, fit_present_response_markers, kFrequencyAxis},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, kSingle, draw_merge_and_phase,
     fit_present_response_markers, kFrequencyAxis},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, false, false, kSingle,
     draw_transfer_product, fit_transfer_product_markers, kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kSingle, draw_mic_curve,
     fit_mic_curve_markers, kFrequencyAxis},
    // The overlays show no markers; the traces are other data than the markers
    // point into. The files redraw them, reading their traces again.
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kOverlay, nullptr, nullptr,
     kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kOverlay, nullptr, nullptr,
     kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kOverlay, nullptr, nullptr,
     kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kOverlay, nullptr, nullptr,
     kFrequencyAxis},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, kOverlay, nullptr, nullptr,
     kNoFrequencyAxis},
};
static_assert(std::size(kTraits) == static_cast<std::size_t>(DisplayKind::overlay_time));

}  // namespace

const DisplayKindTraits& traits_of(DisplayKind kind) {
  const int index = static_cast<int>(kind) - 1;
  static constexpr DisplayKindTraits kNothing{kNoMarkers, kNoLevel, kNoMarkers, kNoClicks, false,
                                              false,      false,    nullptr,    nullptr,   false};
  if (index < 0 || index >= static_cast<int>(std::size(kTraits))) return kNothing;
  return kTraits[index];
}

const DisplayKindTraits& kind_traits() {
  return traits_of(display_kind);
}

void fit_markers(DisplayKind kind) {
  const DisplayKindTraits& traits = traits_of(kind);
  // The plots' spans end at the upper edge as the frame will show it.
  if (traits.frequency_axis) normalise_freq_range();
  if (traits.fit != nullptr) traits.fit();
}

DrawContext drawing_context() {
  return drawing_context(frequency_block, settings);
}

DrawContext drawing_context(const ComplexBlock& response, const MeasurementSettings& s) {
  return {display_kind,      time_block,       response, impedance_block,       cal_block,
          mic_table,         s,                view,     overlay,               frequency_axis(),
          spl_scaling_applies(s)};
}

void show_kind(DisplayKind kind) {
  display_kind = kind;
  if (kind_traits().frequency_axis) normalise_freq_range();
}

void fit_markers() {
  fit_markers(display_kind);
}

void choose_display(DisplayKind kind) {
  display_kind = kind;
  fit_markers(kind);
}

}  // namespace display
