// Impulse-mode records: trigger, running mean, and the trigger and mode settings.
#include <algorithm>

#include "acquire/acquire.h"
#include "acquire/private/record.h"
#include "console/console.h"
#include "dsp/dsp.h"
#include "screen/screen.h"

namespace acquire {

// The triggered flag doubles as a latch within a record: it is cleared before the exchange, set by
// the sample callback at the crossing, and read afterwards by the Collect and Repeat loops.
Acquisition acquisition;

namespace {

constexpr int kCountsPerUnit = 2000;  // impulse samples are counts / 2000
constexpr int kFullScale = 2047;      // trigger level at +-50 %

struct ImpulseRecord {
  TimeBlock* block;
  int record_counter;
  int level;
  bool trigger_on;
  bool rising;
  int prev = 0;
  int write_position = 1;
};

// Averages without keeping a sum: the stored mean moves by (x - mean) / n. With record 3, a mean
// of 0.5 and x = 0.8 give 0.6. Record 1 overwrites, so old block contents never enter the mean.
void store(ImpulseRecord& r, int p, int counts) {
  const wide x = wide(counts) / wide(kCountsPerUnit);
  real& sample = r.block->sample[p];
  if (r.record_counter == 1) {
    sample = real(x);
  } else {
    sample = real(wide(sample) + (x - wide(sample)) / wide(r.record_counter));
  }
}

// Both ends are inclusive, so a signal resting exactly on the level counts as a crossing.
bool crosses(const ImpulseRecord& r, int v) {
  return r.rising ? (r.prev <= r.level && r.level <= v) : (r.prev >= r.level && r.level >= v);
}

void take_sample(void* context, int k, int v) {
  auto& r = *static_cast<ImpulseRecord*>(context);
  if (!r.trigger_on) {
    store(r, k, v);
    return;
  }
  // Sample 1 cannot trigger because prev still holds its initial 0, not a measured value. The
  // crossing sample itself lands at position 1.
  if (k >= 2 && (acquisition.triggered || crosses(r, v))) {
    acquisition.triggered = true;
    store(r, r.write_position, v);
    ++r.write_position;
  }
  r.prev = v;
}

wide sample_rate_of_selection() {
  return settings.rate_selection == 1 ? wide(settings.low_rate_hz) : wide(settings.high_rate_hz);
}

}  // namespace

void begin_record_settings() {
  set_time_calibrated(false);
  set_valid_length(kSamplesPerRecord);
  name_acquired_data();
  set_sample_rate(real(sample_rate_of_selection()));
}

void acquire_impulse_record(TimeBlock& block, int& record_counter) {
  progress.show_busy(" SAMPLING " + screen::format_int(record_counter, 3));
  begin_record_settings();
  // Repeat comes here in MLS mode too, so the stimulus bit follows the setting.
  const int base = control_base(settings.mls_mode);
  acquisition.triggered = false;
  if (record_counter < 2) acquisition.shortest_triggered_length = kSamplesPerRecord;

  ImpulseRecord r{&block, record_counter, settings.trigger_level_counts, settings.trigger_on,
                  settings.trigger_rising};
  const ExchangeResult result = module_exchange(
      base, acquisition.repeat_mode ? ExchangeKind::impulse_repeat : ExchangeKind::impulse,
      take_sample, &r);
  acquisition.no_response = result.no_response;

  if (r.trigger_on) {
    if (r.write_position > 1) {
      int& shortest = acquisition.shortest_triggered_length;
      shortest = std::min(shortest, r.write_position);
      // write_position is one past the last stored sample: a trigger at k = 1000 stores 3096
      // samples and leaves 3097. From the shortest record's end on, the mean would mix different
      // numbers of records, so it is zeroed.
      std::fill(block.sample + shortest, block.sample + kSamplesPerRecord + 1, real(0));
      ++record_counter;
    }
  } else {
    ++record_counter;
  }
  block.sample[kSamplesPerRecord + 1] = block.sample[kSamplesPerRecord];
  progress.clear_busy();
  if (result.overload) console::beep();
}

bool set_trigger(TriggerChoice choice) {
  if (settings.mls_mode) return false;
  set_trigger_on(choice != TriggerChoice::off);
  // Switching off keeps the chosen slope.
  if (choice != TriggerChoice::off) set_trigger_rising(choice == TriggerChoice::rising);
  return true;
}

wide trigger_level_percent() {
  return wide(settings.trigger_level_counts) * wide(50) / wide(kFullScale);
}

bool set_trigger_level(wide answer) {
  if (answer > wide(50) || answer < wide(-50)) return false;
  // Compared as the prompt holds them: an unchanged entry must not nudge the
  // level down by the rounding of the shown value.
  if (real(answer) == real(trigger_level_percent())) return false;
  // An answer of 25 gives 1023.5, stored as 1023; -25 gives -1023.
  const double level = to_double(answer / wide(50) * wide(kFullScale));
  set_trigger_level_counts(static_cast<std::int16_t>(level));  // truncation toward zero
  return true;
}

void toggle_mls() {
  set_mls_mode(!settings.mls_mode);
  // Tests the mode after the flip; leaving MLS does not bring the trigger back.
  if (settings.mls_mode) set_trigger_on(false);
}

}  // namespace acquire
