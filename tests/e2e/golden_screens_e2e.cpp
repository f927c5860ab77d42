// Golden pictures of the key screens, in both builds. One headless run per
// program against the simulated bench, with the converter noise off, takes a
// picture of every display kind, the title screen, a notice, the help viewer
// and the Thiele/Small result box; each is compared pixel for pixel, with no
// tolerance, with its reference in tests/data/golden/. Decoded pixels are
// compared, never PNG bytes: another libpng or zlib may pack the same
// picture differently.
//
// A screen both programs draw alike has one reference, NAME.png; where their
// number types part it has NAME.analyzer87.png and NAME.analyzer.png. A
// missing reference leaves a candidate and fails; a mismatch leaves the
// actual picture and a difference picture (the changed pixels in magenta on a
// dimmed copy) in the test's output folder and fails naming them.
// scripts/golden.sh refreshes every reference through the Refresh test below
// and leaves a difference picture for each one that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

struct Build {
  const char* name;
  const char* program;
};
constexpr Build kBuilds[] = {{"analyzer87", ANALYZER87_PATH}, {"analyzer", ANALYZER48_PATH}};

void PrintTo(const Build& b, std::ostream* os) {
  *os << b.name;
}

const fs::path kGolden = fs::path(TEST_DATA_DIR) / "golden";
const fs::path kOutput = GOLDEN_OUTPUT_DIR;

struct Screen {
  const char* name;
  const char* keys;  // from the screen before, up to the moment of the picture
};

// One script, read top to bottom: each picture is taken when the program next
// waits for a key, so every screen is finished. Traces saved early (T1, F1,
// Z1: the bench at its defaults) come back in the overlays against a bench
// changed since; the titles name what each trace holds.
constexpr Screen kScreens[] = {
    // Before the first key: the text-mode title screen.
    {"title", ""},
    // A refusal over the start-up record.
    {"notice", "{sim noise_counts=0}DSF"},
    // Display kind 1: 15 impulses of the microphone at 1 m, 512 points, 61.44 kHz.
    {"impulse", "{Esc}*AC*"},
    // Kind 2: the zoom between the markers upper, the magnitude lower.
    {"time_and_response", "FST2T1{Enter}{Home}mic at 1 m{Enter}*TF*DSP"},
    // Kind 3: magnitude and phase.
    {"response", "*DSF"},
    // Kind 5: PROBE1 made the calibration, PROBE2 measured, calcZ.
    {"impedance", "*FSF2F1{Enter}{Enter}*{F4}AC*TFSY*{F4}AC*TZ*DSZ"},
    // Kind 7: the calibration curve.
    {"calibration", "*FSZ2Z1{Enter}{Home}driver, re 6 ohm{Enter}*DSC"},
    // Kind 6: the impedance over the calibrated microphone response.
    {"driver_data", "*{F4}AC*TFTC*DSMR"},
    // Kind 11: response, cal and their product.
    {"transfer_product", "*TX"},
    // Kind 17: the microphone moved to 1.5 m, over T1 at 1 m.
    {"overlay_time",
     "*{sim distance_m=1.5}AC*DTE{Home}mic at 1.5 m{Enter}*DOTT*DOCA2T1{Enter}O*DOG"},
    // Kinds 13 and 14: its response over F1.
    {"overlay_magnitude", "*TF*DOTFM*DOCA2F1{Enter}O*DOG"},
    {"overlay_phase", "*DOTFA*DOCA2F1{Enter}O*DOG"},
    // Kinds 15 and 16: the voice coil at 8 ohms over Z1.
    {"overlay_impedance",
     "*{sim re_ohm=8}{F4}{F4}AC*TZ*DTE{Home}driver, re 8 ohm{Enter}*DOTIM*DOCA2Z1{Enter}O*DOG"},
    {"overlay_impedance_angle", "*DOTIA*DOCA2Z1{Enter}O*DOG"},
    // Kind 8: the bench back at its defaults; the high-rate response pasted
    // above marker 1 and a low-rate one below marker 2, both fixed.
    {"merge_previews",
     "*{sim distance_m=1}{sim re_ohm=6}{F4}AC*TF*TMC*TMPA{Space}FY*{F3}AC*TF*TMPB{Space}FY*TMVG"},
    // Kinds 9 and 10: the merge over the low-rate response.
    {"merge_and_magnitude", "R"},
    {"merge_and_phase", "N"},
    // Kind 12: the bench's microphone file.
    {"mic_curve", "*{F3}FMBENCHMIC{Enter}"},
    // Kind 4: 45 steps over 3 ms.
    {"waterfall", "*AC*TWG"},
    // The help viewer on the top menu's topic.
    {"help", "*{S-F1}"},
    // The result box of full_Auto Normal, 4096 points by MLS at 1.92 kHz.
    {"thiele_small", "{Esc}{F3}{F2}{F2}{F2}AM*MTAN"},
};

