// The key funnel, notices and questions.
//
// Every menu stores its text, then asks read_command_key for its key. The
// keys typed since the top menu are kept as the command path and replayed
// every turn, so the user lands back in the submenu of the last command;
// backing out, going to the top and the function-key shortcuts are edits of
// that path.
#include <array>
#include <cctype>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace console {

CommandPath command_path;
std::string menu_text;
int help_topic = 1;
bool marker1_active = true;
std::string playback_buffer;
AutoMeasure auto_measure;
UserMacros user_macros;
int recording_slot = 0;

Hooks hooks;

namespace {

constexpr std::size_t kPathLimit = 78;
constexpr std::size_t kRecordingLimit = 78;

// The menu word zones, rebuilt from the menu text each time a key is gathered.
struct WordZone {
  int first_x, last_x;
  char key;
};
std::vector<WordZone> word_zones;

std::uint8_t pending_scan = 0;  // second half of an extended key while recording

// A macro may start a macro. One that starts a slot already played since the
// last key from outside replays itself without ever waiting: from then on the
// playback is a loop that only a key ends.
struct PlaybackChain {
  bool last_key_played = false;  // the last key came from the playback buffer
  unsigned slots = 0;            // bit n: slot n started in this chain
  bool loops = false;
};
PlaybackChain chain;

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
    word_zones.push_back(
        {8 * static_cast<int>(i), 8 * static_cast<int>(end) - 1, word_mouse_key(word)});
    i = end;
  }
}

void append_to_path(char key) {
  if (command_path.keys.size() < kPathLimit) command_path.keys.push_back(key);
  command_path.position = command_path.keys.size() + 1;
}

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool recording() {
  return recording_slot != 0;
}

// --- function keys -----------------------------------------------------------------

void macro_key(int slot) {
  stop_recording();
  if (!chain.last_key_played) chain = {};
  const unsigned bit = 1u << slot;
  if ((chain.slots & bit) != 0) chain.loops = true;
  chain.slots |= bit;
  playback_buffer = user_macros.text[slot];
  reset_path();
}

void marker_key(bool first) {
  marker1_active = first;
  hooks.marker_entry(first);
}

// Function keys that stand for a menu path.
struct PathKey {
  std::uint8_t scan;
  const char* keys;
  bool save;  // come back to where the key was pressed
};
constexpr PathKey kPathKeys[] = {
    {scan_f9, "DFD", true},        {scan_f10, "DS", false},         {scan_shift_f2, "DPG", true},
    {scan_shift_f3, "AR", false},  {scan_shift_f4, "DFSSN", false}, {scan_shift_f5, "DFRL", true},
    {scan_shift_f6, "DFRU", true}, {scan_shift_f7, "DSF", false},   {scan_shift_f10, "TMV", false},
    {scan_alt_c, "SLPR", false},
};

// What an extended key does wherever it is pressed: path keys, markers, help
// and macros here, the keys that change settings and draw above.
void function_key(std::uint8_t scan) {
  for (const PathKey& k : kPathKeys) {
    if (k.scan == scan) {
      inject_path(k.keys, k.save);
      return;
    }
  }
  switch (scan) {
    case scan_left:
    case scan_right:
    case scan_ctrl_left:
    case scan_ctrl_right:
      marker_key(marker1_active);
      return;
    case scan_f5:
      marker_key(true);
      return;
    case scan_f6:
      marker_key(false);
      return;
    case scan_shift_f1:
      stop_recording();
      hooks.show_help();
      return;
    case scan_ctrl_f1:
    case scan_alt_f1:
      stop_recording();
      return;
    case scan_alt_f2:
    case scan_alt_f3:
    case scan_alt_f4:
    case scan_alt_f5:
      macro_key(scan - scan_alt_f2 + 2);
      return;
    default:
      hooks.function_key(scan);
      return;
  }
}

// --- mouse -------------------------------------------------------------------------

struct ClickKey {
  char key;
  bool extended;  // key is then a scan code
};

ClickKey extended(std::uint8_t scan) {
  return {static_cast<char>(scan), true};
}

