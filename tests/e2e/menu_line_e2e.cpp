// The menu line's mouse zones and path keys end to end: where a click lands
// (strict "between" edges, inclusive ranges) and which menu is shown next.
#include <gtest/gtest.h>

#include <string>

#include "support/run_analyzer.h"

namespace {

const std::string kTop = "menu Display File Transform Acquire Setup auto_Measure Quit";
const std::string kDisplay = "menu (display) Format Show Printplot Title Mic_correction Ovrlay";
const std::string kFile = "menu (file) Retrieve Save Change_dir Micdat";
const std::string kShow = "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More";

e2e::Run run(const std::string& keys) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.keys = keys;
  o.shot = false;
  return e2e::run(o);
}

// The menu shown while the last key was awaited.
std::string last_menu(const e2e::Run& r) {
  const auto menus = r.starting("menu ");
  return menus.empty() ? "" : menus.back();
}

// The record size as the status line last showed it.
std::string last_size(const e2e::Run& r) {
  const auto rows = r.starting("text 0 10 ");
  return rows.empty() ? "" : rows.back().substr(10, 5);
}

TEST(MenuLineE2e, StatusLineZonesHaveStrictEdges) {
  struct Case {
    const char* keys;
    const char* size;
  } cases[] = {
      {"{click 0 3}", " 1024"},   // x below 47: F2 doubles the size (a first click counts too)
      {"{click 46 7}", " 1024"},  // the last pixel of the zone, the last row of the line
      {"{click 47 3}", "  512"},  // the edge itself is outside
      {"{click 46 8}", "  512"},  // y 8 is no longer the status line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(last_size(run(c.keys)), c.size);
  }
}

TEST(MenuLineE2e, ClicksOnDataAndTheStatusBox) {
  struct Case {
    const char* keys;
    std::string menu;
  } cases[] = {
      {"{click 414 3}", kFile},        // the word DATA opens the File menu
      {"{click 448 3}", kTop},         // its right edge is outside
      {"{click 413 3}", kTop},         // and so is its left edge
      {"D{click 480 3}", kTop},        // the framed box: back to the top
      {"D{click 639 3}", kDisplay},    // its right edge is outside
      {"D{rclick 300 200}", kTop},     // the right button is Esc anywhere
      {"DS{mclick 10 24}", kDisplay},  // and so is the middle button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(last_menu(run(c.keys)), c.menu);
  }
}

TEST(MenuLineE2e, MenuWordZonesCoverTheirCharactersOnly) {
  // "Display" fills columns 1..7 (x 0..55), "File" columns 9..12 (x 64..95).
  struct Case {
    const char* keys;
    std::string menu;
  } cases[] = {
      {"{click 55 20}", kDisplay}, {"{click 56 24}", kTop}, {"{click 64 27}", kFile},
      {"{click 64 28}", kTop},     {"{click 63 24}", kTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(last_menu(run(c.keys)), c.menu);
  }
}

// What a click in or beside the plot asks for, after the commands that
// chose the display kind on the screen: the clicks follow every change of kind.
TEST(MenuLineE2e, PlotClicksFollowTheDisplayKind) {
  const char* kNothing = "";
  struct Case {
    const char* keys;
    const char* asked;
  } cases[] = {
      {"{click 300 250}", "**Set LEFT Marker** "},        // the impulse display at start-up
      {"{click 300 100}", kNothing},                      // its markers are in the lower band only
      {"{click 2 250}", kNothing},                        // and it has no frequency edges
      {"AC*TF*{click 2 100}", "Lower frequency edge? "},  // the response: the full plot
      {"AC*TF*{click 636 250}", "Upper frequency edge? "},
      {"AC*TF*{click 200 3}", "Set Mkr #1 freq:"},  // the status line's 5:MKR1
      {"AC*TF*{F1}{click 2 100}", kNothing},        // F1: the impulse display again
      {"AC*TF*DSP{click 2 100}", kNothing},         // time and response: the lower band only
      {"AC*TF*DSP{click 2 250}", "Lower frequency edge? "},
      {"DOG{click 2 100}", "Lower frequency edge? "},  // an overlay: the edges
      {"DOG{click 200 3}", kNothing},                  // but no markers
  };
  const std::string prompts[] = {"**Set LEFT Marker** ",   "**Set RIGHT Marker** ",
                                 "Set Mkr #1 freq:",       "Set Mkr #2 freq:",
                                 "Lower frequency edge? ", "Upper frequency edge? "};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string asked = kNothing;  // the last of the prompts the message line showed
    for (const std::string& line : run(c.keys).starting("text 0 20 "))
      for (const std::string& p : prompts)
        if (line.compare(10, p.size(), p) == 0) asked = p;
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(MenuLineE2e, InjectedPathsLandWhereTheKeyWasPressed) {
  // F10 shows the Show menu, which stays until Esc takes it up to Display.
  auto shown = run("A{F10}");
  EXPECT_EQ(last_menu(shown), kShow);
  EXPECT_EQ(last_menu(run("A{F10}{Esc}")), kDisplay);
  // F9 saves the path: an unchanged delay brings the Acquire menu back.
  auto delay = run("A{F9}{Enter}");
  EXPECT_TRUE(delay.has("menu (acquire) Collect Mls(=off) Repeat Trigger"));
  EXPECT_EQ(last_menu(delay), "menu (acquire) Collect Mls(=off) Repeat Trigger");
}

}  // namespace
