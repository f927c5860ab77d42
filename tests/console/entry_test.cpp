// The number rules of the entry: what a prompt takes as a number, and the
// up/down steps of frequency and small-number entries.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"

namespace {

// Calls the console's text rules directly, with no keys, screen or fixture. The two parsers return
// an optional, so a refused text is distinct from a parsed 0. The two step functions take the text
// of an entry and return the text that replaces it, so results are compared as strings, padding
// included.
TEST(ParseReal, TakesCompleteNumbersAfterLeadingBlanks) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"12", 12.0},    {"   -1.5E3", -1500.0},
      {"+3", 3.0},     {"1.", 1.0},
      {".5", 0.5},     {"2.5e-2", 0.025},
      {"12A", {}},     {"", {}},
      {"   ", {}},     {"-", {}},
      {"E5", {}},      {"1E", {}},
      {"1 ", {}},      {"1,5", {}},
      {"1E39", {}},    {"--1", {}},
      {"1E-3", 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> got = console::parse_real(c.text);
    // Has to be an ASSERT: going on after a mismatch could read an empty optional. 1E39 counts as
    // refused although a double can hold it.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.value);
    }
  }
}

// 70000 passes although it exceeds 16 bits, because the reduction is left to ask_word; eleven
// nines are refused.
TEST(ParseInteger, TakesSignAndDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"-1", -1}, {"  42", 42}, {"+7", 7},  {"70000", 70000},    {"4.2", {}},
      {"-", {}},  {"", {}},     {"4 ", {}}, {"99999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(console::parse_integer(c.text), c.value);
  }
}

// A step goes to the next multiple of the current decade, so 250 goes to 300 or 200, while 100
// goes down by 10 to 90. Results stay within 2 and 30000, and 19.6 counts as 20, which gives 30.
TEST(StepDecade, WalksTheDecadesWithinTheEdges) {
  struct Case {
    const char* text;
    bool up;
    const char* stepped;
  } cases[] = {
      {"20", true, "30"},       {"80", true, "90"},       {"90", true, "100"},
      {"100", true, "200"},     {"300", false, "200"},    {"200", false, "100"},
      {"100", false, "90"},     {"90", false, "80"},      {"250", true, "300"},
      {"250", false, "200"},    {"2K", true, "3000"},     {"2k", false, "1000"},
      {"20000", true, "30000"}, {"30000", true, "30000"}, {"   20", true, "30"},
      {"2", false, "2"},        {"1", false, "2"},        {"0", true, "2"},
      {"1E9", false, "30000"},  {"-50", true, "2"},       {"19.6", true, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.up ? " up" : " down"));
    EXPECT_EQ(console::step_decade(c.text, c.up), c.stepped);
  }
}

TEST(StepDecade, KeepsATextThatIsNoNumber) {
  EXPECT_EQ(console::step_decade("12A", true), "12A");
  EXPECT_EQ(console::step_decade("K", false), "K");
}

// A value outside the bounds lands on one of them: 50 goes down to 40 and up to 1. The text ooo
// steps to the same bounds, while X is kept as it is.
TEST(StepSmall, WrapsAtTheSpinBounds) {
  const console::Prompt scale{console::entry_small, 1, 40};
  struct Case {
    const char* text;
    bool up;
    const char* stepped;
  } cases[] = {
      {"    5", true, "    6"},  {"   40", true, "    1"},  {"    1", false, "   40"},
      {"    5", false, "    4"}, {"   50", false, "   40"}, {"   50", true, "    1"},
      {"ooo", true, "    1"},    {"ooo", false, "   40"},   {"    0", false, "   40"},
      {"X", true, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.up ? " up" : " down"));
    EXPECT_EQ(console::step_small(c.text, c.up, scale), c.stepped);
  }
}

// 30000 fills the five-column field, so no leading blank is left.
TEST(StepSmall, ImpedanceScaleBoundsUseAllFiveColumns) {
  const console::Prompt ohms{console::entry_small, 1, 30000};
  EXPECT_EQ(console::step_small("30000", true, ohms), "    1");
  EXPECT_EQ(console::step_small("    1", false, ohms), "30000");
  EXPECT_EQ(console::step_small("29999", true, ohms), "30000");
}

}  // namespace
