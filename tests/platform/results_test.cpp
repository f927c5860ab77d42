// The results stream's writer: numbers as the shortest decimal that reads back
// as the value held, texts escaped and in UTF-8, lines appended whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "dsp/real.h"
#include "platform/host.h"
#include "platform/host_setup.h"
#include "support/json_line.h"

namespace platform {
namespace {

double as_float(double v) {
  return static_cast<float>(v);
}
double as_real(double v) {
  return to_double(real(v));
}

TEST(ResultsStream, NumbersAreTheShortestDecimalOfTheValueHeld) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    ResultLine::Store store;
    const char* expected;
  } cases[] = {
      {44.98f, as_float, "44.98"},  // not 44.979999542236328
      {44.98, nullptr, "44.98"},
      {0.1, nullptr, "0.1"},
      {120, as_float, "120"},  // not 1.2e+02
      {1e-5f, as_float, "1e-05"},
      {-0.5, as_float, "-0.5"},
      {16.51f, as_float, "16.51"},
      {1.0 / 3, as_float, "0.33333334"},
      {1.0 / 3, nullptr, "0.3333333333333333"},
      {NAN, as_float, "null"},
      {inf, nullptr, "null"},
      {-inf, as_float, "null"},
      {1e300, as_float, "null"},  // beyond a float: infinite as held
  };
  for (const Case& c : cases) EXPECT_EQ(shortest_decimal(c.value, c.store), c.expected) << c.value;
}

// Whatever the value, the decimal reads back as the same real of this build,
// with no more digits than the type holds.
TEST(ResultsStream, EveryRealReadsBackExactly) {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  const std::size_t most_digits = kReal48Build ? 14 : 9;  // 1 + mantissa bits x log10(2)
  for (int i = 0; i < 20000; ++i) {
    const double held = as_real(std::ldexp(mantissa(random), exponent(random)));
    const std::string text = shortest_decimal(held, as_real);
    EXPECT_EQ(as_real(std::stod(text)), held) << text;
    std::string digits;
    for (const char c : text.substr(0, text.find('e')))
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    EXPECT_LE(digits.size(), most_digits) << text;
  }
}

TEST(ResultsStream, TextsAreEscapedAndInUtf8) {
  ResultLine line("test");
  // Below 32 the codes are drawn as glyphs, as the event log shows them; a
  // line end stays itself, escaped.
  line.text("name", "a\"b\\c\nd\t\x01");
  line.text("glyphs", "\xEA \xF8 \x7F");  // the PC ohm, degree and (as drawn) delta signs
  line.integer("points", 4096);
  line.flag("fixed", true);
  line.null("vas_l");
  line.number("fs_hz", 45.5);
  EXPECT_EQ(line.json,
            std::string("{\"result\":\"test\",\"program\":\"") + program_name() +
                "\",\"name\":\"a\\\"b\\\\c\\u000ad\u25cb\u263a\",\"glyphs\":\"\xCE\xA9 \xC2\xB0 "
                "\xCE\x94\",\"points\":4096,\"fixed\":true,\"vas_l\":null,\"fs_hz\":45.5");
  const auto parsed = test_support::parse_json_line(line.json + "}");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<std::string>(parsed->at("name")), "a\"b\\c\nd\u25cb\u263a");
  EXPECT_EQ(std::get<std::string>(parsed->at("glyphs")), "\xCE\xA9 \xC2\xB0 \xCE\x94");
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Appended, one whole line per result, each on the file as soon as written.
TEST(ResultsStream, LinesAreAppendedAndFlushed) {
  const std::string path =
      testing::TempDir() + "/results_test_" + std::to_string(::getpid()) + ".jsonl";
  std::filesystem::remove(path);
  std::ofstream(path) << "{\"result\":\"earlier run\"}\n";
  std::string error;
  ASSERT_TRUE(results_open(path, error)) << error;
  EXPECT_TRUE(results_wanted());
  ResultLine first("one");
  first.number("x", 1);
  write_result(first);
  EXPECT_EQ(slurp(path), "{\"result\":\"earlier run\"}\n" + first.json + "}\n")
      << "flushed before the file is closed";
  write_result(ResultLine("two"));
  results_close();
  EXPECT_FALSE(results_wanted());
  write_result(ResultLine("after close"));
  std::istringstream lines(slurp(path));
  std::string l;
  int count = 0;
  while (std::getline(lines, l)) {
    EXPECT_TRUE(test_support::parse_json_line(l)) << l;
    ++count;
  }
  EXPECT_EQ(count, 3);

  EXPECT_FALSE(results_open(testing::TempDir() + "/no/such/folder/r.jsonl", error));
  EXPECT_NE(error.find("--results: cannot open"), std::string::npos) << error;
}

// Each length's first and last code point: a shift or a mask one bit off
// shows at these edges.
TEST(ResultsStream, CodePointsBecomeUtf8AtEveryLengthsEdges) {
  struct Case {
    char32_t code;
    const char* expected;
  } cases[] = {
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "a";
    append_utf8(out, c.code);
    EXPECT_EQ(out, std::string("a") + c.expected) << static_cast<unsigned>(c.code);
  }
}

TEST(JsonLineReader, RefusesWhatIsNotJson) {
  const char* bad[] = {"{\"a\":1,}", "{\"a\":01}",  "{\"a\":1.}",
                       "{\"a\":.5}", "{\"a\":nan}", "{\"a\":\"x\ty\"}",
                       "{\"a\":1",   "{\"a\":1}}",  "{\"a\":1,\"a\":2}",
                       "{a:1}",      "{\"a\":+1}",  "{\"a\":\"\\x\"}"};
  for (const char* text : bad) EXPECT_FALSE(test_support::parse_json_line(text)) << text;
  const auto good = test_support::parse_json_line(R"({"a": -1.5e+3, "b": null, "c": "\u00b0"})");
  ASSERT_TRUE(good);
  EXPECT_EQ(std::get<double>(good->at("a")), -1500);
  EXPECT_EQ(std::get<std::string>(good->at("c")), "\xC2\xB0");
}

}  // namespace
}  // namespace platform
