// Keyboard and mouse as the analyzer polls them: the key script first, then
// what is typed into the window. The analyzer may run on its own thread while
// the window feeds keys in, so everything here is under one lock, and a
// waiting analyzer sleeps on a condition variable until the window hands it
// a key or a button change: an idle program wakes nobody.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

constexpr std::uint8_t kTitleKey = 13;
// A click the analyzer does not look at (its mouse is off) would block the
// script for ever; after this many waits with the click unread it is dropped.
constexpr int kUnreadClickWaits = 3;
constexpr auto kLivePause = std::chrono::milliseconds(10);
// Button changes kept for an analyzer that is not looking at the mouse.
constexpr std::size_t kWindowChangesKept = 16;

struct Input {
  std::mutex lock;
  std::condition_variable wake;
  KeyScript script;
  std::deque<std::uint8_t> typed;
  bool headless = true;
  bool title_key = false;
  bool driver_present = false;
  InputHooks hooks;

  MouseState mouse;              // what the analyzer is told, before clamping
  bool release_pending = false;  // a script click was reported down; report it up once
  bool mouse_changed = false;    // a window mouse event not yet read
  int typed_first = 0;           // bytes of a typed key an abort check saw ahead of the script
  // Button changes in the window, oldest first, so a press released before the
  // analyzer looks still counts; window_buttons is the newest state.
  std::deque<MouseState> window_changes;
  int window_buttons = 0;
  bool window_mouse = false;  // the window has reported the real mouse
  int window_x = 0, window_y = 0;
  int unread_click_waits = 0;
  int x1 = 0, x2 = 639, y1 = 0, y2 = 347;
  PointerView pointer;
};
// Never destroyed: exit() may run while the analyzer's thread still sleeps
// on the condition variable (the display went away), and destroying a
// condition variable that has a waiter blocks for ever.
Input& input = *new Input;

using Lock = std::unique_lock<std::mutex>;

bool text_mode_now() {
  return input.hooks.in_text_mode != nullptr && input.hooks.in_text_mode();
}

// Runs the screenshots and bench changes the script has reached. Only the
// analyzer's thread consumes the script, so the lock may be dropped meanwhile.
void settle_script(Lock& held) {
  while (!input.script.empty() && input.script.front().kind != ScriptEvent::key &&
         input.script.front().kind != ScriptEvent::click) {
    const ScriptEvent e = input.script.front();
    input.script.pop_front();
    held.unlock();
    if (e.kind == ScriptEvent::shot) {
      if (input.hooks.save_shot == nullptr || !input.hooks.save_shot(e.text.c_str()))
        std::fprintf(stderr, "%s: key script position %zu: cannot save %s\n", program_name(),
                     e.position, e.text.c_str());
    } else if (e.kind == ScriptEvent::picture) {
      std::string error = "no picture key";
      if (input.hooks.save_picture == nullptr || !input.hooks.save_picture(error))
        std::fprintf(stderr, "%s: key script position %zu: {F12}: %s\n", program_name(), e.position,
                     error.c_str());
    } else {
      std::string error = "no module";
      const std::size_t eq = e.text.find('=');
      PortDevice* device = module_device();
      if (device == nullptr ||
          !device->set_parameter(std::string_view(e.text).substr(0, eq),
                                 std::string_view(e.text).substr(eq + 1), error)) {
        const std::string message = "key script position " + std::to_string(e.position) +
                                    ": {sim " + e.text + "}: " + error;
        if (input.hooks.script_failed != nullptr) input.hooks.script_failed(message);
      }
    }
    held.lock();
  }
}

// With a file to open at start the script begins after its retrieve: the
// pictures and bench changes at its head wait until the title screen is over.
void settle_script_after_title(Lock& held) {
  if (!(input.title_key && !start_file().empty())) settle_script(held);
}

bool script_key_ready() {
  return !input.script.empty() && input.script.front().kind == ScriptEvent::key;
}

