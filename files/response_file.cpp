#include "files/response_file.h"

#include <algorithm>

#include "dsp/dsp.h"
#include "files/record_file.h"
#include "files/stored_settings.h"

namespace files {

bool valid_point_count(int n) {
  return n >= 4 && n <= kMaxPoints && (n & (n - 1)) == 0;
}

Encoded encode_spectrum(const SpectrumFile& f) {
  RecordWriter w;
  if (f.impedance_layout) {
    const ImpedanceHeader& h = f.impedance;
    w.write_guarded(h.ohms_per_division, Guard::tenth);
    w.write_guarded(h.marker1, Guard::tenth);
    w.write_guarded(h.marker2, Guard::tenth);
    w.write_real(h.setup.diameter_in);
    w.write_real(h.setup.added_mass_g);
    w.write_flag(h.setup.vas_added_mass, FlagKind::a);
    w.write_real(h.setup.dc_resistance);
    w.write_real(h.setup.box_volume_ft3);
  } else {
    const FrequencyHeader& h = f.frequency;
    w.write_guarded(h.db_per_division, Guard::tenth);
    w.write_guarded(h.marker1, Guard::tenth);
    w.write_guarded(h.marker2, Guard::tenth);
    w.write_real(h.frequency_gain);
    w.write_guarded(h.smoothing, Guard::tenth);
    w.write_guarded(h.gate_length, Guard::tenth);
    w.write_real(h.phase_delay);
    w.write_guarded(h.window_type, Guard::tenth);
    w.write_real(h.gate_start_time);
  }
  w.write_guarded(f.lower_edge_hz, Guard::thousandth);
  w.write_guarded(f.upper_edge_hz, Guard::thousandth);
  w.write_guarded(f.point_count, Guard::tenth);
  w.write_real(f.rate);
  if (f.impedance_layout) {
    w.write_real(f.impedance.reference_resistor);
  } else {
    w.write_flag(f.calibrated, FlagKind::b);
  }
  for (int k = 0; k <= f.point_count / 2; ++k) {
    Complex c = k < static_cast<int>(f.bins.size()) ? f.bins[k] : Complex{};
    w.write_real(c.re);
    w.write_real(c.im);
  }
  w.write_text_group(f.title);
  w.write_guarded(f.input_code, Guard::hundredth);
  w.write_text_group(f.stamp);
  w.write_real(f.spl_offset);
  w.write_flag(!f.impedance_layout && f.use_spl, FlagKind::c);
  if (w.overflowed()) return {{}, kValueTooLarge};
  return {w.bytes(), {}};
}

Decoded<SpectrumFile> decode_spectrum(std::span<const std::uint8_t> bytes, SpectrumKind kind) {
  RecordReader r(bytes);
  Decoded<SpectrumFile> d;
  SpectrumFile& f = d.value;
  f.impedance_layout = kind == SpectrumKind::impedance;
  if (f.impedance_layout) {
    ImpedanceHeader& h = f.impedance;
    h.ohms_per_division = r.read_int();
    h.marker1 = r.read_int();
    h.marker2 = r.read_int();
    h.setup.diameter_in = r.read_real();
    h.setup.added_mass_g = r.read_real();
    h.setup.vas_added_mass = r.read_flag();
    h.setup.dc_resistance = r.read_real();
    h.setup.box_volume_ft3 = r.read_real();
  } else {
    FrequencyHeader& h = f.frequency;
    h.db_per_division = r.read_int();
    h.marker1 = r.read_int();
    h.marker2 = r.read_int();
    h.frequency_gain = r.read_real();
    h.smoothing = r.read_int();
    h.gate_length = r.read_int();
    h.phase_delay = r.read_real();
    h.window_type = r.read_int();
    h.gate_start_time = r.read_real();
  }
  f.lower_edge_hz = r.read_int();
  f.upper_edge_hz = r.read_int();
  f.point_count = r.read_int();
  f.rate = static_cast<real>(r.read_int());
  if (f.impedance_layout) {
    f.impedance.reference_resistor = r.read_real();
  } else {
    f.calibrated = r.read_int() == 1;
  }
  if (r.failed()) return {{}, kEndsEarly};
  if (!valid_point_count(f.point_count)) return {{}, kBadPointCount};
  if (!(f.rate > real(0))) return {{}, kBadRate};
  f.bins.resize(f.point_count / 2 + 1);
  for (auto& c : f.bins) {
    c.re = r.read_real();
    c.im = r.read_real();
  }
  f.title = r.read_text_group();
  f.input_code = r.read_int();
  if (r.failed()) return {{}, kEndsEarly};
  // A calibration file was never asked for its stamp; the others were.
  f.has_stamp = kind != SpectrumKind::calibration || !r.at_end();
  if (f.has_stamp) f.stamp = r.read_text_group();
  f.has_spl_offset = !r.at_end();
  if (f.has_spl_offset) f.spl_offset = r.read_real();
  f.has_use_spl = !r.at_end();
  if (f.has_use_spl) f.use_spl = r.read_flag();
  if (r.failed()) return {{}, kEndsEarly};
  if (r.too_large()) return {{}, kValueTooLargeToLoad};
  return d;
}

std::size_t largest_spectrum_file(SpectrumKind kind) {
  // Header, bin pairs, title, input code, stamp, SPL offset and switch; the
  // impedance layout has no gate start.
  constexpr int kFrequencyHeader = 14, kAfterBins = 2 * kTextGroupRecords + 3;
  const int header = kind == SpectrumKind::impedance ? kFrequencyHeader - 1 : kFrequencyHeader;
  return static_cast<std::size_t>(kRecordBytes) *
         static_cast<std::size_t>(header + 2 * (kMaxPoints / 2 + 1) + kAfterBins);
}

SpectrumFile capture_spectrum(const ComplexBlock& b, bool impedance_layout) {
  SpectrumFile f;
  f.impedance_layout = impedance_layout;
  f.frequency.frequency_gain = stored::frequency_gain.current();
  f.frequency.gate_length = settings.gate_length;
  f.frequency.phase_delay = stored::phase_delay.current();
  f.frequency.window_type = stored::window_type.current();
  f.frequency.gate_start_time = settings.gate_start_time;
  f.frequency.smoothing = settings.smoothing;
  f.spl_offset = settings.spl_offset_db;
  f.use_spl = stored::use_spl.current();
  f.impedance.reference_resistor = stored::reference_resistor.current();
  f.point_count = b.point_count;
  f.rate = b.rate;
  f.calibrated = b.calibrated != 0;
  if (valid_point_count(b.point_count)) f.bins.assign(b.bin, b.bin + b.point_count / 2 + 1);
  f.input_code = settings.frequency_input_code;
  return f;
}

bool loaded_spl_offset(const SpectrumFile& f, SpectrumKind kind, real& offset) {
  bool present = kind == SpectrumKind::calibration ? f.has_stamp : f.has_spl_offset;
  if (!present) return false;
  offset = kind == SpectrumKind::frequency ? f.spl_offset : real(0);
  return true;
}

namespace {

void store_block(const SpectrumFile& f, ComplexBlock& b, bool with_calibrated) {
  b.point_count = static_cast<std::int16_t>(f.point_count);
  b.rate = f.rate;
  if (with_calibrated) b.calibrated = f.calibrated ? 1 : 0;
  std::copy(f.bins.begin(), f.bins.end(), b.bin);
  b.bin[0] = Complex{};  // the DC bin never comes from a file
}

void store_frequency_settings(const FrequencyHeader& h) {
  stored::frequency_gain.take(h.frequency_gain);
  settings.gate_length = static_cast<std::uint16_t>(h.gate_length);
  stored::phase_delay.take(h.phase_delay);
}

}  // namespace

void commit_spectrum(const SpectrumFile& f, SpectrumKind kind) {
  real offset = 0;
  if (loaded_spl_offset(f, kind, offset)) settings.spl_offset_db = offset;
  switch (kind) {
    case SpectrumKind::frequency:
      store_block(f, frequency_block, true);
      store_frequency_settings(f.frequency);
      stored::window_type.take(f.frequency.window_type);
      settings.gate_start_time = f.frequency.gate_start_time;
      settings.frequency_input_code = static_cast<std::uint8_t>(f.input_code);
      set_smoothing(f.frequency.smoothing);
      if (f.has_use_spl) stored::use_spl.take(f.use_spl);
      settings.marker1 = 1;
      settings.frequency_data_present = true;
      update_magnitude_cache(frequency_block);
      break;
    case SpectrumKind::impedance:
      store_block(f, impedance_block, false);
      stored::reference_resistor.take(f.impedance.reference_resistor);
      settings.impedance_data_present = true;
      break;
    case SpectrumKind::calibration:
      store_block(f, cal_block, true);
      settings.cal_present = true;
      update_magnitude_cache(cal_block);
      break;
  }
}

void commit_spectrum_trace(const SpectrumFile& f) {
  if (f.impedance_layout) {
    store_block(f, impedance_block, false);
    stored::reference_resistor.take(f.impedance.reference_resistor);
  } else {
    store_block(f, frequency_block, false);
    store_frequency_settings(f.frequency);
    update_magnitude_cache(frequency_block);
  }
}

}  // namespace files
