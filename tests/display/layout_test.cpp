/*
 * Checks the text rows at the top of the screen, the palette handling and the redraw dispatch by
 * changing the global settings and comparing strings, slots or pixels. Every test starts from the
 * fixture's reset, which leaves the complex blocks alone, so tests that fill those blocks empty
 * them again. The status line tests mostly read the composed text and need no drawing. The redraw
 * tests share helpers that put markers out of range, stand in for overlay files and copy the
 * global state. With these they check that drawing only reads that state, and that a show command
 * and a redraw of the same kind leave the same pixels.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display_fixture.h"

namespace display_test {
namespace {

using display::status_line_text;

// Fixed columns of the status line pieces.
struct Piece {
  // Both count characters, not pixels; on the screen a character is 8 pixels wide.
  std::size_t at, width;
};
// The pieces adjoin: each starts where the one before ends (0+7=7, 7+8=15, up to 43+7=50, where
// the name begins). Widening one piece means moving every later offset, including the 50 in
// name_piece().
constexpr Piece kSize{0, 7}, kRate{7, 8}, kInput{15, 8}, kMarkers{23, 13}, kWindow{36, 7},
    kLevel{43, 7};

// Composes the line anew on each call, so a test can change a setting and read the piece at once,
// without drawing.
std::string piece(Piece p) {
  return status_line_text().substr(p.at, p.width);
}
// Runs from column 50 to the end because the name has no fixed width. The result includes the
// blank that separates it from the level.
std::string name_piece() {
  return status_line_text().substr(50);
}

using StatusLine = DisplayTest;

TEST_F(StatusLine, StartUpDefaults) {
  // The one check of the whole joined line; the tests below cut it into pieces. The blanks count:
  // the markers fill columns 23 to 35 and the name's separator is column 50.
  EXPECT_EQ(status_line_text(), "  512  61.2kHz   MIC      1    512   NONE   1.0000 noname");
}

TEST_F(StatusLine, AcquisitionSettings) {
  settings.record_size = 4096;
  settings.rate_selection = 1;
  EXPECT_EQ(piece(kSize), " 4096  ");
  EXPECT_EQ(piece(kRate), "1.92kHz ");
  // Selection 7 stands for values above 2, which show the same text as 2. Each text is padded to 8
  // characters so that the markers stay at column 23.
  const std::pair<int, const char*> inputs[] = {
      {0, "  MIC   "}, {1, "PROBE1  "}, {2, "PROBE2  "}, {7, "PROBE2  "}};
  for (auto [input, text] : inputs) {
    settings.input_selection = static_cast<std::int16_t>(input);
    EXPECT_EQ(piece(kInput), text) << input;
  }
}

TEST_F(StatusLine, WindowNames) {
  // The last entry is for type 7, which has no name: seven blanks keep the level at column 43.
  const char* names[] = {" NONE  ", "BLACKMN", "HAMMING", "BINGHAM",
                         ".BLACKM", ".HAMMIN", ".BINGHA", "       "};
  for (int w = 0; w <= 7; ++w) {
    settings.window_type = static_cast<std::uint16_t>(w);
    EXPECT_EQ(piece(kWindow), names[w]) << w;
  }
}

// Each marker pair and gain gets a different value, so a piece taken from the wrong source shows
// up. The time display uses marker1, marker2 and the plain gain with four decimals; the response
// kinds use the frequency markers and the gain in dB; impedance has its own markers and no level.
// Kinds without markers or level leave blanks of the full width.
TEST_F(StatusLine, MarkersAndLevelFollowTheDisplayKind) {
  settings.marker1 = 20;
  settings.marker2 = 300;
  settings.time_gain = 2.5;
  settings.frequency_gain_db = -3;
  display::view.frequency_marker1 = 7;
  display::view.frequency_marker2 = 99;
  display::view.impedance_marker1 = 12;
  display::view.impedance_marker2 = 1500;
  struct Case {
    display::DisplayKind kind;
    const char* markers;
    const char* level;
  } cases[] = {
      {display::DisplayKind::impulse, "  20    300  ", " 2.5000"},
      {display::DisplayKind::time_and_response, "   7     99  ", " -3.0dB"},
      {display::DisplayKind::response, "   7     99  ", " -3.0dB"},
      {display::DisplayKind::transfer_product, "   7     99  ", " -3.0dB"},
      {display::DisplayKind::impedance, "  12   1500  ", "       "},
      {display::DisplayKind::waterfall, "             ", " -3.0dB"},
      {display::DisplayKind::merge_previews, "             ", " -3.0dB"},
      {display::DisplayKind::mic_curve, "             ", "       "},
      {display::DisplayKind::overlay_time, "             ", "       "},
  };
  for (const auto& c : cases) {
    display::display_kind = c.kind;
    EXPECT_EQ(piece(kMarkers), c.markers) << "kind " << static_cast<int>(c.kind);
    // Every expected level is 7 characters long, the width of the level piece, so the whole piece
    // is compared.
    EXPECT_EQ(status_line_text().substr(kLevel.at, std::string(c.level).size()), c.level)
        << "kind " << static_cast<int>(c.kind);
  }
}

TEST_F(StatusLine, SplScalingShowsSplInFrequencyKinds) {
  // The (spl) text needs three things at once: a frequency kind, use_spl and the corrected
  // microphone input. The steps below take away the input first, then the kind, and each time the
  // ordinary gain returns.
  display::display_kind = display::DisplayKind::response;
  settings.use_spl = true;
  settings.frequency_input_code = input_mic_corrected;
  EXPECT_EQ(piece(kLevel), " (spl) ");
  settings.frequency_input_code = input_mic;  // not corrected: no SPL
  EXPECT_EQ(piece(kLevel), " 0.00dB");
  display::display_kind = display::DisplayKind::impulse;
  settings.frequency_input_code = input_mic_corrected;
  EXPECT_EQ(piece(kLevel), " 1.0000");
}

TEST_F(StatusLine, DataNames) {
  // Up to 8 characters are shown whole. A longer name keeps its last 8 behind a '<': the 12
  // letters of ABCDEFGHIJKL become <EFGHIJKL. Five dashes show as [INPUT], and an empty name
  // leaves just the separating blank.
  const std::pair<const char*, const char*> cases[] = {
      {"noname", " noname"}, {"ABCDEFGH", " ABCDEFGH"},   {"ABCDEFGHIJKL", " <EFGHIJKL"},
      {"-----", " [INPUT]"}, {"ABCDEFGHI", " <BCDEFGHI"}, {"", " "},
  };
  for (auto [name, shown] : cases) {
    display::view.data_name = name;
    EXPECT_EQ(name_piece(), shown) << name;
  }
}

TEST_F(StatusLine, DrawnInHighlightSlotAndClearedFirst) {
  display::view.data_name = "ABCDEFGHIJKL";
  display::draw_status_line();
  display::view.data_name = "AB";
  display::draw_status_line();
  EXPECT_TRUE(text_at(0, 10, status_line_text(), 12));
  // text_at() looks only at pixels the expected text lights, so remains of the old name need their
  // own count. The short line is 50 + 3 = 53 characters and ends at x 424; the long one was 60
  // characters and reached x 479.
  const int end_x = 8 * static_cast<int>(status_line_text().size());
  EXPECT_EQ(count_slot(end_x, 10, 487, 19, 12), 0);  // nothing left of the longer name
}

TEST_F(StatusLine, MonochromeDrawsInSlot15) {
  screen::colour_mode = false;
  display::draw_status_line();
  EXPECT_TRUE(text_at(0, 10, status_line_text(), 15));
}

using LegendRow = DisplayTest;

TEST_F(LegendRow, TextBoxAndDefaultPalette) {
  EXPECT_TRUE(text_at(0, 1, "2:SIZE 3:RATE 4:INPUT 5:MKR1 6:MKR2 7:WINDW 8:GAIN  DATA", 14));
  EXPECT_TRUE(text_at(488, 1, "KAV AUDIO ANALYZER", 14));
  // One point on each side of the box: left, right, top and bottom.
  for (auto [x, y] : {std::pair{479, 5}, {639, 5}, {560, 0}, {560, 9}})
    EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
  const auto palette = platform::get_palette();
  // Slots 3 and 8 of this table return as 60 and 58 in the tests of later redraws and of the
  // palette reset.
  const int expected[16] = {0, 1, 2, 60, 4, 63, 62, 7, 58, 57, 0, 15, 60, 61, 62, 63};
  for (int slot = 0; slot < 16; ++slot)
    EXPECT_EQ(palette.colours[slot], expected[slot]) << "slot " << slot;
  EXPECT_EQ(platform::get_bk_color(), 1);
  // After start-up the adapter, the palette to reset to and the current palette must all agree;
  // otherwise a reset or a return to colour would change the picture.
  for (int slot = 0; slot < 16; ++slot) {
    EXPECT_EQ(display::view.reset_palette.colours[slot], expected[slot]);
    EXPECT_EQ(display::view.current_palette.colours[slot], expected[slot]);
  }
}

TEST_F(LegendRow, DataFlagsAfterData) {
  // Counted before any flag is set, to show that the area starts empty.
  EXPECT_EQ(count_slot(460, 0, 476, 10, 12), 0);
  settings.mic_table_loaded = true;
  settings.cal_present = true;
  display::draw_data_flags();
  EXPECT_TRUE(text_at(460, 1, "mc", 12));
  settings.mic_table_loaded = false;
  display::draw_data_flags();
  // Each flag has its own column: m at 460, c at 468. Without the microphone table the c stays
  // where it was, and the old m must be wiped.
  EXPECT_TRUE(text_at(468, 1, "c", 12));
  EXPECT_EQ(count_slot(460, 0, 467, 10, 12), 0);
}

TEST_F(LegendRow, LaterRedrawKeepsTheDefaultCurveColours) {
  display::draw_legend_row();
  EXPECT_EQ(platform::get_palette().colours[8], 58);
  EXPECT_EQ(platform::get_palette().colours[3], 60);
}

using StatusBox = DisplayTest;

TEST_F(StatusBox, SpinnerAreaEmptyAfterPlottingThenShownByTheNextWord) {
  // Sets the spinner's step back to 0, which the arrow expected further down depends on.
  display::show_help_hint();
  display::show_busy("PLOTTING");
  EXPECT_TRUE(text_at(479 + 76, 11 + 5, "PLOTTING", 15));
  // PLOTTING leaves the spinner's area empty but still counts as a step, so the next word shows
  // the second arrow instead of the first.
  EXPECT_EQ(count_slot(486, 11, 518, 39, 15), 0);
  display::show_busy("READING");
  EXPECT_TRUE(text_at(555, 16, "READING", 15));
  EXPECT_GT(count_slot(486, 11, 518, 32, 15), 20);     // circle and arrow
  EXPECT_TRUE(text_at(486 + 11, 11 + 7, "\x1a", 15));  // second step: right arrow
  display::show_busy("WRITING");
  // The step is taken only by the word right after PLOTTING. READING came before this one, so the
  // area is cleared and stays empty.
  EXPECT_EQ(count_slot(486, 11, 518, 39, 15), 0);  // no step after a non-plotting word
  EXPECT_TRUE(text_at(555, 16, "WRITING", 15));
}

TEST_F(StatusBox, SpinnerArrowsTurn) {
  display::show_help_hint();  // counter back to 0
  // Offsets are from the spinner's corner at (486, 11): the right arrow at {11, 7} lands on (497,
  // 18). The fifth entry repeats the first, to check that the turn wraps after four steps.
  const std::pair<const char*, std::pair<int, int>> steps[] = {
      {"\x18", {7, 5}}, {"\x1a", {11, 7}}, {"\x19", {7, 9}}, {"\x1b", {3, 7}}, {"\x18", {7, 5}}};
  for (const auto& [glyph, at] : steps) {
    display::advance_busy_spinner();
    EXPECT_TRUE(text_at(486 + at.first, 11 + at.second, glyph, 15));
  }
}

TEST_F(StatusBox, BusyWordKeepsTheCallersViewport) {
  platform::set_viewport(7, 183, 633, 323);
  display::show_busy("FITTING");
  display::advance_busy_spinner();
  // Read before any pixel helper is used: pixel() and text_at() set a full-screen viewport
  // themselves and would hide what the busy word left behind.
  const auto v = platform::get_view_settings();
  EXPECT_EQ(v.x1, 7);
  EXPECT_EQ(v.y1, 183);
  EXPECT_EQ(v.x2, 633);
  EXPECT_EQ(v.y2, 323);
}

TEST_F(StatusBox, HelpHintAndRecordingHint) {
  display::show_busy("READING");
  display::show_help_hint();
  EXPECT_TRUE(text_at(479, 16, "  Shft-F1 for HELP", 12));
  // Counts slot 15, in which busy words are drawn; the hint itself is in slot 12 and does not
  // disturb the count.
  EXPECT_EQ(count_slot(479, 11, 639, 39, 15), 0);  // busy word gone
  console::recording_slot = 3;
  display::show_help_hint();
  EXPECT_TRUE(text_at(479, 16, "  User3:[End] TO END", 12));
}

TEST_F(StatusBox, TitleLineWhenTitleShown) {
  display::view.title = "Woofer in box";
  display::view.title_shown = true;
  display::show_help_hint();
  EXPECT_TRUE(text_at(0, 30, "Woofer in box", 12));
  // The title text stays set; only the switch goes off. The next hint must then clear the row.
  display::view.title_shown = false;
  display::show_help_hint();
  EXPECT_EQ(count_slot(0, 30, 495, 39, 12), 0);
}

using Colours = DisplayTest;

TEST_F(Colours, TraceSlotsAndGlyphs) {
  const int slots[] = {3, 5, 6, 4, 8};
  // Traces are numbered from 1, the array from 0.
  for (int t = 1; t <= 5; ++t) EXPECT_EQ(display::trace_colour(t), slots[t - 1]);
  EXPECT_EQ(static_cast<unsigned char>(display::ohm_glyph()), 234);
  EXPECT_EQ(static_cast<unsigned char>(display::degree_glyph()), 248);
  // The flag alone changes both glyphs, with no restart of the display.
  screen::hercules_adapter = true;
  EXPECT_EQ(display::ohm_glyph(), 'R');
  EXPECT_EQ(display::degree_glyph(), 7);
}

TEST_F(Colours, SwitchToBlackAndWhiteRedrawsInSlot15) {
  display::display_kind = display::DisplayKind::response;
  time_block.sample[1] = 0;
  EXPECT_TRUE(display::set_colour_mode(false));
  EXPECT_FALSE(screen::colour_mode);
  // No frequency data is present after the fixture's reset, and the switch ends on the time
  // display. Its zero line is what the pixel check in the lower band looks for.
  EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
  EXPECT_EQ(platform::get_bk_color(), 0);
  EXPECT_TRUE(text_at(0, 1, "2:SIZE", 15));
  EXPECT_TRUE(text_at(0, 10, status_line_text(), 15));
  EXPECT_EQ(pixel(7 + 300, 253), 15);             // the zero line of the lower band
  EXPECT_FALSE(display::set_colour_mode(false));  // no change, nothing redrawn
}

TEST_F(Colours, ColourRefusedOnMonochromeAdapter) {
  screen::colour_mode = false;
  // The refusal shows in two ways: the call returns false and the mode stays monochrome.
  screen::hercules_adapter = true;
  EXPECT_FALSE(display::set_colour_mode(true));
  EXPECT_FALSE(screen::colour_mode);
}

TEST_F(Colours, BackToColourAppliesTheUsersPalette) {
  display::set_palette_slot(3, 9);
  display::set_background_slot(2);
  // The trip through black and white must not lose the user's two colours; they come back with
  // colour mode. Only reset_palette() returns to the defaults, and it overwrites the current
  // palette too.
  display::set_colour_mode(false);
  display::set_colour_mode(true);
  EXPECT_EQ(platform::get_palette().colours[3], 9);
  EXPECT_EQ(platform::get_bk_color(), 2);
  display::reset_palette();
  EXPECT_EQ(platform::get_palette().colours[3], 60);
  EXPECT_EQ(platform::get_bk_color(), 1);
  EXPECT_EQ(display::view.current_palette.colours[3], 60);
}

using Redraw = DisplayTest;

TEST_F(Redraw, DispatchesByKind) {
  frequency_block.point_count = 512;
  frequency_block.rate_hz = 61440;
  // 512 points have bins 0 to 256, hence the <=. The magnitude cache is derived from the bins and
  // has to be updated after they are filled.
  for (int k = 0; k <= 256; ++k) frequency_block.bin[k] = {1, 0};
  update_magnitude_cache(frequency_block);
  settings.frequency_data_present = true;
  settings.mic_table_loaded = true;
  display::display_kind = display::DisplayKind::response;
  display::redraw_display();
  EXPECT_TRUE(marker_triangles_drawn());
  display::display_kind = display::DisplayKind::mic_curve;  // no frequency markers on the mic curve
  display::redraw_display();
  EXPECT_FALSE(marker_triangles_drawn());
  // The fixture does not reset this global block, so it is emptied here before later tests run.
  frequency_block = ComplexBlock{};

  display::display_kind = display::DisplayKind::impulse;
  display::redraw_display();
  EXPECT_EQ(pixel(7, 200), 10);  // the lower band's frame
  EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
}

// Every marker outside what the plots span, and a gate longer than the
// response: 512 points at 61440 Hz with the upper edge at 7000 Hz end at bin
// 58 (the microphone curve, 4096 points, at bin 467).
void put_markers_outside_the_plots() {
  // The bins are 61440 / 512 = 120 Hz apart, so 7000 Hz gives round(58.3) = 58. The microphone
  // curve has 61440 / 4096 = 15 Hz per bin: round(466.7) = 467.
  for (ComplexBlock* b : {&frequency_block, &impedance_block, &cal_block}) {
    b->point_count = 512;
    b->rate_hz = 61440;
    for (int k = 0; k <= 256; ++k) b->bin[k] = {1, 0};
    update_magnitude_cache(*b);
  }
  settings.frequency_data_present = true;
  settings.impedance_data_present = true;
  settings.cal_present = true;
  settings.mic_table_loaded = true;
  // Longer than the 512 points of the blocks, just as both time markers below lie beyond the
  // record of 256 samples.
  settings.gate_length = 2000;
  settings.record_size = 256;
  settings.marker1 = 300;
  settings.marker2 = 400;
  display::set_frequency_edges(display::view.lower_edge_hz, 7000);
  display::normalise_freq_range();  // as a frequency display left them
  display::view.frequency_marker1 = 0;
  display::view.frequency_marker2 = 500;
  display::view.impedance_marker1 = 1;
  display::view.impedance_marker2 = 500;
}

// An overlay of four files: traces 2, 3 and 5 are read (a record, or a
// response of another size, gain, gate and delay), trace 4 fails to load.
bool load_three_of_four(int n, int type, display::LoadedTrace& trace) {
  // Returns before it touches the trace, so the caller's buffer still holds trace 3 and must not
  // be drawn.
  if (n == 4) return false;
  // Samples count from 1. The level depends on the number, 0.2 for trace 2 and 0.5 for trace 5, so
  // the records do not coincide.
  for (int i = 1; i <= kMaxPoints; ++i) trace.time.sample[i] = real(0.1 * n);
  trace.marker1 = 10;
  trace.marker2 = 200;
  trace.time_gain = 2;
  // The bins are 30720 / 1024 = 30 Hz apart, against 120 Hz in the blocks in memory; an overlay
  // that took its scale from memory would draw in the wrong columns.
  trace.spectrum.point_count = 1024;
  trace.spectrum.rate_hz = 30720;
  for (int k = 0; k <= 512; ++k) trace.spectrum.bin[k] = {real(n), real(1)};
  trace.frequency_gain_db = -6;
  trace.gate_length = 100;
  trace.phase_delay_ms = 0.5;
  trace.reference_ohms = 8;
  trace.title = type == display::kOverlayTime ? "record" : "response";
  return true;
}

void overlay_four_files(display::DisplayKind kind) {
  using enum display::DisplayKind;
  display::overlay.type = kind == overlay_time ? display::kOverlayTime
                          : kind == overlay_impedance || kind == overlay_impedance_angle
                              ? display::kOverlayImpedance
                              : display::kOverlayFrequency;
  // Type alone does not name a kind: magnitude and phase share the frequency type, impedance and
  // its angle share the impedance type. This flag tells them apart; for the time overlay it is
  // simply true.
  display::overlay.magnitude = kind != overlay_phase && kind != overlay_impedance_angle;
  // Index 0 holds trace 2, so the names run from TRACE2 to TRACE5.
  for (int i = 0; i < 4; ++i) display::overlay.file_name[i] = "TRACE" + std::to_string(i + 2);
}

// What the files' overlay command does, with the traces above for its files.
void draw_overlay_of_four(int type, bool magnitude) {
  const display::DrawContext ctx = display::drawing_context();
  display::OverlayPlot plot(ctx, type, magnitude);
  // One buffer serves all traces and keeps its contents between calls; each successful load
  // overwrites the fields it sets.
  static display::LoadedTrace trace;
  for (int n = 2; n <= 5; ++n) {
    if (!load_three_of_four(n, type, trace)) continue;
    // Done after each load, since the bins have just been replaced, and only for the frequency
    // magnitude overlay.
    if (type == display::kOverlayFrequency && magnitude) cache_magnitudes(trace.spectrum);
    plot.draw_trace(n, trace);
  }
}

void show_overlay_of_four(int type, bool magnitude) {
  // Sets the display kind before the traces are drawn; redraw() draws the same traces without this
  // step.
  display::show_overlay_kind(type, magnitude);
  draw_overlay_of_four(type, magnitude);
}

// The redraw of an overlay kind: the overlay that kind names, drawn again.
void redraw(display::DisplayKind kind) {
  int type = 0;
  bool magnitude = true;
  // redraw_display() serves the kinds that are not overlays. For an overlay, the kind is turned
  // back into type and magnitude flag, and nothing is drawn if that fails.
  if (!display::traits_of(kind).is_overlay) {
    display::redraw_display();
  } else if (display::overlay_of_kind(kind, type, magnitude)) {
    draw_overlay_of_four(type, magnitude);
  }
}

// Everything a drawing could change, as it was before.
struct Before {
  MeasurementSettings settings;
  display::DisplaySettings view;
  display::OverlayState overlay;
  display::DisplayKind kind;
  TimeBlock time;
  ComplexBlock frequency, impedance, cal;
  MicTable mic;
};

void keep(Before& b) {
  // Copied as raw bytes because the comparison is by bytes too, including any padding between the
  // fields.
  std::memcpy(&b.settings, &settings, sizeof settings);
  b.view = display::view;
  b.overlay = display::overlay;
  b.kind = display::display_kind;
  b.time = time_block;
  b.frequency = frequency_block;
  b.impedance = impedance_block;
  b.cal = cal_block;
  b.mic = mic_table;
}

void expect_unchanged(const Before& b) {
  // The settings, blocks and microphone table are compared byte by byte, so even a change from 0
  // to -0 counts. The display and overlay settings go by their own ==.
  EXPECT_EQ(std::memcmp(&b.settings, &settings, sizeof settings), 0);
  EXPECT_TRUE(b.view == display::view);
  EXPECT_TRUE(b.overlay == display::overlay);
  EXPECT_EQ(display::display_kind, b.kind);
  EXPECT_EQ(std::memcmp(&b.time, &time_block, sizeof b.time), 0);
  EXPECT_EQ(std::memcmp(&b.frequency, &frequency_block, sizeof b.frequency), 0);
  EXPECT_EQ(std::memcmp(&b.impedance, &impedance_block, sizeof b.impedance), 0);
  EXPECT_EQ(std::memcmp(&b.cal, &cal_block, sizeof b.cal), 0);
  EXPECT_EQ(std::memcmp(&b.mic, &mic_table, sizeof b.mic), 0);
}

// What fit_markers() must leave for a kind, starting from put_markers_outside_the_plots(): time
// markers, frequency markers, impedance markers and gate length.
struct Fitted {
  display::DisplayKind kind;
  int marker1, marker2, frequency1, frequency2, impedance1, impedance2, gate;
};

// The commands fit the markers to what a kind's plots span; the plots,
// readouts and overlays only read, so a redraw of any kind changes nothing:
// not the settings, the display settings, the overlay, the kind or the
// blocks, however far outside the markers lie and whatever the overlay's
// files hold or fail to hold.
TEST_F(Redraw, OnlyReadsTheMarkersWhichTheCommandsFitToTheKind) {
  using enum display::DisplayKind;
  // Values a kind does not use stay out of range. For impulse, marker 2 is cut to the record's 256
  // samples and marker 1 goes to 254. For response, bins 0 and 500 become 1 and 58 and the gate
  // becomes 512. Impedance markers start at bin 2. The calibration and microphone curves fit their
  // markers but leave the gate at 2000; merge previews and overlays change nothing.
  static constexpr Fitted kCases[] = {
      {impulse, 254, 256, 0, 500, 1, 500, 2000},
      {time_and_response, 300, 256, 1, 58, 1, 500, 512},
      {response, 300, 400, 1, 58, 1, 500, 512},
      {impedance, 300, 400, 0, 500, 2, 58, 2000},
      {driver_data, 300, 400, 1, 58, 2, 58, 512},
      {calibration, 300, 400, 1, 58, 1, 500, 2000},
      {merge_previews, 300, 400, 0, 500, 1, 500, 2000},
      {merge_and_magnitude, 300, 400, 1, 58, 1, 500, 512},
      {merge_and_phase, 300, 400, 1, 58, 1, 500, 512},
      {transfer_product, 300, 400, 1, 58, 1, 500, 512},
      {mic_curve, 300, 400, 1, 467, 1, 500, 2000},
      {overlay_magnitude, 300, 400, 0, 500, 1, 500, 2000},
      {overlay_phase, 300, 400, 0, 500, 1, 500, 2000},
      {overlay_impedance, 300, 400, 0, 500, 1, 500, 2000},
      {overlay_impedance_angle, 300, 400, 0, 500, 1, 500, 2000},
      {overlay_time, 300, 400, 0, 500, 1, 500, 2000},
  };
  const display::DisplaySettings& v = display::view;
  static Before before;
  for (const Fitted& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Repeated for every kind, because the fitting at the end of the previous round pulled the
    // markers into range.
    put_markers_outside_the_plots();
    set_smoothing(3);
    if (display::traits_of(c.kind).is_overlay) overlay_four_files(c.kind);
    display::display_kind = c.kind;
    // Taken after all preparation, so that any difference found later comes from the redraw alone.
    keep(before);
    redraw(c.kind);
    expect_unchanged(before);
    EXPECT_EQ(v.frequency_marker1, 0);
    EXPECT_EQ(v.frequency_marker2, 500);
    EXPECT_EQ(v.impedance_marker1, 1);
    EXPECT_EQ(v.impedance_marker2, 500);

    // Must follow the redraw checks: with the markers already fitted, a redraw that moved them
    // would go unnoticed.
    display::fit_markers(c.kind);
    EXPECT_EQ(settings.marker1, c.marker1);
    EXPECT_EQ(settings.marker2, c.marker2);
    EXPECT_EQ(v.frequency_marker1, c.frequency1);
    EXPECT_EQ(v.frequency_marker2, c.frequency2);
    EXPECT_EQ(v.impedance_marker1, c.impedance1);
    EXPECT_EQ(v.impedance_marker2, c.impedance2);
    EXPECT_EQ(settings.gate_length, c.gate);
  }
  frequency_block = impedance_block = cal_block = ComplexBlock{};
}

// The whole screen, pixel by pixel.
std::vector<std::uint8_t> screen_pixels() {
  // Row by row from the top left: pixel (x, y) is entry 640 * y + x of 224000.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(640 * 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) pixels.push_back(static_cast<std::uint8_t>(pixel(x, y)));
  return pixels;
}

// The first drawing of a display is complete: a show command sets its kind
// before it draws, so what a later redraw of that kind adds (the flags of the
// kind's markers, the markers after the merge views) is there at once.
TEST_F(Redraw, EveryShowDrawsWhatItsRedrawDraws) {
  using enum display::DisplayKind;
  struct Show {
    display::DisplayKind kind;
    // A plain function pointer; the lambdas in the table capture nothing, so they convert to it.
    void (*show)();
  };
  static constexpr Show kShows[] = {
      {impulse, display::show_time_view},
      {time_and_response, display::show_time_and_response},
      {response, [] { display::show_response(frequency_block); }},
      {impedance, display::show_impedance},
      {driver_data, display::show_driver_data},
      {calibration, display::show_cal_curve},
      {merge_previews, [] { display::show_merge_view(display::MergeView::both); }},
      {merge_and_magnitude,
       [] { display::show_merge_view(display::MergeView::magnitude_and_response); }},
      {merge_and_phase, [] { display::show_merge_view(display::MergeView::angle_and_response); }},
      {transfer_product, display::show_transfer_product},
      {mic_curve, display::show_mic_curve},
      {overlay_magnitude, [] { show_overlay_of_four(display::kOverlayFrequency, true); }},
      {overlay_impedance_angle, [] { show_overlay_of_four(display::kOverlayImpedance, false); }},
      {overlay_time, [] { show_overlay_of_four(display::kOverlayTime, true); }},
  };
  put_markers_outside_the_plots();
  // Undoes the 7000 Hz edge: the last bin is now round(20000 / 120) = 167, so frequency and
  // impedance markers at 10 and 100 lie inside.
  display::set_frequency_edges(20, 20000);
  // Markers where every kind shows them: on the curves, inside the bands.
  settings.record_size = 512;
  settings.marker1 = 50;
  settings.marker2 = 300;
  display::view.frequency_marker1 = 10;
  display::view.frequency_marker2 = 100;
  display::view.impedance_marker1 = 10;
  display::view.impedance_marker2 = 100;
  // A sine and a falling response instead of flat curves: a marker flag or readout then depends on
  // its position, and magnitude and phase both vary with frequency.
  for (int i = 1; i <= 512; ++i) time_block.sample[i] = real(0.4 * std::sin(i / 20.0));
  for (int k = 1; k <= 255; ++k) frequency_block.bin[k] = {real(1.0 / k), real(0.3)};
  update_magnitude_cache(frequency_block);
  for (const Show& s : kShows) {
    SCOPED_TRACE(static_cast<int>(s.kind));
    if (display::traits_of(s.kind).is_overlay) overlay_four_files(s.kind);
    // Starting from the time display, every other show command has to set its kind itself.
    display::display_kind = impulse;
    s.show();
    // A show command that refuses to draw leaves the kind at impulse; stopping here avoids
    // comparing pictures of the wrong display.
    ASSERT_EQ(display::display_kind, s.kind);
    const std::vector<std::uint8_t> shown = screen_pixels();
    redraw(s.kind);
    const std::vector<std::uint8_t> redrawn = screen_pixels();
    int differ = 0;
    // Counts the differences first, so a mismatch gives one failure per kind and not one per
    // pixel.
    for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != redrawn[i];
    EXPECT_EQ(differ, 0);
  }
  frequency_block = impedance_block = cal_block = ComplexBlock{};
}

}  // namespace
}  // namespace display_test
