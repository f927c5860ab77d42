#include "files/response_file.h"

#include <algorithm>
#include <type_traits>

#include "display/display.h"
#include "dsp/dsp.h"
#include "files/record_file.h"
#include "files/stored_settings.h"

namespace files {

bool valid_point_count(int n) {
  return n >= 4 && n <= kMaxPoints && (n & (n - 1)) == 0;
}

namespace {

// How a header field is stored: a guarded integer, a real (a whole one, the
// rate, is read truncated) or a flag of kind A or B.
enum class Encoding { tenth, thousandth, real_value, whole_real, flag_a, flag_b };

Guard guard_of(Encoding e) {
  switch (e) {
    case Encoding::thousandth:
      return Guard::thousandth;
    default:
      return Guard::tenth;
  }
}

// The records of a header, read or written: one list of the fields serves
// both directions.
class HeaderRecords {
 public:
  explicit HeaderRecords(RecordWriter& w) : writer_(&w) {}
  explicit HeaderRecords(RecordReader& r) : reader_(&r) {}

  void record(int& v, Encoding e) {
    if (writer_) {
      writer_->write_guarded(v, guard_of(e));
    } else {
      v = reader_->read_int();
    }
  }
  void record(real& v, Encoding e) {
    if (writer_) {
      writer_->write_real(v);
    } else {
      v = e == Encoding::whole_real ? static_cast<real>(reader_->read_int()) : reader_->read_real();
    }
  }
  // Kind A is true above 0.5, kind B only when it truncates to 1.
  void record(bool& v, Encoding e) {
    const bool kind_b = e == Encoding::flag_b;
    if (writer_) {
      writer_->write_flag(v, kind_b ? FlagKind::b : FlagKind::a);
    } else {
      v = kind_b ? reader_->read_int() == 1 : reader_->read_flag();
    }
  }

