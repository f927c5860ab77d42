/*
 * Turns the configuration settings into the bytes of their file and back. One walk over the
 * fields, split into core, macros and palette, is a template that runs with either a writer or a
 * reader, so the order of its calls is the file layout and both directions change together.
 * Encoding walks all three sections. Decoding starts from the current settings, checks before the
 * macros and the palette whether bytes follow, and corrects values only after a good read.
 */
#include "files/config_file.h"

#include "files/record_file.h"

namespace files {

namespace {

// One list of the records serves both directions: the writer and the reader
// below offer the same field operations.
class ConfigWriter {
 public:
  void real_field(real& v) { w.write_real(v); }
  void reserved_real() { w.write_real(0); }
  void flag(bool& v) { w.write_flag(v, FlagKind::a); }
  void inverted_flag(bool& v) { w.write_flag(!v, FlagKind::a); }
  void reserved_flag() { w.write_flag(true, FlagKind::a); }
  void text(std::string& v) { w.write_text_group(v); }
  void reserved_text(std::string_view written) { w.write_text_group(written); }
  template <class T>
  void guarded(T& v) {
    // Stored a tenth high: 5 goes out as 5.1, so a truncating read gives 5 again and not 4.
    w.write_guarded(static_cast<long>(v), Guard::tenth);
  }
  void signed_guarded(std::int16_t& v) { w.write_guarded(v, Guard::tenth); }
  void reserved_word() { w.write_guarded(0, Guard::tenth); }
  bool section_follows() { return true; }
  RecordWriter w;
};

class ConfigReader {
 public:
  explicit ConfigReader(std::span<const std::uint8_t> bytes) : r(bytes) {}
  void real_field(real& v) { v = r.read_real(); }
  // Reserved records are stepped over unread, so what they held is not kept: a later save writes
  // the writer's fixed values there.
  void reserved_real() { r.skip(1); }
  void flag(bool& v) { v = r.read_flag(); }
  void inverted_flag(bool& v) { v = !r.read_flag(); }
  void reserved_flag() { r.skip(1); }
  void text(std::string& v) { v = r.read_text_group(); }
  void reserved_text(std::string_view) { r.skip(kTextGroupRecords); }
  template <class T>
  void guarded(T& v) {
    v = static_cast<T>(r.read_int());
  }
  // Rounded, not truncated: -5 is stored as -4.9.
  void signed_guarded(std::int16_t& v) { v = static_cast<std::int16_t>(r.read_rounded()); }
  void reserved_word() { r.skip(1); }
  bool section_follows() { return !r.at_end(); }
  RecordReader r;
};

// The core comes to 195 records: 19 reals, 10 flags, 10 texts of 13 records each and 36 numbers.
// Adding, dropping or moving a call shifts the records after it, for saving and loading alike.
template <class Io>
void visit_core(Io& io, ConfigRecords& c) {
  for (real* v : {&c.waterfall_high_ms, &c.waterfall_low_ms, &c.high_rate_hz, &c.low_rate_hz,
                  &c.oscillator_hz, &c.driver.diameter_in, &c.driver.added_mass_g,
                  &c.driver.dc_resistance_ohms, &c.driver.box_volume_ft3, &c.smoothing_ratio,
                  &c.time_gain, &c.frequency_gain_db, &c.phase_delay_ms, &c.reference_resistor_ohms,
                  &c.probe_resistance_ohms, &c.mic_attenuation_db, &c.probe_attenuation_db})
    io.real_field(*v);
  io.reserved_real();
  io.reserved_real();
  for (bool* v :
       {&c.mls_mode, &c.trigger_on, &c.trigger_rising, &c.driver.vas_added_mass, &c.mouse_enabled})
    io.flag(*v);
  io.inverted_flag(c.use_spl);
  for (int i = 0; i < 4; ++i) io.reserved_flag();
  io.text(c.mic_name_entered);
  io.text(c.cal_file_name);
  io.reserved_text("");
  io.text(c.mic_name_in_use);
  for (int i = 0; i < 6; ++i) io.reserved_text("spare");
  io.guarded(c.waterfall_steps);
  io.guarded(c.smoothing);
  io.guarded(c.input_selection);
  io.guarded(c.rate_selection);
  io.guarded(c.delay_unit);
  io.signed_guarded(c.module_port);
  io.signed_guarded(c.status_port);
  io.guarded(c.lower_edge_hz);
  io.guarded(c.upper_edge_hz);
  for (std::int16_t* v :
       {&c.lowest_plotted_bin, &c.highest_plotted_bin, &c.frequency_marker1, &c.frequency_marker2,
        &c.impedance_marker1, &c.impedance_marker2, &c.db_per_division})
    io.signed_guarded(*v);
  for (std::uint16_t* v :
       {&c.ohms_per_division, &c.record_size, &c.window_type, &c.module_lpt, &c.impulse_averages[0],
        &c.impulse_averages[1], &c.impulse_averages[2], &c.mls_averages[0], &c.mls_averages[1],
        &c.mls_averages[2], &c.auto_window_type, &c.auto_cal_source, &c.printer_lpt,
        &c.print_config, &c.marker1_sample, &c.marker2_sample, &c.nominal_spl})
    io.guarded(*v);
  for (int i = 0; i < 3; ++i) io.reserved_word();
}

template <class Io>
void visit_macros(Io& io, ConfigRecords& c) {
  for (auto& m : c.macros) {
    io.text(m.text);
    io.text(m.name);
  }
}

// Sixteen colours and the background make 17 records, which bring the file from 325 to 342.
template <class Io>
void visit_palette(Io& io, ConfigRecords& c) {
  for (auto& p : c.palette) io.guarded(p);
  io.guarded(c.background);
}

// resolve_module_port indexes a table of three with this number less 1, so a 0 or 4 let through
// would read outside it.
bool valid_lpt(int n) {
  return n >= 1 && n <= 3;
}

// The corrections a load makes before anything is taken over.
void correct(ConfigRecords& c, const ConfigRecords& current) {
  if (!(c.probe_resistance_ohms > real(0))) c.probe_resistance_ohms = 47500;
  if (!(c.reference_resistor_ohms > real(0))) c.reference_resistor_ohms = 10;
  // Rates and the clock divide, the input and rate selections index the
  // averaging tables and build the module's control byte.
  if (!(c.high_rate_hz > real(0))) c.high_rate_hz = current.high_rate_hz;
  if (!(c.low_rate_hz > real(0))) c.low_rate_hz = current.low_rate_hz;
  if (!(c.oscillator_hz > real(0))) c.oscillator_hz = current.oscillator_hz;
  if (c.input_selection > 2) c.input_selection = current.input_selection;
  if (c.rate_selection > 1) c.rate_selection = current.rate_selection;
  if (!valid_record_size(c.record_size)) c.record_size = current.record_size;
  if (c.window_type > 6) c.window_type = current.window_type;
  if (!valid_lpt(c.module_lpt)) c.module_lpt = current.module_lpt;
  if (!valid_lpt(c.printer_lpt)) c.printer_lpt = current.printer_lpt;
  if (c.marker1_sample == 0) c.marker1_sample = 1;
  if (c.marker2_sample < c.marker1_sample) c.marker2_sample = c.record_size;
  auto in_record = [&](int m) { return m >= 1 && m <= c.record_size; };
  if (!in_record(c.marker1_sample)) c.marker1_sample = current.marker1_sample;
  // With a record of 256, a marker 2 of 512 is outside; a current marker 2 of 512 is tried, is
  // outside too, and the next test settles on 256.
  if (!in_record(c.marker2_sample)) c.marker2_sample = current.marker2_sample;
  // The current markers may lie outside a smaller record.
  if (!in_record(c.marker2_sample)) c.marker2_sample = c.record_size;
  // The fallbacks can cross the markers: for 400 and 600 in a record of 512, with a current marker
  // 2 of 300, marker 2 becomes 300 and marker 1 drops to 1. Afterwards 1 <= marker 1 <= marker 2
  // <= record size.
  if (!in_record(c.marker1_sample) || c.marker1_sample >= c.marker2_sample) c.marker1_sample = 1;
  if (c.nominal_spl < 2) c.nominal_spl = 87;
}

}  // namespace

Encoded encode_config(const ConfigRecords& c) {
  ConfigWriter io;
  // The walk takes its fields by non-const reference for the reader's sake, so the writer works on
  // a copy.
  ConfigRecords copy = c;
  visit_core(io, copy);
  visit_macros(io, copy);
  visit_palette(io, copy);
  // Overflow is checked once, after the walk, and gives up the whole file: a message and no bytes.
  if (io.w.overflowed()) return {{}, kValueTooLarge};
  return {io.w.bytes(), {}};
}

Decoded<ConfigRecords> decode_config(std::span<const std::uint8_t> bytes,
                                     const ConfigRecords& current) {
  ConfigReader io(bytes);
  Decoded<ConfigRecords> d{current, {}};
  ConfigRecords& c = d.value;
  visit_core(io, c);
  // A file of exactly 195 records leaves both flags false; one of 325 has macros and no palette. A
  // single record more begins the next section, which must then be complete.
  c.has_macros = io.section_follows();
  if (c.has_macros) visit_macros(io, c);
  c.has_palette = c.has_macros && io.section_follows();
  if (c.has_palette) visit_palette(io, c);
  // By now `c` may be half overwritten, so a failure hands back `current` and not `d`.
  if (io.r.failed()) return {current, kEndsEarly};
  if (io.r.too_large()) return {current, kValueTooLargeToLoad};
  correct(c, current);
  return d;
}

void resolve_module_port(ConfigRecords& c, const std::array<std::uint16_t, 3>& bios) {
  std::uint16_t address = bios[c.module_lpt - 1];
  // For LPT2 a BIOS address of 631 keeps the stored port and 632 replaces it; LPT1 takes even a 0.
  if (c.module_lpt == 1 || address > 631) c.module_port = static_cast<std::int16_t>(address);
  c.status_port = static_cast<std::int16_t>(c.module_port + 1);
}

}  // namespace files
