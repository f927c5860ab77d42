// What the driver analysis draws: the fitted impedance over the measured one,
// the result box of the Thiele/Small runs, and the acoustic distance box.
#include <cmath>
#include <string>
#include <vector>

#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace driver {

namespace {

using std::sqrt;

// The full-height impedance band (centre, height) of the impedance display.
constexpr int kImpedanceCentre = 180, kImpedanceHeight = 281;
constexpr int kDashPoints = 8;  // the phase changes line style every 8 points

// The curve of bins 2 .. last of the impedance's upper half, skipping 7 Hz
// and below.
template <class ValueOfBin>
void draw_upper_half_curve(const display::DrawContext& ctx, int last, wide df_hz, bool dashed,
                           ValueOfBin y_of_bin) {
  // The curve reads bins half + 2 to half + last, so the caller has to keep last at or below half
  // - 1 to stay inside the N bins.
  const int half = ctx.impedance.point_count / 2;
  bool started = false;
  int points = 0;
  for (int i = 2; i <= last; ++i) {
    const wide f = wide(i) * df_hz;
    // The negated test also skips a frequency that is not a number, which no comparison would
    // accept.
    if (!(f > wide(7))) continue;
    // The style is chosen before the point is counted: points 0 to 7 are reached with solid
    // segments, 8 to 15 with the user pattern, 16 to 23 with solid ones again. Skipped bins do not
    // count.
    if (dashed)
      platform::set_line_style((points / kDashPoints) % 2 == 0 ? platform::solid_line
                                                               : platform::user_bit_line);
    ++points;
    const int x = display::freq_x(ctx.axis, to_double(f));
    const int y = y_of_bin(widen(ctx.impedance.bin[half + i]), f);
    // The first accepted point only places the pen; drawing to it would add a stray line from
    // wherever the pen stood.
    if (started) {
      platform::line_to(x, y);
    } else {
      platform::move_to(x, y);
      started = true;
    }
  }
  // A dashed curve can end in the middle of a patterned group, so the solid style is put back for
  // whatever is drawn next.
  platform::set_line_style(platform::solid_line);
}

std::string number(wide v, int width) {
  return screen::format_real(to_double(v), width);
}

// The box's last line when a run's fit cannot be stood behind, with the cure:
// the low rate's finer bins, or more points at the low rate.
struct FlagText {
  FitFlag flag;
  bool high_rate;
  const char* text;
};
// The rows are looked up by flag and rate together. FitFlag::none has no row, so an unflagged run
// finds no text.
constexpr FlagText kFlagTexts[] = {
    {FitFlag::unresolved, true, "  error! resonance below 6 bins: use the LOW rate (F3)"},
    {FitFlag::no_resonance, true, "  error! no resonance found: try the LOW rate (F3)"},
    {FitFlag::unresolved, false, "  error! resonance below 6 bins: use more points (F2)"},
    {FitFlag::no_resonance, false, "            error! no resonance found"},
};

// Returns null when no row matches, which the callers take as "no error line".
const char* flag_text(FitFlag flag, const RunData& run) {
  for (const FlagText& f : kFlagTexts)
    if (f.flag == flag && f.high_rate == run.high_rate) return f.text;
  return nullptr;
}

// The normal run's error wins; the loaded run's shows only when the normal run is not done or has
// no error text. The flag of a run that is not done is not consulted.
const char* run_flag_text(const DriverResults& r) {
  const char* normal = r.normal_done ? flag_text(r.normal_flag, r.normal_data) : nullptr;
  if (normal) return normal;
  return r.loaded_done ? flag_text(r.loaded_flag, r.loaded_data) : nullptr;
}

}  // namespace

