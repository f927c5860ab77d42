// Reading numbers out of text lines the way the program's run-time library
// did: a decimal literal, nothing else (no "inf", no hexadecimal).
#pragma once

#include <string_view>

namespace files::detail {

// [+-] digits [. digits] [E [+-] digits]; a leading "." or a trailing "." is
// accepted. The whole text must be the literal.
bool parse_decimal(std::string_view text, long double& value);
// [+-] digits, and the value fits 32 bits.
bool parse_integer(std::string_view text, long& value);

}  // namespace files::detail
