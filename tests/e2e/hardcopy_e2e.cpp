// Printplot end to end, in both builds: a measured screen printed on the Epson
// and HP printers and saved as BMP pictures; the printer streams decoded back
// into dots and the pictures read with stb_image's BMP reader, both compared with
// the screenshot of the same screen.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "hardcopy/printer_decode.h"
#include "support/run_analyzer.h"

namespace {

using hardcopy_test::Bmp;
using hardcopy_test::Bytes;
using hardcopy_test::Dots;
using hardcopy_test::kPrintsBlack;
using hardcopy_test::read_bmp;

constexpr int kWidth = 640, kHeight = 348;
// Rows 10..39 (status line and box, message, menu and prompt lines) change
// between the moment of printing and the screenshot: the printout carries the
// legend and a cleared status box, the screen shows the menu again. The unit
// tests compare whole screens; here the legend row and the plot area.
bool compared(int, int y) {
  return y < 10 || y >= 40;
}

// The black test of a screenshot: the palette of the colour BMP of the same
// screen says which colour each slot shows.
Dots black_test(const e2e::Png& shot, const Bmp& colour_bmp) {
  std::map<std::uint32_t, bool> by_colour;
  for (int slot = 0; slot < 16; ++slot) {
    auto [it, added] = by_colour.emplace(colour_bmp.palette[slot], kPrintsBlack[slot]);
    EXPECT_TRUE(added || it->second == kPrintsBlack[slot])
        << "slot " << slot << " shares a colour of the other kind";
  }
  Dots dots(kHeight, std::vector<bool>(kWidth));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) dots[y][x] = by_colour[shot.at(x, y)];
  return dots;
}

int differences(const Dots& printed, const Dots& screen) {
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (compared(x, y) && printed[y][x] != screen[y][x] && wrong++ < 5)
        ADD_FAILURE() << "dot (" << x << "," << y << ")";
  return wrong;
}

// A printer command is not waited for: the file it makes is looked for.
bool appears(const std::string& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(path);
}

