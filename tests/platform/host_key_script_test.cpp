/*
 * Checks how key script text becomes a queue of events and how malformed text is reported. Most
 * tests parse a string, drain the resulting script into a vector and compare the events with a
 * hand-written table. The look-ahead test works on the script itself, because there the order of
 * peeking and popping is what matters, and another test measures the heap a long script holds. No
 * input state is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include "platform/key_script.h"

namespace platform {
namespace {

// Takes the script by value, since reading it to the end consumes it. Each event is copied out
// before the pop that discards it.
std::vector<ScriptEvent> drain(KeyScript script) {
  std::vector<ScriptEvent> events;
  for (; !script.empty(); script.pop_front()) events.push_back(script.front());
  return events;
}

// On a parse failure `events` keeps what it held and `error` has the parser's message, so callers
// must look at the result first.
bool parse_events(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
  KeyScript script;
  if (!parse_key_script(std::string(text), script, error)) return false;
  events = drain(std::move(script));
  return true;
}

// The key bytes of a script that holds keys only.
std::vector<int> keys_of(std::string_view script) {
  std::vector<ScriptEvent> events;
  std::string error;
  // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a function
  // that returns one. A failed parse therefore goes on and yields an empty list.
  EXPECT_TRUE(parse_events(script, events, error)) << script << ": " << error;
  std::vector<int> codes;
  for (const ScriptEvent& e : events) {
    EXPECT_EQ(e.kind, ScriptEvent::key) << script;
    codes.push_back(e.code);
  }
  return codes;
}

TEST(HostKeyScript, NamedKeysAsTheBiosGivesThem) {
  // An extended key is two events, a 0 and then its code, so {F1} gives 0, 0x3B. Each run of ten
  // function keys is contiguous: {A-F1} is 0x68 and {A-F2} 0x69. A doubled opening brace stands
  // for one brace, which makes the F1} after it plain text; line ends type nothing, but spaces do.
  const std::vector<std::pair<std::string_view, std::vector<int>>> cases = {
      {"{Enter}", {13}},
      {"{Esc}", {27}},
      {"{Tab}", {9}},
      {"{Bksp}", {8}},
      {"{Space}", {32}},
      {"{F1}", {0, 0x3B}},
      {"{F10}", {0, 0x44}},
      {"{S-F1}", {0, 0x54}},
      {"{S-F10}", {0, 0x5D}},
      {"{C-F1}", {0, 0x5E}},
      {"{C-F10}", {0, 0x67}},
      {"{A-F1}", {0, 0x68}},
      {"{A-F10}", {0, 0x71}},
      {"{A-F2}", {0, 0x69}},
      {"{A-C}", {0, 0x2E}},
      {"{Up}", {0, 0x48}},
      {"{Down}", {0, 0x50}},
      {"{Left}", {0, 0x4B}},
      {"{Right}", {0, 0x4D}},
      {"{C-Left}", {0, 0x73}},
      {"{C-Right}", {0, 0x74}},
      {"{Home}", {0, 0x47}},
      {"{End}", {0, 0x4F}},
      {"{C-End}", {0, 0x75}},
      {"{PgUp}", {0, 0x49}},
      {"{PgDn}", {0, 0x51}},
      {"{#0}", {0}},
      {"{#255}", {255}},
      {"{{", {'{'}},
      {"}", {'}'}},
      {"a B\r\n\nc", {'a', ' ', 'B', 'c'}},
      {"{{F1}", {'{', 'F', '1', '}'}},
      {"D{F5}*", {'D', 0, 0x3F, '*'}},
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(keys_of(script), expected) << script;
}

TEST(HostKeyScript, ClicksShotsAndBenchChanges) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(
      parse_events("A{click 10 20}{rclick 639 347}{mclick 0 0}{shot out.png}"
                   "{sim re_ohm=8.2}{F12}{f12}",
                   events, error))
      << error;
  // Eight events: the letter, three clicks, the shot, the sim change and two pictures. This must
  // be an ASSERT, as the lines below index the vector.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[1].kind, ScriptEvent::click);
  EXPECT_EQ(events[1].x, 10);
  EXPECT_EQ(events[1].y, 20);
  EXPECT_EQ(events[1].buttons, 1);
  // Positions count characters from 1, so the click's opening brace, right after the A, is at 2.
  EXPECT_EQ(events[1].position, 2u);
  EXPECT_EQ(events[2].buttons, 2);
  EXPECT_EQ(events[3].buttons, 4);
  EXPECT_EQ(events[4].kind, ScriptEvent::shot);
  EXPECT_EQ(events[4].text, "out.png");
  EXPECT_EQ(events[5].kind, ScriptEvent::sim);
  EXPECT_EQ(events[5].text, "re_ohm=8.2");
  EXPECT_EQ(events[6].kind, ScriptEvent::picture);  // the host's picture key, not a key
  EXPECT_EQ(events[6].position, 73u);
  EXPECT_EQ(events[7].kind, ScriptEvent::picture);
}

TEST(HostKeyScript, KeysTypedAhead) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(parse_events("A{ahead Esc}{ahead *}{ahead F4}{ahead {}B", events, error)) << error;
  // The mark belongs to every byte of the key: {ahead F4} gives both 0 and 0x3E marked. The B
  // after the last group must be unmarked again.
  const std::vector<std::pair<int, bool>> expected = {
      {'A', false}, {27, true}, {'*', true}, {0, true}, {0x3E, true}, {'{', true}, {'B', false}};
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].code, expected[i].first) << i;
    EXPECT_EQ(events[i].ahead, expected[i].second) << i;
  }
}

TEST(HostKeyScript, KeysOfAnyByteAreTypedAsThemselves) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::vector<int> codes;
  for (const ScriptEvent& e : drain(KeyScript::of_keys(all))) codes.push_back(e.code);
  ASSERT_EQ(codes.size(), 256u);  // braces and line ends too
  // Codes must come back unsigned: byte 200 has to read as 200, not as the -56 a signed char would
  // give.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(codes[c], c);
}

TEST(HostKeyScript, TheNextKeyOrClickLooksPastShotsAndBenchChanges) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(
      parse_key_script("{F1}{shot a.png}\n{sim seed=2}{ahead Esc}{click 1 2}", script, error));
  EXPECT_EQ(script.next_key_or_click()->code, 0);  // the first byte of F1
  script.pop_front();
  EXPECT_EQ(script.next_key_or_click()->code, 0x3B);
  script.pop_front();
  EXPECT_EQ(script.front().kind, ScriptEvent::shot);
  const std::optional<ScriptEvent> next = script.next_key_or_click();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->ahead);
  // The line end before {sim} makes no event but still counts: 4 characters of {F1}, 12 of the
  // shot, 1 line end and 12 of the sim put {ahead Esc} at 30.
  EXPECT_EQ(next->position, 30u);
  EXPECT_EQ(script.front().kind, ScriptEvent::shot);  // looking ahead consumes nothing
  // Three pops remove the shot, the sim change and the Esc, leaving the click at the front.
  script.pop_front();
  script.pop_front();
  script.pop_front();
  EXPECT_EQ(script.next_key_or_click()->kind, ScriptEvent::click);
  script.pop_front();
  EXPECT_TRUE(script.empty());
  EXPECT_FALSE(script.next_key_or_click());
}

// A long script is kept as its text, not as an event per key.
TEST(HostKeyScript, ALongScriptCostsAboutItsText) {
  constexpr std::size_t kKeys = 4 << 20;
  std::string text(kKeys, 'A');
  // Read after the text is allocated, so the difference shows only what parsing adds. The text is
  // then moved in, not copied.
  const std::size_t before = ::mallinfo2().uordblks;
  KeyScript script;
  std::string error;
  ASSERT_TRUE(parse_key_script(std::move(text), script, error));
  const std::size_t held = ::mallinfo2().uordblks - before;
  // Two bytes a key, 8 MiB for these 4 MiB of text, leaves room for one more copy of the text but
  // not for an event per key.
  EXPECT_LT(held, 2 * kKeys) << "bytes held for a script of " << kKeys << " keys";
  EXPECT_EQ(script.front().code, 'A');
}

TEST(HostKeyScript, MalformedScriptsNameThePosition) {
  // Each expected string is only the start of the message. The position is that of the group's
  // opening brace, not of the bad character inside: in AB{Enter it is 3. {ahead F12} fails because
  // F12 gives a picture event, not a key, and the message names the inner key. An x of 640 is the
  // first one outside, as 639 is accepted above.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"AB{Enter", "position 3: "},
      {"{Enter\n}", "position 1: "},
      {"xx{Foo}", "position 3: unknown key {Foo}"},
      {"{F11}", "position 1: unknown key"},
      {"{S-F12}", "position 1: unknown key"},
      {"{ahead F12}", "position 1: unknown key {F12}"},
      {"{F0}", "position 1: unknown key"},
      {"{S-}", "position 1: unknown key"},
      {"{}", "position 1: unknown key"},
      {"{#256}", "position 1: {#N}"},
      {"{#-1}", "position 1: {#N}"},
      {"{#}", "position 1: {#N}"},
      {"{#1x}", "position 1: {#N}"},
      {"{click 10}", "position 1: a click needs two numbers"},
      {"{click a b}", "position 1: a click needs two numbers"},
      {"{click 1 2 3}", "position 1: a click needs two numbers"},
      {"{click 640 0}", "position 1: click outside"},
      {"{rclick 0 -1}", "position 1: click outside"},
      {"{shot}", "position 1: {shot FILE.png}"},
      {"{sim re_ohm}", "position 1: {sim NAME=VALUE}"},
      {"{sim =3}", "position 1: {sim NAME=VALUE}"},
      {"{ahead}", "position 1: {ahead KEY} needs one key"},
      {"{ahead Foo}", "position 1: unknown key {Foo}"},
      {"{ahead Esc Esc}", "position 1: {ahead KEY} needs one key"},
  };
  for (const auto& [script, expected] : cases) {
    // Fresh for each case, so a message left by an earlier script cannot satisfy a later one.
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(parse_events(script, events, error)) << script;
    EXPECT_TRUE(error.starts_with(expected)) << script << " gave: " << error;
  }
}

}  // namespace
}  // namespace platform
