// The merge plots: the joined curve of the merge buffer, alone or previewed
// with the response pasted or summed in, beside the response itself.
#include <cmath>

#include "display/display.h"
#include "display/private/kind_draws.h"
#include "display/private/plot_area.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kUpperCentre = 111, kLowerCentre = 253, kBandHeight = 140;
constexpr int kFullCentre = 182, kFullHeight = 282;
constexpr double kTopShownHz = 20000;

// What kind 8 redraws: the last view of the merge buffer alone.
MergeView last_view = MergeView::both;

int magnitude_y(int db_per_division, int h, WideComplex v) {
  using std::fabs;
  using std::log10;
  wide level = -100;
  if (!(fabs(v.re) + fabs(v.im) < wide(0.0001)))
    level = wide(10) * log10(v.re * v.re + v.im * v.im);
  return level_y(db_per_division, h, level);
}

void draw_merge_curve(const DrawContext& ctx, const MergeCurve& curve, int h, bool magnitude) {
  screen::set_draw_colour(trace_colour(1));
  CurvePen pen;
  for (int i = 0; i < curve.count; ++i) {
    const MergePoint& p = curve.point[i];
    const wide f = p.f_hz;
    if (f > wide(kTopShownHz)) continue;
    const WideComplex v = widen(p.value);
    pen.to(freq_x(ctx.axis, to_double(f)), magnitude ? magnitude_y(ctx.view.db_per_division, h, v)
                                                     : phase_y(h, phase_degrees(v, f, 0)));
  }
  screen::set_draw_colour(kTextSlot);
}

// A composed merge curve with its frame in the band (c, h), titled "MERGED
// DATA" or, for a preview with the response, "**preview**".
void draw_merge(const DrawContext& ctx, const MergeCurve& curve, bool preview, bool magnitude,
                int c, int h) {
  show_busy("PLOTTING");
  if (magnitude) {
    draw_level_frame(ctx, c, h);
  } else {
    draw_phase_frame(ctx, c, h);
  }
  draw_logo_box(c - h / 2, false, false);
  set_band_viewport(c, h);
  screen::set_draw_colour(kHotkeySlot);
  platform::out_text_xy(260, 10, preview ? "**preview**" : "MERGED DATA");
  draw_merge_curve(ctx, curve, h, magnitude);
}

// The merge buffer alone, composed afresh (composing it changes nothing but the curve).
const MergeCurve& merged_data() {
  merge_compose(false, true, false);
  return merge_curve;
}

void draw_merge_view(const DrawContext& ctx, MergeView v) {
  clear_plot_area();
  const MergeCurve& curve = merged_data();
  switch (v) {
    case MergeView::magnitude:
    case MergeView::angle:
      draw_merge(ctx, curve, false, v == MergeView::magnitude, kFullCentre, kFullHeight);
      break;
    case MergeView::both:
      draw_merge(ctx, curve, false, true, kUpperCentre, kBandHeight);
      draw_merge(ctx, curve, false, false, kLowerCentre, kBandHeight);
      break;
    case MergeView::magnitude_and_response:
      draw_merge(ctx, curve, false, true, kUpperCentre, kBandHeight);
      if (ctx.settings.frequency_data_present)
        plot_magnitude(ctx, memory_response(ctx), kLowerCentre, kBandHeight);
      break;
    case MergeView::angle_and_response:
      draw_merge(ctx, curve, false, false, kUpperCentre, kBandHeight);
      if (ctx.settings.frequency_data_present)
        plot_phase(ctx, memory_response(ctx), kLowerCentre, kBandHeight);
      break;
  }
}

}  // namespace

void draw_merge_previews(const DrawContext& ctx) {
  draw_merge_view(ctx, last_view);
}

void draw_merge_and_magnitude(const DrawContext& ctx) {
  draw_merge_view(ctx, MergeView::magnitude_and_response);
}

void draw_merge_and_phase(const DrawContext& ctx) {
  draw_merge_view(ctx, MergeView::angle_and_response);
}

// The views with the response are kinds of their own, which end with the
// frequency markers as their redraw does; the others are what kind 8 shows again.
void show_merge_view(MergeView v) {
  switch (v) {
    case MergeView::magnitude_and_response:
      show_kind(DisplayKind::merge_and_magnitude);
      break;
    case MergeView::angle_and_response:
      show_kind(DisplayKind::merge_and_phase);
      break;
    default:
      show_kind(DisplayKind::merge_previews);
      last_view = v;
      break;
  }
  redraw_display();
}

void show_merge_preview(bool paste, bool magnitude) {
  show_kind(DisplayKind::merge_previews);
  clear_plot_area();
  merge_compose(true, paste, false);
  draw_merge(drawing_context(), merge_curve, true, magnitude, kFullCentre, kFullHeight);
}

void show_merge_fix(bool paste) {
  show_kind(DisplayKind::merge_previews);
  last_view = MergeView::both;
  clear_plot_area();
  merge_compose(true, paste, true);
  draw_merge(drawing_context(), merge_curve, false, true, kUpperCentre, kBandHeight);
  if (paste) merge_adjust_crossover();
  merge_compose(false, paste, false);
  draw_merge(drawing_context(), merge_curve, false, false, kLowerCentre, kBandHeight);
}

}  // namespace display