// Builds the lines without drawing them. The positions are relative to the viewport
// draw_result_box sets, and which lines appear depends on which of the two runs are done.
std::vector<BoxText> result_box_texts() {
  const DriverResults& r = driver_results;
  const DriverSettings& s = driver_settings;
  const bool normal = r.normal_done, loaded = r.loaded_done, both = normal && loaded;
  const bool mass = s.vas_added_mass;
  const wide ref = settings.reference_resistor_ohms;
  std::vector<BoxText> t;
  if (normal) {
    t.push_back({78, 6,
                 "f  = " + number(r.fs_hz, 5) + " Hz   Q  = " + number(r.qts, 5) +
                     "    R  = " + number(r.re_ohm, 4) + (r.re_fixed ? "fixed" : "")});
    // Subscripts are a second text two pixels lower, its letters placed under the gaps left after
    // the symbols. With five-character numbers the second Q stands in column 16 and its t in
    // column 17, so changing a width or the spacing above means moving these letters too.
    t.push_back({78, 8, " s               t             e"});
    t.push_back({78, 26,
                 "Q  = " + number(r.qes, 5) + "      Q  = " + number(r.qms, 5) +
                     "    L  = " + number(r.le_mh, 4) + " mH"});
    t.push_back({78, 28, " e               m             e"});
    t.push_back({8, 36,
                 "TEST resistor=" + number(ref, 4) + " ohm," +
                     " effective dia.=" + number(s.diameter_in, 4) +
                     " inches, = " + number(wide(kCmPerInch) * wide(s.diameter_in), 4) + " cm"});
  } else {
    t.push_back({60, 36, "           TEST resistor = " + number(ref, 4) + " ohms"});
  }
  // V_as needs both runs, so until then this row names the run still to be made; with neither done
  // it stays empty.
  if (both) {
    t.push_back({12, 16,
                 "             V   = " + number(r.vas_ft3, 4) + " ft^3, = " +
                     number(wide(r.vas_ft3) / wide(kCubicFeetPerLitre), 4) + " litres"});
    t.push_back({12, 18, "              as"});
  } else if (loaded) {
    t.push_back({50, 16, "      STILL NEED TO RUN ON NORMAL CONE."});
  } else if (normal) {
    t.push_back({50, 16, "  STILL NEED TO RUN WITH MASS or BOX LOADING."});
  }
  if (loaded) {
    const std::string fsl = "f     = " + number(r.fs_loaded_hz, 5);
    // The loaded row describes the load by the present setting: grams and ounces for an added
    // mass, litres and cubic feet for a box.
    if (mass)
      t.push_back({34, 46,
                   fsl + ", mass added = " + number(s.added_mass_g, 4) + " grams, = " +
                       number(wide(kOuncesPerGram) * wide(s.added_mass_g), 4) + " ounces"});
    else
      t.push_back(
          {34, 46,
           fsl + ", box volume = " + number(wide(s.box_volume_ft3) / wide(kCubicFeetPerLitre), 4) +
               " litres, = " + number(s.box_volume_ft3, 4) + " ft^3"});
    t.push_back({34, 48, mass ? " s(m)" : " s(c)"});
  }
  // The bottom row holds one message: a run's error displaces the ratio or shift, which would rest
  // on that fit.
  const char* flagged = run_flag_text(r);
  if (flagged) {
    t.push_back({50, 56, flagged});
  } else if (both) {
    const wide fs = r.fs_hz, fsl = r.fs_loaded_hz;
    // Unflagged runs can still give no usable V_as, hence the separate check. A box shows (f_sl *
    // Q_es) / (f_s * Q_es loaded). A mass shows the drop in resonance: 40 Hz falling to 30 Hz
    // gives (1 - 30 / 40) * 100 = 25, printed after a fixed minus sign.
    if (!vas_known(r))
      t.push_back({50, 56, "                    error!"});
    else if (!mass)
      t.push_back({50, 56,
                   "          acoustic mass ratio =" +
                       number((fsl * wide(r.qes)) / (fs * wide(r.qes_loaded)), 4)});
    else
      t.push_back(
          {50, 56,
           "           frequency shift = -" + number((wide(1) - fsl / fs) * wide(100), 2) + "%"});
  }
  return t;
}

