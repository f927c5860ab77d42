// The configuration commands: the settings of every subsystem gathered into
// the configuration records and given back to their owners, around the
// file's read and write.
#include <algorithm>
#include <array>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/ports.h"
#include "shell/title.h"

namespace shell {

using namespace console;

namespace {

bool in_range(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

files::ConfigRecords capture_all() {
  files::ConfigRecords c;
  files::capture_config(c);
  c.waterfall_high_ms = waterfall.high_rate_ms;
  c.waterfall_low_ms = waterfall.low_rate_ms;
  c.waterfall_steps = static_cast<std::uint8_t>(waterfall.steps);
  c.driver = driver::driver_settings;
  c.mouse_enabled = screen::mouse.enabled;
  c.mic_name_entered = files::names.mic_entered;
  c.cal_file_name = files::names.calibration;
  c.mic_name_in_use = files::names.mic_in_use;
  const display::DisplaySettings& v = display::view;
  c.lower_edge_hz = v.lower_edge_hz;
  c.upper_edge_hz = v.upper_edge_hz;
  c.lowest_plotted_bin = v.lowest_plotted_bin;
  c.highest_plotted_bin = v.highest_plotted_bin;
  c.frequency_marker1 = static_cast<std::int16_t>(v.frequency_marker1);
  c.frequency_marker2 = static_cast<std::int16_t>(v.frequency_marker2);
  c.impedance_marker1 = static_cast<std::int16_t>(v.impedance_marker1);
  c.impedance_marker2 = static_cast<std::int16_t>(v.impedance_marker2);
  c.db_per_division = v.db_per_division;
  c.ohms_per_division = v.ohms_per_division;
  c.module_lpt = static_cast<std::uint16_t>(acquire::module.lpt_number);
  c.printer_lpt = printer_port.lpt_number;
  c.auto_window_type = auto_measure.window_type;
  c.auto_cal_source = auto_measure.cal_source;
  c.print_config = printer_port.configuration_code;
  for (int i = 0; i < 5; ++i) c.macros[i] = {user_macros.text[i + 1], user_macros.name[i + 1]};
  std::copy(std::begin(v.current_palette.colours), std::end(v.current_palette.colours),
            c.palette.begin());
  c.background = static_cast<std::uint16_t>(v.background_slot);
  return c;
}

void commit_palette(const files::ConfigRecords& c) {
  display::DisplaySettings& v = display::view;
  for (int i = 0; i < 16; ++i)
    if (c.palette[i] <= 63) v.current_palette.colours[i] = static_cast<std::uint8_t>(c.palette[i]);
  display::set_background_slot(c.background);
  display::apply_current_palette();
}

void commit_mouse(bool enabled) {
  screen::mouse.enabled = enabled && screen::mouse.installed;
  if (screen::mouse.enabled) {
    screen::pointer_reset();
  } else {
    screen::pointer_hide();
  }
}

void commit_all(const files::ConfigRecords& c) {
  files::commit_config(c);
  waterfall.high_rate_ms = c.waterfall_high_ms;
  waterfall.low_rate_ms = c.waterfall_low_ms;
  if (in_range(c.waterfall_steps, 2, 179)) waterfall.steps = c.waterfall_steps;
  display::view.lowest_plotted_bin = c.lowest_plotted_bin;
  display::view.highest_plotted_bin = c.highest_plotted_bin;
  auto_measure.window_type = c.auto_window_type;
  auto_measure.cal_source = c.auto_cal_source;
  printer_port.configuration_code = c.print_config;
  files::take_driver_setup(c.driver);
  files::names.mic_entered = c.mic_name_entered;
  files::names.calibration = c.cal_file_name;
  files::names.mic_in_use = c.mic_name_in_use.empty() ? "NONE" : c.mic_name_in_use;
  display::DisplaySettings& v = display::view;
  files::take_edges(c.lower_edge_hz, c.upper_edge_hz);
  files::take_marker(v.frequency_marker1, c.frequency_marker1);
  files::take_marker(v.frequency_marker2, c.frequency_marker2);
  files::take_marker(v.impedance_marker1, c.impedance_marker1);
  files::take_marker(v.impedance_marker2, c.impedance_marker2);
  files::take_db_per_division(c.db_per_division);
  files::take_ohms_per_division(c.ohms_per_division);
  acquire::module.lpt_number = c.module_lpt;
  acquire::module.status_port = static_cast<std::uint16_t>(settings.module_port + 1);
  set_printer_port(c.printer_lpt);
  for (int i = 0; i < 5; ++i) {
    user_macros.text[i + 1] = c.macros[i].text;
    user_macros.name[i + 1] = c.macros[i].name;
  }
  if (c.has_palette) commit_palette(c);
  commit_mouse(c.mouse_enabled);
}

}  // namespace

files::LoadResult load_configuration(bool at_start_up) {
  const files::ConfigLoad load = files::read_configuration(at_start_up, capture_all());
  if (load.result != files::LoadResult::done) return load.result;
  commit_all(load.records);
  display::clear_busy();
  if (!at_start_up) {
    reset_path();
    show_impulse_display();
  }
  return files::LoadResult::done;
}

void save_configuration() {
  files::write_configuration(capture_all());
  reset_path();
}

void use_configuration() {
  load_configuration(false);
  files::load_mic_file(files::MicLoad::configured);
}

}  // namespace shell
