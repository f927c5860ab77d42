// The load and save commands: each names its file through the dialogs, runs
// the codec and moves what it read into the blocks and settings only when the
// whole file was good. A failure is shown as a notice and changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dsp/real.h"
#include "files/config_file.h"
#include "files/response_file.h"
#include "files/text_files.h"

namespace display {
struct LoadedTrace;
}

namespace files {

// The acquisition stamp carried by the measurement data (acquisitions set it,
// files carry it), and whether the data in memory came without one.
struct DataStamp {
  std::string text;
  bool missing = false;
};
extern DataStamp data_stamp;
// "  acquired:" and the date and time: what Collect and Repeat stamp.
void stamp_acquired();
// Another stamp for the data in memory (Printplot's F: printed now).
void set_data_stamp(std::string text);

enum class LoadResult { done, cancelled, missing, failed };

// What the text exports of a block take from the settings: the edges, its
// own bin step, the level offset, the phase delay and the reference resistor.
ExportSettings export_settings(const ComplexBlock& block);

// --- saves: after ask_save_name, to names.full_name; false with a notice shown
bool save_time_compact();
bool save_time_text();
bool save_spectrum(SpectrumKind kind);
bool save_freq_text();
bool save_z_text();
bool save_z_and_freq_text();

// --- loads: the retrieve prompt, then the file ------------------------------------
// What a retrieve does with the bytes of a file it has read: decode them and,
// when the whole file is good, commit it to the blocks, the settings, the title
// and the stamp. The notice when it was not taken (nothing then changed).
std::string take_time_file(std::span<const std::uint8_t> bytes, bool text);
std::string take_spectrum_file(std::span<const std::uint8_t> bytes, SpectrumKind kind);

LoadResult load_time_compact();
LoadResult load_time_text();
LoadResult load_spectrum(SpectrumKind kind);
// The same retrieves of a file named in full ("C:NAME.FR2"), without the
// prompt (the program's start opens the file it was started with so): from
// "READING" on as after the prompt, "can't find " and the name when it is
// not there; the name without its extension names the data.
LoadResult load_time_named(std::string_view full, bool text);
LoadResult load_spectrum_named(std::string_view full, SpectrumKind kind);
// An overlay trace (type 1 KA2, 2 FR2, 3 ZF2) into `trace`, its title the
// legend; the blocks and settings are not touched. False when not read:
// silently for a file that is not there or cannot be opened, with the notice
// a retrieve gives for a file that was read but is no good.
bool load_trace_file(std::string_view base, int type, display::LoadedTrace& trace);
// The extension of a trace file of that type, without the dot; FR2 for a
// type that names none.
const char* trace_extension(int type);
// Display, Ovrlay, Go: the overlay of that type drawn (display kinds 13..17),
// the data in memory first, then each trace file read in turn and drawn as
// it is read; one that cannot be read is skipped (a damaged one with its notice).
void show_overlay(int type, bool magnitude);
// The display redrawn as its kind says; an overlay reads its trace files
// again, as its Go did. Every command above the display redraws through this.
void redraw_display();

// interactive: the Micdat prompt; configured: the microphone the configuration
// names (after Setup, Config_file, Use); start_up: the same, silent.
enum class MicLoad { interactive, configured, start_up };
LoadResult load_mic_file(MicLoad how);

// The configuration file: the retrieve prompt (none at start-up, which reads
// STANDARD.KCF), then the file decoded over `current`, with the module port
// resolved. A failure shows its notice (silent at start-up) and returns
// `current`; on success the busy word stays up until the caller committed,
// who then says what was kept (not at start-up, which is silent).
struct ConfigLoad {
  LoadResult result;
  ConfigRecords records;
  std::string kept;  // what of the file could not be used, to say after the commit ("" none)
};
ConfigLoad read_configuration(bool at_start_up, const ConfigRecords& current);
// The save name (KCF), then the file; a failure is shown as a notice.
void write_configuration(const ConfigRecords& c);
// Start-up's silent load of STANDARD.CAL, when it exists.
void load_start_up_calibration();

}  // namespace files
