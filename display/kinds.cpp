// The display kinds and what each one shows: one table, so that the status
// line, the marker keys, the clicks and the redraw all agree on a kind.
#include <iterator>

#include "display/display.h"
#include "display/private/kind_draws.h"
#include "display/private/marker_fit.h"
#include "dsp/dsp.h"

namespace display {

// Keeps the kind now on screen and looks up in one constant table what a kind shows, which clicks
// it takes and how it is redrawn and fitted. choose_display is the full switch: show_kind sets the
// kind, its click rules and, for a frequency axis, the range, and then fit_markers runs the kind's
// own fit function. drawing_context gathers the shared data blocks and settings under the current
// kind, so it has to be called after the kind and the range are settled.
DisplayKind display_kind = DisplayKind::impulse;

namespace {

using console::PlotBand;
using console::PlotClicks;
constexpr PlotClicks kEdgesOnly{.edge_band = PlotBand::full};
// Names no edge_band, so that field keeps its default; this is the one difference from
// kLowerBandAndEdges.
constexpr PlotClicks kLowerBand{.markers = true, .marker_band = PlotBand::lower};
constexpr PlotClicks kLowerBandAndEdges{
    .markers = true, .marker_band = PlotBand::lower, .edge_band = PlotBand::lower};
constexpr PlotClicks kFullPlot{
    .markers = true, .marker_band = PlotBand::full, .edge_band = PlotBand::full};

// The overlays show no markers; the traces are other data than the markers
// point into. The files redraw them (files::redraw_display), reading their
// traces again.
constexpr DisplayKindTraits kOverlay{
    .clicks = kEdgesOnly, .is_overlay = true, .frequency_axis = true};
constexpr DisplayKindTraits kTimeOverlay{.clicks = kEdgesOnly, .is_overlay = true};
// Differs from kOverlay only in its scale key, which gives the impedance overlays ohms per
// division.
constexpr DisplayKindTraits kImpedanceOverlay{.clicks = kEdgesOnly,
                                              .scale_key = ScaleKey::ohms_per_division,
                                              .is_overlay = true,
                                              .frequency_axis = true};

// By kind, from 1.
constexpr DisplayKindTraits kTraits[] = {
    // 1 impulse
    {.status_markers = MarkerSet::time,
     .level = LevelShown::time_gain,
     .marker_keys = MarkerSet::time,
     .clicks = kLowerBand,
     .gain_key = GainKey::time_gain,
     .redraw = draw_impulse_display,
     .fit = fit_time_markers},
    // 2 time_and_response
    {.status_markers = MarkerSet::frequency,
     .level = LevelShown::frequency_gain,
     .marker_keys = MarkerSet::frequency,
     .clicks = kLowerBandAndEdges,
     .gain_key = GainKey::replot,
     .smoothing_redraws = true,
     .redrawn_after_list = true,
     .freq_markers_after_redraw = true,
     .frequency_axis = true,

     .redraw = draw_time_and_response,
     .fit = fit_time_and_response_markers},
    // 3 response
    {.status_markers = MarkerSet::frequency,
     .level = LevelShown::frequency_gain,
     .marker_keys = MarkerSet::frequency,
     .clicks = kFullPlot,
     .gain_key = GainKey::replot,
     .smoothing_redraws = true,
     .redrawn_after_list = true,
     .freq_markers_after_redraw = true,
     .frequency_axis = true,

     .redraw = draw_frequency_response,
     .fit = fit_present_response_markers},
    // 4 waterfall: never redrawn
    {.level = LevelShown::frequency_gain, .gain_key = GainKey::plot_over, .frequency_axis = true},
    // 5 impedance
    {.status_markers = MarkerSet::impedance,
     .marker_keys = MarkerSet::impedance,
     .clicks = kFullPlot,
     .scale_key = ScaleKey::ohms_per_division,
     .redrawn_after_list = true,
     .one_full_plot = true,
     .frequency_axis = true,

     .redraw = draw_impedance_display,
     .fit = fit_impedance_markers},
    // 6 driver_data
    {.marker_keys = MarkerSet::frequency,
     .clicks = kFullPlot,
     .gain_key = GainKey::replot,
     .redrawn_after_list = true,
     .freq_markers_after_redraw = true,
     .frequency_axis = true,

     .redraw = draw_driver_data,
     .fit = fit_driver_data_markers},
    // 7 calibration
    {.gain_key = GainKey::replot,
     .redrawn_after_list = true,
     .frequency_axis = true,

     .redraw = draw_cal_curve,
     .fit = fit_cal_curve_markers},
    // 8 merge_previews
    {.level = LevelShown::frequency_gain,
     .gain_key = GainKey::replot,
     .redrawn_after_list = true,
     .frequency_axis = true,

     .redraw = draw_merge_previews},
    // 9 merge_and_magnitude
    {.status_markers = MarkerSet::frequency,
     .level = LevelShown::frequency_gain,
     .marker_keys = MarkerSet::frequency,
     .clicks = kFullPlot,
     .gain_key = GainKey::replot,
     .redrawn_after_list = true,
     .freq_markers_after_redraw = true,
     .frequency_axis = true,

     .redraw = draw_merge_and_magnitude,
     .fit = fit_present_response_markers},
    // 10 merge_and_phase
    {.status_markers = MarkerSet::frequency,
     .level = LevelShown::frequency_gain,
     .marker_keys = MarkerSet::frequency,
     .clicks = kFullPlot,
     .gain_key = GainKey::replot,
     .redrawn_after_list = true,
     .freq_markers_after_redraw = true,
     .frequency_axis = true,

     .redraw = draw_merge_and_phase,
     .fit = fit_present_response_markers},
    // 11 transfer_product
    {.status_markers = MarkerSet::frequency,
     .level = LevelShown::frequency_gain,
     .marker_keys = MarkerSet::frequency,
     .clicks = kFullPlot,
     .gain_key = GainKey::redraw,
     .smoothing_redraws = true,
     .redrawn_after_list = true,
     .frequency_axis = true,

     .redraw = draw_transfer_product,
     .fit = fit_transfer_product_markers},
    // 12 mic_curve
    {.clicks = kEdgesOnly,
     .redrawn_after_list = true,
     .frequency_axis = true,

     .redraw = draw_mic_curve,
     .fit = fit_mic_curve_markers},
    // 13 to 17: the overlays
    kOverlay,           // magnitude
    kOverlay,           // phase
    kImpedanceOverlay,  // impedance
    kImpedanceOverlay,  // impedance angle
    kOverlay,           // time
};
// traits_of indexes by the kind's number, so there must be as many rows as the last kind's number.
// The check covers the count alone: two swapped rows would still compile, so a new row has to
// stand at its kind's own position.
static_assert(std::size(kTraits) == static_cast<std::size_t>(DisplayKind::overlay_time));

}  // namespace

// Kinds count from 1 and the array from 0, so impulse reads row 0 and mic_curve, kind 12, reads
// row 11. A number outside the table, such as 0, gets a row of defaults. Both results have static
// storage, so a caller may hold the reference.
const DisplayKindTraits& traits_of(DisplayKind kind) {
  const int index = static_cast<int>(kind) - 1;
  static constexpr DisplayKindTraits kNothing{};
  if (index < 0 || index >= static_cast<int>(std::size(kTraits))) return kNothing;
  return kTraits[index];
}

// Looks up the kind at each call; a reference taken before show_kind still describes the old kind.
const DisplayKindTraits& kind_traits() {
  return traits_of(display_kind);
}

// Works on the kind passed in, which need not be the one on screen. The waterfall, merge_previews
// and the overlays name no fit function, so for them the null test skips that step.
void fit_markers(DisplayKind kind) {
  const DisplayKindTraits& traits = traits_of(kind);
  // The plots' spans end at the upper edge as the frame will show it.
  if (traits.frequency_axis) normalise_freq_range();
  if (traits.fit != nullptr) traits.fit();
}

DrawContext drawing_context() {
  return drawing_context(frequency_block, settings);
}

// Lets a caller put another response or other settings into the context while the rest comes from
// the shared state. The axis is asked for in this call, so normalise the range first, as
// redraw_display does; the spl flag follows s, not the global settings.
DrawContext drawing_context(const ComplexBlock& response, const MeasurementSettings& s) {
  return {.kind = display_kind,
          .time = time_block,
          .response = response,
          .impedance = impedance_block,
          .cal = cal_block,
          .mic = mic_table,
          .settings = s,
          .view = view,
          .overlay = overlay,
          .axis = frequency_axis(),
          .spl_scaling = spl_scaling_applies(s)};
}

void fit_markers() {
  fit_markers(display_kind);
}

// Changes the kind without fitting markers or redrawing. Assigning display_kind directly would
// leave the console hook with the previous kind's click bands.
void show_kind(DisplayKind kind) {
  display_kind = kind;
  console::hooks.plot_clicks = traits_of(kind).clicks;
  if (kind_traits().frequency_axis) normalise_freq_range();
}

// show_kind comes first so that the fit function runs with display_kind already set to the new
// kind. No redraw is called from here.
void choose_display(DisplayKind kind) {
  show_kind(kind);
  fit_markers(kind);
}

}  // namespace display
