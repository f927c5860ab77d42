// Number and text entry end to end: typed, stepped with keys and buttons,
// clicked and cancelled, through the prompts that exist from the top menu.
#include <gtest/gtest.h>

#include "support/run_analyzer.h"

namespace {

e2e::Run run(const std::string& keys) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.keys = keys;
  return e2e::run(o);
}

// The message line after an accepted word entry shows the new value.
bool shows(const e2e::Run& r, const std::string& message) {
  return r.has("text 0 20 " + message);
}

TEST(EntryE2e, ScaleStepsWithKeysAndButtonsWithinItsSpinBounds) {
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      {"{S-F8}{Up}{Enter}", "SCALE, dB/DIV? (=    6):"},
      {"{S-F8}{click 570 30}{Enter}", "SCALE, dB/DIV? (=    6):"},  // the up button
      {"{S-F8}{click 530 30}{Enter}", "SCALE, dB/DIV? (=    4):"},  // the down button
      {"{S-F8}40{Enter}{S-F8}{Up}{Enter}", "SCALE, dB/DIV? (=    1):"},
      {"{S-F8}1{Enter}{S-F8}{Down}{Enter}", "SCALE, dB/DIV? (=   40):"},
      {"{S-F8}{Up}{click 610 30}", "SCALE, dB/DIV? (=    6):"},  // the ok button
  };
  for (const auto& c : cases) {
    auto r = run(c.keys);
    EXPECT_TRUE(shows(r, c.message)) << c.keys;
  }
}

TEST(EntryE2e, CancelledAndEmptyEntriesKeepTheValue) {
  for (const char* keys : {"{S-F8}7{Esc}", "{S-F8}{Enter}", "{S-F8}7{rclick 100 100}"}) {
    auto r = run(keys);
    EXPECT_TRUE(shows(r, "SCALE, dB/DIV? (=    5):")) << keys;
    EXPECT_FALSE(shows(r, "SCALE, dB/DIV? (=    7):")) << keys;
    EXPECT_TRUE(r.starting("beep").empty()) << keys;
  }
}

TEST(EntryE2e, TypedRealReachesTheStatusLineAndABadOneBeeps) {
  auto good = run("{F8}2{Enter}");
  EXPECT_TRUE(good.has("text 0 10   512  61.2kHz   MIC      1    512   NONE   2.0000 noname"));
  auto bad = run("{F8}12A{Enter}");
  EXPECT_EQ(bad.starting("beep").size(), 1u);
  EXPECT_FALSE(bad.has("text 0 10   512  61.2kHz   MIC      1    512   NONE  12.0000 noname"));
  EXPECT_EQ(bad.starting("text 0 10 ").back(),
            "text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 noname");
}

TEST(EntryE2e, EntriesComeBackUpperCaseButTheTitleKeepsItsCase) {
  auto r = run("{F8}2e0{Bksp}{Enter}{Tab}Bass Reflex{Enter} ");
  EXPECT_TRUE(r.has("text 0 30 2E_"));
  EXPECT_TRUE(r.has("text 0 30 Bass Reflex"));
}

TEST(EntryE2e, EscInTheTitleEditorRestoresButStays) {
  auto r = run("{Tab}Old{Enter}{Tab}{Bksp}{Bksp}New{Esc}!{Enter} ");
  EXPECT_TRUE(r.has("text 0 30 Old!"));
}

}  // namespace
