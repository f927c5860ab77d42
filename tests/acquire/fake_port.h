// Plugs a PortDevice into the acquisition's port seam, with a clock that
// advances one second at every reading, so time-outs end at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "acquire/acquire.h"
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

// Routes the acquisition's port and clock to a device for one test.
class PortSeam {
 public:
  explicit PortSeam(platform::PortDevice& device, std::uint16_t start_seconds = 1000) {
    device_ = &device;
    seconds_ = start_seconds;
    clock_reads_ = 0;
    last_second_ = 0xFFFF;
    reads_per_second_ = 1;
    acquire::port_write = [](std::uint16_t, std::uint8_t v) { device_->write_data(v); };
    acquire::port_read = [](std::uint16_t) { return device_->read_status(); };
    acquire::seconds_of_day = [] {
      const std::uint16_t now = seconds_;
      if (++clock_reads_ % reads_per_second_ == 0) {
        seconds_ = now == last_second_ ? 0 : static_cast<std::uint16_t>(now + 1);
      }
      return now;
    };
  }
  ~PortSeam() {
    acquire::port_write = saved_write_;
    acquire::port_read = saved_read_;
    acquire::seconds_of_day = saved_seconds_;
  }
  // The clock reads 0 after 65535 (16-bit wrap), like the DOS value does.
  static inline std::uint16_t seconds_ = 0;
  static inline int clock_reads_ = 0;
  // The value after which the clock starts again at 0: 65535 for the 16-bit
  // wrap, 20863 (23:59:59 as 86399 in 16 bits) for midnight.
  static inline std::uint16_t last_second_ = 0xFFFF;
  // Clock readings per second: 1 makes every time-out end at once.
  static inline int reads_per_second_ = 1;

 private:
  static inline platform::PortDevice* device_ = nullptr;
  acquire::PortWriteFn saved_write_ = acquire::port_write;
  acquire::PortReadFn saved_read_ = acquire::port_read;
  acquire::SecondsFn saved_seconds_ = acquire::seconds_of_day;
};

}  // namespace acquire_test
