// Number and text entry.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace console {

// Reads typed lines and turns them into numbers, texts and colours, and edits titles in place. The
// asking functions show the question with the present value, run edit_line, then check the text
// and store the result. Keys come from the funnel in keys.cpp, so played and recorded macros work
// here too, and clicks are mapped to the same key codes. Up and down steps rewrite the text being
// edited; in a colour entry they also change the palette at once, so ask_colour has to settle it
// afterwards. The hooks in directory_highlight let a file list supply names and may be unset.
DirectoryHighlight directory_highlight;

namespace {

constexpr std::size_t kLongestEntry = 78;
// With the cursor that draw_title_line appends, a full title makes 78 characters.
constexpr std::size_t kLongestTitle = 77;
// recorded_key in keys.cpp ends its playback text with this code when a recording finds its buffer
// full; edit_title looks for it there.
constexpr char kMacroOverflow = static_cast<char>(128);

// The largest magnitude the build can store: a larger number is refused as malformed.
constexpr double kLargestReal = kReal48Build ? 1.7014118346046e38 : FLT_MAX;
constexpr int kLargestEgaColour = 63;
constexpr int kLargestBackgroundSlot = 15;

// Changes ASCII letters only, whatever the locale, so key codes from 128 up pass through
// unaltered.
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

// Puts the viewport back to the whole screen afterwards, since later drawing would otherwise be
// placed relative to the box.
void clear_box(int x1, int y1, int x2, int y2) {
  platform::set_viewport(x1, y1, x2, y2);
  platform::clear_viewport();
  platform::set_viewport(0, 0, 639, 347);
}

std::string fixed_10_5(real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%10.5f", to_double(value));
  return text;
}

// Pads with blanks on the left, so 42 becomes "   42". Stepped entries are parsed again in this
// form, which is why the parsers skip leading blanks.
std::string right_aligned_5(std::int64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%5lld", static_cast<long long>(n));
  return text;
}

std::string with_value(std::string_view question, std::string_view value) {
  std::string line(question);
  line += "(=";
  line += value;
  line += "):";
  return line;
}

// Returns the index of the first character that is not a space, or the text's length if there is
// none; tabs are not skipped.
std::size_t skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the digits from i on and moves i past them.
std::size_t take_digits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i - start;
}

void take_sign(std::string_view text, std::size_t& i) {
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
}

// A mode without a button row gives nullopt, and edit_line then draws no buttons.
std::optional<Buttons> buttons_of(EntryMode mode) {
  switch (mode) {
    case entry_directory:
    case entry_number:
    case entry_text:
      return Buttons::ok_no;
    case entry_question:
      return Buttons::yes_no;
    case entry_notice:
      return Buttons::ok;
    case entry_frequency:
    case entry_colour:
    case entry_small:
      return Buttons::down_up_ok;
    default:
      return std::nullopt;
  }
}

bool within(int v, int low, int high) {
  return v >= low && v <= high;
}

// The palette slot being chosen shows the stepped colour at once; a colour the
// adapter cannot show is not sent to it.
void preview_colour(int preview_slot, std::int64_t colour) {
  // Slot 0 is the background, which has its own call and the smaller range 0 to 15; slots 1 to 15
  // take colours 0 to 63.
  if (preview_slot == 0) {
    if (colour >= 0 && colour <= kLargestBackgroundSlot)
      platform::set_bk_color(static_cast<int>(colour));
  } else if (preview_slot > 0 && preview_slot <= 15 && colour >= 0 && colour <= kLargestEgaColour) {
    platform::set_palette(preview_slot, static_cast<int>(colour));
  }
}

// Slot must be 0 to 15, as it indexes the palette; ask_colour checks this first.
int colour_of(int slot) {
  return slot == 0 ? platform::get_bk_color() : platform::get_palette().colours[slot];
}

void set_colour_of(int slot, int colour) {
  if (slot == 0)
    platform::set_bk_color(colour);
  else
    platform::set_palette(slot, colour);
}

// Up/down keys and buttons: what they do to the entry in its mode.
void step_entry(const LineEntry& entry, std::string& text, bool up) {
  const EntryMode mode = entry.prompt.mode;
  if (mode != entry_frequency && mode != entry_colour && mode != entry_small) return;
  // Stepping before anything is typed starts from the present value: with 5 as the default, the
  // first Up in a small entry gives 6.
  if (text.empty()) text = entry.default_text;
  if (mode == entry_frequency) {
    text = step_decade(text, up);
  } else {
    // Only a colour entry passes its slot on, so stepping a plain small number leaves the palette
    // alone.
    text = step_small(text, up, entry.prompt,
                      mode == entry_colour ? std::optional<int>(entry.preview_slot) : std::nullopt);
  }
}

