#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {
namespace {

struct ScriptUsedUp {};

bool text_mode = true;
std::vector<std::string> shots;
std::vector<std::string> failures;

bool fake_text_mode() {
  return text_mode;
}
bool fake_shot(const char* path) {
  shots.push_back(path);
  return true;
}
void fake_used_up() {
  throw ScriptUsedUp{};
}
void fake_failed(const std::string& message) {
  failures.push_back(message);
}

void start(std::string_view script_text, bool headless = true, bool title_key = false) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(parse_key_script(std::string(script_text), script, error)) << error;
  InputHooks hooks;
  hooks.in_text_mode = fake_text_mode;
  hooks.save_shot = fake_shot;
  hooks.script_used_up = fake_used_up;
  hooks.script_failed = fake_failed;
  text_mode = true;
  shots.clear();
  failures.clear();
  input_configure(std::move(script), headless, title_key, hooks);
}

TEST(HostInput, ScriptKeysThenTheScriptIsUsedUp) {
  start("A{F5}");
  EXPECT_TRUE(mouse_driver_present());
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), 'A');
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), 0x3F);
  EXPECT_FALSE(key_waiting());  // polling never ends the program
  EXPECT_FALSE(key_waiting());
  EXPECT_THROW(wait_for_input(), ScriptUsedUp);
  EXPECT_THROW(read_key(), ScriptUsedUp);
}

TEST(HostInput, TitleKeyEndsTheTitleWaitWithoutUsingTheScript) {
  start("Q", true, true);
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), 13);
  EXPECT_EQ(read_key(), 'Q');

  start("Q", true, true);
  text_mode = false;  // the graphics screen opened first: no title key any more
  EXPECT_EQ(read_key(), 'Q');
}

TEST(HostInput, ClickIsAPressThenAReleaseInScriptOrder) {
  start("A{click 100 200}{rclick 5 6}B");
  EXPECT_EQ(mouse_state().buttons, 0);  // the key comes first
  EXPECT_EQ(read_key(), 'A');
  EXPECT_FALSE(key_waiting());  // B waits behind the clicks
  wait_for_input();             // returns at once: a click is pending
  MouseState m = mouse_state();
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 200);
  m = mouse_state();
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.x, 100);
  m = mouse_state();
  EXPECT_EQ(m.buttons, 2);
  EXPECT_EQ(m.x, 5);
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(mouse_state().buttons, 0);
  EXPECT_EQ(read_key(), 'B');
}

TEST(HostInput, ClickNobodyReadsIsDroppedSoTheScriptGoesOn) {
  start("{click 1 1}X");
  for (int i = 0; i < 3; ++i) wait_for_input();
  EXPECT_EQ(read_key(), 'X');
}

TEST(HostInput, ClickNobodyReadsInALiveLoopIsDroppedToo) {
  start("{rclick 10 10}");
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(key_waiting());
    poll_for_input();
  }
  EXPECT_THROW(poll_for_input(), ScriptUsedUp);  // dropped, and then the script is used up
}

// An abort check inside a command that ends by itself sees only keys typed
// ahead; the script's ordinary keys wait for the program to ask for them.
TEST(HostInput, AbortChecksSeeOnlyKeysTypedAhead) {
  start("*{shot a.png}{ahead Esc}{ahead F4}T");
  EXPECT_FALSE(abort_key_waiting());
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(read_key(), '*');
  EXPECT_TRUE(abort_key_waiting());
  EXPECT_TRUE(shots.empty()) << "a shot waits until the program reads on";
  EXPECT_EQ(read_key(), 27);
  EXPECT_EQ(shots, std::vector<std::string>{"a.png"});
  EXPECT_TRUE(abort_key_waiting());
  EXPECT_EQ(read_key(), 0);
  EXPECT_TRUE(abort_key_waiting());
  EXPECT_EQ(read_key(), 0x3E);
  EXPECT_FALSE(abort_key_waiting());
  EXPECT_EQ(read_key(), 'T');
}

TEST(HostInput, AbortChecksSeeWindowKeysBeforeTheScript) {
  start("AB", false);
  EXPECT_FALSE(abort_key_waiting());
  const std::uint8_t typed[] = {0, 0x3E, 27};
  input_push_keys(typed, 3);
  EXPECT_TRUE(abort_key_waiting());
  EXPECT_EQ(read_key(), 0);  // the whole extended key, then the script again
  EXPECT_EQ(read_key(), 0x3E);
  EXPECT_EQ(read_key(), 'A');
  EXPECT_TRUE(abort_key_waiting());
  EXPECT_EQ(read_key(), 27);
  EXPECT_EQ(read_key(), 'B');
}

// A quick click in the window: press and release arrive before the analyzer
// looks, and it still sees the press, then the release, at the click's place.
TEST(HostInput, QuickWindowClickIsSeenAsPressThenRelease) {
  start("", false);
  input_mouse_event(30, 22, 1);
  input_mouse_event(30, 22, 0);
  input_mouse_event(200, 100, 0);  // moved on afterwards
  MouseState m = mouse_state();
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 22);
  EXPECT_EQ(mouse_state().buttons, 0);
  m = mouse_state();
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(input_pointer().x, 200);
}

TEST(HostInput, MouseRangeClampsAndPointerState) {
  start("{click 600 300}");
  mouse_reset();
  mouse_set_range(0, 319, 0, 199);
  const MouseState m = mouse_state();
  EXPECT_EQ(m.x, 319);
  EXPECT_EQ(m.y, 199);
  mouse_set_shape(2);
  mouse_show();
  EXPECT_TRUE(input_pointer().shown);
  EXPECT_EQ(input_pointer().shape, 2);
  mouse_set_page(1);  // moving pages hides the pointer
  EXPECT_FALSE(input_pointer().shown);
  EXPECT_EQ(input_pointer().page, 1);
}

TEST(HostInput, ShotsAndBenchChangesRunWhenTheScriptReachesThem) {
  start("A{shot one.png}{sim x=1}B");
  EXPECT_TRUE(shots.empty());
  EXPECT_EQ(read_key(), 'A');
  EXPECT_TRUE(key_waiting());
  EXPECT_EQ(shots, std::vector<std::string>{"one.png"});
  lpt_configure(ModuleKind::none, nullptr);
  ASSERT_EQ(failures.size(), 1u);  // no module to take it
  EXPECT_NE(failures[0].find("position 16: {sim x=1}"), std::string::npos) << failures[0];
  EXPECT_EQ(read_key(), 'B');
}

TEST(HostInput, WindowKeysComeAfterTheScript) {
  start("S", false);
  const std::uint8_t typed[] = {'t', 0, 0x3B};
  input_push_keys(typed, 3);
  EXPECT_EQ(read_key(), 'S');
  EXPECT_EQ(read_key(), 't');
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(read_key(), 0x3B);
  // A window sleeps until it hands over a button change; a move alone does
  // not end the wait (a hang here fails the test by its time-out).
  std::thread window([] {
    input_mouse_event(5, 5, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    input_mouse_event(10, 20, 1);
  });
  wait_for_input();
  window.join();
  EXPECT_EQ(mouse_state().buttons, 1);
}

TEST(HostInput, WindowWaitEndsWhenAKeyIsTyped) {
  start("", false);
  std::thread window([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint8_t key = 'q';
    input_push_keys(&key, 1);
  });
  EXPECT_EQ(read_key(), 'q');
  window.join();
}

}  // namespace
}  // namespace platform
