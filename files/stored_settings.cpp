/*
 * Pairs a setting's live value with a way to take one read from a file, and keeps out the plot and
 * driver values the program could not use. Reading looks straight at the display view, settings or
 * driver_settings. Taking a plot or driver value checks it first, and every take ends in the
 * owner's set command, so no live state is written here directly. A plot value that fails its
 * check is dropped without a message and the setting stays as it was.
 */
#include "files/stored_settings.h"

#include <cstdint>
#include <type_traits>

#include "display/display.h"
#include "dsp/dsp.h"

namespace files {

namespace {

bool in_range(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

const display::DisplaySettings& view() {
  return display::view;
}

// A marker is a bin of a block.
template <std::uint16_t display::DisplaySettings::*Marker, auto Set, bool First>
constexpr StoredSetting<int> marker() {
  // StoredSetting holds plain function pointers, and only a lambda without captures converts to
  // one, so the member, the setter and the marker choice come in as template arguments.
  return {[] { return int(view().*Marker); },
          [](int bin) {
            // The check runs on the int, before the narrowing: 65537 cast to 16 bits would turn
            // into bin 1.
            if (in_range(bin, 0, kMaxPoints)) Set(First, static_cast<std::uint16_t>(bin));
          }};
}

// A measurement setting stored as it is, taken through its command.
template <class T, auto Member, auto Take>
constexpr StoredSetting<T> measurement() {
  return {
      [] { return T(settings.*Member); },
      [](T value) { Take(static_cast<typename SettingArgument<decltype(Take)>::type>(value)); }};
}

bool added_mass_usable(const DriverSettings& setup) {
  // The limit is rounded to real just as a stored mass is, so a mass of exactly 0.01 still counts.
  return setup.added_mass_g >= real(0.01);
}

bool box_volume_usable(const DriverSettings& setup) {
  return wide(setup.box_volume_ft3) > wide(0);
}

}  // namespace

std::string kept_setup_notice(const DriverSettings& from_file) {
  return box_volume_usable(from_file) ? std::string() : kBoxVolumeOutOfRange;
}

bool usable_edges(FrequencyEdges e) {
  // The edges stand or fall together: 20 and 20000 pass, 20 and 20 fail, and 1 and 2 fail too
  // because the upper edge must be at least 3. The top of 65535 is the largest 16-bit value.
  return in_range(e.lower_hz, 1, 65535) && in_range(e.upper_hz, 3, 65535) &&
         e.lower_hz < e.upper_hz;
}

namespace stored {

const StoredSetting<int> db_per_division{
    [] { return int(view().db_per_division); },
    [](int db) {
      if (in_range(db, 1, 40)) display::set_db_per_division(static_cast<std::int16_t>(db));
    }};

const StoredSetting<int> ohms_per_division{
    [] { return int(view().ohms_per_division); },
    [](int ohms) {
      if (in_range(ohms, 1, 30000))
        display::set_ohms_per_division(static_cast<std::uint16_t>(ohms));
    }};

using V = display::DisplaySettings;
const StoredSetting<int> frequency_marker1_bins =
    marker<&V::frequency_marker1, display::set_frequency_marker, true>();
const StoredSetting<int> frequency_marker2_bins =
    marker<&V::frequency_marker2, display::set_frequency_marker, false>();
const StoredSetting<int> impedance_marker1_bins =
    marker<&V::impedance_marker1, display::set_impedance_marker, true>();
const StoredSetting<int> impedance_marker2_bins =
    marker<&V::impedance_marker2, display::set_impedance_marker, false>();

const StoredSetting<FrequencyEdges> frequency_edges{
    [] {
      return FrequencyEdges{view().lower_edge_hz, view().upper_edge_hz};
    },
    [](FrequencyEdges e) {
      if (usable_edges(e)) display::set_frequency_edges(e.lower_hz, e.upper_hz);
    }};

// An added mass below the smallest that counts, or a box volume of nothing,
// keeps the current one.
const StoredSetting<DriverSettings> driver_setup{
    [] { return driver_settings; },
    [](DriverSettings setup) {
      // Each unusable field falls back on its own, in this copy of the setup: a file with mass
      // 0.005 and volume 1.5 keeps the current mass but brings its volume and all its other
      // fields.
      if (!added_mass_usable(setup)) setup.added_mass_g = driver_settings.added_mass_g;
      if (!box_volume_usable(setup)) setup.box_volume_ft3 = driver_settings.box_volume_ft3;
      set_driver_setup(setup);
    }};

using M = MeasurementSettings;
const StoredSetting<real> frequency_gain_db =
    measurement<real, &M::frequency_gain_db, set_frequency_gain>();
const StoredSetting<real> phase_delay_ms = measurement<real, &M::phase_delay_ms, set_phase_delay>();
const StoredSetting<real> reference_resistor_ohms =
    measurement<real, &M::reference_resistor_ohms, set_reference_resistor>();
const StoredSetting<int> window_type = measurement<int, &M::window_type, set_window_type>();
const StoredSetting<int> gate_length_samples =
    measurement<int, &M::gate_length_samples, set_gate_length>();
const StoredSetting<real> gate_start_time_s =
    measurement<real, &M::gate_start_s, set_gate_start_time>();
const StoredSetting<int> smoothing{[] { return int(settings.smoothing); },
                                   [](int code) { set_smoothing(code); }};
const StoredSetting<bool> use_spl = measurement<bool, &M::use_spl, set_use_spl>();

}  // namespace stored
}  // namespace files