// The strip under the plot: a click just right of a marker handle picks it.
ClickKey strip_click(int x) {
  for (bool first : {true, false}) {
    int hx = hooks.marker_handle_x(first);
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
  bool needs_markers;
};
constexpr StatusZone kStatusZones[] = {
    {-1, 47, scan_f2, false},   {53, 104, scan_f3, false}, {108, 166, scan_f4, false},
    {173, 224, scan_f5, true},  {229, 281, scan_f6, true}, {286, 344, scan_f7, false},
    {349, 400, scan_f8, false},
};

ClickKey status_click(int x, const PlotClicks& plot) {
  for (const auto& z : kStatusZones) {
    if (x > z.after && x < z.before) {
      if (z.needs_markers && !plot.markers) return {kNeutralCode, false};
      return extended(z.scan);
    }
  }
  if (x > 413 && x < 448) {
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
  if (m.buttons & (kRightButton | kMiddleButton)) return {kKeyEscape, false};
  const int x = m.x, y = m.y;
  const PlotClicks plot = hooks.plot_clicks;
  if (y < 8) return status_click(x, plot);
  if (y >= 20 && y <= 27) {
    for (const auto& z : word_zones)
      if (x >= z.first_x && x <= z.last_x) return {z.key, false};
    return {kNeutralCode, false};
  }
  if (y >= ButtonBox::help_top && y <= ButtonBox::help_bottom && x >= ButtonBox::help_left &&
      x <= ButtonBox::help_right)
    return extended(scan_shift_f1);
  if (y >= 324 && y <= 332) {
    if (plot.markers) return strip_click(x);
    return {kNeutralCode, false};
  }
  auto in_band = [y](PlotBand band) {
    if (band == PlotBand::lower) return y >= 183 && y <= 322;
    return band == PlotBand::full && y >= 41 && y <= 322;
  };
  if (x >= 6 && x <= 633) {
    if (in_band(plot.marker_band)) return extended(marker1_active ? scan_f5 : scan_f6);
    return {kNeutralCode, false};
  }
  if (in_band(plot.edge_band)) return extended(x < 6 ? scan_shift_f5 : scan_shift_f6);
  return {kNeutralCode, false};
}

// --- ordinary keys -------------------------------------------------------------------

// The script takes precedence over everything; Esc typed meanwhile ends it.
// A key typed while a script runs is dropped whole (an extended key with its
// scan code); only Esc counts.
char drop_typed_key() {
  const char key = platform::read_key();
  if (key == 0) platform::read_key();
  return key;
}

char next_script_key() {
  if (platform::abort_key_waiting() && drop_typed_key() == kKeyEscape) {
    auto_measure.script = "*";
    if (auto_measure.cycling && !auto_measure.script_source.empty()) hooks.script_interrupted();
    auto_measure.script_source.clear();
  }
  char key = auto_measure.script.front();
  auto_measure.script.erase(0, 1);
  return key;
}

}  // namespace

char word_mouse_key(std::string_view word) {
  for (auto it = word.rbegin(); it != word.rend(); ++it)
    if ((*it >= 'A' && *it <= 'Z') || (*it >= '0' && *it <= '9')) return *it;
  return kNoMouseKey;
}

void set_menu(std::string_view text, int topic) {
  menu_text = screen::short_text(text);
  set_help_topic(topic);
}

void set_help_topic(int n) {
  help_topic = n;
}

void run_menu_item(std::span<const MenuItem> items, char key) {
  for (const MenuItem& item : items) {
    if (item.key == key) {
      item.run();
      return;
    }
  }
}

void cut_path(int n) {
  auto& keys = command_path.keys;
  if (keys.size() < static_cast<std::size_t>(n) + 1)
    keys.clear();
  else
    keys.resize(keys.size() - n);
  command_path.position = keys.size();
}

void reset_path() {
  command_path.keys.clear();
  command_path.position = 1;
}

void save_path() {
  command_path.saved_keys = command_path.keys;
  command_path.saved_position = command_path.position;
  command_path.saved = true;
}

void inject_path(std::string_view keys, bool save) {
  if (save) save_path();
  command_path.keys = keys;
  command_path.position = command_path.keys.size() + 1;
}

void replay_path_from_the_top() {
  command_path.position = 1;
}

void put_back_path(const CommandPath& kept) {
  command_path = kept;
}

void start_console() {
  reset_path();
  playback_buffer.clear();
  user_macros = UserMacros{};
  command_path.saved = false;
}

void queue_boot_macro() {
  if (!user_macros.text[1].empty()) playback_buffer = user_macros.text[1];
}

void set_user_macro(int slot, std::string text, std::string name) {
  if (slot < 1 || slot > 5) return;
  user_macros.text[slot] = std::move(text);
  user_macros.name[slot] = std::move(name);
}

void edit_macro_name(int slot) {
  if (slot >= 1 && slot <= 5) edit_title(user_macros.name[slot]);
}

void start_recording(int slot) {
  if (slot < 1 || slot > 5) return;
  user_macros.recording_buffer.assign(1, '*');
  recording_slot = slot;
  screen::set_recording_macro(slot);
}

void stop_playback() {
  playback_buffer.clear();
}

void start_script(std::string keys, bool cycles) {
  auto_measure.script = std::move(keys);
  if (cycles && auto_measure.cycling) auto_measure.script_source = auto_measure.script;
}

void set_impedance_script(bool impedance) {
  auto_measure.impedance_script = impedance;
}

void abandon_scripts() {
  auto_measure.script.clear();
  auto_measure.script_source.clear();
  playback_buffer.clear();
}

int take_script_digit() {
  std::string& script = auto_measure.script;
  if (script.empty()) return -1;
  const char c = script.front();
  script.erase(0, 1);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

void set_auto_window(std::uint16_t window) {
  auto_measure.window_type = window;
}

void set_cal_source(std::uint16_t source) {
  auto_measure.cal_source = source;
}

void set_cycling(bool on) {
  auto_measure.cycling = on;
}

void restore_path() {
  command_path.keys = command_path.saved_keys;
  command_path.position = command_path.saved_position;
  command_path.saved_keys.clear();
  command_path.saved = false;
}

char read_command_key() {
  auto& path = command_path;
  if (path.position <= path.keys.size()) return path.keys[path.position++ - 1];

  screen::show_menu_text(menu_text);
  rebuild_word_zones();
  screen::pointer_show();
  if (auto_measure.script.empty() && auto_measure.cycling)
    auto_measure.script = auto_measure.script_source;

  char key = 0;
  bool is_extended = false;
  if (!auto_measure.script.empty()) {
    key = next_script_key();
  } else if (path.saved) {
    restore_path();
    key = kNeutralCode;
  } else {
    key = wait_for_key_or_click([&is_extended](const screen::MouseFlags& m) -> std::optional<char> {
      screen::pointer_hide();
      const ClickKey click = translate_click(m);
      is_extended = click.extended;
      return click.key;
    });
  }

  if (key == 0 || is_extended) {
    std::uint8_t scan =
        is_extended ? static_cast<std::uint8_t>(key) : static_cast<std::uint8_t>(next_input_key());
    function_key(scan);
    append_to_path(kNeutralCode);
    return kNeutralCode;
  }

  screen::pointer_hide();
  key = upper(key);
  switch (key) {
    case '\t':
    case ' ':
      hooks.title_key(key);
      key = kNeutralCode;
      break;
    case kKeyEscape:
      return key;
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
      std::uint8_t scan = platform::read_key();
      if (scan == scan_end) {
        int slot = recording_slot;
        if (user_macros.name[slot].empty())
          user_macros.name[slot] = "Alt-F" + std::to_string(slot) + " :";
        if (slot == 1) user_macros.name[slot] = "Boot :";
        user_macros.text[slot] = buffer;
        clear_status_box_top();
        recording_slot = 0;
        screen::set_recording_macro(0);
        edit_title(user_macros.name[slot]);
        return kNeutralCode;
      }
      if (scan == scan_ctrl_end) {
        char next = static_cast<char>(platform::read_key());
        buffer.clear();
        recording_slot = 0;
        screen::set_recording_macro(0);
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
  playback_buffer = std::string("\x1b**M") + static_cast<char>(128);
  return '*';
}

// A key typed while a macro plays is taken as one typed during a script: Esc
// stops the playback and goes to the top menu, any other key is dropped.
bool playback_stopped() {
  if (chain.loops) platform::poll_for_input();
  if (!platform::abort_key_waiting() && !(chain.loops && platform::key_waiting())) return false;
  if (drop_typed_key() != kKeyEscape) return false;
  playback_buffer.clear();
  reset_path();
  chain = {};
  return true;
}

}  // namespace

char next_input_key() {
  if (recording()) return recorded_key();
  if (!playback_buffer.empty()) {
    if (playback_stopped()) return kKeyEscape;
    char key = playback_buffer.front();
    playback_buffer.erase(0, 1);
    chain.last_key_played = true;
    return key;
  }
  chain.last_key_played = false;
  return static_cast<char>(platform::read_key());
}

char wait_for_key_or_click(const ClickHandler& on_click) {
  for (;;) {
    screen::pointer_show();
    if (screen::button_pressed()) {
      if (const std::optional<char> key = on_click(screen::mouse)) return *key;
      continue;
    }
    if (platform::key_waiting() || !playback_buffer.empty()) return next_input_key();
    platform::wait_for_input();
  }
}

void drop_pending_scan() {
  pending_scan = 0;
}

void stop_recording() {
  if (!recording()) return;
  for (int i = 0; i < 3; ++i) beep();
  user_macros.recording_buffer.clear();
  recording_slot = 0;
  screen::set_recording_macro(0);
  playback_buffer = std::string("\x1b**M") + static_cast<char>(129);
}

// --- the button box, notices and questions ---------------------------------------------

void beep() {
  platform::beep_tone();
}

void clear_status_box_top() {
  platform::set_viewport(479, 11, 639, 32);
  platform::clear_viewport();
  platform::set_viewport(0, 0, 639, 347);
}

namespace {

struct Button {
  int x;
  int fill;
  bool white_frame;
};
constexpr Button kButtons[3] = {
    {ButtonBox::left[0], 7, false}, {ButtonBox::left[1], 12, true}, {ButtonBox::left[2], 12, true}};

struct Label {
  const char* text;
  int x;
};

void draw_button(int index, Label label) {
  const Button& b = kButtons[index];
  platform::set_viewport(b.x, ButtonBox::top, b.x + ButtonBox::width, ButtonBox::bottom);
  screen::clear_region(b.fill);
  screen::set_draw_colour(b.white_frame ? 15 : 0);
  platform::rectangle(1, 1, 27, 12);
  screen::set_draw_colour(0);
  platform::out_text_xy(label.x, 3, label.text);
}

}  // namespace

void draw_buttons(Buttons kind) {
  static const char kDown[] = {25, 0}, kUp[] = {24, 0};
  screen::pointer_hide();
  platform::set_viewport(495, ButtonBox::top, 639, ButtonBox::bottom);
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
    for (int i = 0; i < 3; ++i)
      if (row.labels[i].text) draw_button(i, row.labels[i]);
  }
  screen::set_draw_colour(15);
}

namespace {

// Waits for a key or a click that means something in this mode.
char wait_key_or_click(EntryMode mode) {
  const char key =
      wait_for_key_or_click([mode](const screen::MouseFlags& m) -> std::optional<char> {
        const char click = entry_click_key(mode, m.x, m.y, m.buttons);
        if (click == kNoMouseKey) return std::nullopt;
        return click;
      });
  return upper(key);
}

bool help_scan(std::uint8_t scan) {
  return scan == scan_shift_f1 || scan == scan_ctrl_f1 || scan == scan_alt_f1;
}

}  // namespace

void show_notice(std::string_view text) {
  platform::log_event("notice", text);
  beep();
  auto_measure.script.clear();
  playback_buffer.clear();
  stop_recording();
  hooks.show_help_hint();
  draw_buttons(Buttons::ok);
  screen::show_message_line(std::string(text) + ">> HIT ANY KEY");
  char key = wait_key_or_click(entry_notice);
  bool help = key == kClickHelp;
  if (key == 0) help = help_scan(static_cast<std::uint8_t>(next_input_key()));
  if (help) hooks.show_help();
  screen::show_message_line("");
}

bool ask_sure(std::string_view text) {
  screen::pointer_hide();
  clear_status_box_top();
  if (!auto_measure.script.empty()) return true;
  std::string question = std::string(text) + " ...are you SURE?";
  platform::log_event("ask", question);
  screen::show_message_line(question);
  if (screen::mouse.enabled) draw_buttons(Buttons::yes_no);
  char key = wait_key_or_click(entry_question);
  platform::set_viewport(547, ButtonBox::top, 567, ButtonBox::bottom);
  screen::clear_region(0);
  bool yes = key == 'Y';
  platform::log_event("answer", yes ? "Y" : "N");
  return yes;
}

}  // namespace console
