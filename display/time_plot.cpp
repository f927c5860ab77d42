// The impulse display: the whole record in the lower band, the stretch
// between the markers enlarged in the upper band, and the trigger gauge.
#include <cmath>

#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kLowerCentre = 253, kUpperCentre = 111, kBandHeight = 140;

bool time_memory_hidden() {
  return overlay.active && overlay.trace_number == 1 && !overlay.memory_shown[kOverlayTime - 1];
}

}  // namespace

// After the record size shrank: marker 2 back to the record size, and marker 1
// kept below it so the zoom always has a stretch to show.
void fit_time_markers() {
  const int size = settings.record_size;
  if (settings.marker2 > size) settings.marker2 = static_cast<std::uint16_t>(size);
  if (settings.marker1 + 1 >= settings.marker2) {
    settings.marker1 = static_cast<std::uint16_t>(settings.marker2 > 2 ? settings.marker2 - 2 : 1);
  }
}

void draw_time_trace(int c, int h, int first, int last, double gain) {
  show_busy("PLOTTING");
  wide scaled_gain = gain;
  int offset = 0;
  if (overlay.active && overlay.trace_count > 0) {
    const int n = overlay.trace_count;
    offset = (h / (n + 1)) * (overlay.trace_index + 1) - h / 2;
    scaled_gain = scaled_gain / wide(n);
  }

  set_band_viewport(c, h);
  if (view.redraw_frame) screen::clear_region(kPlotFillSlot);
  draw_time_frame(c, h);
  if (view.redraw_frame) {
    draw_logo_box(c - h / 2, settings.time_calibrated != 0,
                  settings.time_input_code == input_mic_corrected);
    set_band_viewport(c, h);
  }

  if (!time_memory_hidden() && first >= 1 && last <= kMaxPoints && first <= last) {
    const int trace = trace_colour(overlay.trace_number);
    const wide half = wide(h) / wide(2);
    auto y_of = [&](int i) {
      return round_pixel(to_double(half * (wide(1) - scaled_gain * wide(time_block.sample[i])))) +
             offset;
    };
    screen::set_draw_colour(!overlay.active && first < settings.marker1 ? kHotkeySlot : trace);
    platform::move_to(0, y_of(first));
    const wide xscale = wide(kAxisPixels) / wide(last - first + 1);
    for (int i = first + 1; i <= last; ++i) {
      if (settings.marker1 <= i && i <= settings.marker2) {
        screen::set_draw_colour(trace);
      } else if (i > settings.marker2 && !overlay.active) {
        screen::set_draw_colour(kHotkeySlot);
      }
      platform::line_to(round_pixel(to_double(wide(i - first) * xscale)), y_of(i));
    }
  }

  screen::set_draw_colour(kTextSlot);
  if (overlay.active) display_kind = DisplayKind::overlay_time;
}

void draw_impulse_display() {
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();

  screen::forget_flags();
  draw_time_trace(kLowerCentre, kBandHeight, 1, settings.record_size, 1.0);
  if (marker_hooks.time_readout != nullptr) marker_hooks.time_readout();
  view.impulse_redraw_pending = false;
  draw_trigger_gauge();

  platform::set_viewport(0, 41, 639, 181);
  platform::clear_viewport();
  draw_time_trace(kUpperCentre, kBandHeight, settings.marker1, settings.marker2,
                  to_double(settings.time_gain));

  display_kind = DisplayKind::impulse;
  if (marker_hooks.draw_time_markers != nullptr) marker_hooks.draw_time_markers();
}

void draw_trigger_gauge() {
  platform::set_viewport(2, 183, 6, 323);
  if (!settings.trigger_on) {
    platform::clear_viewport();
    return;
  }
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, 4, 140);
  screen::set_draw_colour(kHotkeySlot);
  const wide level = settings.trigger_level;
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
  display_kind = DisplayKind::impulse;
  draw_status_line();
}

void show_time_view() {
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();
  draw_impulse_display();
}

}  // namespace display
