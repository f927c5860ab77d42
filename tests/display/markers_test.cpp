// The markers: readouts, the marker dialog driven by typed keys (fed through
// the playback buffer, as a macro would), clamping, and the flags and strip
// triangles on the screen.
#include <stdexcept>
#include <string>

#include "acquire/acquire.h"
#include "display/private/marker_entry.h"
#include "display_fixture.h"
#include "platform/host_setup.h"
#include "shell/shell.h"

namespace display_test {
namespace {

const std::string kRight = std::string(1, '\0') + "\x4D";
const std::string kCtrlRight = std::string(1, '\0') + "\x74";
const std::string kEsc = "\x1b";
const std::string kDeg(1, static_cast<char>(248));
const std::string kOhm(1, static_cast<char>(234));

std::string repeated(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

class Markers : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    platform::InputHooks hooks;
    // An entry waiting for a key that the test never typed would hang: fail instead.
    hooks.script_used_up = [] {
      throw std::runtime_error("the entry waited for a key nobody typed");
    };
    platform::input_configure({}, true, false, hooks);
    shell::install_hooks();
    screen::mouse.enabled = false;
    console::playback_buffer.clear();
    acquire::script_markers = {};
  }
  void TearDown() override {
    EXPECT_TRUE(console::playback_buffer.empty()) << "keys left over: the entry ended early";
    console::playback_buffer.clear();
    platform::input_configure({}, true, false, {});
  }
  static void press_marker_key(bool first, const std::string& keys) {
    console::playback_buffer = keys;
    display::marker_key(first);
  }
  // A 4096-point response at 61440 Hz: 15 Hz per bin, every bin usable.
  static void response_of_15_hz_bins() {
    frequency_block.rate_hz = 61440;
    frequency_block.point_count = 4096;
    settings.gate_length = 4096;
    for (int k = 1; k < 2048; ++k) frequency_block.bin[k] = {real(0.1), real(0)};
    update_magnitude_cache(frequency_block);
    settings.frequency_data_present = true;
  }
};

TEST_F(Markers, TimeReadoutShowsTheDelayAndDistanceBetweenTheMarkers) {
  settings.sample_rate_hz = 61440;
  settings.marker1 = 1;
  settings.marker2 = 345;
  time_block.sample[1] = 0.5;
  const std::string text = display::time_readout_text(display::drawing_context());
  EXPECT_EQ(text,
            "MKR1: 0.000msec: 0.50000    \x7f= 5.59896msec (1.926m)   MKR2: 5.599msec: 0.00000");
  display::time_readout(display::drawing_context());
  EXPECT_TRUE(text_at(7, 334, text.substr(0, 20), 15));
}

TEST_F(Markers, TimeMarkerEntryByKeys) {
  struct Case {
    const char* what;
    bool first;
    std::string keys;
    int marker1, marker2;
  } cases[] = {
      {"Esc after cursor moves keeps the marker", true, kRight + kRight + kEsc, 100, 300},
      {"Enter takes the cursor", true, kRight + kRight + kCtrlRight + "\r", 112, 300},
      {"a typed sample number", true, "150\r", 150, 300},
      {"marker 1 must stay below marker 2 - 1", true, "299\r", 100, 300},
      {"marker 1 at least 1", true, "0\r", 100, 300},
      {"not a number", true, "12A\r", 100, 300},
      {"backspace edits the typed text", false, "4009\b\r", 100, 400},
      {"marker 2 at most the record size", false, "513\r", 100, 300},
      {"marker 2 above marker 1 + 1", false, "101\r", 100, 300},
      {"the cursor stays within the record", false, repeated(kCtrlRight, 22) + "\r", 100, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.marker1 = 100;
    settings.marker2 = 300;
    display::draw_impulse_display(display::drawing_context());
    press_marker_key(c.first, c.keys);
    EXPECT_EQ(settings.marker1, c.marker1);
    EXPECT_EQ(settings.marker2, c.marker2);
    EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
  }
  press_marker_key(true, "120\r");
  EXPECT_EQ(acquire::script_markers.left, 120) << "scripts measure from the left marker set here";
}

TEST_F(Markers, FrequencyMarkerTakesTypedFrequencies) {
  response_of_15_hz_bins();
  display::display_kind = display::DisplayKind::response;
  press_marker_key(true, "1.5K\r");
  EXPECT_EQ(display::view.frequency_marker1, 100);
  press_marker_key(false, "1507\r");
  EXPECT_EQ(display::view.frequency_marker2, 100) << "the nearest bin";
  press_marker_key(false, "?\x1b");
  EXPECT_EQ(display::view.frequency_marker2, 100);
  press_marker_key(true, kRight + "\r");
  EXPECT_EQ(display::view.frequency_marker1, 101);
  EXPECT_EQ(display::freq_readout_text(display::drawing_context(), frequency_block).substr(0, 11),
            " 1515Hz: -2");
}

TEST_F(Markers, MarkersAreClampedToThePlottedBins) {
  response_of_15_hz_bins();
  display::set_frequency_edges(display::view.lower_edge_hz, 900);  // the last plotted bin is 60
  EXPECT_EQ(display::frequency_bin_span(display::drawing_context()).last, 60);
  display::display_kind = display::DisplayKind::response;
  press_marker_key(false, "5000\r");
  EXPECT_EQ(display::view.frequency_marker2, 60);
  press_marker_key(true, "1\r");
  EXPECT_EQ(display::view.frequency_marker1, 1) << "at least bin 1";

  impedance_block = frequency_block;
  display::display_kind = display::DisplayKind::impedance;
  press_marker_key(true, "1\r");
  EXPECT_EQ(display::view.impedance_marker1, 2) << "impedance markers start at bin 2";
  press_marker_key(false, "9K\r");
  EXPECT_EQ(display::view.impedance_marker2, 60);
  EXPECT_EQ(display::display_kind, display::DisplayKind::impedance);
}

TEST_F(Markers, FlagsAndTrianglesFollowTheMarker) {
  settings.marker1 = 100;
  settings.marker2 = 300;
  display::draw_impulse_display(display::drawing_context());  // samples 0: the flags point at y 253
  press_marker_key(true, "\r");  // marker 1's key: flags above the curve
  // The flag of marker 1 points at the curve; the triangle sits in the strip.
  const int a = display::time_strip_position(display::drawing_context(), 100);
  EXPECT_EQ(pixel(a + 7, 324), 14) << "triangle apex";
  EXPECT_EQ(pixel(a + 4, 329), 14) << "triangle base";
  const int x100 = 7 + static_cast<int>(std::lround(99 * 627.0 / 512));
  EXPECT_EQ(pixel(x100, 253), 15) << "flag tip on the curve";
  EXPECT_EQ(pixel(x100 - 3, 247), 15) << "flag triangle above the curve";

  press_marker_key(true, "200\r");
  const int x200 = 7 + static_cast<int>(std::lround(199 * 627.0 / 512));
  EXPECT_NE(pixel(x100 - 3, 247), 15) << "the old flag was taken off";
  EXPECT_EQ(pixel(x200 - 3, 247), 15);
  EXPECT_NE(pixel(a + 7, 324), 14) << "the old triangle was cleared";
  EXPECT_EQ(pixel(display::time_strip_position(display::drawing_context(), 200) + 7, 324), 14);
  EXPECT_EQ(count_slot(x100 - 3, 239, x100 + 4, 253, 15), 0);

  // Marker 2 draws its flags below the curve.
  press_marker_key(false, "400\r");
  const int x400 = 7 + static_cast<int>(std::lround(399 * 627.0 / 512));
  EXPECT_EQ(pixel(x400 - 3, 259), 15);
  EXPECT_EQ(count_slot(x200 - 3, 239, x200 + 4, 252, 15), 0) << "marker 1 now flagged below too";
}

// The dialog's cursor triangle, read while the dialog waits for its next key
// (the wait ends it with Esc).
struct CursorApex {
  static inline int red_at = -1;  // absolute x of the slot-12 apex in the strip, -1: none
  static void capture() {
    red_at = -1;
    for (int x = 0; x < 640 && red_at < 0; ++x)
      if (pixel(x, 324) == 12) red_at = x;
    console::playback_buffer = "\x1b";
  }
};

TEST_F(Markers, CursorTriangleIsRedWhereverTheCursorIs) {
  platform::InputHooks hooks;
  hooks.script_used_up = CursorApex::capture;
  platform::input_configure({}, true, false, hooks);

  // A frequency cursor points at its axis pixel: one column left of a marker
  // triangle at the same bin.
  response_of_15_hz_bins();
  display::display_kind = display::DisplayKind::response;
  press_marker_key(true, kRight);  // marker 1 at bin 5, the cursor at bin 6
  EXPECT_EQ(CursorApex::red_at, display::freq_x(display::frequency_axis(), 6 * 15.0) + 7);
  EXPECT_EQ(display::bin_cursor_strip_position(display::drawing_context(), frequency_block, 6),
            display::bin_strip_position(display::drawing_context(), frequency_block, 6) - 1);

  // The first sample of a long record sits left of the strip's origin; the
  // cursor there is still drawn, and red.
  settings.record_size = 4096;
  settings.marker1 = 2;
  settings.marker2 = 300;
  display::display_kind = display::DisplayKind::impulse;
  display::draw_impulse_display(display::drawing_context());
  press_marker_key(true, std::string(1, '\0') + "\x4B");  // Left: sample 1
  EXPECT_EQ(display::time_strip_position(display::drawing_context(), 1), -1);
  EXPECT_EQ(CursorApex::red_at, 6);
  EXPECT_EQ(settings.marker1, 2) << "Esc keeps the marker";
}

TEST_F(Markers, SizeChangedMarkRedrawsTheImpulseDisplayFirst) {
  settings.marker1 = 100;
  settings.marker2 = 512;
  display::draw_impulse_display(display::drawing_context());
  settings.record_size = 256;
  settings.marker2 = 256;
  display::impulse_display_outdated();
  display::draw_time_markers(display::drawing_context());
  EXPECT_FALSE(display::impulse_redraw_pending());
  // The lower band now shows 256 samples: marker 1's triangle moved accordingly.
  EXPECT_EQ(pixel(display::time_strip_position(display::drawing_context(), 100) + 7, 324), 14);
  EXPECT_EQ(display::time_strip_position(display::drawing_context(), 100), 244);
}

TEST_F(Markers, ImpedanceReadoutsGiveTheEquivalentCircuits) {
  // Bin 10 at omega 1000 rad/s; z = (0.6 +- 0.3j) of the 10 ohm reference: 6 +- 3j ohms.
  impedance_block.point_count = 4096;
  impedance_block.rate_hz = real(1000.0 / (2 * 3.14159265358979323846) * 4096 / 10);
  impedance_block.bin[10] = {real(0.6), real(0.3)};
  impedance_block.bin[20] = {real(0.6), real(-0.3)};
  EXPECT_EQ(display::impedance_cursor_readout(display::drawing_context(), 10),
            "159.2Hz: Z=6.71,26.6" + kDeg + "(6.0000" + kOhm + " + 3.000mH)or(7.5000" + kOhm +
                " || 15.00mH)");
  impedance_block.bin[10] = {real(0.6), real(-0.3)};
  EXPECT_EQ(display::impedance_cursor_readout(display::drawing_context(), 10),
            "159.2Hz: Z=6.71, -27" + kDeg + "(6.0000" + kOhm + " + 333.3uF)or(7.5000" + kOhm +
                " || 66.67uF)");
  // Reactances of opposite sign at the markers: the resonance estimate between them.
  impedance_block.bin[10] = {real(0.6), real(0.3)};
  display::view.impedance_marker1 = 10;
  display::view.impedance_marker2 = 20;
  EXPECT_EQ(display::impedance_readout_text(display::drawing_context()),
            "159.2Hz: Z=6.71, 26.6" + kDeg +
                "            f0= 225.1            318.3Hz: Z=6.71,  -27" + kDeg);
  impedance_block.bin[20] = {real(0.6), real(0.3)};
  EXPECT_EQ(display::impedance_readout_text(display::drawing_context()).find("f0="),
            std::string::npos);
  EXPECT_EQ(display::impedance_readout_text(display::drawing_context()).size(), 78u);
}

}  // namespace
}  // namespace display_test