void move_highlight(std::string& text, std::uint8_t scan) {
  if (directory_highlight.move == nullptr) return;
  struct Step {
    std::uint8_t scan;
    int columns, rows;
  };
  static constexpr Step kSteps[] = {
      {scan_down, 0, 1}, {scan_up, 0, -1}, {scan_right, 1, 0}, {scan_left, -1, 0}};
  for (const Step& step : kSteps) {
    if (step.scan != scan) continue;
    std::string name = directory_highlight.move(step.columns, step.rows);
    // An empty name from the hook leaves the typed text as it is.
    if (!name.empty()) text = upper(std::move(name));
  }
}

// The extended key (0), or a press of the up or down button.
void on_step_key(const LineEntry& entry, std::string& text, char key) {
  std::uint8_t scan = 0;
  // The second half of an extended key has to be read in every mode; left waiting, it would arrive
  // next as an ordinary character.
  if (key == 0) scan = static_cast<std::uint8_t>(next_input_key());
  if (entry.prompt.mode == entry_directory) {
    if (key == 0) move_highlight(text, scan);
    // The file-name entry has no steps, so a button code ends here without effect.
    return;
  }
  if (key == kKeyUpButton || scan == scan_up) step_entry(entry, text, true);
  if (key == kKeyDownButton || scan == scan_down) step_entry(entry, text, false);
}

// A left click in the file-name entry that the button table does not take: on
// the typed text it accepts, on a listed name it copies the name (a second click
// on the same name accepts), on an empty place of the list it empties the entry.
char directory_click(std::string& text, int x, int y) {
  // Characters are 8 pixels wide: "DATA" takes clicks from x 0 to 31, and the cursor behind it
  // does not count.
  if (within(y, 28, 36) && x >= 0 && x < static_cast<int>(8 * text.size())) return kKeyEnter;
  if (directory_highlight.pick == nullptr) return static_cast<char>(kNoMouseKey);
  const std::optional<std::string> picked = directory_highlight.pick(x, y);
  // No value means the click missed the list and the text stays; an empty name means an empty
  // place in the list and clears the text below.
  if (!picked) return static_cast<char>(kNoMouseKey);
  // Typed keys are made upper case too, so a name typed in full matches and one click on it
  // accepts.
  const std::string name = upper(*picked);
  if (!name.empty() && name == text) return kKeyEnter;
  text = name;
  return static_cast<char>(kNoMouseKey);
}

// Waits for a key (upper case) or a click; every click ends the wait.
char wait_entry_key(EntryMode mode, std::string& text) {
  // Only the first half of an extended key passes through upper(); on_step_key reads the scan code
  // itself, so a code in the range of a to z is not altered.
  return upper(
      wait_for_key_or_click([mode, &text](const screen::MouseFlags& m) -> std::optional<char> {
        screen::pointer_hide();
        char click = entry_click_key(mode, m.x, m.y, m.buttons);
        if (click == kNoMouseKey && mode == entry_directory && (m.buttons & kLeftButton))
          click = directory_click(text, m.x, m.y);
        // Even kNoMouseKey is returned as a key, so edit_line comes round again and redraws text
        // that directory_click may have changed.
        return click;
      }));
}

// The first member is accepted, the second cancelled. A refused entry has neither set, which lets
// a caller tell bad input from the user backing out.
constexpr Answer kCancelled{false, true};
constexpr Answer kRefused{false, false};

// The title line with its cursor, as far right as the title may reach.
void draw_title_line(const std::string& text) {
  screen::cell_viewport(0, 3, 77, 3);
  // Clearing the whole line first removes what a longer title left behind.
  screen::clear_region(0);
  screen::set_draw_colour(12);
  platform::out_text(text + "_");
  screen::set_draw_colour(15);
}

void clear_title_line() {
  screen::cell_viewport(0, 3, 77, 3);
  screen::clear_region(0);
}

}  // namespace