bool refreshing() {
  const char* v = std::getenv("ANALYZER_GOLDEN_REFRESH");
  return v != nullptr && std::string(v) == "1";
}

fs::path shared_reference(const Screen& s) {
  return kGolden / (std::string(s.name) + ".png");
}

fs::path own_reference(const Screen& s, const Build& b) {
  return kGolden / (std::string(s.name) + "." + b.name + ".png");
}

// A build is held to its own picture where the builds differ, else to the shared one.
std::optional<fs::path> reference_of(const Screen& s, const Build& b) {
  for (const fs::path& p : {own_reference(s, b), shared_reference(s)})
    if (fs::exists(p)) return p;
  return std::nullopt;
}

// One run of the whole script; the pictures in the order of kScreens.
std::vector<e2e::Png> take_pictures(const Build& build) {
  e2e::Options o;
  o.program = build.program;
  o.dir = e2e::make_temp_dir();
  o.shot = false;
  o.timeout_s = 100;
  fs::copy_file(BENCH_MIC_FILE, fs::path(o.dir) / "BENCHMIC.DAT");
  for (const Screen& s : kScreens) o.keys += std::string(s.keys) + "{shot " + s.name + ".png}";
  const e2e::Run r = e2e::run(o);
  // The script reached the screens it names: it ends waiting for a key, the
  // one notice is the one asked for, and the traces were saved.
  EXPECT_EQ(r.exit_code, 3) << build.name << ": " << r.stderr_text;
  EXPECT_EQ(r.starting("notice "), std::vector<std::string>{"notice Need to FFT first! "})
      << build.name;
  for (const char* line : {"create T1.KA2", "create F1.FR2", "create Z1.ZF2", "busy FITTING"})
    EXPECT_TRUE(r.has(line)) << build.name << ": " << line;
  std::vector<e2e::Png> shots;
  for (const Screen& s : kScreens) {
    e2e::Png png;
    EXPECT_TRUE(e2e::read_png(r.dir + "/" + s.name + ".png", png)) << build.name << ": " << s.name;
    shots.push_back(png);
  }
  return shots;
}

struct Difference {
  long changed = 0;
  int x = -1, y = -1;  // the first changed pixel, row by row
};

bool inside(const e2e::Png& p, int x, int y) {
  return x < p.width && y < p.height;
}

// Pixels that differ; where the sizes differ, every pixel in one picture only.
Difference compare(const e2e::Png& expected, const e2e::Png& actual) {
  Difference d;
  const int w = std::max(expected.width, actual.width),
            h = std::max(expected.height, actual.height);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool in_e = inside(expected, x, y), in_a = inside(actual, x, y);
      if (in_e && in_a && expected.at(x, y) == actual.at(x, y)) continue;
      if (d.changed++ == 0) d.x = x, d.y = y;
    }
  }
  return d;
}

// The actual picture dimmed, its changed pixels in magenta, which no dimmed pixel can be.
e2e::Png difference_picture(const e2e::Png& expected, const e2e::Png& actual) {
  e2e::Png out;
  out.width = std::max(expected.width, actual.width);
  out.height = std::max(expected.height, actual.height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const bool in_e = inside(expected, x, y), in_a = inside(actual, x, y);
      const std::uint32_t base = in_a ? actual.at(x, y) : in_e ? expected.at(x, y) : 0;
      const bool changed = !(in_e && in_a && expected.at(x, y) == actual.at(x, y));
      out.rgb[static_cast<std::size_t>(y) * out.width + x] =
          changed ? 0xFF00FFu : (base >> 2 & 0x3F3F3Fu) + 0x202020u;
    }
  }
  return out;
}

void make_folder(const fs::path& p) {
  std::error_code ignored;
  fs::create_directories(p, ignored);
}

void remove_file(const fs::path& p) {
  std::error_code ignored;
  fs::remove(p, ignored);
}

class GoldenScreens : public ::testing::TestWithParam<Build> {};

