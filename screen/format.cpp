// The three fixed-width number formatters behind every numeric readout, and
// the cut of texts to the longest line the screen routines take. Kept apart
// from the drawing code: nothing here touches the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "screen/screen.h"

namespace screen {
namespace {

// Far more divisions than any finite double needs (about 309); an infinity or
// a NaN never drops below 1, so the count stops here and shows as overflow.
constexpr int kMaxDigits = 400;

// Integer digits of a: 0 below 1, else the divisions by 10 that bring it below 1.
int digits(double a) {
  int n = 0;
  while (!(a < 1.0) && n < kMaxDigits) {
    a /= 10.0;
    ++n;
  }
  return n;
}

// a with exactly `decimals` decimals, right-aligned in at least `width` columns.
std::string fixed(double a, int width, int decimals) {
  width = std::max(width, 0);
  int length = std::snprintf(nullptr, 0, "%*.*f", width, decimals, a);
  std::string s(static_cast<std::size_t>(length), ' ');
  std::snprintf(s.data(), s.size() + 1, "%*.*f", width, decimals, a);
  return s;
}

std::string overflow_mark(int width) {
  return std::string(static_cast<std::size_t>(std::max(width, 0)), 'o');
}

// The sign takes the last leading blank, so the digits keep the columns of the
// positive value; without a blank it goes in front.
std::string with_sign(std::string body) {
  if (!body.empty() && body.front() == ' ') return " -" + body.substr(1);
  return "-" + body;
}

struct Prefix {
  double at_least;
  char letter;
  double scale;
};
// First rule that holds wins; zero falls through every range to "p".
constexpr Prefix kPrefixes[] = {
    {1e6, 'M', 1e-6}, {1e3, 'k', 1e-3}, {1e-3, 'm', 1e3}, {1e-6, 'u', 1e6}, {1e-9, 'n', 1e9},
};
constexpr Prefix kSmallest = {0.0, 'p', 1e12};

}  // namespace

std::string short_text(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kShortText)));
}

std::string format_real(double x, int width) {
  const bool negative = x < 0;
  if (negative) --width;
  double a = std::fabs(x);
  const bool kilo = a > 32766;
  if (kilo) {
    a /= 1000;
    --width;
  }
  const int n = digits(a);
  std::string body;
  if (n > width) {
    body = overflow_mark(width);
  } else if (width == n || width == n + 1) {
    body = fixed(a, width, 0);
  } else {
    body = fixed(a, width, width - n - 1);
    // Rounding may carry into a new digit, and below 1 the leading "0" takes a column.
    if (body.size() != static_cast<std::size_t>(width)) body = fixed(a, width, width - n - 2);
  }
  if (negative) body = with_sign(body);
  if (kilo) body += 'k';
  return short_text(body);
}

std::string format_eng(double x, int width) {
  const bool negative = x < 0;
  if (negative) {
    x = -x;
    --width;
  }
  const bool prefixed = x < 1 || x >= 1000;
  char letter = 0;
  if (prefixed) {
    const Prefix* rule = std::find_if(std::begin(kPrefixes), std::end(kPrefixes),
                                      [x](const Prefix& p) { return x >= p.at_least; });
    const Prefix& chosen = rule == std::end(kPrefixes) ? kSmallest : *rule;
    letter = chosen.letter;
    x *= chosen.scale;
    --width;
  }
  std::string body = format_real(x, width);
  if (negative) body = with_sign(body);
  if (prefixed) body += letter;
  return short_text(body);
}

std::string format_int(std::int32_t n, int width) {
  const bool negative = n < 0;
  if (width >= 1) {
    // Through 64 bits so that the most negative 32-bit value has a magnitude.
    std::string s = std::to_string(std::llabs(static_cast<long long>(n)));
    if (negative) s = "-" + s;
    if (s.size() <= static_cast<std::size_t>(width)) {
      s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
      return short_text(s);
    }
  }
  std::string s = overflow_mark(width - 1);
  s.insert(s.begin(), negative ? '-' : 'o');
  return short_text(s);
}

std::string two_digits(int n) {
  std::string text = std::to_string(n);
  return text.size() == 1 ? "0" + text : text;
}

std::string make_stamp(const platform::TimeOfDay& time, const platform::Date& date) {
  std::string stamp(6, ' ');
  stamp += two_digits(time.hours) + ":" + two_digits(time.minutes) + ":" + two_digits(time.seconds);
  stamp += "   " + format_int(date.month, 2) + "/" + two_digits(date.day) + "/" +
           format_int(date.year, 4);
  return stamp;
}

void make_stamp(std::string& stamp) {
  stamp = make_stamp(platform::time_of_day(), platform::date());
}

}  // namespace screen