// The right and middle buttons mean Esc and Enter wherever the pointer is; only a left click
// depends on position. Clicks between the buttons, such as x 555, give kNoMouseKey.
char entry_click_key(EntryMode mode, int x, int y, int buttons) {
  if (buttons & kRightButton) return kKeyEscape;
  if (buttons & kMiddleButton) return kKeyEnter;
  if (!(buttons & kLeftButton)) return static_cast<char>(kNoMouseKey);
  // The help area counts in a notice alone and is tested before the button row, as it has its own
  // y range.
  if (mode == entry_notice && within(y, ButtonBox::help_top, ButtonBox::help_bottom) &&
      within(x, ButtonBox::help_left, ButtonBox::help_right))
    return kClickHelp;
  if (!within(y, ButtonBox::click_top, ButtonBox::click_bottom))
    return static_cast<char>(kNoMouseKey);
  const bool first = mode == entry_directory ? within(x, 524, 550) : within(x, 522, 550);
  const bool second = mode == entry_directory ? within(x, 562, 592) : within(x, 562, 590);
  const bool third = within(x, 602, 630);
  // Refusing by button acts like Esc: edit_line cancels, and ask_sure takes anything but 'Y' as
  // no.
  auto refuse = [] {
    beep();
    return kKeyEscape;
  };
  switch (mode) {
    case entry_directory:
    case entry_number:
    case entry_text:
      if (first) return kKeyEnter;
      if (second) return refuse();
      break;
    case entry_question:
      if (first) return 'Y';
      if (second) return refuse();
      break;
    case entry_notice:
      if (first) return kClickOk;
      break;
    case entry_frequency:
    case entry_colour:
    case entry_small:
      // The order follows Buttons::down_up_ok, so here the third button is the one that accepts.
      if (first) return kKeyDownButton;
      if (second) return kKeyUpButton;
      if (third) return kKeyEnter;
      break;
    default:
      break;
  }
  return static_cast<char>(kNoMouseKey);
}

// Starts from an empty text, not from the default, and leaves the answer at its initial state on
// Enter. An empty text therefore reaches the caller, which decides what it means.
EditedLine edit_line(const LineEntry& entry) {
  clear_status_box_top();
  const EntryMode mode = entry.prompt.mode;
  EditedLine line;
  std::string& text = line.text;
  for (bool editing = true; editing;) {
    screen::show_prompt_line(text + "_");
    if (screen::mouse.enabled) {
      if (const auto kind = buttons_of(mode)) draw_buttons(*kind);
    }
    screen::pointer_show();
    const char key = wait_entry_key(mode, text);
    if (key == kKeyEnter) {
      editing = false;
    } else if (key == kKeyEscape) {
      line.answer = kCancelled;
      editing = false;
    } else if (key == '*' || (key == '\\' && entry.backslash_aborts)) {
      // Emptying the command path makes the menus start again from the top, whereas Esc cancels
      // this entry and leaves the path alone.
      reset_path();
      line.answer = kCancelled;
      editing = false;
    } else if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key == kNeutralCode) {
      screen::show_message_line("(complete entry or [esc])");
    } else if (key == kNoMouseKey) {
      // a click that means nothing
    } else if (key == 0 || key == kKeyUpButton || key == kKeyDownButton) {
      on_step_key(entry, text, key);
    } else if (text.size() < kLongestEntry) {
      // Once the text holds 78 characters, further keys are dropped without a sound.
      text += key;
    }
  }
  screen::show_prompt_line("");
  // Runs after acceptance and cancelling alike, so no highlight is carried into the next entry.
  if (directory_highlight.forget != nullptr) directory_highlight.forget();
  return line;
}

namespace {

// ask_word with the line entry made: its mode, bounds and preview slot, the
// value as its default text.
Answer ask_word_in(std::string_view question, std::uint16_t& value, const LineEntry& entry) {
  screen::show_message_line(with_value(question, entry.default_text));
  const EditedLine line = edit_line(entry);
  // Enter on an empty line keeps the old value and reports neither accepted nor cancelled.
  if (line.text.empty() || line.answer.cancelled) return {false, line.answer.cancelled};
  const std::optional<std::int64_t> number = parse_integer(line.text);
  if (!number) {
    beep();
    return kRefused;
  }
  // Stored as typed, modulo 65536: callers with a range check it themselves.
  value = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*number) & 0xFFFF);
  // Shows the stored value, not the typed one: 70000 is stored and shown as 4464.
  screen::show_message_line(with_value(question, right_aligned_5(value)));
  return {};
}

}  // namespace