TEST_P(GoldenScreens, MatchTheirReferencePictures) {
  const Build& build = GetParam();
  const std::vector<e2e::Png> shots = take_pictures(build);
  ASSERT_FALSE(HasFailure());
  make_folder(kOutput);
  for (std::size_t i = 0; i < std::size(kScreens); ++i) {
    const Screen& s = kScreens[i];
    const std::string stem = (kOutput / (std::string(s.name) + "." + build.name)).string();
    for (const char* suffix : {".candidate.png", ".actual.png", ".diff.png"})
      remove_file(stem + suffix);
    const std::optional<fs::path> reference = reference_of(s, build);
    if (!reference) {
      EXPECT_TRUE(e2e::write_png(stem + ".candidate.png", shots[i]));
      ADD_FAILURE() << s.name << ": no reference " << shared_reference(s).string() << " or "
                    << own_reference(s, build).string() << "; candidate " << stem
                    << ".candidate.png (scripts/golden.sh makes the references)";
      continue;
    }
    e2e::Png expected;
    if (!e2e::read_png(reference->string(), expected)) {
      ADD_FAILURE() << s.name << ": the reference " << reference->string() << " cannot be read";
      continue;
    }
    const Difference d = compare(expected, shots[i]);
    if (d.changed == 0) continue;
    EXPECT_TRUE(e2e::write_png(stem + ".actual.png", shots[i]));
    EXPECT_TRUE(e2e::write_png(stem + ".diff.png", difference_picture(expected, shots[i])));
    ADD_FAILURE() << s.name << ": " << d.changed << " pixels differ from " << reference->string()
                  << ", the first at (" << d.x << ", " << d.y << "); actual " << stem
                  << ".actual.png, difference " << stem << ".diff.png";
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, GoldenScreens, ::testing::ValuesIn(kBuilds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Leaves a file whose pixels are already those alone, so an unchanged
// reference keeps its bytes.
void write_reference(const fs::path& p, const e2e::Png& png) {
  e2e::Png old;
  if (e2e::read_png(p.string(), old) && compare(old, png).changed == 0) return;
  EXPECT_TRUE(e2e::write_png(p.string(), png)) << p.string();
}

// Run by scripts/golden.sh: every reference made anew from both builds, one
// picture where they agree, one each where they differ, stale ones removed;
// each picture that changed for a build gets a difference picture.
TEST(GoldenScreensRefresh, Refresh) {
  if (!refreshing()) GTEST_SKIP() << "scripts/golden.sh refreshes the golden pictures";
  std::vector<std::vector<e2e::Png>> shots;
  for (const Build& b : kBuilds) shots.push_back(take_pictures(b));
  ASSERT_FALSE(HasFailure()) << "the script missed its screens: no reference was touched";
  const fs::path changes = kOutput / "changes";
  std::error_code ignored;
  fs::remove_all(changes, ignored);
  make_folder(changes);
  make_folder(kGolden);
  std::set<fs::path> kept;
  int fresh = 0, changed = 0, unchanged = 0, removed = 0;
  for (std::size_t i = 0; i < std::size(kScreens); ++i) {
    const Screen& s = kScreens[i];
    // What each build was held to before.
    std::optional<e2e::Png> before[std::size(kBuilds)];
    for (std::size_t b = 0; b < std::size(kBuilds); ++b) {
      e2e::Png old;
      const auto reference = reference_of(s, kBuilds[b]);
      if (reference && e2e::read_png(reference->string(), old)) before[b] = old;
    }
    const bool alike = compare(shots[0][i], shots[1][i]).changed == 0;
    for (std::size_t b = 0; b < std::size(kBuilds); ++b) {
      const fs::path target = alike ? shared_reference(s) : own_reference(s, kBuilds[b]);
      if (b == 0 || !alike) write_reference(target, shots[b][i]);
      kept.insert(target);
    }
    for (std::size_t b = 0; b < std::size(kBuilds); ++b) {
      const std::string label = std::string(s.name) + " (" + kBuilds[b].name + ")";
      if (!before[b]) {
        std::cout << "golden: new " << label << "\n";
        ++fresh;
        continue;
      }
      const Difference d = compare(*before[b], shots[b][i]);
      if (d.changed == 0) {
        ++unchanged;
        continue;
      }
      const fs::path diff = changes / (std::string(s.name) + "." + kBuilds[b].name + ".diff.png");
      EXPECT_TRUE(e2e::write_png(diff.string(), difference_picture(*before[b], shots[b][i])));
      ++changed;
      std::cout << "golden: changed " << label << ": " << d.changed << " pixels, difference "
                << diff.string() << "\n";
    }
  }
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    if (entry.path().extension() != ".png" || kept.count(entry.path())) continue;
    std::cout << "golden: removed " << entry.path().filename().string() << "\n";
    remove_file(entry.path());
    ++removed;
  }
  std::cout << "golden: " << fresh << " new, " << changed << " changed, " << unchanged
            << " unchanged (screen and build), " << removed << " files removed\n";
}

}  // namespace