bool typed_key_ready() {
  return (input.script.empty() || input.typed_first > 0) && !input.typed.empty();
}

// With the lock held and the script settled.
bool key_ready(Lock& held) {
  if (input.title_key) {
    held.unlock();
    const bool text_mode = text_mode_now();
    held.lock();
    if (text_mode) return true;
    input.title_key = false;
  }
  return script_key_ready() || typed_key_ready();
}

bool click_ready() {
  return !input.script.empty() && input.script.front().kind == ScriptEvent::click;
}

bool input_pending(Lock& held) {
  return key_ready(held) || click_ready() || input.release_pending || input.mouse_changed ||
         !input.window_changes.empty();
}

void drop_unread_click() {
  if (!click_ready()) {
    input.unread_click_waits = 0;
    return;
  }
  if (++input.unread_click_waits < kUnreadClickWaits) return;
  std::fprintf(stderr, "%s: key script position %zu: click ignored (the mouse is not enabled)\n",
               program_name(), input.script.front().position);
  input.script.pop_front();
  input.unread_click_waits = 0;
}

MouseState clamped(MouseState m) {
  m.x = std::clamp(m.x, input.x1, std::max(input.x1, input.x2));
  m.y = std::clamp(m.y, input.y1, std::max(input.y1, input.y2));
  return m;
}

}  // namespace

void input_configure(KeyScript script, bool headless, bool title_key, const InputHooks& hooks) {
  Lock held(input.lock);
  input.driver_present = !headless || !script.empty();
  input.script = std::move(script);
  input.typed.clear();
  input.headless = headless;
  input.title_key = title_key;
  input.hooks = hooks;
  input.mouse = MouseState{};
  input.release_pending = false;
  input.mouse_changed = false;
  input.unread_click_waits = 0;
  input.typed_first = 0;
  input.window_changes.clear();
  input.window_buttons = 0;
  input.window_mouse = false;
  input.x1 = 0, input.x2 = 639, input.y1 = 0, input.y2 = 347;
  input.pointer = PointerView{};
}

bool script_used_up() {
  Lock held(input.lock);
  return input.script.empty();
}

void input_push_keys(const std::uint8_t* bytes, int count) {
  {
    Lock held(input.lock);
    input.typed.insert(input.typed.end(), bytes, bytes + count);
  }
  input.wake.notify_all();
}

void input_mouse_event(int x, int y, int buttons) {
  {
    Lock held(input.lock);
    // Only a change of the buttons wakes the analyzer; moves are read when it looks.
    if (buttons != input.window_buttons) {
      if (input.window_changes.size() == kWindowChangesKept) input.window_changes.clear();
      input.window_changes.push_back(MouseState{x, y, buttons});
      input.window_buttons = buttons;
      input.mouse_changed = true;
    }
    input.window_mouse = true;
    input.window_x = x;
    input.window_y = y;
    if (input.window_changes.empty()) input.mouse = MouseState{x, y, buttons};
    input.release_pending = false;
  }
  input.wake.notify_all();
}

PointerView input_pointer() {
  Lock held(input.lock);
  PointerView view = input.pointer;
  MouseState m = input.mouse;
  if (input.window_mouse) m.x = input.window_x, m.y = input.window_y;
  m = clamped(m);
  view.x = m.x;
  view.y = m.y;
  return view;
}

bool key_waiting() {
  Lock held(input.lock);
  settle_script_after_title(held);
  return key_ready(held);
}

std::uint8_t read_key() {
  for (;;) {
    {
      Lock held(input.lock);
      settle_script_after_title(held);
      if (key_ready(held)) {
        if (input.title_key) {
          input.title_key = false;
          return kTitleKey;
        }
        std::uint8_t code = 0;
        if (input.typed_first > 0 || !script_key_ready()) {
          code = input.typed.front();
          input.typed.pop_front();
          input.typed_first = std::max(0, input.typed_first - 1);
        } else {
          code = input.script.front().code;
          input.script.pop_front();
        }
        return code;
      }
    }
    wait_for_input();
  }
}

