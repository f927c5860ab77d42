// A scripted module, and the seam that plugs a PortDevice in where the host
// puts its module, with the host's virtual clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "acquire/acquire.h"
#include "platform/host_setup.h"
#include "platform/port_device.h"

namespace acquire_test {

// A scripted module: serves queued records (counts) in the protocol's nibbles,
// logs every byte written; busy for `busy_reads` status reads after a start.
class ScriptedModule : public platform::PortDevice {
 public:
  std::deque<std::vector<int>> records;
  std::vector<std::uint8_t> writes;
  int busy_reads = 3;
  int starts = 0;

  void write_data(std::uint8_t v) override {
    writes.push_back(v);
    const bool strobe = (v & 8) != 0;
    if (v & 0x80) {
      armed_ = strobe;
    } else if (armed_ && strobe) {
      armed_ = false;
      ++starts;
      current_.assign(4095, 0);
      if (!records.empty()) {
        current_ = records.front();
        current_.resize(4095, 0);
        records.pop_front();
      }
      busy_left_ = busy_reads;
      index_ = -1;
    } else if (strobe && (v & 3) == 2 && select_ != 2) {
      ++index_;
    }
    select_ = v & 3;
  }
  std::uint8_t read_status() override {
    if (busy_left_ > 0) {
      --busy_left_;
      return 0x88;
    }
    int word = index_ >= 0 && index_ < 4095 ? current_[index_] & 0xFFF : 0;
    const int shift = select_ == 2 ? 8 : select_ == 1 ? 4 : 0;
    return static_cast<std::uint8_t>(((((word >> shift) & 0xF) << 4) ^ 0x80) | 0x05);
  }

 private:
  std::vector<int> current_;
  bool armed_ = false;
  int select_ = 3;
  int index_ = -1;
  int busy_left_ = 0;
};

// Plugs a PortDevice in as the module on the host's LPT2, the analyzer's
// module port set to it, and runs the host's virtual clock from a time of day
// of the test's choosing: the clock moves 1 ms at every reading, so a time-out
// of 8 s costs 8000 readings and no waiting.
class PortSeam {
 public:
  explicit PortSeam(platform::PortDevice& device, int start_second_of_day = 1000) {
    was_virtual_ = platform::clock_is_virtual();
    platform::clock_configure(true, today_at(start_second_of_day));
    platform::lpt_configure(platform::ModuleKind::simulated, std::make_unique<Borrowed>(device));
    acquire::select_module_port(2);
  }
  ~PortSeam() {
    acquire::select_module_port(1);
    platform::lpt_configure(platform::ModuleKind::simulated, nullptr);
    platform::clock_configure(was_virtual_, std::chrono::system_clock::now());
  }
  PortSeam(const PortSeam&) = delete;
  PortSeam& operator=(const PortSeam&) = delete;

  // The seconds of the day now, as the exchange reads them (16 bits).
  static std::uint16_t seconds() { return acquire::dos_seconds_of_day(); }

 private:
  // The test keeps its device; the host holds this stand-in for it.
  class Borrowed : public platform::PortDevice {
   public:
    explicit Borrowed(platform::PortDevice& device) : device_(device) {}
    void write_data(std::uint8_t v) override { device_.write_data(v); }
    std::uint8_t read_status() override { return device_.read_status(); }

   private:
    platform::PortDevice& device_;
  };

  static std::chrono::system_clock::time_point today_at(int second_of_day) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    t.tm_hour = second_of_day / 3600;
    t.tm_min = second_of_day / 60 % 60;
    t.tm_sec = second_of_day % 60;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  }

  bool was_virtual_ = false;
};

}  // namespace acquire_test
