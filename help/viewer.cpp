// The help viewer on graphics page 1: the topic pages, the index, their keys
// and clicks. Keys come straight from the keyboard: the viewer is the user's
// own reading, never part of a script or macro.
#include <array>
#include <string>

#include "console/console.h"
#include "help/help.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace help {

namespace {

// Draws help pages on graphics page 1 and runs its own input loops until the user leaves.
// next_input waits for a key or click, action_of turns it into an Action through the tables of the
// current view, and topic_view or show_index carries it out. show_help alternates the two views: a
// topic can lead to the index, and the index back to a topic. Each view draws its frame first,
// then the text of a page, which also tells where the next page starts. Drawing depends on the
// active page and viewport, so show_help saves the viewport before the first view and
// back_to_page_zero restores it.
constexpr int kScan = 256;                                 // extended keys: kScan + scan code
constexpr int kPgUp = kScan + 0x49, kPgDn = kScan + 0x51;  // the menus never need these two
constexpr int kUp = kScan + console::scan_up, kDown = kScan + console::scan_down;
constexpr int kShiftF1 = kScan + console::scan_shift_f1, kShiftF2 = kScan + console::scan_shift_f2;
constexpr int kCtrlF1 = kScan + console::scan_ctrl_f1, kAltF1 = kScan + console::scan_alt_f1;
// Negative, so it cannot equal an entry of the key tables.
constexpr int kClick = -1;

constexpr int kWindowX1 = 65, kWindowY1 = 50, kWindowX2 = 577, kWindowY2 = 298;
constexpr int kTopicTextX = 10, kIndexTextX = 30;  // in the window: absolute 75 and 95
constexpr int kLineHeight = 10;

enum class Action { none, next, previous, index, print, leave, select, up, down };

struct Box {
  int x1, y1, x2, y2;
  bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
struct ClickArea {
  Box box;
  Action action;
};
struct KeyAction {
  int key;
  Action action;
};

constexpr Box kLeftUpper{20, 93, 44, 153}, kLeftLower{20, 195, 44, 255};
constexpr Box kRightUpper{597, 93, 621, 153}, kRightLower{597, 195, 621, 255};

constexpr std::array<KeyAction, 10> kTopicKeys = {{{kPgDn, Action::next},
                                                   {kPgUp, Action::previous},
                                                   {kShiftF1, Action::index},
                                                   {kCtrlF1, Action::index},
                                                   {kAltF1, Action::index},
                                                   {'?', Action::index},
                                                   {kShiftF2, Action::print},
                                                   {27, Action::leave},
                                                   {'*', Action::leave},
                                                   {'\\', Action::leave}}};
// Clicks are tested against absolute screen positions, so these boxes must move together with the
// bars and buttons in draw_help_screen. kLeftUpper, for instance, is the area of the button drawn
// at 20, 93.
constexpr std::array<ClickArea, 9> kTopicClicks = {{{{184, 33, 235, 38}, Action::print},
                                                    {{241, 309, 284, 314}, Action::previous},
                                                    {{305, 309, 348, 314}, Action::next},
                                                    {{234, 321, 341, 326}, Action::index},
                                                    {{226, 333, 260, 338}, Action::leave},
                                                    {kLeftUpper, Action::leave},
                                                    {kLeftLower, Action::index},
                                                    {kRightUpper, Action::previous},
                                                    {kRightLower, Action::next}}};

constexpr std::array<KeyAction, 8> kIndexKeys = {{{kUp, Action::up},
                                                  {kDown, Action::down},
                                                  {kPgUp, Action::previous},
                                                  {kPgDn, Action::next},
                                                  {13, Action::select},
                                                  {27, Action::leave},
                                                  {'*', Action::leave},
                                                  {'\\', Action::leave}}};
constexpr std::array<ClickArea, 4> kIndexClicks = {{{{321, 309, 374, 314}, Action::select},
                                                    {{226, 333, 260, 338}, Action::leave},
                                                    {kLeftUpper, Action::leave},
                                                    {kLeftLower, Action::select}}};
// Lines are drawn at absolute y 60 + 10 * line, so the 23 lines fill y 60 to 289 and the box ends
// within the last one.
constexpr Box kIndexLines{75, 60, 573, 287};

struct Input {
  int key = 0;  // kClick for a mouse press
  int x = 0, y = 0, buttons = 0;
};

Input next_input() {
  for (;;) {
    if (platform::key_waiting()) {
      const int key = platform::read_key();
      // An extended key arrives as 0 followed by its scan code, so both reads belong together: 0
      // and 0x49 give 256 + 73 = 329, which is kPgUp.
      return {key == 0 ? kScan + platform::read_key() : key};
    }
    if (screen::button_pressed())
      return {kClick, screen::mouse.x, screen::mouse.y, screen::mouse.buttons};
    platform::wait_for_input();
  }
}

template <std::size_t K, std::size_t C>
Action action_of(const Input& in, const std::array<KeyAction, K>& keys,
                 const std::array<ClickArea, C>& clicks) {
  if (in.key != kClick) {
    for (const KeyAction& k : keys)
      if (k.key == in.key) return k.action;
    return Action::none;
  }
  // The right and middle buttons act wherever the pointer is, so they are tested before the areas.
  // The topic view has no case for select and ignores the middle button.
  if (in.buttons & console::kRightButton) return Action::leave;
  if (in.buttons & console::kMiddleButton) return Action::select;  // the middle button is Enter
  for (const ClickArea& c : clicks)
    if (c.box.holds(in.x, in.y)) return c.action;
  return Action::none;
}

bool mouse_in_use() {
  return screen::mouse.installed && screen::mouse.enabled;
}

void whole_screen() {
  platform::set_viewport(0, 0, 639, 347);
}

// Takes absolute coordinates and leaves the viewport on the whole screen, so text drawn straight
// afterwards is placed absolutely too.
void fill(int x1, int y1, int x2, int y2, int slot) {
  platform::set_viewport(x1, y1, x2, y2);
  screen::clear_region(slot);
  whole_screen();
}

void text(int x, int y, std::string_view s, int slot) {
  screen::set_draw_colour(slot);
  platform::out_text_xy(x, y, s);
}

// A mouse button: 24 by 60, its letters one below the other.
void button(int x, int y, std::string_view letters) {
  fill(x, y, x + 24, y + 60, 7);
  screen::set_draw_colour(0);
  platform::rectangle(x, y, x + 24, y + 60);
  for (std::size_t i = 0; i < letters.size(); ++i)
    text(x + 8, y + 12 + 10 * static_cast<int>(i), letters.substr(i, 1), 0);
}

// The white text window and its frame; the viewport is left on the window.
void draw_window() {
  platform::set_viewport(kWindowX1, kWindowY1, kWindowX2, kWindowY2);
  screen::clear_region(15);
  screen::set_draw_colour(0);
  platform::rectangle(1, 1, 511, 247);
}

void draw_bottom_band(std::span<const Box> bars, const std::array<const char*, 3>& lines) {
  fill(0, 299, 639, 347, 2);
  // The bars go over the freshly filled band and the text over the bars; another order would paint
  // over what was drawn before.
  for (const Box& b : bars) fill(b.x1, b.y1, b.x2, b.y2, 12);
  for (int i = 0; i < 3; ++i) text(208, 309 + 12 * i, lines[static_cast<std::size_t>(i)], 15);
}

// Set by show_help on entry, before a view runs; both page switches read it, so the pointer is
// shown only if it was visible before help opened.
bool pointer_was_shown = false;

void show_page_one() {
  platform::set_visual_page(1);
  screen::pointer_page(1);
  if (pointer_was_shown) screen::pointer_show();
}

void draw_help_screen() {
  platform::set_active_page(1);
  whole_screen();
  fill(0, 0, 639, 48, 2);
  text(183, 20, "              KAV HELP ", 15);
  fill(183, 33, 239, 40, 12);
  text(183, 33, "SHFT-F2 to copy this topic to printer", 15);
  // This leaves the viewport on the window; the first fill in draw_bottom_band sets it back.
  // draw_index_screen draws the window last and therefore calls whole_screen itself.
  draw_window();
  constexpr std::array<Box, 4> bars = {
      {{240, 309, 288, 316}, {304, 309, 352, 316}, {232, 321, 344, 328}, {224, 333, 264, 340}}};
  draw_bottom_band(bars, {"    [PgUp], [PgDn] TO PAGE", "   [?] OR SHFT-F1 FOR INDEX",
                          "  [Esc] TO RETURN TO ANALYZER"});
  if (mouse_in_use()) {
    button(20, 93, "Esc");
    button(20, 195, "INDX");
    button(597, 93, "Pg\x18");
    button(597, 195, "Pg\x19");
  }
  show_page_one();
}

void draw_index_screen() {
  platform::set_active_page(1);
  whole_screen();
  fill(0, 0, 639, 48, 2);
  text(273, 20, "KAV HELP INDEX", 14);
  constexpr std::array<Box, 4> bars = {
      {{320, 309, 376, 316}, {240, 321, 288, 328}, {304, 321, 352, 328}, {224, 333, 264, 340}}};
  draw_bottom_band(bars, {"USE ARROW AND [ENTER] TO SELECT", "    [PgUp], [PgDn] TO SCAN",
                          "  [Esc] TO RETURN TO ANALYZER"});
  if (mouse_in_use()) button(20, 195, "ok");
  draw_window();
  whole_screen();
  show_page_one();
}

void draw_lines(const Page& page, int x) {
  // Clearing the window first keeps a short page from showing leftovers of a longer one. It also
  // wipes the index marker, which has to be drawn again afterwards.
  draw_window();
  screen::set_draw_colour(0);
  for (std::size_t i = 0; i < page.lines.size(); ++i)
    platform::out_text_xy(x, kLineHeight * (static_cast<int>(i) + 1), page.lines[i]);
  whole_screen();
}

// Known page starts of a topic or of the index (at most 11), and the shown one.
struct Pages {
  std::vector<long> starts;
  std::size_t current = 0;
  // Adds a start only while the last known page is shown, so going back and redrawing adds no
  // duplicates. With starts {0} and next 900 the list becomes {0, 900}; back on page 0, current +
  // 1 is 1, not 2, and nothing is added.
  void learn(long next) {
    if (next >= 0 && current + 1 == starts.size() && starts.size() < kMaxPages)
      starts.push_back(next);
  }
  bool has_next() const { return current + 1 < starts.size(); }
};

void draw_topic(Pages& pages) {
  const Page page = topic_page(help_files.text, pages.starts[pages.current]);
  // has_next is only right once the current page has been laid out, since this is where the
  // following start becomes known.
  pages.learn(page.next_start);
  draw_lines(page, kTopicTextX);
}

// The topic view; true when the user asked for the index.
bool topic_view(int topic) {
  draw_help_screen();
  // The offset is taken without a check: the caller must have tested topic_exists.
  Pages pages{{help_files.offsets[static_cast<std::size_t>(topic)]}};
  draw_topic(pages);
  for (;;) {
    switch (action_of(next_input(), kTopicKeys, kTopicClicks)) {
      case Action::next:
        if (pages.has_next()) {
          ++pages.current;
          draw_topic(pages);
        }
        break;
      case Action::previous:
        if (pages.current > 0) {
          --pages.current;
          draw_topic(pages);
        }
        break;
      case Action::print:
        print_topic(topic);
        pages.current = 0;
        draw_topic(pages);
        break;
      case Action::index:
        return true;
      case Action::leave:
        return false;
      default:
        break;
    }
  }
}

void draw_marker(int line) {
  // The whole marker column is wiped, so the old marker goes without its line being known. The
  // column ends at x 94, just before the index text at 95.
  fill(75, 60, 94, 296, 15);
  text(83, 60 + kLineHeight * line, ">", 4);
}

// The index; the chosen topic, or -1 when the user left the viewer.
int show_index() {
  Pages pages{{0}};
  int marked = 0;
  draw_index_screen();
  Page page;
  auto draw_page = [&] {
    page = index_page(help_files.index, pages.starts[pages.current]);
    pages.learn(page.next_start);
    draw_lines(page, kIndexTextX);
    // An empty page would give -1; marked then stays at 0 and the test under select keeps it from
    // being used as an index.
    const int last = std::max(0, static_cast<int>(page.lines.size()) - 1);
    marked = std::min(marked, last);
    draw_marker(marked);
  };
  draw_page();
  for (;;) {
    const Input in = next_input();
    Action action = action_of(in, kIndexKeys, kIndexClicks);
    const int lines = static_cast<int>(page.lines.size());
    if (in.key == kClick && action == Action::none && (in.buttons & console::kLeftButton) &&
        kIndexLines.holds(in.x, in.y)) {
      const int line = (in.y - kIndexLines.y1) / kLineHeight;
      if (line == marked) {
        action = Action::select;
      } else if (line < lines) {
        marked = line;
        draw_marker(marked);
      }
    }
    switch (action) {
      case Action::up:
        if (marked > 0) {
          draw_marker(--marked);
        } else if (pages.current > 0) {
          --pages.current;
          // The last line of the previous page is the same entry as the top line just left,
          // because pages overlap by one line. Moving down across a page end likewise keeps the
          // entry.
          marked = kPageLines - 1;
          draw_page();
        }
        break;
      case Action::down:
        if (marked + 1 < lines) {
          draw_marker(++marked);
        } else if (pages.has_next()) {
          ++pages.current;
          marked = 0;
          draw_page();
        }
        break;
      case Action::previous:
        if (pages.current > 0) {
          --pages.current;
          draw_page();
        }
        break;
      case Action::next:
        if (pages.has_next()) {
          ++pages.current;
          marked = 0;
          draw_page();
        }
        break;
      case Action::select:
        // Entries with topic -1 cannot be chosen, while topic 0 is a valid choice.
        if (marked < lines && page.topics[static_cast<std::size_t>(marked)] >= 0)
          return page.topics[static_cast<std::size_t>(marked)];
        break;
      case Action::leave:
        return -1;
      default:
        break;
    }
  }
}

void back_to_page_zero(const platform::ViewPort& view) {
  platform::set_active_page(0);
  platform::set_viewport(view.x1, view.y1, view.x2, view.y2, view.clip);
  platform::set_visual_page(0);
  screen::pointer_page(0);
  if (pointer_was_shown) screen::pointer_show();
}

}  // namespace

int show_help(int topic) {
  // An unknown topic returns before the screen, viewport or pointer is touched.
  if (!topic_exists(topic)) return topic;
  const platform::ViewPort view = platform::get_view_settings();
  pointer_was_shown = screen::mouse.shown;
  while (topic_exists(topic)) {
    if (!topic_view(topic)) break;
    const int chosen = show_index();
    if (chosen < 0) break;
    topic = chosen;
    // Page 0 is shown again while the next topic's frame is built on page 1, so the user does not
    // see it being drawn. The loop then ends if the chosen topic has no text.
    back_to_page_zero(view);
  }
  back_to_page_zero(view);
  return topic;
}

void help_key() {
  // Leaving from the index keeps the topic last viewed, since show_help changes it only on a
  // choice.
  console::set_help_topic(show_help(console::help_topic));
}

}  // namespace help