void show_fitted_curve() {
  display::fit_markers(display::DisplayKind::impedance);
  display::show_impedance();
  const display::DrawContext ctx = display::drawing_context();
  const ComplexBlock& z = ctx.impedance;
  const int n = z.point_count;
  // A block not yet used has a point count of -1; leaving here also keeps the division by n below
  // valid.
  if (n < 4) return;
  const wide rate = wide(z.rate_hz) >= wide(10000) ? wide(ctx.settings.high_rate_hz)
                                                   : wide(ctx.settings.low_rate_hz);
  // The bin width comes from the nominal rate in the settings, not the block's own. At the default
  // rates and 4096 points it is 15 Hz at the high rate and 0.46875 Hz at the low one.
  const wide df = rate / wide(n);
  const wide top_hz = wide(z.rate_hz) > wide(20000) ? wide(7000) : wide(250);
  int last = static_cast<int>(std::lround(to_double(top_hz / df)));
  // Keeps half + i at or below n - 1. With 15 Hz bins the 7000 Hz top gives bin 467, well under
  // the limit of 2047 for 4096 points.
  if (last > n / 2 - 1) last = n / 2 - 1;

  const int h = kImpedanceHeight;
  display::set_band_viewport(kImpedanceCentre, h);
  screen::set_draw_colour(display::kHighlightSlot);
  const wide full_scale = wide(4) * wide(ctx.view.ohms_per_division);
  const wide ref = ctx.settings.reference_resistor_ohms;
  draw_upper_half_curve(ctx, last, df, false, [&](WideComplex bin, wide) {
    // The bins hold impedance as a multiple of the reference resistor, so this product is in ohms.
    const wide ohms = sqrt(bin.re * bin.re + bin.im * bin.im) * ref;
    // Zero ohms lies at the bottom of the band and four divisions at its top. At 10 ohms per
    // division, 20 ohms gives 281 * (1 - 20 / 40) = 140.5 before rounding.
    return display::round_pixel(to_double(wide(h) * (wide(1) - ohms / full_scale)));
  });
  draw_upper_half_curve(ctx, last, df, true, [&](WideComplex bin, wide f) {
    const wide phi = phase_degrees(bin, f, wide(0));
    // Zero degrees lies at y = 140, +180 at 0 and -180 at 280; +90 degrees gives 70.
    return display::round_pixel(to_double(wide(h / 2) * (wide(1) - phi / wide(180))));
  });
  screen::set_draw_colour(display::kTextSlot);
}

void draw_result_box() {
  platform::set_viewport(68, 43, 570, 113);
  screen::clear_region(display::kPlotFillSlot);
  screen::set_draw_colour(display::kGridSlot);
  // The frame matches the viewport exactly: 570 - 68 = 502 and 113 - 43 = 70.
  platform::rectangle(0, 0, 502, 70);
  for (const BoxText& t : result_box_texts()) platform::out_text_xy(t.x, t.y, t.text);
  screen::set_draw_colour(display::kTextSlot);
  platform::set_viewport(0, 0, 639, 347);
  report_ts_result();
}

// The response is shown without the phase delay: the distance is the delay
// itself. A delay the record cannot tell is shown flagged on a second line.
void acoustic_distance() {
  display::fit_markers(display::DisplayKind::response);
  display::ResponseTrace response = display::memory_response(display::drawing_context());
  // Only this local trace loses its delay; the phase delay in the settings stays.
  response.delay_ms = 0;
  display::show_response(response);
  const wide impulse_ms = impulse_delay_ms(frequency_block);
  const wide excess = excess_delay_ms();
  const bool told = distance_told(excess, impulse_ms, frequency_block);

  constexpr int kLeft = 143, kTop = 60, kRight = 479, kLine = 12, kFlagLine = 10;
  // The box ends at 72, or at 82 when the second line is needed.
  const int bottom = kTop + kLine + (told ? 0 : kFlagLine);
  platform::set_viewport(kLeft, kTop, kRight, bottom);
  screen::clear_region(display::kPlotFillSlot);
  screen::set_draw_colour(display::kGridSlot);
  platform::rectangle(0, 0, kRight - kLeft, bottom - kTop);
  // Milliseconds times metres per second, over 1000, gives metres: at 340 m/s a delay of 1 ms
  // would be 0.34 m.
  const wide metres = excess * wide(kSpeedOfSoundMs) / wide(1000);
  platform::out_text_xy(4, 3,
                        "acoustic distance = " + number(metres * wide(100), 5) +
                            "cm = " + number(wide(kInchesPerMetre) * metres, 5) + "inches");
  if (!told) platform::out_text_xy(4, 3 + kFlagLine, " error! beyond this record: more points");
  screen::set_draw_colour(display::kTextSlot);
  platform::set_viewport(0, 0, 639, 347);
  // The box shows the number even when flagged, while the report writes it as unknown when told is
  // false.
  report_distance(excess, metres, told);
}

}  // namespace driver