// Accepts blanks, a sign, digits with an optional point, and an optional exponent. ".5" and "5."
// pass; "." and "1E" do not, nor does text with a trailing blank, since the whole text must be
// used up.
std::optional<double> parse_real(std::string_view text) {
  std::size_t i = skip_blanks(text);
  const bool negative = i < text.size() && text[i] == '-';
  take_sign(text, i);
  // The number proper starts behind the sign because from_chars takes no leading '+'; a minus is
  // applied at the end.
  const std::size_t start = i;
  std::size_t digits = take_digits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += take_digits(text, i);
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    take_sign(text, i);
    if (take_digits(text, i) == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // Not strtod: the decimal point must not depend on the locale.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
  // 1E400 fails in from_chars, while 1E39 fits a double and is refused by the magnitude test.
  if (error != std::errc() || end != text.data() + i || std::fabs(value) > kLargestReal)
    return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::size_t i = skip_blanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches an empty or blank text as well as a lone sign.
  if (i == text.size()) return std::nullopt;
  std::int64_t n = 0;
  constexpr std::int64_t kLargest = 2147483647;  // a long integer; more is a format error
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    n = n * 10 + (text[i] - '0');
    // Checking after each digit keeps n small enough that the next multiplication by ten cannot
    // overflow 64 bits. The extra one lets -2147483648 through; the test after the loop refuses
    // the same magnitude without a minus.
    if (n > kLargest + 1) return std::nullopt;
  }
  if (!negative && n > kLargest) return std::nullopt;
  return negative ? -n : n;
}

Answer ask_real(std::string_view question, real& value) {
  screen::show_message_line(with_value(question, fixed_10_5(value)));
  const EditedLine line = edit_line(LineEntry{});
  if (line.text.empty() || line.answer.cancelled) return {false, line.answer.cancelled};
  const std::optional<double> number = parse_real(line.text);
  if (!number) {
    beep();
    return kRefused;
  }
  // parse_real has already refused magnitudes above kLargestReal. The line shown next is made from
  // the stored value, so any rounding is visible.
  value = static_cast<real>(*number);
  screen::show_message_line(with_value(question, fixed_10_5(value)));
  return {};
}

// The prompt's bounds steer the up and down steps only; a typed number outside them is still
// stored, and checking it is left to the caller.
Answer ask_word(std::string_view question, std::uint16_t& value, const Prompt& prompt) {
  LineEntry entry;
  entry.prompt = prompt;
  // Any other mode becomes a plain number entry, in which the step keys do nothing.
  if (prompt.mode != entry_colour && prompt.mode != entry_small) entry.prompt.mode = entry_number;
  entry.default_text = right_aligned_5(value);
  return ask_word_in(question, value, entry);
}

Answer ask_text(std::string_view question, std::string& value, EntryMode mode) {
  screen::show_message_line(with_value(question, value));
  // Modes other than frequency and text turn into the file-name entry, with its list hooks and
  // slightly different button zones.
  if (mode != entry_frequency && mode != entry_text) mode = entry_directory;
  LineEntry entry;
  entry.prompt.mode = mode;
  entry.default_text = value;
  entry.backslash_aborts = false;  // a path may be typed
  const EditedLine line = edit_line(entry);
  // Unlike the number entries, Enter on an empty line hands back edit_line's answer unchanged,
  // with the old value kept.
  if (line.text.empty() || !line.answer.accepted) return line.answer;
  value = line.text;
  screen::show_message_line(with_value(question, value));
  return line.answer;
}

Answer ask_colour(int slot, std::string_view question, const Prompt& prompt) {
  // Must come before colour_of, which uses the slot as an index.
  if (slot < 0 || slot > 15) return kRefused;
  const int original = colour_of(slot);
  std::uint16_t colour = static_cast<std::uint16_t>(original);
  LineEntry entry;
  entry.prompt = {entry_colour, prompt.smallest, prompt.largest};
  entry.default_text = right_aligned_5(colour);
  entry.preview_slot = slot;
  Answer answer = ask_word_in(question, colour, entry);
  const int largest = slot == 0 ? kLargestBackgroundSlot : kLargestEgaColour;
  if (answer.accepted && colour > largest) {
    // No adapter shows such a colour: refused like any bad entry.
    beep();
    answer = kRefused;
  }
  // A cancelled or refused entry also takes back what the steps previewed.
  const int chosen = answer.accepted ? colour : original;
  // A typed colour has not been sent yet and a stepped one may have been, so the present state is
  // compared with the wanted one and set only if they differ.
  if (colour_of(slot) != chosen) set_colour_of(slot, chosen);
  return answer;
}

