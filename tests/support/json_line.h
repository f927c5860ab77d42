// A strict reader of one line of the results stream: a JSON object whose
// values are strings, numbers, true, false or null (the stream writes nothing
// else). Anything RFC 8259 does not allow, and a name given twice, fails the
// parse, so a test that reads every line also checks that each one is JSON.
#pragma once

#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/host.h"

namespace test_support {

// A recursive-descent parse over one cursor: object() takes names and values in turn, value()
// picks the kind from the next characters, and the take helpers move the cursor only on a match.
// Failure at any depth comes back as nullopt and ends the whole parse. The cursor is never
// rewound, so a reader serves one object() call. The reader only views the text, which must
// outlive it, while the returned object owns its strings.
struct JsonNull {
  bool operator==(const JsonNull&) const = default;
};
using JsonValue = std::variant<JsonNull, bool, double, std::string>;
using JsonObject = std::map<std::string, JsonValue>;

class JsonLineReader {
 public:
  explicit JsonLineReader(std::string_view text) : s_(text) {}

  std::optional<JsonObject> object() {
    JsonObject out;
    skip_blanks();
    if (!take('{')) return std::nullopt;
    skip_blanks();
    // A comma commits the loop to another name, so {"a":1,} fails when string() meets the closing
    // brace.
    if (!take('}')) {
      do {
        skip_blanks();
        std::optional<std::string> name = string();
        skip_blanks();
        if (!name || !take(':')) return std::nullopt;
        skip_blanks();
        std::optional<JsonValue> v = value();
        // The duplicate check has to come first: emplace on a map would quietly keep the earlier
        // value.
        if (!v || out.count(*name) != 0) return std::nullopt;
        out.emplace(std::move(*name), std::move(*v));
        skip_blanks();
      } while (take(','));
      if (!take('}')) return std::nullopt;
    }
    skip_blanks();
    if (at_ != s_.size()) return std::nullopt;
    return out;
  }

 private:
  bool take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Matches a prefix only. In "nullx" the word is taken, and object() then fails on the x, which
  // is neither a comma nor a closing brace.
  bool take_word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  void skip_blanks() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n'))
      ++at_;
  }
  bool digit() const {
    return at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]));
  }
  bool digits() {
    if (!digit()) return false;
    while (digit()) ++at_;
    return true;
  }

  std::optional<JsonValue> value() {
    if (at_ >= s_.size()) return std::nullopt;
    if (take_word("null")) return JsonNull{};
    if (take_word("true")) return true;
    if (take_word("false")) return false;
    if (s_[at_] == '"') {
      std::optional<std::string> text = string();
      if (!text) return std::nullopt;
      return *text;
    }
    return number();
  }

  // The grammar is walked by hand because from_chars alone is laxer, taking "01" or "inf". For
  // -0.5e+3 the cursor passes the sign, 0, .5 and e+3, and the span converts to -500.
  std::optional<JsonValue> number() {
    const std::size_t start = at_;
    take('-');
    if (take('0')) {
      if (digit()) return std::nullopt;  // no leading zeros
    } else if (!digits()) {
      return std::nullopt;
    }
    if (take('.') && !digits()) return std::nullopt;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + at_, v);
    // A number too large for a double, such as 1e999, fails here.
    if (ec != std::errc() || end != s_.data() + at_) return std::nullopt;
    return v;
  }

  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return out;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // must be escaped
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return std::nullopt;
      const char e = s_[at_++];
      // The two strings pair up by index: n is at 5 in kSimple, and kMeant[5] is the newline.
      static constexpr std::string_view kSimple = "\"\\/bfnrt", kMeant = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = kSimple.find(e); k != std::string_view::npos) {
        out += kMeant[k];
      } else if (e == 'u' && at_ + 4 <= s_.size()) {
        unsigned code = 0;
        const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, code, 16);
        // All four characters must be hex digits: 00e9 gives 0xE9, while 00g9 stops early and
        // fails.
        if (ec != std::errc() || end != s_.data() + at_ + 4) return std::nullopt;
        at_ += 4;
        platform::append_utf8(out, code);
      } else {
        return std::nullopt;
      }
    }
    // The text ended before a closing quote.
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

inline std::optional<JsonObject> parse_json_line(std::string_view line) {
  return JsonLineReader(line).object();
}

}  // namespace test_support