std::string read_text(const std::string& path) {
  const Bytes bytes = e2e::file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class HardcopyE2e : public ::testing::TestWithParam<const char*> {};

TEST_P(HardcopyE2e, PrintoutsAndPicturesEqualTheScreen) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  o.extra_args = {"--printer", o.dir + "/printer.out"};
  // A measurement, then: Epson mode 10 (the default), HP normal, HP sideways,
  // a colour BMP and a black-and-white BMP of the same screen.
  o.keys =
      "AC{Esc}DPG{shot epson.png}"
      "CHN{Esc}{Esc}G"
      "CHD{Esc}{Esc}G"
      "CFC{Esc}{Esc}GCOLOUR{Enter}{shot colour.png}"
      "CFB{Esc}{Esc}GBW{Enter}";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  for (const char* menu : {"menu (printplot) Configure Go",
                           "menu (printplot,configure = ibm 10) Ibm/epson Hp_jet toFile",
                           "menu (hp_print_siz=ibm) Large Normal Hinorm Small Tiny siDeways",
                           "menu (printplot,configure = hp) Ibm/epson Hp_jet toFile",
                           "menu (hp_print_siz=sideways) Large Normal Hinorm Small Tiny siDeways",
                           "menu (bitmap_file): Color B&w", "menu (bitmap_file=color): Color B&w",
                           "menu (printplot,configure = bmp,color) Ibm/epson Hp_jet bmpFile",
                           "menu (printplot,configure = bmp,b&w) Ibm/epson Hp_jet bmpFile"})
    EXPECT_TRUE(r.has(menu)) << menu;
  // The legend: the acquisition stamp on the message line before each printout.
  EXPECT_EQ(r.starting("text 0 20   acquired:").size(), 3u);

  const Bmp colour = read_bmp(e2e::file_bytes(o.dir + "/COLOUR.BMP"));
  const Bmp bw = read_bmp(e2e::file_bytes(o.dir + "/BW.BMP"));
  EXPECT_EQ(std::filesystem::file_size(o.dir + "/COLOUR.BMP"), 111478u);
  EXPECT_EQ(std::filesystem::file_size(o.dir + "/BW.BMP"), 27902u);
  ASSERT_EQ(colour.width, kWidth);
  ASSERT_EQ(colour.height, kHeight);
  ASSERT_EQ(bw.rgb.size(), colour.rgb.size());

  e2e::Png epson_shot, colour_shot;
  ASSERT_TRUE(e2e::read_png(o.dir + "/epson.png", epson_shot));
  ASSERT_TRUE(e2e::read_png(o.dir + "/colour.png", colour_shot));
  // The colour picture is the screen.
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (compared(x, y) && colour.rgb[y * kWidth + x] != colour_shot.at(x, y) && wrong++ < 5)
        ADD_FAILURE() << "colour BMP pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);

  const Dots screen = black_test(epson_shot, colour);
  Dots bw_dots(kHeight, std::vector<bool>(kWidth));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bw_dots[y][x] = bw.rgb[y * kWidth + x] == 0;
  EXPECT_EQ(differences(bw_dots, black_test(colour_shot, colour)), 0) << "black-and-white BMP";

  const Bytes printed = e2e::file_bytes(o.dir + "/printer.out");
  std::size_t pos = 0;
  const Dots epson = hardcopy_test::decode_epson(printed, {27, 'L'}, pos);
  EXPECT_EQ(differences(epson, screen), 0) << "Epson mode 10";

  const hardcopy_test::HpStream normal = hardcopy_test::decode_hp(printed, 80, pos);
  EXPECT_EQ(normal.resolution, "100");
  ASSERT_EQ(normal.rows.size(), 349u);
  Dots hp(kHeight, std::vector<bool>(kWidth));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) hp[y][x] = hardcopy_test::bit(normal.rows[y], x);
  EXPECT_EQ(differences(hp, screen), 0) << "HP normal";

  const hardcopy_test::HpStream sideways = hardcopy_test::decode_hp(printed, 44, pos);
  EXPECT_EQ(sideways.resolution, "75");
  ASSERT_EQ(sideways.rows.size(), 41u + 641u);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) hp[y][x] = hardcopy_test::bit(sideways.rows[41 + x], 348 - y);
  EXPECT_EQ(differences(hp, screen), 0) << "HP sideways";
  EXPECT_EQ(pos, printed.size()) << "nothing else was printed";
}

TEST_P(HardcopyE2e, UnwritablePrinterAndStampKey) {
  e2e::Options o;
  o.program = GetParam();
  o.extra_args = {"--printer", "/nonexistent-folder/printer"};
  // F stamps the data as printed; Go reaches a printer that cannot be opened.
  o.keys = "DPFGCHH{Esc}{Esc}G";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << "printer errors are not reported";
  EXPECT_EQ(r.starting("text 0 20   printed:").size(), 2u);
  EXPECT_TRUE(r.has("menu (hp_print_siz=normal) Large Normal Hinorm Small Tiny siDeways"));
}

TEST_P(HardcopyE2e, ShiftF2PrintsAndComesBackToTheMenu) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  o.extra_args = {"--printer", "lpt1.out"};
  o.keys = "DS{S-F2}";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(std::filesystem::file_size(o.dir + "/lpt1.out"), 3u + 44 * (2 + 2 + 640 + 2) + 3)
      << "one mode 10 dump";
  const auto menus = r.starting("menu ");
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.back(), "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More");
}

