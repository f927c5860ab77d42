// The Collect and Repeat commands: records in a loop, keys between records.
#include "acquire/acquire.h"
#include "console/console.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace acquire {

namespace {

void no_view() {}

constexpr std::uint8_t kExtendedKey = 0;

// One key as the BIOS gives it: an extended key is 0 then its scan code, read
// together so that a scan code is never taken for a plain key.
struct Key {
  std::uint8_t code;
  bool extended;
};
Key read_whole_key() {
  const std::uint8_t c = platform::read_key();
  if (c != kExtendedKey) return {c, false};
  return {platform::read_key(), true};
}

bool aborts(Key key) {
  return !key.extended && (key.code == console::kKeyEscape || key.code == '*' || key.code == '\\');
}

bool record_shown() {
  return !settings.trigger_on || acquisition.triggered;
}

// Between averaged records only a key typed ahead can abort; a record that
// did not trigger leaves a loop only a key ends, and then any key is read.
bool key_between_records() {
  return record_shown() ? platform::abort_key_waiting() : platform::key_waiting();
}

void take_record(int& record_counter) {
  if (settings.mls_mode) {
    acquire_mls_record(time_block, record_counter);
  } else {
    acquire_impulse_record(time_block, record_counter);
  }
}

}  // namespace

ViewHook redraw_time_view = no_view;
ViewHook prepare_collect_screen = no_view;
ViewHook show_time_view = no_view;
ViewHook stamp_acquisition = no_view;
ViewHook status_changed = no_view;
ViewHook name_acquired_data = no_view;
ScriptMarkers script_markers;

void set_script_left_marker(std::uint16_t marker) {
  script_markers.left = marker;
}

CollectResult collect() {
  stamp_acquisition();
  if (settings.trigger_on) acquisition.triggered = false;
  prepare_collect_screen();
  acquisition.no_response = false;

  const int input = settings.input_selection;
  const int average_count =
      settings.mls_mode ? settings.mls_averages[input] : settings.impulse_averages[input];
  set_time_input_code(static_cast<std::uint8_t>(input));

  int record_counter = 1;
  while (record_counter <= average_count) {
    take_record(record_counter);
    if (acquisition.no_response) return CollectResult::no_response;
    if (key_between_records() && aborts(read_whole_key())) {
      redraw_time_view();
      return CollectResult::aborted;
    }
    if (record_shown())
      redraw_time_view();
    else
      platform::poll_for_input();  // an untriggered record: only a key ends this
  }

  if (settings.trigger_on) {
    set_time_markers(1, static_cast<std::uint16_t>(acquisition.shortest_triggered_length));
  }
  redraw_time_view();
  return CollectResult::done;
}

CollectResult repeat_live() {
  screen::show_prompt_line("hit a key to continue...");
  stamp_acquisition();
  show_time_view();

  const std::uint16_t saved_size = settings.record_size;
  const std::uint16_t saved_marker2 = settings.marker2;
  set_record_size(settings.mls_mode ? 4096 : 1024);
  acquisition.repeat_mode = true;
  auto restore = [&] {
    set_record_size(saved_size);
    set_time_markers(settings.marker1, saved_marker2);
    acquisition.repeat_mode = false;
  };

  for (;;) {
    int record_counter = 1;
    acquire_impulse_record(time_block, record_counter);
    set_time_input_code(static_cast<std::uint8_t>(settings.input_selection));
    if (acquisition.no_response) {
      restore();
      return CollectResult::no_response;
    }
    if (record_shown()) redraw_time_view();
    if (!platform::key_waiting()) {
      platform::poll_for_input();
      continue;
    }
    const Key key = read_whole_key();
    if (!(key.extended && key.code == console::scan_f4)) break;
    select_next_input();
    status_changed();
  }

  restore();
  screen::show_prompt_line("");
  redraw_time_view();
  return CollectResult::done;
}

}  // namespace acquire
