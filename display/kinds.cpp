// The display kinds and what each one shows: one table, so that the status
// line, the marker keys, the clicks and the redraw all agree on a kind.
#include <iterator>

#include "display/display.h"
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

void show_frequency_response() {
  show_response(frequency_block);
}
void show_merge_and_magnitude() {
  show_merge_view(MergeView::magnitude_and_response);
}
void show_merge_and_phase() {
  show_merge_view(MergeView::angle_and_response);
}

// By kind, from 1: status markers, level, marker keys, clicks, frequency
// markers after a redraw, one full plot, the redraw. The waterfall is never
// redrawn.
constexpr DisplayKindTraits kTraits[] = {
    {kTime, kTimeGain, kTime, kLowerBand, false, false, draw_impulse_display},
    {kFrequency, kFrequencyGain, kFrequency, kLowerBandAndEdges, true, false,
     show_time_and_response},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, show_frequency_response},
    {kNoMarkers, kFrequencyGain, kNoMarkers, kNoClicks, false, false, nullptr},  // waterfall
    {kImpedance, kNoLevel, kImpedance, kFullPlot, false, true, show_impedance},
    {kNoMarkers, kNoLevel, kFrequency, kFullPlot, true, false, show_driver_data},
    {kNoMarkers, kNoLevel, kNoMarkers, kNoClicks, false, false, show_cal_curve},
    {kNoMarkers, kFrequencyGain, kNoMarkers, kNoClicks, false, false, redraw_merge_previews},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, show_merge_and_magnitude},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, true, false, show_merge_and_phase},
    {kFrequency, kFrequencyGain, kFrequency, kFullPlot, false, false, show_transfer_product},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, show_mic_curve},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, redraw_overlay},  // overlays
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, redraw_overlay},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, redraw_overlay},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, redraw_overlay},
    {kNoMarkers, kNoLevel, kNoMarkers, kEdgesOnly, false, false, redraw_overlay},
};
static_assert(std::size(kTraits) == static_cast<std::size_t>(DisplayKind::overlay_time));

}  // namespace

const DisplayKindTraits& traits_of(DisplayKind kind) {
  const int index = static_cast<int>(kind) - 1;
  static constexpr DisplayKindTraits kNothing{kNoMarkers, kNoLevel, kNoMarkers, kNoClicks,
                                              false,      false,    nullptr};
  if (index < 0 || index >= static_cast<int>(std::size(kTraits))) return kNothing;
  return kTraits[index];
}

const DisplayKindTraits& kind_traits() {
  return traits_of(display_kind);
}

}  // namespace display
