// The impulse display: the whole record in the lower band, the stretch
// between the markers enlarged in the upper band, and the trigger gauge.
#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "display/private/marker_entry.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kLowerCentre = 253, kUpperCentre = 111, kBandHeight = 140;

// What the screen shows: 2:SIZE leaves the lower band showing the old record size.
bool impulse_outdated = false;

}  // namespace

// After the record size shrank: marker 2 back to the record size, and marker 1
// kept below it so the zoom always has a stretch to show.
void fit_time_markers() {
  const std::uint16_t size = settings.record_size;
  const std::uint16_t marker2 = std::min(settings.marker2_sample, size);
  std::uint16_t marker1 = settings.marker1_sample;
  if (marker1 + 1 >= marker2) marker1 = static_cast<std::uint16_t>(marker2 > 2 ? marker2 - 2 : 1);
  set_time_markers(marker1, marker2);
}

void draw_time_trace(const TimeTrace& trace, int c, int h, int first, int last, double gain,
                     const CurveStyle& style) {
  show_busy("PLOTTING");
  wide scaled_gain = gain;
  int offset = 0;
  if (style.overlay && style.stack_count > 0) {
    const int n = style.stack_count;
    offset = (h / (n + 1)) * (style.stack_index + 1) - h / 2;
    scaled_gain = scaled_gain / wide(n);
  }

  draw_time_frame(c, h, style.frame);
  if (style.frame) {
    draw_logo_box(c - h / 2, trace.calibrated, trace.mic_corrected);
    set_band_viewport(c, h);
  }

  if (style.curve && first >= 1 && last <= kMaxPoints && first <= last) {
    const int colour = trace_colour(style.trace);
    const wide half = wide(h) / wide(2);
    auto y_of = [&](int i) {
      return round_pixel(to_double(half * (wide(1) - scaled_gain * wide(trace.block.sample[i])))) +
             offset;
    };
    screen::set_draw_colour(!style.overlay && first < trace.marker1_sample ? kHotkeySlot : colour);
    platform::move_to(0, y_of(first));
    const wide xscale = wide(kAxisPixels) / wide(last - first + 1);
    for (int i = first + 1; i <= last; ++i) {
      if (trace.marker1_sample <= i && i <= trace.marker2_sample) {
        screen::set_draw_colour(colour);
      } else if (i > trace.marker2_sample && !style.overlay) {
        screen::set_draw_colour(kHotkeySlot);
      }
      platform::line_to(round_pixel(to_double(wide(i - first) * xscale)), y_of(i));
    }
  }

  screen::set_draw_colour(kTextSlot);
}

void impulse_display_outdated() {
  impulse_outdated = true;
}

bool impulse_redraw_pending() {
  return impulse_outdated;
}

void draw_impulse_display(const DrawContext& ctx) {
  const MeasurementSettings& s = ctx.settings;
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();

  const TimeTrace trace = memory_time_trace(ctx);
  screen::forget_flags();
  draw_time_trace(trace, kLowerCentre, kBandHeight, 1, s.record_size, 1.0);
  time_readout(ctx);
  impulse_outdated = false;
  draw_trigger_gauge(ctx);

  platform::set_viewport(0, 41, 639, 181);
  platform::clear_viewport();
  draw_time_trace(trace, kUpperCentre, kBandHeight, s.marker1_sample, s.marker2_sample,
                  to_double(s.time_gain));
  draw_time_markers(ctx);
}

void draw_trigger_gauge() {
  draw_trigger_gauge(drawing_context());
}

void draw_trigger_gauge(const DrawContext& ctx) {
  platform::set_viewport(2, 183, 6, 323);
  if (!ctx.settings.trigger_on) {
    platform::clear_viewport();
    return;
  }
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, 4, 140);
  screen::set_draw_colour(kHotkeySlot);
  const wide level = ctx.settings.trigger_level_counts;
  const int y = 70 - static_cast<int>(std::trunc(to_double(level / wide(2047) * wide(70))));
  platform::line(1, y, 3, y);
  screen::set_draw_colour(kTextSlot);
}

// Before the first record: the flags go, and with the trigger on the lower
// band waits empty for the triggered records.
void prepare_collect_screen() {
  screen::remove_marker_flags();
  screen::remove_cursor_flag();
  screen::forget_flags();
  clear_marker_strip();
  if (display_kind == DisplayKind::waterfall) {
    platform::set_viewport(0, 40, 639, 347);
    platform::clear_viewport();
  }
  if (settings.trigger_on) {
    platform::set_viewport(7, 183, 633, 323);
    screen::clear_region(kPlotFillSlot);
    screen::set_draw_colour(kGridSlot);
    platform::set_line_style(platform::solid_line);
    platform::rectangle(0, 0, 626, 140);
    draw_logo_box(183, false, false);
  }
  show_kind(DisplayKind::impulse);
  draw_status_line();
}

void show_time_view() {
  show_kind(DisplayKind::impulse);
  draw_impulse_display(drawing_context());
}

}  // namespace display
