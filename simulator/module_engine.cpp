// The module's side of the port protocol. A write with bit 7 set ends a
// read-out; a start pulse (bit 7 and bit 3 set) latches rate, input and
// stimulus; the following write with bit 7 clear and bit 3 set starts the
// capture. The busy line stays up while the source is still capturing; a
// capture that fails leaves the module silent (status all ones) until the
// next start, so the analyzer times out as with a module that never answers.
#include "simulator/simulator.h"

namespace simulator {

namespace {

constexpr std::uint8_t kIdleLines = 0x07;  // status bits 2..0: unused lines, read as 1
constexpr std::uint8_t kBusyLine = 0x08;
constexpr std::uint8_t kSilent = 0xFF;

bool bit(std::uint8_t v, int n) {
  return ((v >> n) & 1) != 0;
}
int nibble_select(std::uint8_t v) {
  return v & 3;
}

CaptureRequest request_of(std::uint8_t start_byte) {
  CaptureRequest r;
  r.input = static_cast<ModuleInput>((start_byte >> 4) & 3);
  r.low_rate = bit(start_byte, 6);
  r.mls = bit(start_byte, 2);
  return r;
}

class ModuleEngine final : public platform::PortDevice {
 public:
  explicit ModuleEngine(std::unique_ptr<MeasurementSource> source) : source_(std::move(source)) {}

  void write_data(std::uint8_t value) override {
    const bool strobe = bit(value, 3);
    if (bit(value, 7)) {
      // Idle and start: a strobe arms the capture with this byte's settings.
      armed_ = strobe;
      if (armed_) start_byte_ = value;
      reading_ = false;
    } else if (armed_ && strobe) {
      armed_ = false;
      start_capture();
    } else if (reading_ && strobe && nibble_select(value) == 2 && select_ != 2) {
      ++index_;  // the high nibble of the next sample is asked for
    }
    select_ = nibble_select(value);
  }

  std::uint8_t read_status() override {
    if (!source_->answers() || silent_) return kSilent;
    if (busy_) {
      switch (source_->poll(record_)) {
        case CaptureState::running:
          return 0x80 | kBusyLine | kIdleLines;
        case CaptureState::failed:
          busy_ = false;
          silent_ = true;
          return kSilent;
        case CaptureState::done:
          busy_ = false;
          break;
      }
    }
    return static_cast<std::uint8_t>(((current_nibble() << 4) ^ 0x80) | kIdleLines);
  }

  bool set_parameter(std::string_view name, std::string_view value, std::string& error) override {
    return source_->set_parameter(name, value, error);
  }

  void clock_chosen(bool real_clock) override { source_->clock_chosen(real_clock); }

  void shut_down() override { source_->shut_down(); }

 private:
  void start_capture() {
    record_.fill(0);
    reading_ = true;
    index_ = -1;
    silent_ = !source_->start(request_of(start_byte_));
    busy_ = !silent_;
  }

  int current_nibble() const {
    if (!reading_ || index_ < 0 || index_ >= kRecordSamples) return 0;
    const int word = record_[static_cast<std::size_t>(index_)] & 0xFFF;
    switch (select_) {
      case 2:
        return (word >> 8) & 0xF;
      case 1:
        return (word >> 4) & 0xF;
      case 3:
        return word & 0xF;
    }
    return 0;
  }

  std::unique_ptr<MeasurementSource> source_;
  ModuleRecord record_{};
  bool armed_ = false;
  bool reading_ = false;
  bool busy_ = false;
  bool silent_ = false;
  std::uint8_t start_byte_ = 0;
  int select_ = 3;
  int index_ = -1;
};

}  // namespace

const std::array<double, kRecordSamples>& mls_chips() {
  static const std::array<double, kRecordSamples> chips = [] {
    std::array<std::uint8_t, 12> r;
    r.fill(1);
    std::array<double, kRecordSamples> c{};
    for (double& chip : c) {
      const std::uint8_t out = r[0];
      for (int i = 0; i < 11; ++i) r[i] = r[i + 1];
      r[11] = out ^ r[0] ^ r[1] ^ r[9];
      chip = out ? 1.0 : -1.0;
    }
    return c;
  }();
  return chips;
}

std::unique_ptr<platform::PortDevice> make_module_engine(
    std::unique_ptr<MeasurementSource> source) {
  return std::make_unique<ModuleEngine>(std::move(source));
}

}  // namespace simulator
