// Key scripts: parsed whole before start-up so a typo is refused at once,
// naming where it is, rather than in the middle of a measurement.
#include "platform/key_script.h"

#include <charconv>
#include <cstring>

namespace platform {

namespace {

// Turns script text into events one token at a time: a plain character, a doubled brace or a
// braced word. parse_key_script first runs read_token_at over the whole text, throwing the events
// away, and only a text that passes is stored. KeyScript then reads the same text again with the
// same function as its events are popped, so that second reading cannot fail and its error string
// is ignored. A token that is read with success gives at least one event, which is why an empty
// event list means the end of the script.
struct NamedKey {
  std::string_view name;
  std::uint8_t code;      // ASCII, or 0 for an extended key
  std::uint8_t scan = 0;  // second byte of an extended key
};

// Names are compared whole, so {C-End} cannot match End. A row with code 0 is typed as two events,
// the 0 and then its scan byte.
constexpr NamedKey kPlainKeys[] = {
    {"Enter", 13},     {"Esc", 27},        {"Tab", 9},          {"Bksp", 8},
    {"Space", 32},     {"A-C", 0, 0x2E},   {"Up", 0, 0x48},     {"Down", 0, 0x50},
    {"Left", 0, 0x4B}, {"Right", 0, 0x4D}, {"C-Left", 0, 0x73}, {"C-Right", 0, 0x74},
    {"Home", 0, 0x47}, {"End", 0, 0x4F},   {"C-End", 0, 0x75},  {"PgUp", 0, 0x49},
    {"PgDn", 0, 0x51},
};

// F1..F10 with no prefix, Shift, Ctrl and Alt: the scan code of F1 in each group.
struct FunctionGroup {
  std::string_view prefix;
  std::uint8_t f1_scan;
};
constexpr FunctionGroup kFunctionGroups[] = {{"", 0x3B}, {"S-", 0x54}, {"C-", 0x5E}, {"A-", 0x68}};

// Setting bit 0x20 on both sides makes 'E' (0x45) equal 'e' (0x65). Digits and '-' have that bit
// already and compare as they are.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

// The number must fill the text: "12x" stops early and fails, as do a leading '+', a blank and a
// value too big for int. A minus sign is accepted, so callers check the range themselves. After a
// failure value may have been changed.
bool parse_int(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool function_key(std::string_view name, std::uint8_t& scan) {
  for (const FunctionGroup& group : kFunctionGroups) {
    // At least two characters must follow the prefix, the F and a digit, so rest[0] below exists.
    // The empty prefix matches "C-F3" too, but the test for 'f' then passes it on to its own
    // group.
    if (name.size() <= group.prefix.size() + 1 ||
        !same_name(name.substr(0, group.prefix.size()), group.prefix))
      continue;
    std::string_view rest = name.substr(group.prefix.size());
    if ((rest[0] | 0x20) != 'f') continue;
    int n = 0;
    if (!parse_int(rest.substr(1), n) || n < 1 || n > 10) continue;
    // The codes in a group run on from F1: for C-F3, 0x5E + 3 - 1 = 0x60.
    scan = static_cast<std::uint8_t>(group.f1_scan + n - 1);
    return true;
  }
  return false;
}

// Splits at blanks only, and a run of them gives no empty words. The results are views into text,
// which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Working state for one braced token. It refers to the caller's event list and error string, so it
// must not outlive the call that made it.
struct Token {
  std::string_view body;  // between the braces
  std::size_t position;
  std::vector<ScriptEvent>& events;
  std::string& error;

  bool fail(const std::string& what) {
    error = "position " + std::to_string(position) + ": " + what;
    return false;
  }
  // Must be set before add_key is called, so that both bytes of an extended key carry it.
  bool ahead = false;

  void add_key(std::uint8_t code) {
    ScriptEvent e;
    e.code = code;
    e.ahead = ahead;
    e.position = position;
    events.push_back(e);
  }
  void add(ScriptEvent e) {
    e.position = position;
    events.push_back(std::move(e));
  }
};

// Coordinates run from 0, so {click 639 349} is the last pixel accepted. A negative number parses
// and is then refused by the range check, with the message that fits it.
bool parse_click(Token& t, std::string_view args, int buttons) {
  const std::vector<std::string_view> xy = words(args);
  int x = 0, y = 0;
  if (xy.size() != 2 || !parse_int(xy[0], x) || !parse_int(xy[1], y))
    return t.fail("a click needs two numbers, as in {click 100 200}");
  if (x < 0 || x > 639 || y < 0 || y > 349)
    return t.fail("click outside the screen (0..639, 0..349)");
  ScriptEvent e;
  e.kind = ScriptEvent::click;
  e.x = x;
  e.y = y;
  e.buttons = buttons;
  t.add(e);
  return true;
}

bool parse_named_key(Token& t, std::string_view body) {
  for (const NamedKey& key : kPlainKeys) {
    if (!same_name(body, key.name)) continue;
    t.add_key(key.code);
    // {Up} gives 0 and then 0x48, as two events of one token that share a position.
    if (key.code == 0) t.add_key(key.scan);
    return true;
  }
  std::uint8_t scan = 0;
  if (function_key(body, scan)) {
    t.add_key(0);
    t.add_key(scan);
    return true;
  }
  return t.fail("unknown key {" + std::string(body) + "}");
}

// {ahead Name} or {ahead c}: one key, as if typed while the command before it runs.
bool parse_ahead(Token& t, std::string_view args) {
  t.ahead = true;
  // A single character stands for itself here, so {ahead #} types '#', while {ahead #27} is
  // refused below.
  if (args.size() == 1 && args[0] != ' ') {
    t.add_key(static_cast<std::uint8_t>(args[0]));
    return true;
  }
  if (args.empty() || args.find(' ') != args.npos || args.starts_with("#"))
    return t.fail("{ahead KEY} needs one key, as in {ahead Esc} or {ahead *}");
  return parse_named_key(t, args);
}

// Verbs must be in lower case, while key names match in either case: {Shot a.png} ends as an
// unknown key. The order matters for F12, which parse_named_key would refuse because function keys
// stop at 10.
bool parse_token(Token& t) {
  const std::string_view body = t.body;
  if (body.starts_with("#")) {
    int n = 0;
    if (!parse_int(body.substr(1), n) || n < 0 || n > 255) return t.fail("{#N} needs N in 0..255");
    // One byte per token: {#0}{#72} types the same two bytes as {Up}, since 72 is 0x48.
    t.add_key(static_cast<std::uint8_t>(n));
    return true;
  }
  const std::size_t blank = body.find(' ');
  const std::string_view verb = body.substr(0, blank);
  const std::string_view args = blank == body.npos ? std::string_view() : body.substr(blank + 1);
  constexpr std::pair<std::string_view, int> kClicks[] = {
      {"click", 1}, {"rclick", 2}, {"mclick", 4}};
  for (const auto& [name, buttons] : kClicks) {
    if (verb == name) return parse_click(t, args, buttons);
  }
  if (verb == "ahead") return parse_ahead(t, args);
  if (same_name(body, "F12")) {  // the host's picture key: never typed into the analyzer
    ScriptEvent e;
    e.kind = ScriptEvent::picture;
    t.add(e);
    return true;
  }
  if (verb == "shot" || verb == "sim") {
    const std::vector<std::string_view> arg = words(args);
    ScriptEvent e;
    e.kind = verb == "shot" ? ScriptEvent::shot : ScriptEvent::sim;
    if (arg.size() != 1)
      return t.fail(verb == "shot" ? "{shot FILE.png} needs one file name"
                                   : "{sim NAME=VALUE} needs one setting");
    if (e.kind == ScriptEvent::sim && (arg[0].find('=') == 0 || arg[0].find('=') == arg[0].npos))
      return t.fail("{sim NAME=VALUE} needs a name, '=' and a value");
    e.text = std::string(arg[0]);
    t.add(e);
    return true;
  }
  return parse_named_key(t, body);
}

// The events of the token at i (not a line end) into `events`; the index
// after it, or npos with the error.
std::size_t read_token_at(std::string_view script, std::size_t i, std::vector<ScriptEvent>& events,
                          std::string& error) {
  const char c = script[i];
  // A doubled brace is one literal '{' and uses up two characters. A '}' outside a token needs no
  // doubling and types itself.
  if (c != '{' || (i + 1 < script.size() && script[i + 1] == '{')) {
    ScriptEvent e;
    e.code = static_cast<std::uint8_t>(c);
    e.position = i + 1;
    events.push_back(e);
    return c == '{' ? i + 2 : i + 1;
  }
  const std::size_t close = script.find('}', i + 1);
  const std::size_t line_end = script.find_first_of("\r\n", i + 1);
  // A token must close on its own line. Otherwise a forgotten brace would swallow text up to some
  // later '}' and the error would point at the wrong thing.
  if (close == script.npos || (line_end != script.npos && line_end < close)) {
    error = "position " + std::to_string(i + 1) + ": '{' without a closing '}'";
    return script.npos;
  }
  Token token{script.substr(i + 1, close - i - 1), i + 1, events, error};
  return parse_token(token) ? close + 1 : script.npos;
}

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

std::size_t skip_line_ends(std::string_view script, std::size_t i) {
  while (i < script.size() && is_line_end(script[i])) ++i;
  return i;
}

}  // namespace

// Escapes the bytes the parser treats specially and then parses the result: 'a', '{' and CR become
// "a{{{#13}", which reads back as those three bytes.
KeyScript KeyScript::of_keys(std::string_view codes) {
  std::string text;
  text.reserve(codes.size());
  for (const char c : codes) {
    if (c == '{') {
      text += "{{";
    } else if (is_line_end(c)) {
      text += "{#" + std::to_string(static_cast<unsigned char>(c)) + "}";
    } else {
      text += c;
    }
  }
  KeyScript script;
  std::string never;
  parse_key_script(std::move(text), script, never);
  return script;
}

void KeyScript::read_token() {
  // Cleared before the end test, so that running out of text leaves the script empty.
  events_.clear();
  part_ = 0;
  const std::size_t at = skip_line_ends(text_, next_);
  if (at >= text_.size()) {
    next_ = at;
    return;
  }
  std::string never;  // the script was checked whole
  next_ = read_token_at(text_, at, events_, never);
}

// Moves within the front token first, so the scan byte of an extended key follows its 0; only then
// is the next token read. An empty script stays empty.
void KeyScript::pop_front() {
  if (++part_ < events_.size()) return;
  read_token();
}

// Looks ahead without moving the script: first the rest of the front token, then later tokens
// parsed into a local list. Each call parses again whatever it passes over.
std::optional<ScriptEvent> KeyScript::next_key_or_click() const {
  const auto key_or_click = [](const ScriptEvent& e) {
    return e.kind == ScriptEvent::key || e.kind == ScriptEvent::click;
  };
  for (std::size_t p = part_; p < events_.size(); ++p) {
    if (key_or_click(events_[p])) return events_[p];
  }
  std::vector<ScriptEvent> later;
  std::string never;
  for (std::size_t at = skip_line_ends(text_, next_); at < text_.size();
       at = skip_line_ends(text_, at)) {
    later.clear();
    at = read_token_at(text_, at, later, never);
    for (const ScriptEvent& e : later) {
      if (key_or_click(e)) return e;
    }
  }
  return std::nullopt;
}

bool parse_key_script(std::string script, KeyScript& parsed, std::string& error) {
  std::vector<ScriptEvent> events;
  for (std::size_t i = skip_line_ends(script, 0); i < script.size();
       i = skip_line_ends(script, i)) {
    // Only the check matters here, so memory does not grow with the number of tokens.
    events.clear();
    i = read_token_at(script, i, events, error);
    if (i == script.npos) return false;
  }
  // Reached only when the whole text is good, so a failed parse leaves the caller's script as it
  // was. The first token is loaded at once because front() reads it directly; an empty text is
  // accepted and gives an empty script.
  parsed = KeyScript();
  parsed.text_ = std::move(script);
  parsed.read_token();
  return true;
}

}  // namespace platform