bool abort_key_waiting() {
  Lock held(input.lock);
  if (input.typed_first > 0) return true;
  // A key written {ahead ...} counts even behind a shot or a bench change.
  const std::optional<ScriptEvent> next_key = input.script.next_key_or_click();
  if (next_key && next_key->kind == ScriptEvent::key && next_key->ahead) return true;
  if (input.typed.empty()) return false;
  // A key typed into the window reaches an abort check even while a script runs.
  if (!input.script.empty()) input.typed_first = input.typed.front() == 0 ? 2 : 1;
  return true;
}

bool abort_click_waiting() {
  Lock held(input.lock);
  return std::any_of(input.window_changes.begin(), input.window_changes.end(),
                     [](const MouseState& m) { return m.buttons != 0; });
}

void wait_for_input() {
  Lock held(input.lock);
  settle_script(held);
  drop_unread_click();
  if (input_pending(held)) return;
  if (input.headless) {
    if (!input.script.empty()) return;
    held.unlock();
    if (input.hooks.script_used_up != nullptr) input.hooks.script_used_up();
    return;
  }
  // Mouse moves alone do not end the wait: the window draws the pointer itself.
  input.wake.wait(held, [&] { return !input.typed.empty() || input.mouse_changed; });
}

void poll_for_input() {
  Lock held(input.lock);
  settle_script(held);
  drop_unread_click();
  if (input_pending(held) || !input.script.empty()) return;
  if (!input.headless) {
    // A live view in the window: a short pause per pass keeps it from
    // spinning a core; a key or a click ends the pause at once.
    input.wake.wait_for(held, kLivePause, [&] {
      return !input.typed.empty() || input.mouse_changed || !input.window_changes.empty();
    });
    return;
  }
  held.unlock();
  if (input.hooks.script_used_up != nullptr) input.hooks.script_used_up();
}

bool mouse_driver_present() {
  Lock held(input.lock);
  return input.driver_present;
}

void mouse_reset() {
  Lock held(input.lock);
  input.x1 = 0, input.x2 = 639, input.y1 = 0, input.y2 = 347;
  input.pointer.shown = false;
  input.pointer.shape = 0;
  screen_watch_notify();
}

void mouse_set_range(int x1, int x2, int y1, int y2) {
  Lock held(input.lock);
  input.x1 = std::min(x1, x2), input.x2 = std::max(x1, x2);
  input.y1 = std::min(y1, y2), input.y2 = std::max(y1, y2);
  screen_watch_notify();
}

void mouse_show() {
  Lock held(input.lock);
  input.pointer.shown = true;
  screen_watch_notify();
}

void mouse_hide() {
  Lock held(input.lock);
  input.pointer.shown = false;
  screen_watch_notify();
}

MouseState mouse_state() {
  Lock held(input.lock);
  settle_script(held);
  input.mouse_changed = false;
  if (input.release_pending) {
    input.release_pending = false;
    input.mouse.buttons = 0;
  } else if (click_ready()) {
    const ScriptEvent& click = input.script.front();
    input.mouse = MouseState{click.x, click.y, click.buttons};
    input.script.pop_front();
    input.release_pending = true;
    input.unread_click_waits = 0;
    screen_watch_notify();  // the pointer jumps to a script's click
  } else if (!input.window_changes.empty()) {
    input.mouse = input.window_changes.front();  // where that press or release happened
    input.window_changes.pop_front();
  } else if (input.window_mouse) {
    input.mouse.x = input.window_x;
    input.mouse.y = input.window_y;
  }
  return clamped(input.mouse);
}

void mouse_set_shape(int shape) {
  Lock held(input.lock);
  input.pointer.shape = std::clamp(shape, 0, 2);
  screen_watch_notify();
}

void mouse_set_page(int page) {
  Lock held(input.lock);
  input.pointer.shown = false;
  input.pointer.page = page;
  screen_watch_notify();
}

}  // namespace platform