TEST_P(HardcopyE2e, EpsonModeEntry) {
  e2e::Options o;
  o.program = GetParam();
  // 8 is taken, 13 is not; after an HP size the question offers 10.
  o.keys = "DPCI8{Enter}I13{Enter}HS{Esc}I{Esc}";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  const auto menus = r.starting("menu (printplot,configure");
  EXPECT_EQ(menus,
            (std::vector<std::string>{"menu (printplot,configure = ibm 10) Ibm/epson Hp_jet toFile",
                                      "menu (printplot,configure = ibm  8) Ibm/epson Hp_jet toFile",
                                      "menu (printplot,configure = ibm  8) Ibm/epson Hp_jet toFile",
                                      "menu (printplot,configure = hp) Ibm/epson Hp_jet toFile",
                                      "menu (printplot,configure = hp) Ibm/epson Hp_jet toFile"}));
  EXPECT_TRUE(r.has("menu (hp_print_siz=small) Large Normal Hinorm Small Tiny siDeways"));
  EXPECT_EQ(r.starting("text 0 20 IBM/Epson:what mode?(=   10):").size(), 2u);
}

TEST_P(HardcopyE2e, APrintQueueCommandGetsTheBytes) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  o.extra_args = {"--printer", "|cat > queued.tmp && mv queued.tmp queued.prn"};
  o.keys = "DPCHL{Esc}{Esc}G";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  ASSERT_TRUE(appears(o.dir + "/queued.prn")) << "the command finishes on its own";
  std::size_t pos = 0;
  const auto hp = hardcopy_test::decode_hp(e2e::file_bytes(o.dir + "/queued.prn"), 80, pos);
  EXPECT_EQ(hp.resolution, "75") << "Large prints at 75 dpi";
  EXPECT_EQ(hp.rows.size(), 349u);
}

TEST_P(HardcopyE2e, APrinterCommandThatNeverReadsHoldsNothingUp) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  o.timeout_s = 60;
  o.extra_args = {"--printer", "|echo $$ > reader.pid; exec sleep 1000 >/dev/null 2>&1"};
  // The pipe takes the first print and part of the second, then nothing: the
  // other prints and the help viewer's copy end as prints to a printer that is
  // not ready, and Quit leaves the command behind.
  o.keys = "DPG*DPG*DPG*DPG*{S-F1}{S-F2}{Esc}QY";
  const e2e::Run r = e2e::run(o);
  ASSERT_TRUE(appears(o.dir + "/reader.pid"));
  ::kill(std::stoi(read_text(o.dir + "/reader.pid")), SIGTERM);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << "printer errors are not reported";
  EXPECT_EQ(r.starting("menu Display File Transform").size(), 6u);
}

TEST_P(HardcopyE2e, ThePrinterPortOfSetupPortsIsUsed) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  o.keys = "SPP2{Enter}{Esc}{Esc}DPG";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(std::filesystem::file_size(o.dir + "/LPT2.PRN"), 28430u);
  EXPECT_FALSE(std::filesystem::exists(o.dir + "/LPT1.PRN"));
}

TEST_P(HardcopyE2e, AFailedPictureNeverReplacesTheOldOne) {
  e2e::Options o;
  o.dir = e2e::make_temp_dir();
  { std::ofstream(o.dir + "/OLD.BMP") << "a good picture"; }
  // The program runs with a file size limit that a colour picture exceeds and
  // a black-and-white one does not: the disk is full for the one, not the other.
  o.program = o.dir + "/limited.sh";
  {
    std::ofstream(o.program) << "#!/bin/sh\ntrap '' XFSZ\nulimit -f 80\nexec '" << GetParam()
                             << "' \"$@\"\n";
  }
  std::filesystem::permissions(o.program, std::filesystem::perms::owner_all);
  o.keys =
      "DPCFC{Esc}{Esc}GOLD{Enter}Y{Enter}"
      "CFB{Esc}{Esc}GNEW{Enter}";
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(r.starting("notice ").size(), 1u);
  EXPECT_TRUE(r.has("notice write operation FAILED (it's not my fault!).."));
  EXPECT_EQ(e2e::file_bytes(o.dir + "/OLD.BMP"),
            (Bytes{'a', ' ', 'g', 'o', 'o', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
  EXPECT_EQ(std::filesystem::file_size(o.dir + "/NEW.BMP"), 27902u)
      << "a picture that fits is written";
  for (const auto& entry : std::filesystem::directory_iterator(o.dir))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".replace"))
        << "no half-written picture is left";
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, HardcopyE2e,
                         ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH));

}  // namespace
