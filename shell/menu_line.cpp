// The menu line and key input.
//
// Every menu stores its text, then asks read_command_key for its key. The
// keys typed since the top menu are kept as the command path and replayed
// every turn, so the user lands back in the submenu of the last command;
// backing out, going to the top and the function-key shortcuts are edits of
// that path.
#include "shell/menu_line.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/entry.h"

namespace shell {

CommandPath command_path;
std::string menu_text;
int help_topic = 1;
bool marker1_active = true;
std::string playback_buffer;
bool run_again = false;
bool replot_request = false;
AutoMeasure auto_measure;
UserMacros user_macros;
int recording_slot = 0;

void (*show_help)() = [] {};
void (*marker_entry)(bool) = [](bool) {};
int (*marker_handle_x)(bool) = [](bool) { return -1; };

namespace {

constexpr std::size_t kPathLimit = 78;
constexpr std::size_t kRecordingLimit = 78;

// Scan codes of the extended keys this layer knows.
enum Scan : std::uint8_t {
  scan_alt_c = 0x2E,
  scan_f1 = 0x3B, scan_f2, scan_f3, scan_f4, scan_f5, scan_f6, scan_f7, scan_f8, scan_f9, scan_f10,
  scan_left = 0x4B, scan_right = 0x4D, scan_end = 0x4F,
  scan_shift_f1 = 0x54, scan_shift_f2, scan_shift_f3, scan_shift_f4, scan_shift_f5, scan_shift_f6,
  scan_shift_f7, scan_shift_f8, scan_shift_f9, scan_shift_f10,
  scan_ctrl_f1 = 0x5E, scan_alt_f1 = 0x68, scan_alt_f2, scan_alt_f3, scan_alt_f4, scan_alt_f5,
  scan_ctrl_left = 0x73, scan_ctrl_right = 0x74, scan_ctrl_end = 0x75,
};

// The menu word zones, rebuilt from the menu text each time a key is gathered.
struct WordZone {
  // Pixel columns, both ends inclusive, at 8 pixels per character of the menu text.
  int first_x, last_x;
  char key;
};
std::vector<WordZone> word_zones;

std::uint8_t pending_scan = 0;  // second half of an extended key while recording

void rebuild_word_zones() {
  word_zones.clear();
  std::size_t i = 0;
  while (i < menu_text.size() && word_zones.size() < 12) {
    if (menu_text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = menu_text.find(' ', i);
    if (end == std::string::npos) end = menu_text.size();
    std::string_view word(menu_text.data() + i, end - i);
    // In "(display) Format" the second word fills characters 10 to 15, so its zone is x 80 to 127
    // and its key F. "(display)" has no capital or digit and gets kNoMouseKey.
    word_zones.push_back({8 * static_cast<int>(i), 8 * static_cast<int>(end) - 1, word_mouse_key(word)});
    i = end;
  }
}

void append_to_path(char key) {
  // A key that finds the path full is left out of it, yet read_command_key still returns it to the
  // menu. The position ends past the last key either way, so the next call gathers new input.
  if (command_path.keys.size() < kPathLimit) command_path.keys.push_back(key);
  command_path.position = command_path.keys.size() + 1;
}

// Injecting a path: the following turns replay it. Saving first brings the
// user back to where the key was pressed once the injected path is used up.
void inject(std::string_view keys, bool save) {
  if (save) save_path();
  command_path.keys = keys;
  // Past the end, so the menu now waiting does not read the injected keys itself. When the call
  // comes from a function key, read_command_key then adds a neutral code behind them: "DFD"
  // becomes four keys.
  command_path.position = command_path.keys.size() + 1;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool recording() { return recording_slot != 0; }

// --- function keys -----------------------------------------------------------------

void size_key() {
  std::uint16_t old_size = settings.record_size;
  settings.record_size = old_size >= 4096 ? 256 : static_cast<std::uint16_t>(old_size * 2);
  // A second marker at the old record end moves with the end; one placed elsewhere is left alone.
  if (settings.marker2 == old_size) settings.marker2 = settings.record_size;
  display::view.impulse_redraw_pending = true;
}

void gain_key() {
  int kind = display::display_kind;
  if (kind == 1) {
    real gain = settings.time_gain;
    ask_real("GAIN? ", gain);
    // A negative gain is accepted, since only the magnitude counts; zero and values very close to
    // it are refused.
    if (accepted && fabs(wide(gain)) > 0.001) {
      settings.time_gain = gain;
      display::draw_impulse_display();
    }
    return;
  }
  if (kind == 0 || kind == 5 || kind >= 12) return;
  real gain = settings.frequency_gain;
  ask_real(kind == 4 ? "GAIN(dB) [must do plot over!]?" : "GAIN(dB)? ", gain);
  // Written as a negated less-than so that NaN is refused as well as anything from 80 dB up or
  // from -80 dB down.
  if (!accepted || !(fabs(wide(gain)) < 80)) return;
  settings.frequency_gain = gain;
  // Kind 11 is redrawn here, kind 4 only stores the gain because its prompt asks for a new plot,
  // and the remaining kinds leave the redraw to the main loop.
  if (kind == 11)
    display::redraw_display();
  else if (kind != 4)
    replot_request = true;
}

void scale_key() {
  // The path stays saved on every way out, a refused entry included. Once the current path is used
  // up and no script is running, read_command_key restores it.
  save_path();
  int kind = display::display_kind;
  if (kind == 5 || kind == 15 || kind == 16) {
    entry_mode = 9;
    set_spin_bounds(1, 30000);
    std::uint16_t ohms = display::view.ohms_per_division;
    ask_word("What is the scale, ohms per division? ", ohms);
    if (!accepted) return;
    // A zero entry is stored as 1, so the scale set here is never zero ohms per division.
    display::view.ohms_per_division = ohms == 0 ? 1 : ohms;
    if (settings.impedance_data_present) display::redraw_display();
    return;
  }
  entry_mode = 9;
  set_spin_bounds(1, 40);
  std::uint16_t db = static_cast<std::uint16_t>(display::view.db_per_division);
  ask_word("SCALE, dB/DIV? ", db);
  // The range is checked again after the entry, and an unchanged value asks for no replot.
  if (accepted && db >= 1 && db <= 40 && db != display::view.db_per_division) {
    display::view.db_per_division = db;
    replot_request = true;
  }
}

void invert_polarity_key() {
  if (!settings.frequency_data_present) return;
  int n = frequency_block.point_count;
  for (int i = 1; i < n / 2; ++i) {
    frequency_block.bin[i].re = -frequency_block.bin[i].re;
    frequency_block.bin[i].im = -frequency_block.bin[i].im;
  }
  update_magnitude_cache(frequency_block);
  inject("DSF", true);
}

void macro_key(int slot) {
  // Must come before the macro text is assigned: ending a recording writes its own keys into
  // playback_buffer and would overwrite the macro. The path is then emptied so that the macro
  // starts from the top menu.
  stop_recording();
  playback_buffer = user_macros.text[slot];
  reset_path();
}

void marker_key(bool first) {
  marker1_active = first;
  marker_entry(first);
}

// What an extended key does wherever it is pressed.
void function_key(std::uint8_t scan) {
  switch (scan) {
    case scan_left: case scan_right: case scan_ctrl_left: case scan_ctrl_right:
      // An arrow key enters whichever marker was used last; F5 and F6 choose one explicitly
      // through the same routine.
      marker_key(marker1_active);
      return;
    case scan_f1: show_impulse_display(); return;
    case scan_f2: size_key(); return;
    case scan_f3: settings.rate_selection = settings.rate_selection == 0 ? 1 : 0; return;
    case scan_f4: settings.input_selection = (settings.input_selection + 1) % 3; return;
    case scan_f5: marker_key(true); return;
    case scan_f6: marker_key(false); return;
    case scan_f7: settings.window_type = (settings.window_type + 1) % 7; return;
    case scan_f8: {
      // Asking for the gain may disturb the path, so it is copied whole, saved keys included, and
      // put back whatever the answer was.
      CommandPath kept = command_path;
      gain_key();
      command_path = kept;
      return;
    }
    // With true the present path is saved and comes back once the injected keys are used up. With
    // false, as for F10, the injected path simply replaces it and the user stays where it leads.
    case scan_f9: inject("DFD", true); return;
    case scan_f10: inject("DS", false); return;
    case scan_shift_f1: stop_recording(); show_help(); return;
    case scan_shift_f2: inject("DPG", true); return;
    case scan_shift_f3: inject("AR", false); return;
    case scan_shift_f4: inject("DFSSN", false); return;
    case scan_shift_f5: inject("DFRL", true); return;
    case scan_shift_f6: inject("DFRU", true); return;
    case scan_shift_f7: inject("DSF", false); return;
    case scan_shift_f8: scale_key(); return;
    case scan_shift_f9: invert_polarity_key(); return;
    case scan_shift_f10: inject("TMV", false); return;
    case scan_ctrl_f1: case scan_alt_f1: stop_recording(); return;
    case scan_alt_f2: case scan_alt_f3: case scan_alt_f4: case scan_alt_f5:
      // Turns the scan code into a macro slot: Alt-F2 gives 2 and Alt-F5 gives 5. Slot 1, the boot
      // macro, cannot be reached from here.
      macro_key(scan - scan_alt_f2 + 2);
      return;
    case scan_alt_c: inject("SLPR", false); return;
    default: return;  // a scan code with no entry is ignored
  }
}

// --- mouse -------------------------------------------------------------------------

struct ClickKey {
  char key;
  // The flag is needed because scan codes share their values with characters: scan_f1 is 0x3B,
  // which is also the semicolon.
  bool extended;  // key is then a scan code
};

ClickKey extended(std::uint8_t scan) { return {static_cast<char>(scan), true}; }

bool marker_display_kind(int kind) {
  return kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 9 || kind == 10 ||
         kind == 11;
}

// The strip under the plot: a click just right of a marker handle picks it.
ClickKey strip_click(int x) {
  for (bool first : {true, false}) {
    int hx = marker_handle_x(first);
    // With a handle at x 100 the clicks from 103 to 109 count. A negative position means there is
    // no handle, and marker 1 is tested first, so it wins where the two ranges overlap.
    if (hx >= 0 && x >= hx + 3 && x <= hx + 9) {
      screen::pointer_shape(first ? 1 : 2);
      return extended(first ? scan_f5 : scan_f6);
    }
  }
  return {kNeutralCode, false};
}

// Status line zones: x ranges (strict) and the function key each stands for.
struct StatusZone {
  int after, before;
  std::uint8_t scan;
  bool needs_marker_kind;
};
constexpr StatusZone kStatusZones[] = {
    {-1, 47, scan_f2, false},     {53, 104, scan_f3, false},  {108, 166, scan_f4, false},
    {173, 224, scan_f5, true},    {229, 281, scan_f6, true},  {286, 344, scan_f7, false},
    {349, 400, scan_f8, false},
};

ClickKey status_click(int x) {
  int kind = display::display_kind;
  for (const auto& z : kStatusZones) {
    if (x > z.after && x < z.before) {
      // On a kind without markers the marker zones still swallow the click, returning the neutral
      // code instead of the function key.
      if (z.needs_marker_kind && !marker_display_kind(kind)) return {kNeutralCode, false};
      return extended(z.scan);
    }
  }
  if (x > 413 && x < 448) {
    // Replaces the whole path, so the next replay opens the F menu from the top and selects
    // nothing in it. The neutral code returned keeps the menu now waiting from running a command.
    command_path.keys = std::string("F") + kNeutralCode;
    command_path.position = command_path.keys.size() + 1;
    return {kNeutralCode, false};
  }
  if (x > 479 && x < 639) {
    reset_path();
    return {'*', false};
  }
  return {kNeutralCode, false};
}

ClickKey translate_click(const screen::MouseFlags& m) {
  if (m.buttons & 0x6) return {27, false};  // right or middle button: Esc
  int x = m.x, y = m.y, kind = display::display_kind;
  if (y < 8) return status_click(x);
  if (y >= 20 && y <= 27) {
    for (const auto& z : word_zones)
      if (x >= z.first_x && x <= z.last_x) return {z.key, false};
    return {kNeutralCode, false};
  }
  if (y >= 15 && y <= 23 && x >= 493 && x <= 621) return extended(scan_shift_f1);
  if (y >= 324 && y <= 332) {
    if (marker_display_kind(kind)) return strip_click(x);
    return {kNeutralCode, false};
  }
  bool in_x = x >= 6 && x <= 633;
  bool lower_band = y >= 183 && y <= 322;
  bool full_band = y >= 41 && y <= 322;
  // Every click between the plot edges is settled inside this block, so the edge test further down
  // sees only x below 6 or above 633.
  if (in_x) {
    // Kinds 1 and 2 take marker clicks only in the lower band, y 183 to 322; the full-height kinds
    // take them from y 41.
    if ((kind == 1 || kind == 2) && lower_band) return extended(marker1_active ? scan_f5 : scan_f6);
    bool full_kind = kind == 3 || kind == 5 || kind == 6 || kind == 9 || kind == 10 || kind == 11;
    if (full_kind && full_band) return extended(marker1_active ? scan_f5 : scan_f6);
    return {kNeutralCode, false};
  }
  bool edge_band = (kind == 2 && lower_band) ||
                   (full_band && (kind == 3 || kind == 5 || kind == 6 || (kind >= 9 && kind <= 17)));
  // The left edge stands for Shift-F5 and the right edge for Shift-F6.
  if (edge_band) return extended(x < 6 ? scan_shift_f5 : scan_shift_f6);
  return {kNeutralCode, false};
}

// --- ordinary keys -------------------------------------------------------------------

void toggle_title_key() {
  auto& view = display::view;
  view.title_shown = !view.title_shown;
  if (!view.title_shown) return;  // the next turn's help hint clears the line
  if (!view.title.empty()) {
    display::show_title_line();
    return;
  }
  screen::cell_viewport(0, 3, 61, 3);
  screen::clear_region(0);
  screen::set_draw_colour(12);
  platform::out_text("(no title exists)");
  screen::set_draw_colour(15);
  // Cleared again so that the next space tries to show the title rather than hide one that does
  // not exist.
  view.title_shown = false;
  display::beep();
  platform::delay_ms(1000);
}

// The script takes precedence over everything; Esc typed meanwhile ends it.
char next_script_key() {
  if (platform::key_waiting() && platform::read_key() == 27) {
    // The star replaces the remaining keys and is returned by this same call, which takes the user
    // to the top menu.
    auto_measure.script = "*";
    if (auto_measure.cycling && !auto_measure.script_source.empty()) {
      if (auto_measure.impedance_script && settings.impedance_data_present)
        display::display_kind = 5;
      else if (!auto_measure.impedance_script && settings.frequency_data_present)
        display::display_kind = 2;
    }
    // Without this a cycling script would be copied back on the next gather and start again. It is
    // cleared only after the test above has used it.
    auto_measure.script_source.clear();
  }
  char key = auto_measure.script.front();
  auto_measure.script.erase(0, 1);
  return key;
}

}  // namespace

void show_impulse_display() { display::show_time_view(); }

char word_mouse_key(std::string_view word) {
  // Searched from the end, so "Mls(=off)" gives M, "coLor" gives L and "Alt-F2" gives 2, not F.
  for (auto it = word.rbegin(); it != word.rend(); ++it)
    if ((*it >= 'A' && *it <= 'Z') || (*it >= '0' && *it <= '9')) return *it;
  return kNoMouseKey;
}

void set_menu(std::string_view text, int topic) {
  menu_text = screen::short_text(text);
  set_help_topic(topic);
}

void set_help_topic(int n) { help_topic = n; }

void run_menu_item(std::span<const MenuItem> items, char key) {
  for (const MenuItem& item : items) {
    if (item.key == key) {
      item.run();
      // The first match ends the search, so a second entry with the same key would never run.
      return;
    }
  }
}

void cut_path(int n) {
  auto& keys = command_path.keys;
  // Cutting two keys from "DFS" leaves "D"; cutting two from "DF", or more keys than there are,
  // empties the path.
  if (keys.size() < static_cast<std::size_t>(n) + 1)
    keys.clear();
  else
    keys.resize(keys.size() - n);
  command_path.position = keys.size();
}

void reset_path() {
  // Only the live path is emptied; a saved path stays and is still restored later.
  command_path.keys.clear();
  command_path.position = 1;
}

void save_path() {
  // There is room for one saved path, so a second save before the restore replaces the first.
  command_path.saved_keys = command_path.keys;
  command_path.saved_position = command_path.position;
  command_path.saved = true;
}

void restore_path() {
  command_path.keys = command_path.saved_keys;
  command_path.position = command_path.saved_position;
  command_path.saved_keys.clear();
  command_path.saved = false;
}

char read_command_key() {
  auto& path = command_path;
  // Replay needs no input and does not touch the screen: with "DF" and position 1, two calls
  // return D and F, and the third goes on to gather a key.
  if (path.position <= path.keys.size()) return path.keys[path.position++ - 1];

  screen::show_menu_text(menu_text);
  rebuild_word_zones();
  screen::pointer_show();
  // A cycling script is refilled only when it has run dry, so each pass plays to its end.
  if (auto_measure.script.empty() && auto_measure.cycling)
    auto_measure.script = auto_measure.script_source;

  char key = 0;
  bool is_extended = false;
  if (!auto_measure.script.empty()) {
    key = next_script_key();
  } else if (path.saved) {
    restore_path();
    // The neutral code makes the waiting menu do nothing this time; the restored path takes effect
    // when it is replayed.
    key = kNeutralCode;
  } else {
    for (;;) {
      if (screen::button_pressed()) {
        screen::pointer_hide();
        ClickKey click = translate_click(screen::mouse);
        key = click.key;
        is_extended = click.extended;
        break;
      }
      // Queued macro keys count as input here; otherwise the loop would sleep in wait_for_input
      // with keys still to play.
      if (platform::key_waiting() || !playback_buffer.empty()) {
        key = next_input_key();
        break;
      }
      platform::wait_for_input();
    }
  }

  if (key == 0 || is_extended) {
    // A click already carries its scan code in key, whereas a zero from the keyboard is only the
    // first half and the scan code must be fetched now.
    std::uint8_t scan = is_extended ? static_cast<std::uint8_t>(key)
                                    : static_cast<std::uint8_t>(next_input_key());
    function_key(scan);
    // Added after function_key, since that call may have replaced the path and the code belongs
    // behind the new keys.
    append_to_path(kNeutralCode);
    return kNeutralCode;
  }

  screen::pointer_hide();
  // Done only after extended keys have left: scan code 0x68 is also the letter h and would be
  // turned into another code.
  key = upper(key);
  switch (key) {
    case 9:
      edit_title(display::view.title);
      key = kNeutralCode;
      break;
    case 27:
      // Esc is handed to the menu without joining the path, so it is not replayed.
      return key;
    case ' ':
      toggle_title_key();
      key = kNeutralCode;
      break;
    case '*':
    case '\\':
      reset_path();
      return key;
    default:
      break;
  }
  append_to_path(key);
  return key;
}

namespace {

// While a macro is recorded every key delivered is kept; End stores it,
// Ctrl-End drops it, and a key that finds the buffer full ends it with the
// too-long notice. End is looked at first, so a full buffer can still be kept.
char recorded_key() {
  auto& buffer = user_macros.recording_buffer;
  char key = 0;
  if (pending_scan != 0) {
    key = static_cast<char>(pending_scan);
    pending_scan = 0;
  } else {
    key = static_cast<char>(platform::read_key());
    if (key == 0) {
      // Both halves are read at once so that End and Ctrl-End are recognised before anything of
      // them is recorded. For other extended keys the zero is delivered now and the scan code on
      // the next call, so they take two places in the buffer.
      std::uint8_t scan = platform::read_key();
      if (scan == scan_end) {
        // Copied because recording_slot is zeroed before the name is edited; from then on
        // next_input_key no longer records what is typed.
        int slot = recording_slot;
        if (user_macros.name[slot].empty())
          user_macros.name[slot] = "Alt-F" + std::to_string(slot) + " :";
        // Slot 1 gets this name on every recording, even when it already had one.
        if (slot == 1) user_macros.name[slot] = "Boot :";
        user_macros.text[slot] = buffer;
        display::clear_status_box_top();
        recording_slot = 0;
        screen::recording_macro = 0;
        edit_title(user_macros.name[slot]);
        return kNeutralCode;
      }
      if (scan == scan_ctrl_end) {
        // The key after Ctrl-End is read directly and returned in its place, so the caller never
        // sees Ctrl-End itself.
        char next = static_cast<char>(platform::read_key());
        buffer.clear();
        recording_slot = 0;
        screen::recording_macro = 0;
        return next;
      }
      pending_scan = scan;
    }
  }
  if (buffer.size() < kRecordingLimit) {
    buffer.push_back(key);
    return key;
  }
  pending_scan = 0;
  stop_recording();
  // Has to follow stop_recording, which fills playback_buffer with its own ending; this one
  // replaces it.
  playback_buffer = std::string("\x1b**M") + static_cast<char>(128);
  return '*';
}

}  // namespace

char next_input_key() {
  // Recording comes before playback, and playback before the keyboard, so a running macro finishes
  // before typed keys are read.
  if (recording()) return recorded_key();
  if (!playback_buffer.empty()) {
    char key = playback_buffer.front();
    playback_buffer.erase(0, 1);
    return key;
  }
  return static_cast<char>(platform::read_key());
}

void drop_pending_scan() { pending_scan = 0; }

void stop_recording() {
  // Does nothing when no macro is being recorded, so callers need not check. Otherwise
  // playback_buffer is overwritten, and a caller with keys of its own must store them afterwards.
  if (!recording()) return;
  for (int i = 0; i < 3; ++i) display::beep();
  user_macros.recording_buffer.clear();
  recording_slot = 0;
  screen::recording_macro = 0;
  playback_buffer = std::string("\x1b**M") + static_cast<char>(129);
}

// --- the button box, notices and questions ---------------------------------------------

namespace {

struct Button {
  int x;
  int fill;
  bool white_frame;
};
constexpr Button kButtons[3] = {{523, 7, false}, {563, 12, true}, {603, 12, true}};

struct Label {
  const char* text;
  int x;
};

void draw_button(int index, Label label) {
  const Button& b = kButtons[index];
  // The viewport makes the label position relative to the button: the second button starts at x
  // 563, so a label at 7 is drawn at 570.
  platform::set_viewport(b.x, 26, b.x + 28, 39);
  screen::clear_region(b.fill);
  screen::set_draw_colour(b.white_frame ? 15 : 0);
  platform::rectangle(1, 1, 27, 12);
  screen::set_draw_colour(0);
  platform::out_text_xy(label.x, 3, label.text);
}

}  // namespace

void draw_buttons(Buttons kind) {
  // Static because the static table below keeps pointers to these strings from one call to the
  // next.
  static const char kDown[] = {25, 0}, kUp[] = {24, 0};
  screen::pointer_hide();
  platform::set_viewport(495, 26, 639, 39);
  screen::clear_region(0);
  struct Row {
    Buttons kind;
    std::array<Label, 3> labels;
  };
  static const Row kRows[] = {
      {Buttons::ok, {{{"ok", 7}, {nullptr, 0}, {nullptr, 0}}}},
      {Buttons::yes_no, {{{"yes", 3}, {"NO", 7}, {nullptr, 0}}}},
      {Buttons::ok_no, {{{"ok", 7}, {"NO", 7}, {nullptr, 0}}}},
      {Buttons::left_right, {{{"<", 12}, {">", 12}, {nullptr, 0}}}},
      {Buttons::down_up_ok, {{{kDown, 12}, {kUp, 12}, {"ok", 7}}}},
  };
  for (const Row& row : kRows) {
    if (row.kind != kind) continue;
    // Places are fixed, so a single label uses the leftmost button and a null label leaves its
    // place blank.
    for (int i = 0; i < 3; ++i)
      if (row.labels[i].text) draw_button(i, row.labels[i]);
  }
  screen::set_draw_colour(15);
}

namespace {

// Waits for a key or a click that means something in this mode.
char wait_key_or_click() {
  for (;;) {
    if (screen::mouse.enabled) screen::pointer_show();
    if (screen::button_pressed()) {
      char key = entry_click_key(screen::mouse.x, screen::mouse.y, screen::mouse.buttons);
      // A click outside the meaningful areas is ignored and the wait goes on.
      if (key != kNoMouseKey) return key;
      continue;
    }
    if (platform::key_waiting() || !playback_buffer.empty()) return upper(next_input_key());
    platform::wait_for_input();
  }
}

bool help_scan(std::uint8_t scan) {
  return scan == scan_shift_f1 || scan == scan_ctrl_f1 || scan == scan_alt_f1;
}

}  // namespace

void show_notice(std::string_view text) {
  platform::log_event("notice", text);
  display::beep();
  auto_measure.script.clear();
  playback_buffer.clear();
  stop_recording();
  display::show_help_hint();
  draw_buttons(Buttons::ok);
  screen::show_message_line(std::string(text) + ">> HIT ANY KEY");
  entry_mode = 4;
  char key = wait_key_or_click();
  bool help = key == 4;
  // A zero is the first half of an extended key. The second half is taken here, or it would later
  // be read as a character of its own.
  if (key == 0) help = help_scan(static_cast<std::uint8_t>(next_input_key()));
  if (help) show_help();
  screen::show_message_line("");
}

bool ask_sure(std::string_view text) {
  screen::pointer_hide();
  display::clear_status_box_top();
  // A running script counts as a yes without any question, so it needs no Y among its keys. A user
  // macro does need one, because its keys are read as typed answers.
  if (!auto_measure.script.empty()) return true;
  std::string question = std::string(text) + " ...are you SURE?";
  platform::log_event("ask", question);
  screen::show_message_line(question);
  entry_mode = 3;
  if (screen::mouse.enabled) draw_buttons(Buttons::yes_no);
  char key = wait_key_or_click();
  platform::set_viewport(547, 26, 567, 39);
  screen::clear_region(0);
  // Anything but Y means no, Esc included; a small y counts because the wait returns capitals.
  bool yes = key == 'Y';
  platform::log_event("answer", yes ? "Y" : "N");
  return yes;
}

}  // namespace shell
