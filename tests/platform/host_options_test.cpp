/*
 * Runs command-line argument lists through the option parser and checks either the fields it fills
 * or the one-line error it returns. Each test owns its options and error string, and a small
 * wrapper passes both by reference, so a result is read only after the call returns. Scripts and
 * oversized inputs are real files in the test's temporary folder, with the process id in their
 * names so that parallel runs do not collide.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_setup.h"

namespace platform {
namespace {

// Taking a vector lets a test write its arguments as a braced list. The views do not own their
// text, so whatever they point to must outlive the call, as the literals and path strings here do.
bool parse(std::vector<std::string_view> args, HostOptions& o, std::string& error) {
  return parse_options(args, o, error);
}

TEST(HostOptions, DefaultsAndEveryOption) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.module, "sim");
  EXPECT_EQ(o.printer, "LPT1.PRN");
  EXPECT_EQ(o.clock, ClockChoice::automatic);
  EXPECT_EQ(o.adapter, Adapter::ega);
  EXPECT_EQ(o.scale, 0);

  // Values come both ways, after an equals sign as with --log and as the next argument. The drive
  // folders must exist on the machine, since a missing one is refused.
  ASSERT_TRUE(parse({"--headless",    "--keys",   "DS{Esc}",       "--shot",    "a.png",
                     "--log=run.log", "--module", "sim:bench.txt", "--printer", "|lp -o raw",
                     "--drive",       "c=/tmp",   "--drive",       "D=.",       "--adapter",
                     "hercules",      "--clock",  "real",          "--scale",   "3",
                     "--results",     "r.jsonl"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.keys, "DS{Esc}");
  EXPECT_EQ(o.shot, "a.png");
  EXPECT_EQ(o.log, "run.log");
  EXPECT_EQ(o.results, "r.jsonl");
  EXPECT_EQ(o.module, "sim:bench.txt");
  EXPECT_EQ(o.printer, "|lp -o raw");
  // The drive was given as a lower-case c but is stored under the capital letter.
  EXPECT_EQ(o.drives.at('C'), "/tmp");
  EXPECT_EQ(o.drives.at('D'), ".");
  EXPECT_EQ(o.adapter, Adapter::hercules);
  EXPECT_EQ(o.clock, ClockChoice::real);
  EXPECT_EQ(o.scale, 3);
}

TEST(HostOptions, KeysFileIsRead) {
  const std::string path = testing::TempDir() + "/keys_" + std::to_string(::getpid()) + ".txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the parser opens it.
  std::ofstream(path) << "AC\r\n{Esc}";
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--keys-file", path}, o, error)) << error;
  EXPECT_EQ(o.keys, "AC\r\n{Esc}");
}

TEST(HostOptions, ErrorsNameTheOption) {
  // The expected text is only a part of the message. The last case names an unreadable file yet
  // expects the duplicate-script error, so that check has to come before the file is opened.
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--keys"}, "--keys: a value is missing"},
      {{"--module", "simx"}, "--module"},
      {{"--module", "sim:"}, "--module"},
      {{"--module", "parport:"}, "--module"},
      {{"--adapter", "vga"}, "--adapter"},
      {{"--clock", "fast"}, "--clock"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "2x"}, "--scale"},
      {{"--scale", "17"}, "--scale"},
      {{"--drive", "CC=/tmp"}, "--drive"},
      {{"--drive", "1=/tmp"}, "--drive"},
      {{"--drive", "E=/no/such/folder"}, "no such folder"},
      {{"--printer", ""}, "--printer"},
      {{"--results"}, "--results: a value is missing"},
      {{"--results="}, "--results: expected a file"},
      {{"--keys-file", "/no/such/file"}, "cannot read"},
      {{"--keys-file", "/"}, "--keys-file: cannot read /: Is a directory"},
      // One script a run: a second one is refused, never put in the first one's place.
      {{"--keys", "A", "--keys", "B"}, "--keys: a key script was given already"},
      {{"--keys", "A", "--keys-file", "/no/such/file"}, "--keys-file: a key script was given"},
  };
  for (const auto& [args, expected] : cases) {
    // Fresh options for each case keep a key script accepted in one from affecting the next.
    HostOptions o;
    std::string error;
    EXPECT_FALSE(parse(args, o, error)) << args[0];
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// A file over 16 MB is refused by its size, before anything of it is read;
// a pipe, which has no size, is read only up to the limit.
TEST(HostOptions, KeysFileOverSixteenMegabytesIsRefusedUnread) {
  const std::string path = testing::TempDir() + "/huge-keys_" + std::to_string(::getpid()) + ".txt";
  // The lambda creates a two-byte file and returns its path; resizing then extends it with zero
  // bytes to one past the limit.
  std::filesystem::resize_file(
      [&] {
        std::ofstream(path) << "QY";
        return path;
      }(),
      kLargestInputFileBytes + 1);
  HostOptions o;
  std::string error;
  EXPECT_FALSE(parse({"--keys-file", path}, o, error));
  EXPECT_EQ(error, "--keys-file: " + path + " is larger than 16 MB");
  EXPECT_TRUE(o.keys.empty());
  // Cut by one byte to exactly the limit, the same file is accepted, so the bound is inclusive.
  std::filesystem::resize_file(path, kLargestInputFileBytes);
  EXPECT_TRUE(parse({"--keys-file", path}, o, error)) << error;
  EXPECT_EQ(o.keys.size(), kLargestInputFileBytes);
  std::filesystem::remove(path);

  std::string text;
  EXPECT_FALSE(read_input_file("/dev/zero", text, error));  // endless, and no size to tell
  EXPECT_EQ(error, "/dev/zero is larger than 16 MB");
}

}  // namespace
}  // namespace platform
