// A file through everything that consumes it, headless: read as File,
// Retrieve reads it (its length judged first, then decoded and committed to
// the blocks and settings), transformed, calibrated and fitted, drawn in every
// display kind (its markers fitted first, as the menus do), as a waterfall and
// as the traces of an overlay, merged, and written again by every save and
// export.
// Whatever a file brings, none of that may crash, hang or overflow, and what
// was taken must save again.
#include "fuzz/pipeline.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/shell.h"

namespace fuzz {
namespace {

void expect(bool condition) {
  if (!condition) __builtin_trap();
}

// Nothing in the pipeline asks for a key: one that waits is a hang.
void no_key_to_wait_for() {
  __builtin_trap();
}

void start_once() {
  static const bool started = [] {
    platform::clock_configure(true, {});
    platform::InputHooks hooks;
    hooks.script_used_up = no_key_to_wait_for;
    platform::input_configure({}, true, false, hooks);
    screen::graphics_start();
    display::start_display();
    shell::install_hooks();
    return true;
  }();
  (void)started;
}

// The program's state as start-up leaves it.
void reset_state() {
  allocate_blocks();
  display::view = display::DisplaySettings{};
  display::overlay = display::OverlayState{};
  display::display_kind = display::DisplayKind::impulse;
  driver::driver_settings = driver::DriverSettings{};
  driver::driver_results = driver::DriverResults{};
  shell::waterfall = shell::WaterfallSetup{};
  files::data_stamp = {};
  console::reset_path();
  console::playback_buffer.clear();
  console::auto_measure = console::AutoMeasure{};
}

std::string take_spectrum(std::span<const std::uint8_t> file, files::SpectrumKind kind) {
  if (file.size() > files::largest_spectrum_file(kind)) return files::kFileTooLong;
  return files::take_spectrum_file(file, kind);
}

std::string take(FileKind kind, std::span<const std::uint8_t> file, real high_rate) {
  switch (kind) {
    case FileKind::time_compact:
      if (file.size() > files::largest_time_compact_file()) return files::kFileTooLong;
      return files::take_time_file(file, false);
    case FileKind::time_text:
      if (file.size() > files::largest_time_text_file()) return files::kFileTooLong;
      return files::take_time_file(file, true);
    case FileKind::frequency:
      return take_spectrum(file, files::SpectrumKind::frequency);
    case FileKind::impedance:
      return take_spectrum(file, files::SpectrumKind::impedance);
    case FileKind::calibration:
      return take_spectrum(file, files::SpectrumKind::calibration);
    case FileKind::configuration: {
      if (file.size() > std::size_t{files::kConfigRecords} * files::kRecordBytes)
        return files::kFileTooLong;
      auto config = files::decode_config(file, shell::capture_configuration());
      if (!config.ok()) return config.error;
      files::resolve_module_port(config.value, {0x378, 0x278, 0});
      shell::commit_configuration(config.value);
      return {};
    }
    case FileKind::microphone: {
      if (file.size() > files::largest_mic_file()) return files::kBadMicFile;
      const auto mic = files::decode_mic_file(
          std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), high_rate);
      if (!mic.ok()) return mic.error;
      files::commit_mic_file(mic.value);
      return {};
    }
  }
  return files::kCantOpenFile;
}

// Every save of the blocks; right after a load none of them may be abandoned:
// what a file brought can be saved again.
void saves(bool must_succeed) {
  auto saved = [&](const files::Encoded& e) { expect(e.ok() || !must_succeed); };
  saved(files::encode_time_compact(files::capture_time_file(display::view.title, "")));
  if (settings.frequency_data_present)
    saved(files::encode_spectrum(files::capture_spectrum(frequency_block, false)));
  if (settings.impedance_data_present)
    saved(files::encode_spectrum(files::capture_spectrum(impedance_block, true)));
  if (settings.cal_present)
    saved(files::encode_spectrum(files::capture_spectrum(cal_block, false)));
}

void exports() {
  files::encode_time_text(files::capture_time_file(display::view.title, ""));
  if (settings.frequency_data_present)
    files::encode_frd(frequency_block, files::export_settings(frequency_block));
  if (settings.impedance_data_present)
    files::encode_zma(impedance_block, files::export_settings(impedance_block));
  if (files::zfr_compatible(impedance_block, frequency_block))
    files::encode_zfr(impedance_block, frequency_block, files::export_settings(frequency_block));
}

// As the menus show a kind: its markers fitted to what it shows, then drawn.
void redraw(display::DisplayKind kind) {
  display::choose_display(kind);
  files::redraw_display();
}

void every_display_kind() {
  for (int k = 1; k <= static_cast<int>(display::DisplayKind::overlay_time); ++k)
    redraw(static_cast<display::DisplayKind>(k));
}

// After the transforms: the kinds that show the blocks they changed (the
// time record is as it was drawn).
void response_kinds() {
  using K = display::DisplayKind;
  for (K k :
       {K::response, K::impedance, K::driver_data, K::calibration, K::transfer_product,
        K::overlay_magnitude, K::overlay_phase, K::overlay_impedance, K::overlay_impedance_angle})
    redraw(k);
}

// The waterfall as Go runs it, with one of a few step counts and lengths, or
// with those a configuration brought.
void waterfall(std::uint8_t options, bool configured) {
  static constexpr int kSteps[] = {2, 3, 45, 179};
  static constexpr double kLengths[] = {3, 200, 0.2, 1000};
  const shell::WaterfallSetup& w = shell::waterfall;
  const real length = wide(settings.sample_rate_hz) > wide(10000) ? w.high_rate_ms : w.low_rate_ms;
  if (configured) {
    display::waterfall_run(w.steps, to_double(length), false);
  } else {
    display::waterfall_run(kSteps[options & 3], kLengths[(options >> 2) & 3], (options & 16) != 0);
  }
}

// The overlay's traces 2..5 are the file itself, read as the overlay reads
// a trace file of its type (a compact time file, a frequency or an impedance
// file).
struct TraceInput {
  FileKind kind = FileKind::time_compact;
  std::span<const std::uint8_t> file;
};
TraceInput trace_input;

bool load_input_trace(int, int type, display::LoadedTrace& trace) {
  const FileKind kind = trace_input.kind;
  if (type == display::kOverlayTime && kind == FileKind::time_compact) {
    const auto file = files::decode_time_compact(trace_input.file);
    if (file.ok()) files::time_trace_of(file.value, trace);
    return file.ok();
  }
  const bool response = kind == FileKind::frequency || kind == FileKind::calibration;
  if ((type == display::kOverlayFrequency && response) ||
      (type == display::kOverlayImpedance && kind == FileKind::impedance)) {
    const auto file =
        files::decode_spectrum(trace_input.file, response ? files::SpectrumKind::frequency
                                                          : files::SpectrumKind::impedance);
    if (file.ok()) files::spectrum_trace_of(file.value, trace);
    return file.ok();
  }
  return false;
}

// What the files' overlay command does, with the file itself for every trace.
void overlay(int type, bool magnitude) {
  display::show_overlay_kind(type, magnitude);
  const display::DrawContext ctx = display::drawing_context();
  display::OverlayPlot plot(ctx, type, magnitude);
  static display::LoadedTrace trace;
  for (int n = 2; n <= 5; ++n) {
    if (!load_input_trace(n, type, trace)) continue;
    if (type == display::kOverlayFrequency && magnitude) cache_magnitudes(trace.spectrum);
    plot.draw_trace(n, trace);
  }
}

void overlays(FileKind kind, std::span<const std::uint8_t> file) {
  trace_input = {kind, file};
  for (const int type :
       {display::kOverlayTime, display::kOverlayFrequency, display::kOverlayImpedance}) {
    display::set_overlay_type(type);
    for (int n = 2; n <= 5; ++n) display::set_trace_file(n, "TRACE");
    overlay(type, true);
    overlay(type, false);
  }
}

// The response pasted into the merge buffer above or below a marker, previewed,
// fixed, viewed every way and joined back into the response.
void merge(std::uint8_t options) {
  if (!settings.frequency_data_present) return;
  merge_enter();
  merge_clear();
  const bool above = (options & 32) != 0;
  const int marker = above ? display::view.frequency_marker1 : display::view.frequency_marker2;
  const ComplexBlock& f = frequency_block;
  const wide step = f.point_count > 0 ? wide(f.rate_hz) / wide(f.point_count) : wide(0);
  set_paste_edge(above, real(wide(marker) * step));
  display::show_merge_preview(true, true);
  display::show_merge_preview(true, false);
  display::show_merge_fix(true);
  display::show_merge_preview(false, true);
  display::show_merge_fix(false);
  using V = display::MergeView;
  for (V v : {V::magnitude, V::angle, V::both, V::magnitude_and_response, V::angle_and_response})
    display::show_merge_view(v);
  merge_to_response();
}

}  // namespace

void read_pipeline(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  start_once();
  reset_state();
  const auto kind = static_cast<FileKind>(bytes[0] % kFileKinds);
  const std::uint8_t options = bytes[1];
  const std::string notice = take(kind, bytes.subspan(2), settings.high_rate_hz);
  if (!notice.empty()) return;
  saves(true);
  exports();
  every_display_kind();
  // A Transform, Fft of the record, the calibration and impedance of what the
  // blocks hold, the fit of the impedance, the minimum phase of the response.
  run_fft();
  cal_command();
  calc_impedance();
  if (driver::extract_ts(true) == driver::ExtractResult::done) driver::draw_result_box();
  run_minimum_phase();
  response_kinds();
  exports();
  waterfall(options, kind == FileKind::configuration);
  overlays(kind, bytes.subspan(2));
  merge(options);
  response_kinds();
  exports();
  saves(false);
}

}  // namespace fuzz
