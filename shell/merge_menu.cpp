// The Merge menu of the Transform menu: clearing the merge buffer, pasting or
// summing the response into it with a previewed gain and delay, viewing it
// and copying the joined result back as the response.
#include <string>
#include <string_view>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

namespace {

// Each call carries out one Merge command: a key picks a submenu, the submenu checks in settings
// and merge_state that the parts it needs are there, and the display and dsp calls do the work.
// Paste edges come from the plot's two markers, while the previews start from the stored gain and
// delay. A preview whose value changed sets run_again, so the main loop leaves the path uncut and
// its replay comes straight back to the same preview. Refusals reset the path instead, so the next
// turn begins at the top menu.
constexpr int kMergeTopic = 26;

void set_merge_menu(std::string_view text) {
  set_menu(text, kMergeTopic);
}

// The merge refusals start again from the top menu.
void refuse_to_top(std::string_view text) {
  show_notice(text);
  reset_path();
}

std::string hz(double f) {
  return screen::format_real(f, 5);
}

// A marker holds a bin number; its frequency is the bin times the rate over the point count. At
// 40000 Hz and 4096 points, bin 100 gives 976.5625 Hz. An empty block gives 0 and avoids the
// division by zero.
double marker_frequency(int bin) {
  const ComplexBlock& f = frequency_block;
  if (f.point_count <= 0) return 0;
  return bin * to_double(wide(f.rate_hz) / wide(f.point_count));
}

// "..hit a key": any key (an extended one whole) goes on.
void wait_for_a_key() {
  while (!platform::key_waiting() && playback_buffer.empty()) platform::wait_for_input();
  // An extended key arrives as a 0 followed by its scan code; without the second read that code
  // would be taken as the next command.
  if (next_input_key() == 0) next_input_key();
}

void tell_edge(const std::string& text) {
  screen::show_prompt_line(text);
  wait_for_a_key();
  screen::show_prompt_line("");
}

void paste_above() {
  const double f1 = marker_frequency(display::view.frequency_marker1);
  // The upper end is only told to the user: 20000 Hz for a high-rate response, otherwise the
  // crossover held in merge_state. What is stored is the marker 1 frequency alone, with true for
  // the upper side.
  tell_edge("PASTE FROM " + hz(f1) +
            (merge_state.response_high_rate
                 ? std::string(" TO 20000Hz..hit a key")
                 : " TO " + hz(to_double(merge_state.crossover_hz)) + "Hz..hit a key"));
  set_paste_edge(true, real(f1));
}

void paste_below() {
  const double f2 = marker_frequency(display::view.frequency_marker2);
  // A high-rate response is announced from bin 1, the first bin above 0 Hz. As in paste_above,
  // only the marker's frequency reaches set_paste_edge.
  tell_edge(merge_state.response_high_rate
                ? "PASTE FROM " + hz(marker_frequency(1)) + " TO " + hz(f2) + "Hz..hit a key"
                : "PASTE BELOW " + hz(f2) + "Hz..hit a key");
  set_paste_edge(false, real(f2));
}

// The preview first, then the value; a changed value previews again at once.
void preview_gain(bool paste) {
  display::show_merge_preview(paste, true);
  // The question edits a copy, so the stored gain is still there to compare with.
  real gain = settings.frequency_gain_db;
  ask_real("Gain (dB)? ", gain);
  // An unchanged value is the way out of the preview loop: run_again stays false and the main loop
  // cuts the path.
  if (wide(gain) == wide(settings.frequency_gain_db)) return;
  set_frequency_gain(gain);
  run_again = true;
}

void preview_delay(bool paste) {
  // The false asks for the delay preview where preview_gain passes true; the rest follows the same
  // ask, compare, store and repeat steps.
  display::show_merge_preview(paste, false);
  real delay = settings.phase_delay_ms;
  ask_real("Delay (msec)? ", delay);
  if (wide(delay) == wide(settings.phase_delay_ms)) return;
  set_phase_delay(delay);
  run_again = true;
}

void fix(bool paste) {
  if (!ask_sure("MAKE THIS PERMANENT?")) return;
  display::show_merge_fix(paste);
}

void paste_menu() {
  if (!settings.frequency_data_present) return refuse_to_top("NO RESPONSE TO PASTE!");
  // The first paste clears the buffer by itself, unless impedance data are present; then the user
  // has to choose Clear. Once the merge is in use, neither step runs, so earlier pastes are kept.
  if (!merge_state.in_use) {
    if (settings.impedance_data_present) return refuse_to_top("NEED TO CLEAR,FIRST!");
    merge_clear();
  }
  set_merge_menu("(paste) Abovemkr1 Belowmkr2 previewGain previewDelay Fix");
  switch (read_command_key()) {
    case 'A':
    case '1':
      return paste_above();
    case 'B':
    case '2':
      return paste_below();
    case 'G':
      return preview_gain(true);
    case 'D':
      return preview_delay(true);
    case 'F':
      return fix(true);
    default:
      return;
  }
}

void sum_menu() {
  if (!settings.frequency_data_present) return refuse_to_top("NO RESPONSE TO PASTE!");
  if (!merge_state.in_use) return refuse_to_top("PASTE IN SOMETHING, FIRST!");
  // A sum needs something on the response's own side: a high-rate response is refused when just a
  // low part has been pasted, and the other way round.
  if (merge_state.response_high_rate && !merge_state.high_part_present) {
    return refuse_to_top("NO HIGH RESP. TO SUM TO!");
  }
  if (!merge_state.response_high_rate && !merge_state.low_part_present) {
    return refuse_to_top("NO LOW RESP. TO SUM TO!");
  }
  set_merge_menu("(sum) previewGain previewDelay Fix");
  switch (read_command_key()) {
    case 'G':
      return preview_gain(false);
    case 'D':
      return preview_delay(false);
    case 'F':
      return fix(false);
    default:
      return;
  }
}

void view_menu() {
  using display::MergeView;
  set_merge_menu("(viewmerge) Mag Ang maG&ang magResp aNgresp");
  using enum display::DisplayKind;
  struct Choice {
    char key;
    MergeView view;
    display::DisplayKind kind;
  };
  static constexpr Choice kChoices[] = {
      {'M', MergeView::magnitude, merge_previews},
      {'A', MergeView::angle, merge_previews},
      {'G', MergeView::both, merge_previews},
      {'R', MergeView::magnitude_and_response, merge_and_magnitude},
      {'N', MergeView::angle_and_response, merge_and_phase}};
  const char key = read_command_key();
  // The keys in the table differ, so one row at most matches; another key leaves the screen as it
  // was. Markers are fitted before the view is drawn.
  for (const Choice& c : kChoices) {
    if (c.key != key) continue;
    display::fit_markers(c.kind);
    display::show_merge_view(c.view);
  }
}

void to_response() {
  // With neither part pasted, the command ends silently before asking, so an empty merge cannot
  // overwrite the response.
  if (!merge_state.low_part_present && !merge_state.high_part_present) return;
  if (!ask_sure("copy merge into Response? ")) return;
  merge_to_response();
  show_response_display();
}

}  // namespace

void merge_commands() {
  merge_enter();
  set_merge_menu("(merge) Clear View Paste Sum To_response_data");
  static constexpr MenuItem kItems[] = {
      {'C', merge_clear}, {'V', view_menu}, {'P', paste_menu}, {'S', sum_menu}, {'T', to_response},
  };
  run_menu_item(kItems, read_command_key());
}

}  // namespace shell
