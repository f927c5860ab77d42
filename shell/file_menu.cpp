// The File menu and the silent loads of start-up.
//
// Each File command starts with "run again" false and "redraw" true; the main
// loop redraws after the menu unless it asked to run the same command again
// (a file that was not found is asked for again at once).
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

namespace {

using files::LoadResult;
using files::SpectrumKind;

// A menu entered without a help topic of its own keeps the one above.
void set_menu_text(std::string_view text) {
  set_menu(text, help_topic);
}

void again_when_missing(LoadResult r, FileMenuResult& result) {
  if (r == LoadResult::missing) result.run_again = true;
}

// --- Retrieve ------------------------------------------------------------------------------

void retrieve_time(FileMenuResult& result) {
  set_menu_text("(retrieve time_file) Ascii(_.kav) Compact(_.ka2)");
  LoadResult r = LoadResult::cancelled;
  switch (read_command_key()) {
    case 'C':
    case '2':
      r = files::load_time_compact();
      break;
    case 'A':
      r = files::load_time_text();
      break;
    default:
      return;
  }
  if (r == LoadResult::missing) {
    result.run_again = true;
    return;
  }
  if (r == LoadResult::cancelled) {
    cut_path(1);  // back in the Retrieve menu
    return;
  }
  if (r == LoadResult::done) display::choose_display(display::DisplayKind::impulse);
  reset_path();
}

void retrieve_menu(FileMenuResult& result) {
  set_menu("(retrieve) Time_file Freq_file Zdata fCal_file", 33);
  switch (read_command_key()) {
    case 'C': {
      const LoadResult r = files::load_spectrum(SpectrumKind::calibration);
      again_when_missing(r, result);
      if (r == LoadResult::done) {
        display::choose_display(display::DisplayKind::calibration);
        files::redraw_display();
        result.redraw = false;
      }
      break;
    }
    case 'Z': {
      const LoadResult r = files::load_spectrum(SpectrumKind::impedance);
      again_when_missing(r, result);
      if (r == LoadResult::cancelled || r == LoadResult::missing) break;
      // The edges came with the file: the markers are fitted again.
      if (settings.impedance_data_present)
        display::choose_display(display::DisplayKind::impedance);
      else
        display::fit_markers();
      cut_path(1);
      break;
    }
    case 'F': {
      const LoadResult r = files::load_spectrum(SpectrumKind::frequency);
      again_when_missing(r, result);
      if (r == LoadResult::cancelled || r == LoadResult::missing) break;
      if (r == LoadResult::done) display::choose_display(display::DisplayKind::response);
      cut_path(1);
      break;
    }
    case 'T':
      retrieve_time(result);
      break;
    default:
      break;
  }
}

// --- Save ------------------------------------------------------------------------------------

// Every save names its file first; cancelled, refused or written, the menu
// goes to the top.
template <class Save>
void save_as(const char* extension, Save save) {
  if (!files::ask_save_name(extension)) save();
  reset_path();
}

// The two formats of one block: ascii (text export) or full (binary).
template <class Ascii, class Full>
void save_two_ways(const char* menu, const char* ascii_ext, Ascii ascii, const char* full_ext,
                   Full full) {
  set_menu_text(menu);
  switch (read_command_key()) {
    case 'F':
    case '2':
      save_as(full_ext, full);
      break;
    case 'A':
      save_as(ascii_ext, ascii);
      break;
    default:
      break;
  }
}

void save_time() {
  set_help_topic(35);
  display::set_title_shown(true);
  display::show_title_line();
  set_menu_text("(save timeresp) Ascii(_.kav) Compact(_.ka2)");
  switch (read_command_key()) {
    case 'C':
    case '2':
      save_as("KA2", files::save_time_compact);
      break;
    case 'A':
      save_as("KAV", files::save_time_text);
      break;
    default:
      break;
  }
}

void save_menu() {
  set_menu("(save) Timeresp Freqresp Zdata zAndfresp fCal", 34);
  switch (read_command_key()) {
    case 'T':
      save_time();
      break;
    case 'F':
      if (!settings.frequency_data_present) break;
      save_two_ways("(save freq_file) Ascii(_.frd) Full(_.fr2)", "FRD", files::save_freq_text,
                    "FR2", [] { files::save_spectrum(SpectrumKind::frequency); });
      break;
    case 'Z':
      if (!settings.impedance_data_present) break;
      save_two_ways("(save z_file) Ascii(_.zma) Full(_.zf2)", "ZMA", files::save_z_text, "ZF2",
                    [] { files::save_spectrum(SpectrumKind::impedance); });
      break;
    case 'A':
      if (!settings.impedance_data_present || !settings.frequency_data_present ||
          !files::zfr_compatible(impedance_block, frequency_block)) {
        set_help_topic(89);
        show_notice("freq. resp or impedance missing or incompatible");
        break;
      }
      save_as("ZFR", files::save_z_and_freq_text);
      break;
    case 'C':
      // Without a calibration there is nothing to save, and an empty one
      // written over a good calibration file would lose it.
      if (!settings.cal_present) break;
      save_as("CAL", [] { files::save_spectrum(SpectrumKind::calibration); });
      break;
    default:
      break;
  }
}

void micdat(FileMenuResult& result) {
  const LoadResult r = files::load_mic_file(files::MicLoad::interactive);
  display::draw_data_flags();
  if (r == LoadResult::missing) {
    result.run_again = true;
    return;
  }
  if (r != LoadResult::cancelled) display::choose_display(display::DisplayKind::mic_curve);
}

}  // namespace

FileMenuResult file_menu() {
  FileMenuResult result;
  set_menu("(file) Retrieve Save Change_dir Micdat", 32);
  switch (read_command_key()) {
    case 'M':
      micdat(result);
      break;
    case 'R':
      retrieve_menu(result);
      break;
    case 'C':
      files::change_data_path();
      break;
    case 'S':
      save_menu();
      break;
    default:
      break;
  }
  return result;
}

void start_up_files() {
  screen::make_stamp(files::data_stamp.text);
  load_configuration(true);
  files::load_start_up_calibration();
  files::load_mic_file(files::MicLoad::start_up);
  display::clear_busy();
}

}  // namespace shell
