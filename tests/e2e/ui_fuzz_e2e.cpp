// Long random key scripts against both programs headless and the simulated
// module: every run must end by using up its script (exit code 3) or by a
// confirmed Quit (0) — never a crash, a sanitizer report or a hang — and every
// line the results stream wrote on the way is JSON, whatever the data. A failing
// run names its seed; UI_FUZZ_SEED=N replays that one run, UI_FUZZ_RUNS=N
// runs more of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/json_line.h"
#include "support/run_analyzer.h"

namespace {

// What a user's hands can do: menu letters and digits, the function keys in
// every shift state, the keys that back out, type-ahead aborts, clicks
// anywhere, and the module going dead and coming back.
std::string random_token(std::mt19937& rng) {
  static const std::vector<std::string> kKeys = [] {
    std::vector<std::string> k;
    for (char c : std::string("ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789.-*\\#@ "))
      k.push_back(c == '\\' ? "\\" : std::string(1, c));
    for (const char* prefix : {"", "S-", "C-", "A-"})
      for (int f = 1; f <= 10; ++f)
        k.push_back("{" + std::string(prefix) + "F" + std::to_string(f) + "}");
    for (const char* name : {"{Esc}", "{Enter}", "{Enter}", "{Tab}", "{Bksp}", "{Up}", "{Down}",
                             "{Left}", "{Right}", "{C-Left}", "{C-Right}", "{Home}", "{End}",
                             "{C-End}", "{PgUp}", "{PgDn}", "{A-C}", "{ahead Esc}", "{ahead *}"})
      k.push_back(name);
    return k;
  }();
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
  if (pick < 4) {
    std::uniform_int_distribution<int> x(0, 639), y(0, 349);
    static const char* kButtons[] = {"click", "click", "rclick", "mclick"};
    return "{" + std::string(kButtons[rng() % 4]) + " " + std::to_string(x(rng)) + " " +
           std::to_string(y(rng)) + "}";
  }
  if (pick == 4) return "{sim dead=1}";
  if (pick == 5) return "{sim dead=0}";
  // Quit is rare, so most runs go a long way; its question then sees a
  // random answer.
  if (pick == 6) return "Q";
  return kKeys[std::uniform_int_distribution<std::size_t>(0, kKeys.size() - 1)(rng)];
}

std::string random_script(unsigned seed, int tokens) {
  std::mt19937 rng(seed);
  std::string script;
  for (int i = 0; i < tokens; ++i) script += random_token(rng);
  return script;
}

int env_or(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

struct Program {
  const char* path;
};
void PrintTo(const Program& p, std::ostream* os) {
  *os << p.path;
}

class UiFuzz : public ::testing::TestWithParam<Program> {};

TEST_P(UiFuzz, RandomScriptsEndByUsingUpTheScriptOrByQuit) {
  const int replay = env_or("UI_FUZZ_SEED", -1);
  const int runs = replay >= 0 ? 1 : env_or("UI_FUZZ_RUNS", 12);
  const unsigned first = replay >= 0 ? static_cast<unsigned>(replay) : 1000;
  for (int i = 0; i < runs; ++i) {
    const unsigned seed = first + static_cast<unsigned>(i);
    e2e::Options o;
    o.program = GetParam().path;
    o.keys = random_script(seed, 300);
    o.shot = false;
    o.timeout_s = env_or("UI_FUZZ_TIMEOUT", 60);
    o.extra_args = {"--results", "results.jsonl"};
    const e2e::Run r = e2e::run(o);
    std::ifstream results(r.dir + "/results.jsonl");
    for (std::string line; std::getline(results, line);)
      EXPECT_TRUE(test_support::parse_json_line(line))
          << "seed " << seed << " (replay: UI_FUZZ_SEED=" << seed << "): " << line;
    if (replay >= 0) {
      std::cout << "script: " << o.keys << "\nexit " << r.exit_code << ", last events:\n";
      for (std::size_t k = r.log.size() > 40 ? r.log.size() - 40 : 0; k < r.log.size(); ++k)
        std::cout << "  " << r.log[k] << "\n";
    }
    EXPECT_TRUE(r.exit_code == 3 || r.exit_code == 0)
        << "seed " << seed << " (replay: UI_FUZZ_SEED=" << seed << ") ended with " << r.exit_code
        << (r.exit_code == 124 || r.exit_code == 137 ? " (hung)" : "") << "\n"
        << r.stderr_text.substr(0, 4000) << "\nscript: " << o.keys;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, UiFuzz,
                         ::testing::Values(Program{ANALYZER87_PATH}, Program{ANALYZER48_PATH}));

}  // namespace