// Moves to the next value with one leading digit followed by zeros, within 2 to 30000. 250 goes up
// to 300 and down to 200; 100 goes down to 90; 900 goes up to 1000. A K suffix counts as
// thousands, and the result is written without it: "2K" up gives "3000".
std::string step_decade(std::string_view text, bool up) {
  std::string_view number = text;
  double multiplier = 1;
  if (!number.empty() && (number.back() == 'K' || number.back() == 'k')) {
    multiplier = 1000;
    number.remove_suffix(1);
  }
  const std::optional<double> value = parse_real(number);
  if (!value) {
    beep();
    return std::string(text);
  }
  constexpr long long kLowest = 2, kHighest = 30000;
  // Beyond a billion every step lands on the highest edge anyway.
  const long long n = std::llround(std::clamp(multiplier * *value, 0.0, 1e9));
  const std::string digits = std::to_string(n);
  int leading = digits[0] - '0';
  int further = static_cast<int>(digits.size()) - 1;
  // True if only zeros follow the leading digit, which includes single digits. Going down from any
  // other number just drops the rest, as 250 to 200 does.
  const bool round = digits.find_first_not_of('0', 1) == std::string::npos;
  if (up) {
    ++leading;
  } else if (round) {
    --leading;
    // Below 1 the step moves into the next lower decade. A single digit has none, so 1 becomes 0
    // and the final clamp lifts it to 2.
    if (leading == 0 && further > 0) {
      leading = 9;
      --further;
    }
  }
  long long stepped = leading;
  for (int k = 0; k < further; ++k) stepped *= 10;
  return std::to_string(std::clamp(stepped, kLowest, kHighest));
}

// Wraps round at both ends: with bounds 1 and 5, Up from 5 gives 1 and Down from 1 gives 5. The
// text "ooo" counts as one past the largest, so Up leads to the smallest and Down to the largest.
// Text that is no number beeps and comes back unchanged.
std::string step_small(std::string_view text, bool up, const Prompt& bounds,
                       std::optional<int> preview_slot) {
  // Held in 64 bits so that adding one to the largest cannot overflow.
  const std::int64_t largest = bounds.largest;
  const std::int64_t smallest = bounds.smallest;
  std::optional<std::int64_t> number =
      text == "ooo" ? std::optional<std::int64_t>(largest + 1) : parse_integer(text);
  if (!number) {
    beep();
    return std::string(text);
  }
  std::int64_t c = *number;
  if (up)
    c = c + 1 > largest ? smallest : c + 1;
  else
    c = (c <= smallest || c > largest) ? largest : c - 1;
  if (preview_slot) preview_colour(*preview_slot, c);
  return right_aligned_5(c);
}

void edit_title(std::string& text) {
  clear_box(479, 11, 639, 39);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Taken after the trailing blanks are cut, so Esc restores the trimmed title.
  const std::string kept = text;
  screen::show_message_line("Edit TITLE- Home to clear, Esc to restore, Enter to accept:");
  for (;;) {
    draw_title_line(text);
    // Read straight from the funnel, without upper(), so a title keeps its small letters; clicks
    // are not looked at here.
    const char key = next_input_key();
    if (key == kKeyEnter) break;
    if (key == 0) {
      // The scan code is read whatever it is, and extended keys other than Home are thus swallowed
      // whole.
      if (static_cast<std::uint8_t>(next_input_key()) == scan_home) text.clear();
    } else if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key == kKeyEscape) {
      // Esc restores the title but stays in the editor; Enter is what leaves it.
      text = kept;
    } else if (key != kNeutralCode) {
      if (text.size() < kLongestTitle)
        text += key;
      else
        beep();
    }
    // A macro recording that just overflowed must not leave a half-typed title.
    if (!playback_buffer.empty() && playback_buffer.back() == kMacroOverflow) {
      // By now the '*' that recorded_key returned on overflow has been added to the text. The
      // playback is only looked at, not consumed, so its keys still reach the next reader.
      text = kept;
      break;
    }
  }
  clear_title_line();
}

}  // namespace console