 private:
  RecordWriter* writer_ = nullptr;
  RecordReader* reader_ = nullptr;
};

// The loads that take a header field back into the program. (An overlay
// trace takes its block and its own gain, gate, delay or reference resistor
// into a trace of the overlay's: spectrum_trace_of.)
enum TakenBy : unsigned {
  kFrequencyLoad = 1u << 0,
  kImpedanceLoad = 1u << 1,
  kCalibrationLoad = 1u << 2,
};

// A layout holds the fields its loads take: each of its records is taken
// back by one of them at least.
constexpr unsigned kFrequencyLayout = kFrequencyLoad | kCalibrationLoad;
constexpr unsigned kImpedanceLayout = kImpedanceLoad;

// One field of the header: its records, in file order, how a save takes it
// from its owner (the settings current at the save, or the block written)
// and how a load gives it back.
struct HeaderField {
  unsigned taken_by;
  void (*records)(HeaderRecords& io, SpectrumFile& f);
  void (*capture)(SpectrumFile& f, const ComplexBlock& block);
  void (*commit)(const SpectrumFile& f, ComplexBlock& block);
};

// A member of the file's record, reached through a path of members.
template <auto First, auto... Rest>
auto& member_at(auto& record) {
  if constexpr (sizeof...(Rest) == 0) {
    return record.*First;
  } else {
    return member_at<Rest...>(record.*First);
  }
}

template <Encoding E, auto... Path>
void one_record(HeaderRecords& io, SpectrumFile& f) {
  io.record(member_at<Path...>(f), E);
}

// A setting of several records, kept by one of the stored settings.
template <const auto& Stored, auto... Path>
constexpr HeaderField field_of_records(unsigned taken_by,
                                       void (*records)(HeaderRecords&, SpectrumFile&)) {
  return {taken_by, records,
          [](SpectrumFile& f, const ComplexBlock&) { member_at<Path...>(f) = Stored.current(); },
          [](const SpectrumFile& f, ComplexBlock&) { Stored.take(member_at<Path...>(f)); }};
}

// A setting of one record, kept by one of the stored settings.
template <Encoding E, const auto& Stored, auto... Path>
constexpr HeaderField field(unsigned taken_by) {
  return field_of_records<Stored, Path...>(taken_by, one_record<E, Path...>);
}

// A field of the block written or loaded.
template <Encoding E, auto FileMember, auto BlockMember>
constexpr HeaderField of_block(unsigned taken_by) {
  return {taken_by, one_record<E, FileMember>,
          [](SpectrumFile& f, const ComplexBlock& b) {
            f.*FileMember =
                static_cast<std::remove_reference_t<decltype(f.*FileMember)>>(b.*BlockMember);
          },
          [](const SpectrumFile& f, ComplexBlock& b) {
            b.*BlockMember =
                static_cast<std::remove_reference_t<decltype(b.*BlockMember)>>(f.*FileMember);
          }};
}

void driver_setup_records(HeaderRecords& io, SpectrumFile& f) {
  DriverSettings& setup = f.impedance.setup;
  io.record(setup.diameter_in, Encoding::real_value);
  io.record(setup.added_mass_g, Encoding::real_value);
  io.record(setup.vas_added_mass, Encoding::flag_a);
  io.record(setup.dc_resistance_ohms, Encoding::real_value);
  io.record(setup.box_volume_ft3, Encoding::real_value);
}

// The two edges are taken together: each is checked against the other.
constexpr HeaderField kFrequencyEdges{
    kFrequencyLoad | kImpedanceLoad,
    [](HeaderRecords& io, SpectrumFile& f) {
      io.record(f.lower_edge_hz, Encoding::thousandth);
      io.record(f.upper_edge_hz, Encoding::thousandth);
    },
    [](SpectrumFile& f, const ComplexBlock&) {
      const FrequencyEdges edges = stored::frequency_edges.current();
      f.lower_edge_hz = edges.lower_hz;
      f.upper_edge_hz = edges.upper_hz;
    },
    [](const SpectrumFile& f, ComplexBlock&) {
      stored::frequency_edges.take({f.lower_edge_hz, f.upper_edge_hz});
    }};

using SF = SpectrumFile;
using FH = FrequencyHeader;
using IH = ImpedanceHeader;
using E = Encoding;
constexpr unsigned kEveryLoad = kFrequencyLayout | kImpedanceLayout;

// Every record before the bins, in file order, with the loads that take it
// back. A calibration file has the frequency layout but gives only its block.
const HeaderField kHeaderFields[] = {
    field<E::tenth, stored::db_per_division, &SF::frequency, &FH::db_per_division>(kFrequencyLoad),
    field<E::tenth, stored::frequency_marker1_bins, &SF::frequency, &FH::marker1>(kFrequencyLoad),
    field<E::tenth, stored::frequency_marker2_bins, &SF::frequency, &FH::marker2>(kFrequencyLoad),
    field<E::real_value, stored::frequency_gain_db, &SF::frequency, &FH::frequency_gain_db>(
        kFrequencyLoad),
    field<E::tenth, stored::smoothing, &SF::frequency, &FH::smoothing>(kFrequencyLoad),
    field<E::tenth, stored::gate_length_samples, &SF::frequency, &FH::gate_length_samples>(
        kFrequencyLoad),
    field<E::real_value, stored::phase_delay_ms, &SF::frequency, &FH::phase_delay_ms>(
        kFrequencyLoad),
    field<E::tenth, stored::window_type, &SF::frequency, &FH::window_type>(kFrequencyLoad),
    field<E::real_value, stored::gate_start_time_s, &SF::frequency, &FH::gate_start_s>(
        kFrequencyLoad),
    field<E::tenth, stored::ohms_per_division, &SF::impedance, &IH::ohms_per_division>(
        kImpedanceLoad),
    field<E::tenth, stored::impedance_marker1_bins, &SF::impedance, &IH::marker1>(kImpedanceLoad),
    field<E::tenth, stored::impedance_marker2_bins, &SF::impedance, &IH::marker2>(kImpedanceLoad),
    field_of_records<stored::driver_setup, &SF::impedance, &IH::setup>(kImpedanceLoad,
                                                                       driver_setup_records),
    kFrequencyEdges,
    of_block<E::tenth, &SF::point_count, &ComplexBlock::point_count>(kEveryLoad),
    of_block<E::whole_real, &SF::rate_hz, &ComplexBlock::rate_hz>(kEveryLoad),
    of_block<E::flag_b, &SF::calibrated, &ComplexBlock::calibrated>(kFrequencyLoad |
                                                                    kCalibrationLoad),
    field<E::real_value, stored::reference_resistor_ohms, &SF::impedance,
          &IH::reference_resistor_ohms>(kImpedanceLoad),
};

bool in_layout(const HeaderField& field, bool impedance_layout) {
  return (field.taken_by & (impedance_layout ? kImpedanceLayout : kFrequencyLayout)) != 0;
}

void header_records(HeaderRecords& io, SpectrumFile& f) {
  for (const HeaderField& field : kHeaderFields)
    if (in_layout(field, f.impedance_layout)) field.records(io, f);
}

}  // namespace

Encoded encode_spectrum(const SpectrumFile& f) {
  RecordWriter w;
  HeaderRecords io(w);
  SpectrumFile header = f;
  header_records(io, header);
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
  HeaderRecords io(r);
  Decoded<SpectrumFile> d;
  SpectrumFile& f = d.value;
  f.impedance_layout = kind == SpectrumKind::impedance;
  header_records(io, f);
  if (r.failed()) return {{}, kEndsEarly};
  if (!valid_point_count(f.point_count)) return {{}, kBadPointCount};
  if (!(f.rate_hz > real(0))) return {{}, kBadRate};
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
  // The header as the table writes it, the bin pairs of 4096 points, then
  // title, input code, stamp, SPL offset and switch.
  constexpr int kAfterBins = 2 * kTextGroupRecords + 3;
  RecordWriter header;
  HeaderRecords io(header);
  SpectrumFile f;
  f.impedance_layout = kind == SpectrumKind::impedance;
  header_records(io, f);
  return header.bytes().size() +
         static_cast<std::size_t>(kRecordBytes) *
             static_cast<std::size_t>(2 * (kMaxPoints / 2 + 1) + kAfterBins);
}

SpectrumFile capture_spectrum(const ComplexBlock& b, bool impedance_layout) {
  SpectrumFile f;
  f.impedance_layout = impedance_layout;
  for (const HeaderField& field : kHeaderFields)
    if (in_layout(field, impedance_layout)) field.capture(f, b);
  if (valid_point_count(b.point_count)) f.bins.assign(b.bin, b.bin + b.point_count / 2 + 1);
  f.input_code = settings.frequency_input_code;
  f.spl_offset = settings.spl_offset_db;
  f.use_spl = stored::use_spl.current();
  return f;
}

bool loaded_spl_offset(const SpectrumFile& f, SpectrumKind kind, real& offset) {
  bool present = kind == SpectrumKind::calibration ? f.has_stamp : f.has_spl_offset;
  if (!present) return false;
  offset = kind == SpectrumKind::frequency ? f.spl_offset : real(0);
  return true;
}

namespace {

void commit_header(const SpectrumFile& f, unsigned load, ComplexBlock& b) {
  for (const HeaderField& field : kHeaderFields)
    if (field.taken_by & load) field.commit(f, b);
}

void store_bins(const SpectrumFile& f, ComplexBlock& b) {
  std::copy(f.bins.begin(), f.bins.end(), b.bin);
  b.bin[0] = Complex{};  // the DC bin never comes from a file
}

}  // namespace

void commit_spectrum(const SpectrumFile& f, SpectrumKind kind) {
  real offset = 0;
  if (loaded_spl_offset(f, kind, offset)) set_spl_offset(offset);
  switch (kind) {
    case SpectrumKind::frequency:
      commit_header(f, kFrequencyLoad, frequency_block);
      store_bins(f, frequency_block);
      set_frequency_input_code(static_cast<std::uint8_t>(f.input_code));
      if (f.has_use_spl) stored::use_spl.take(f.use_spl);
      set_time_markers(1, settings.marker2_sample);
      set_frequency_data_present(true);
      update_magnitude_cache(frequency_block);
      break;
    case SpectrumKind::impedance:
      commit_header(f, kImpedanceLoad, impedance_block);
      store_bins(f, impedance_block);
      set_impedance_input_code(static_cast<std::uint8_t>(f.input_code));
      set_impedance_data_present(true);
      break;
    case SpectrumKind::calibration:
      commit_header(f, kCalibrationLoad, cal_block);
      store_bins(f, cal_block);
      set_cal_present(true);
      update_magnitude_cache(cal_block);
      break;
  }
}

void spectrum_block_of(const SpectrumFile& f, ComplexBlock& b) {
  b.point_count = static_cast<std::int16_t>(f.point_count);
  b.rate_hz = f.rate_hz;
  store_bins(f, b);
}

void spectrum_trace_of(const SpectrumFile& f, display::LoadedTrace& trace) {
  spectrum_block_of(f, trace.spectrum);
  trace.reference_ohms = f.impedance.reference_resistor_ohms;
  trace.frequency_gain_db = f.frequency.frequency_gain_db;
  trace.gate_length_samples = f.frequency.gate_length_samples;
  trace.phase_delay_ms = f.frequency.phase_delay_ms;
  trace.title = f.title;
}

ExportSettings export_after_load(const SpectrumFile& f) {
  const MeasurementSettings defaults;
  FrequencyEdges edges;
  if (usable_edges({f.lower_edge_hz, f.upper_edge_hz})) edges = {f.lower_edge_hz, f.upper_edge_hz};
  const display::FrequencyAxis axis = display::normalised_edges(edges.lower_hz, edges.upper_hz);
  ExportSettings s;
  s.lower_edge_hz = axis.lower_hz;
  s.upper_edge_hz = axis.upper_hz;
  s.step_hz = static_cast<real>(wide(f.rate_hz) / wide(f.point_count));
  if (f.impedance_layout) {
    s.reference_resistor_ohms = f.impedance.reference_resistor_ohms;
    return s;
  }
  real spl_offset = defaults.spl_offset_db;
  loaded_spl_offset(f, SpectrumKind::frequency, spl_offset);
  const bool use_spl = f.has_use_spl ? f.use_spl : defaults.use_spl;
  const bool spl = use_spl && f.input_code == input_mic_corrected;
  s.level_offset_db =
      spl ? wide(kSplBaseDb) + wide(spl_offset) : wide(f.frequency.frequency_gain_db);
  s.phase_delay_ms = f.frequency.phase_delay_ms;
  return s;
}

}  // namespace files
