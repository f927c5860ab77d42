/*
 * Checks the fixed-width number texts and the date stamp against exact strings, blanks included.
 * The real, prefixed and integer formats share one idea: the width counts sign, point and letter,
 * and a number that does not fit is shown as a row of o. Most tests are tables of value, width and
 * expected text, so a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "screen/screen.h"

namespace {

struct RealCase {
  double x;
  int width;
  const char* expected;
};

TEST(FormatReal, FixedWidthReadouts) {
  // Decimals fill what the integer part leaves: 3.14159 in 5 gives 3.142, with a minus sign only
  // -3.14. From 32767 on, values are shown in thousands, so 123456 in 5 becomes 123k with a blank
  // before it. 123456789 would need 123457k, too long for 4, and gives oook.
  const RealCase cases[] =
      {
          {3.14159, 5, "3.142"},  {-3.14159, 5, "-3.14"}, {12, 5, "12.00"},
          {-5, 3, " -5"},         {20, 2, "20"},          {0.5, 4, "0.50"},
          {99.96, 4, " 100"},     {123456, 5, " 123k"},   {123456789, 4, "oook"},
          {99.7, 2, "100"},  // the integer part fills the field and rounding carries
          {0.9996, 4, "1.00"},    {0, 5, "0.000"},        {-0.25, 6, "-0.250"},
          {-123456, 6, " -123k"}, {32766, 5, "32766"},    {32767, 6, "32.77k"},
          {1e9, 4, "oook"},       {-12345, 4, "-ooo"},
      };
  for (const auto& c : cases)
    EXPECT_EQ(screen::format_real(c.x, c.width), c.expected) << c.x << " in " << c.width;
}

// Infinity ends in k like other large values, while a NaN fills the whole field with o.
TEST(FormatReal, NonFiniteValuesShowTheOverflowMark) {
  EXPECT_EQ(screen::format_real(std::numeric_limits<double>::infinity(), 5),
            "oooo"
            "k");
  EXPECT_EQ(screen::format_real(std::numeric_limits<double>::quiet_NaN(), 5), "ooooo");
  EXPECT_EQ(screen::format_eng(std::numeric_limits<double>::quiet_NaN(), 5), "ooooo");
}

TEST(FormatEng, PrefixLetters) {
  // The letter takes one place of the width: 22000 in 6 has five for 22.00 and one for k, while
  // 150 needs no letter and uses all six.
  const RealCase cases[] = {
      {0.0047, 6, "4.700m"},    {22000, 6, "22.00k"}, {150, 6, "150.00"},
      {-0.00033, 7, "-330.0u"}, {0, 6, "0.000p"},     {4.7e-9, 6, "4.700n"},
      {3.3e-12, 6, "3.300p"},   {2.5e6, 6, "2.500M"}, {1, 4, "1.00"},
      {999.9, 5, "999.9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen::format_eng(c.x, c.width), c.expected) << c.x << " in " << c.width;
}

// A minus sign survives overflow, and width 0 still gives one character. The smallest 32-bit
// integer has no positive counterpart in its type, so it needs its own rows.
TEST(FormatInt, PaddingAndOverflow) {
  struct Case {
    std::int32_t n;
    int width;
    const char* expected;
  } cases[] = {
      {42, 4, "  42"},
      {-42, 4, " -42"},
      {12345, 3, "ooo"},
      {-12345, 3, "-oo"},
      {10, 1, "o"},
      {7, 1, "7"},
      {-7, 1, "-"},
      {5, 0, "o"},
      {-5, 0, "-"},
      {0, 3, "  0"},
      {123, 3, "123"},
      {-123, 3, "-oo"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 5, "-oooo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen::format_int(c.n, c.width), c.expected) << c.n << " in " << c.width;
}

TEST(ShortText, CutsAt78Characters) {
  EXPECT_EQ(screen::short_text(std::string(100, 'x')), std::string(78, 'x'));
  EXPECT_EQ(screen::short_text("abc"), "abc");
  // Padding obeys the same limit: a width of 200 gives 78 characters.
  EXPECT_EQ(screen::format_int(1, 200).size(), 78u);
}

// The stamp of acquisitions and printouts.
TEST(TwoDigits, PadsOneDigitOnly) {
  EXPECT_EQ(screen::two_digits(0), "00");
  EXPECT_EQ(screen::two_digits(7), "07");
  EXPECT_EQ(screen::two_digits(10), "10");
  EXPECT_EQ(screen::two_digits(59), "59");
}

// The date is given as year, month, day but printed month first. The month is padded with a blank,
// the day with a zero, and the hundredths are dropped without rounding.
TEST(MakeStamp, LaysOutTimeAndDate) {
  struct Case {
    platform::TimeOfDay time;
    platform::Date date;
    const char* stamp;
  } cases[] = {
      {{9, 5, 7, 0}, {1998, 3, 5}, "      09:05:07    3/05/1998"},
      {{0, 0, 0, 0}, {1998, 1, 1}, "      00:00:00    1/01/1998"},        // midnight, January
      {{23, 59, 59, 99}, {2024, 12, 31}, "      23:59:59   12/31/2024"},  // December
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(screen::make_stamp(c.time, c.date), c.stamp);
  }
}

}  // namespace
