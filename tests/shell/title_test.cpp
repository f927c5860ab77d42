// The title screen's fixed lines.
#include "shell/title.h"

#include <gtest/gtest.h>

#include <string>

#include "dsp/real.h"

namespace {

TEST(TitleScreen, VersionLineNamesTheBuild) {
  EXPECT_EQ(shell::title_version_line(), kReal48Build
                                             ? "                              Ver 2.05   1/98"
                                             : "                             Ver 2/87.05  1/98");
}

TEST(TitleScreen, LetteringIsNineRowsOfSingleLineBoxCharacters) {
  const std::vector<std::string> rows = shell::title_lettering();
  ASSERT_EQ(rows.size(), 9u);
  const std::string allowed = " \xDA\xBF\xC0\xD9\xC4\xB3";
  for (const std::string& row : rows) {
    EXPECT_LE(row.size(), 78u) << "fits between the frame's sides";
    EXPECT_EQ(row.size(), rows[0].size());
    EXPECT_EQ(row.find_first_not_of(allowed), std::string::npos) << row;
  }
  // Every outline is closed: a corner or a vertical line that goes down in one
  // row meets one that comes up in the next.
  auto goes_down = [](char c) { return c == '\xDA' || c == '\xBF' || c == '\xB3'; };
  auto comes_up = [](char c) { return c == '\xC0' || c == '\xD9' || c == '\xB3'; };
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    for (std::size_t k = 0; k < rows[r].size(); ++k)
      EXPECT_EQ(goes_down(rows[r][k]), comes_up(rows[r + 1][k])) << "row " << r << " col " << k;
}

}  // namespace
