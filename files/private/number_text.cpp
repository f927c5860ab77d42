/*
 * Checks the text against a number grammar by hand and only then lets strtold or strtol convert
 * it, so other forms those functions accept, such as leading blanks, are refused. Both parsers add
 * up the counts from sign_at and digits_at, and the sum must land exactly on the end of the text.
 */
#include "files/private/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace files::detail {

namespace {

std::size_t digits_at(std::string_view t, std::size_t i) {
  std::size_t n = 0;
  while (i + n < t.size() && std::isdigit(static_cast<unsigned char>(t[i + n]))) ++n;
  return n;
}

std::size_t sign_at(std::string_view t, std::size_t i) {
  return i < t.size() && (t[i] == '+' || t[i] == '-') ? 1 : 0;
}

}  // namespace

bool parse_decimal(std::string_view t, long double& value) {
  std::size_t i = sign_at(t, 0);
  std::size_t whole = digits_at(t, i);
  i += whole;
  std::size_t fraction = 0;
  if (i < t.size() && t[i] == '.') {
    fraction = digits_at(t, i + 1);
    i += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    std::size_t s = sign_at(t, i + 1);
    std::size_t e = digits_at(t, i + 1 + s);
    if (e == 0) return false;
    i += 1 + s + e;
  }
  if (i != t.size()) return false;
  std::string copy(t);
  value = std::strtold(copy.c_str(), nullptr);
  // "1E5000" passes the grammar but converts to infinity: the result is false, though value has
  // been overwritten.
  return std::isfinite(value);
}

bool parse_integer(std::string_view t, long& value) {
  std::size_t s = sign_at(t, 0);
  std::size_t n = digits_at(t, s);
  // Leading zeros count toward the ten digits.
  if (n == 0 || s + n != t.size() || n > 10) return false;
  std::string copy(t);
  long v = std::strtol(copy.c_str(), nullptr, 10);
  if (v < -2147483648L || v > 2147483647L) return false;
  value = v;
  return true;
}

}  // namespace files::detail
