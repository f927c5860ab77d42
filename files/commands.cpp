#include "files/commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/config_file.h"
#include "files/dialogs.h"
#include "files/file_io.h"
#include "files/mic_file.h"
#include "files/record_file.h"
#include "files/stored_settings.h"
#include "files/text_files.h"
#include "files/time_file.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace files {

// The stamp saved with the data. Of the assignments here, only loading a time file without a stamp
// sets the second member to true; the others clear it.
DataStamp data_stamp;

void set_data_stamp(std::string text) {
  data_stamp = {std::move(text), false};
}

void stamp_acquired() {
  std::string now;
  screen::make_stamp(now);
  data_stamp = {"  acquired:" + now, false};
}

namespace {

// Hands the notice back so that a caller can show it and test it in one expression. An empty
// notice shows nothing.
std::string show(const std::string& notice) {
  if (!notice.empty()) console::show_notice(notice);
  return notice;
}

// Ends a save: the busy message goes first, then a failure is shown. True means the file was
// written.
bool written(const std::string& notice) {
  display::clear_busy();
  return show(notice).empty();
}

// --- spectrum files ---------------------------------------------------------------------------

ComplexBlock& block_of(SpectrumKind kind) {
  switch (kind) {
    case SpectrumKind::frequency:
      return frequency_block;
    case SpectrumKind::impedance:
      return impedance_block;
    // Leaves the switch for the return below it, so that the function returns a block on every
    // path.
    case SpectrumKind::calibration:
      break;
  }
  return cal_block;
}

// Title and stamp are filled in for a calibration too, although commit_title_and_stamp ignores
// them when one is loaded.
SpectrumFile capture_spectrum_file(SpectrumKind kind) {
  SpectrumFile f = capture_spectrum(block_of(kind), kind == SpectrumKind::impedance);
  f.title = display::view.title;
  f.stamp = data_stamp.text;
  return f;
}

// A full frequency or impedance file brings its title and stamp too.
void commit_title_and_stamp(const SpectrumFile& f, SpectrumKind kind) {
  // A calibration only corrects the data, so loading one must not replace the title and stamp of
  // the measurement in use.
  if (kind == SpectrumKind::calibration) return;
  display::set_title(f.title);
  data_stamp = {f.stamp, false};
}

// Decodes and commits one spectrum file: the notice when it was not taken;
// else "", and in `kept` what of its settings could not be used.
std::string take_spectrum(std::span<const std::uint8_t> bytes, SpectrumKind kind,
                          std::string& kept) {
  const auto file = decode_spectrum(bytes, kind);
  if (!file.ok()) return file.error;
  commit_spectrum(file.value, kind);
  commit_title_and_stamp(file.value, kind);
  kept = kind == SpectrumKind::impedance ? kept_setup_notice(file.value.impedance.setup) : "";
  return {};
}

// Reads, checks and commits one spectrum file; the notice when it was not taken.
std::string read_spectrum_file(const std::string& name, SpectrumKind kind, std::string& kept) {
  const auto bytes = read_data_file(name, largest_spectrum_file(kind));
  if (!bytes.ok()) return bytes.error;
  return take_spectrum(bytes.value, kind, kept);
}

// --- time files -------------------------------------------------------------------------------

void commit_time_extras(const TimeFile& f) {
  // A missing title or stamp is replaced by an empty one; otherwise the new record would carry the
  // text of the data before it.
  display::set_title(f.has_title ? f.title : std::string());
  data_stamp = {f.has_stamp ? f.stamp : std::string(), !f.has_stamp};
}

// A load whose prompt found no file to read.
LoadResult unfound(Retrieve answer) {
  // Called only when the answer was not "found", so whatever is not a cancel counts as a missing
  // file.
  return answer == Retrieve::cancelled ? LoadResult::cancelled : LoadResult::missing;
}

// The text decoder gets a view of the same bytes, not a copy, so the buffer must live until it
// returns.
Decoded<TimeFile> decode_time_file(std::span<const std::uint8_t> bytes, bool text) {
  if (!text) return decode_time_compact(bytes);
  return decode_time_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The time file names.full_name names, once its prompt has found it.
LoadResult read_time(bool text) {
  const auto bytes = read_data_file(names.full_name,
                                    text ? largest_time_text_file() : largest_time_compact_file());
  if (!show(bytes.error).empty()) return LoadResult::failed;
  if (!show(take_time_file(bytes.value, text)).empty()) return LoadResult::failed;
  display::clear_busy();
  return LoadResult::done;
}

LoadResult load_time(bool text) {
  std::string base = display::view.data_name;
  const Retrieve answer = retrieve_prompt("What timefile to get? (", text ? "KAV" : "KA2", base);
  display::set_data_name(base);  // the name typed names the data, found or not
  if (answer != Retrieve::found) return unfound(answer);
  return read_time(text);
}

// A spectrum file names.full_name names, once found; `base` becomes the
// calibration name when a calibration was taken.
LoadResult read_spectrum(SpectrumKind kind, const std::string& base) {
  std::string kept;
  const std::string notice = read_spectrum_file(names.full_name, kind, kept);
  display::clear_busy();
  if (!show(notice).empty()) return LoadResult::failed;
  if (kind == SpectrumKind::calibration) names.calibration = base;
  show(kept);
  return LoadResult::done;
}

// A retrieve of a name given in full: what the prompt does once a name is
// typed, from "READING" on. The name without its extension names the data.
Retrieve found_named(std::string_view full, std::string& base) {
  names.full_name = std::string(full);
  base = names.full_name.substr(0, names.full_name.rfind('.'));
  display::show_busy("READING");
  if (!platform::file_exists(names.full_name)) {
    console::show_notice("can't find " + names.full_name);
    return Retrieve::missing;
  }
  return Retrieve::found;
}

// Entry 0 holds the address of LPT1, entry 2 that of LPT3. read_configuration uses the table to
// settle the module port.
std::array<std::uint16_t, 3> bios_lpt_table() {
  return {platform::bios_lpt_address(1), platform::bios_lpt_address(2),
          platform::bios_lpt_address(3)};
}

}  // namespace

// Takes a time file already in memory, without prompt or disk access. The whole file is decoded
// before the first commit, so an error changes nothing; the caller has to show the returned
// notice.
std::string take_time_file(std::span<const std::uint8_t> bytes, bool text) {
  const auto file = decode_time_file(bytes, text);
  if (!file.ok()) return file.error;
  commit_time_file(file.value);
  commit_time_extras(file.value);
  return {};
}

std::string take_spectrum_file(std::span<const std::uint8_t> bytes, SpectrumKind kind) {
  std::string kept;
  return take_spectrum(bytes, kind, kept);
}

ExportSettings export_settings(const ComplexBlock& block) {
  ExportSettings s;
  s.lower_edge_hz = display::view.lower_edge_hz;
  s.upper_edge_hz = display::view.upper_edge_hz;
  // The block's own bin spacing: the shared frequency step belongs to whichever
  // block was prepared last, which need not be the one written (an impedance
  // at the low rate after a high-rate response would get the wrong frequencies).
  s.step_hz = block.point_count > 0
                  ? static_cast<real>(wide(block.rate_hz) / wide(block.point_count))
                  : settings.frequency_step_hz;
  // Exported levels get the same offset as displayed ones: the SPL offset when that scaling
  // applies, else the frequency gain.
  s.level_offset_db = level_offset_db(spl_scaling_applies());
  s.phase_delay_ms = settings.phase_delay_ms;
  s.reference_resistor_ohms = settings.reference_resistor_ohms;
  return s;
}

// --- saves
// ----------------------------------------------------------------------------------------

bool save_time_compact() {
  // The title has to be edited before the capture below, or the file would get the old one.
  edit_title_for_save();
  return written(write_data_file(names.full_name, encode_time_compact(capture_time_file(
                                                      display::view.title, data_stamp.text))));
}

bool save_time_text() {
  edit_title_for_save();
  const TimeFile f = capture_time_file(display::view.title, data_stamp.text);
  return written(write_text_file(names.full_name, encode_time_text(f)));
}

bool save_spectrum(SpectrumKind kind) {
  // A calibration is saved without asking for a title.
  if (kind != SpectrumKind::calibration) edit_title_for_save();
  return written(write_data_file(names.full_name, encode_spectrum(capture_spectrum_file(kind))));
}

// The encoder is given no title, so none is asked for here.
bool save_freq_text() {
  return written(write_text_file(names.full_name,
                                 encode_frd(frequency_block, export_settings(frequency_block))));
}

bool save_z_text() {
  return written(write_text_file(names.full_name,
                                 encode_zma(impedance_block, export_settings(impedance_block))));
}

bool save_z_and_freq_text() {
  const ExportSettings s = export_settings(frequency_block);
  return written(write_text_file(names.full_name, encode_zfr(impedance_block, frequency_block, s)));
}

// --- loads
// ----------------------------------------------------------------------------------------

LoadResult load_time_compact() {
  return load_time(false);
}

LoadResult load_time_text() {
  return load_time(true);
}

LoadResult load_spectrum(SpectrumKind kind) {
  struct Prompt {
    const char* question;
    const char* extension;
    const char* listing;
  };
  static constexpr Prompt kPrompts[] = {
      {"What freqfile to get? (", "FR2", "FR2"},
      {"What z_file to get? (", "ZF2", "ZF2"},
      {"What CALfile to use? (", "CAL", "cal"},
  };
  const Prompt& p = kPrompts[static_cast<int>(kind)];
  // The calibration name is a stored setting: it becomes the typed name only
  // once that file has been loaded, so a failed load leaves it as it was.
  const bool calibration = kind == SpectrumKind::calibration;
  std::string base = calibration ? names.calibration : display::view.data_name;
  const Retrieve answer = retrieve_prompt(p.question, p.extension, base, p.listing);
  // The name typed names the data, found or not.
  if (!calibration) display::set_data_name(base);
  if (answer != Retrieve::found) return unfound(answer);
  return read_spectrum(kind, base);
}

LoadResult load_time_named(std::string_view full, bool text) {
  std::string base;
  const Retrieve answer = found_named(full, base);
  display::set_data_name(base);
  return answer == Retrieve::found ? read_time(text) : unfound(answer);
}

LoadResult load_spectrum_named(std::string_view full, SpectrumKind kind) {
  std::string base;
  const Retrieve answer = found_named(full, base);
  if (kind != SpectrumKind::calibration) display::set_data_name(base);
  return answer == Retrieve::found ? read_spectrum(kind, base) : unfound(answer);
}

// Types count from 1, the array from 0: type 3 reads entry 2, "ZF2". A type outside 1..3 gets the
// extension of a frequency overlay.
const char* trace_extension(int type) {
  static constexpr const char* kExtensions[] = {"KA2", "FR2", "ZF2"};
  return kExtensions[(type >= 1 && type <= 3 ? type : display::kOverlayFrequency) - 1];
}

// Reads a file for an overlay. The decoded data goes only into the trace; the blocks, title and
// stamp of the current measurement stay as they are. An empty name, an unknown type or a file that
// is missing or cannot be opened returns false without a notice.
bool load_trace_file(std::string_view base, int type, display::LoadedTrace& trace) {
  if (base.empty() || type < 1 || type > 3) return false;
  const std::string name = full_name(base) + "." + trace_extension(type);
  display::show_busy("READING");
  if (!platform::file_exists(name)) return false;
  // Type 1 comes out as impedance here, which has no effect: the size limit and the decoder both
  // test for type 1 first.
  const SpectrumKind kind = type == 2 ? SpectrumKind::frequency : SpectrumKind::impedance;
  const auto bytes =
      read_data_file(name, type == 1 ? largest_time_compact_file() : largest_spectrum_file(kind));
  // Compares the text of the notice, as error is a std::string. Other read errors, such as a file
  // too long, go on to damaged.
  if (bytes.error == kCantOpenFile) return false;
  // A trace that was read but is no good says why, as a retrieve of it would.
  auto damaged = [](const std::string& notice) {
    display::clear_busy();
    console::show_notice(notice);
    return false;
  };
  if (!bytes.ok()) return damaged(bytes.error);
  if (type == 1) {
    const auto file = decode_time_compact(bytes.value);
    if (!file.ok()) return damaged(file.error);
    time_trace_of(file.value, trace);
    return true;
  }
  const auto file = decode_spectrum(bytes.value, kind);
  if (!file.ok()) return damaged(file.error);
  spectrum_trace_of(file.value, trace);
  return true;
}

namespace {

// Trace n (2..5) of the overlay read from its file, its magnitudes cached for a magnitude curve.
bool read_trace(int n, int type, bool magnitude, display::LoadedTrace& trace) {
  if (!load_trace_file(display::overlay.file_name[n - 2], type, trace)) return false;
  if (type == display::kOverlayFrequency && magnitude) cache_magnitudes(trace.spectrum);
  return true;
}

}  // namespace

void show_overlay(int type, bool magnitude) {
  display::show_overlay_kind(type, magnitude);
  const display::DrawContext ctx = display::drawing_context();
  display::OverlayPlot plot(ctx, type, magnitude);
  // Where the traces are read into; kept between overlays, as the blocks are,
  // so that an overlay allocates nothing.
  static display::LoadedTrace trace;
  for (int n = 2; n <= 5; ++n) {
    if (ctx.overlay.file_name[n - 2].empty()) continue;
    if (read_trace(n, type, magnitude, trace)) plot.draw_trace(n, trace);
  }
}

void redraw_display() {
  int type = 0;
  bool magnitude = true;
  if (!display::kind_traits().is_overlay) {
    display::redraw_display();
  } else {
    screen::remove_marker_flags();
    if (display::kind_traits().frequency_axis) display::normalise_freq_range();
    if (display::overlay_of_kind(display::display_kind, type, magnitude))
      show_overlay(type, magnitude);
  }
}

LoadResult load_mic_file(MicLoad how) {
  DataPathAside aside;
  const bool interactive = how == MicLoad::interactive;
  std::string entry = interactive ? names.mic_entered : names.mic_in_use;
  if (interactive) {
    list_directory("DAT", false);
    if (!console::ask_text("What MIC file (or \"none\") to use? (?.DAT assumed): ", entry)
             .accepted) {
      redraw_display();
      return LoadResult::cancelled;
    }
  }
  if (entry == "NONE" || entry == "None" || entry == "none") {
    if (interactive) {
      forget_mic_table();
      names.mic_in_use = "NONE";
    }
    return LoadResult::done;
  }
  const std::string name = full_name(entry) + ".DAT";
  display::show_busy("READING");
  // Without a table loaded the name in use is "NONE", whatever was asked for.
  auto unread = [&](const std::string& notice, LoadResult result) {
    display::clear_busy();
    if (interactive) console::show_notice(notice);
    if (!settings.mic_table_loaded) names.mic_in_use = "NONE";
    return result;
  };
  if (!platform::file_exists(name)) return unread("can't find " + name, LoadResult::missing);
  const auto bytes = read_data_file(name, largest_mic_file());
  if (bytes.error == kCantOpenFile) return unread(bytes.error, LoadResult::failed);
  const std::string_view text(reinterpret_cast<const char*>(bytes.value.data()),
                              bytes.value.size());
  // A file too long to be a microphone file is an invalid one.
  const auto file =
      bytes.ok() ? decode_mic_file(text, settings.high_rate_hz) : Decoded<MicFile>{{}, kBadMicFile};
  display::clear_busy();
  if (!file.ok()) {
    // The file was read aside, so the table in use is intact: a chosen file
    // that is bad leaves it, its flag and its name as they were. A configured
    // one has already replaced the name, so the old table no longer belongs
    // to it and the correction goes off.
    if (!interactive) {
      forget_mic_table();
      names.mic_in_use = "NONE";
    }
    if (how != MicLoad::start_up) {
      console::show_notice(file.error);
      redraw_display();
    }
    return LoadResult::failed;
  }
  commit_mic_file(file.value);
  names.mic_in_use = entry;
  if (interactive) names.mic_entered = entry;
  return LoadResult::done;
}

ConfigLoad read_configuration(bool at_start_up, const ConfigRecords& current) {
  DataPathAside aside;
  std::string name = "STANDARD.KCF";
  if (!at_start_up) {
    list_directory("KCF", false);
    std::string base = names.configuration;
    if (!console::ask_text("What kav_config file to get? (?.KCF assumed): ", base).accepted)
      return {LoadResult::cancelled, current, {}};
    names.configuration = base;
    name = full_name(base) + ".KCF";
  }
  display::show_busy(at_start_up ? "INITIALIZING" : "READING");
  auto refuse = [&](const std::string& notice, LoadResult result) {
    display::clear_busy();
    if (!at_start_up) console::show_notice(notice);
    return ConfigLoad{result, current, {}};
  };
  if (!platform::file_exists(name)) return refuse("can't find " + name, LoadResult::missing);
  const auto bytes = read_data_file(name, std::size_t{kConfigRecords} * kRecordBytes);
  if (!bytes.ok()) return refuse(bytes.error, LoadResult::failed);
  auto config = decode_config(bytes.value, current);
  if (!config.ok()) return refuse(config.error, LoadResult::failed);
  resolve_module_port(config.value, bios_lpt_table());
  return {LoadResult::done, config.value, kept_setup_notice(config.value.driver)};
}

void write_configuration(const ConfigRecords& c) {
  DataPathAside aside;
  // A true answer from ask_save_name means there is no name to write to. The result of written is
  // dropped because it has already shown any failure.
  if (!ask_save_name("KCF")) written(write_data_file(names.full_name, encode_config(c)));
}

void load_start_up_calibration() {
  std::string kept;  // a calibration file brings no T/S setup
  if (platform::file_exists("STANDARD.CAL"))
    read_spectrum_file("STANDARD.CAL", SpectrumKind::calibration, kept);
}

}  // namespace files
