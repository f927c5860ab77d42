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

int magnitude_y(int h, WideComplex v) {
  using std::fabs;
  using std::log10;
  wide level = -100;
  if (!(fabs(v.re) + fabs(v.im) < wide(0.0001)))
    level = wide(10) * log10(v.re * v.re + v.im * v.im);
  return level_y(h, level);
}

void draw_merge_curve(int h, bool magnitude) {
  screen::set_draw_colour(trace_colour(1));
  CurvePen pen;
  for (int i = 0; i < merge_curve.count; ++i) {
    const MergePoint& p = merge_curve.point[i];
    const wide f = p.f_hz;
    if (f > wide(kTopShownHz)) continue;
    const WideComplex v = widen(p.value);
    pen.to(freq_x(to_double(f)),
           magnitude ? magnitude_y(h, v) : phase_y(h, phase_degrees(v, f, 0)));
  }
  screen::set_draw_colour(kTextSlot);
}

// One composed merge curve (merge_compose) with its frame in the band (c, h),
// titled "MERGED DATA" or, for a preview with the response, "**preview**".
void draw_merge(bool with_response, bool paste, bool magnitude, bool fix, int c, int h) {
  show_busy("PLOTTING");
  if (magnitude) {
    draw_level_frame(c, h);
  } else {
    draw_phase_frame(c, h);
  }
  draw_logo_box(c - h / 2, false, false);
  set_band_viewport(c, h);
  screen::set_draw_colour(kHotkeySlot);
  platform::out_text_xy(260, 10, !with_response || fix ? "MERGED DATA" : "**preview**");
  merge_compose(with_response, paste, fix);
  draw_merge_curve(h, magnitude);
}

void draw_merge_view(MergeView v) {
  clear_plot_area();
  switch (v) {
    case MergeView::magnitude:
    case MergeView::angle:
      draw_merge(false, true, v == MergeView::magnitude, false, kFullCentre, kFullHeight);
      break;
    case MergeView::both:
      draw_merge(false, true, true, false, kUpperCentre, kBandHeight);
      draw_merge(false, true, false, false, kLowerCentre, kBandHeight);
      break;
    case MergeView::magnitude_and_response:
      draw_merge(false, true, true, false, kUpperCentre, kBandHeight);
      if (settings.frequency_data_present)
        plot_magnitude(memory_response(), kLowerCentre, kBandHeight);
      break;
    case MergeView::angle_and_response:
      draw_merge(false, true, false, false, kUpperCentre, kBandHeight);
      if (settings.frequency_data_present) plot_phase(memory_response(), kLowerCentre, kBandHeight);
      break;
  }
}

}  // namespace

void draw_merge_previews() {
  draw_merge_view(last_view);
}

void draw_merge_and_magnitude() {
  draw_merge_view(MergeView::magnitude_and_response);
}

void draw_merge_and_phase() {
  draw_merge_view(MergeView::angle_and_response);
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
  draw_merge(true, paste, magnitude, false, kFullCentre, kFullHeight);
}

void show_merge_fix(bool paste) {
  show_kind(DisplayKind::merge_previews);
  last_view = MergeView::both;
  clear_plot_area();
  draw_merge(true, paste, true, true, kUpperCentre, kBandHeight);
  if (paste) merge_adjust_crossover();
  draw_merge(false, paste, false, false, kLowerCentre, kBandHeight);
}

}  // namespace display
