// The title screen and the clock stamp.
#include "shell/title.h"

#include <array>

#include "dsp/real.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace shell {

namespace {

// Text-mode colours.
constexpr int kRed = 4, kYellow = 14, kWhite = 15;

// Screen-font characters of the frame and of the lettering.
constexpr char kDoubleTopLeft = '\xC9', kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8', kDoubleBottomRight = '\xBC';
constexpr char kDoubleAcross = '\xCD', kDoubleDown = '\xBA';
constexpr char kCornerTopLeft = '\xDA', kCornerTopRight = '\xBF';
constexpr char kCornerBottomLeft = '\xC0', kCornerBottomRight = '\xD9';
constexpr char kAcross = '\xC4', kDown = '\xB3';

constexpr int kWindowWidth = 78;  // columns 2..79

// The product word as a coarse picture; each filled cell is drawn as an
// outline, a cell three characters wide and one row tall.
constexpr std::array<std::string_view, 8> kWordPicture = {
    "##...##...###...##...##",  //
    "##..##...##.##..##...##",  //
    "##.##...##...##.##...##",  //
    "####....##...##.##...##",  //
    "####....#######..##.##.",  //
    "##.##...##...##..##.##.",  //
    "##..##..##...##...###..",  //
    "##...##.##...##....#...",  //
};
// One joint character and two of filling. The picture's 23 columns thus give 23 * 3 + 1 = 70
// characters, which fit the 78-column window.
constexpr int kCellColumns = 3;

bool filled(int row, int column) {
  // Cells outside the picture count as empty. title_lettering relies on this: it asks one cell
  // beyond each edge, and the outline closes there.
  if (row < 0 || row >= static_cast<int>(kWordPicture.size())) return false;
  const std::string_view line = kWordPicture[row];
  return column >= 0 && column < static_cast<int>(line.size()) && line[column] == '#';
}

// The outline character where four picture cells meet: the borders between
// filled and empty cells that leave this point up, down, left and right.
char corner(bool up, bool down, bool left, bool right) {
  struct Joint {
    bool up, down, left, right;
    char c;
  };
  static constexpr Joint kJoints[] = {
      {true, true, false, false, kDown},
      {false, false, true, true, kAcross},
      {false, true, false, true, kCornerTopLeft},
      {false, true, true, false, kCornerTopRight},
      {true, false, false, true, kCornerBottomLeft},
      {true, false, true, false, kCornerBottomRight},
  };
  for (const Joint& j : kJoints)
    if (j.up == up && j.down == down && j.left == left && j.right == right) return j.c;
  // Borders meet at a point in even numbers, so what remains is none or all four. None is the
  // inside or outside of a letter; four would be two filled cells touching at a corner. Both leave
  // a blank.
  return ' ';
}

void write_at(int column, int row, std::string_view text) {
  // Positions count from the current text window, not the screen: row 2 in a window that begins at
  // screen row 22 is screen row 23.
  platform::text_goto(column, row);
  platform::text_write(text);
}

void write_centred(int row, std::string_view text) {
  // Right only in a window 78 columns wide. A text of 22 characters starts at column 1 + 56 / 2 =
  // 29; an odd spare column falls on the right.
  write_at(1 + (kWindowWidth - static_cast<int>(text.size())) / 2, row, text);
}

void draw_frame() {
  // The frame needs the full screen as its window, since its sides stand in columns 1 and 80,
  // outside the narrower windows set later.
  platform::text_window(1, 1, 80, 25);
  const std::string across(78, kDoubleAcross);
  write_at(1, 1, kDoubleTopLeft + across + kDoubleTopRight);
  for (int row = 2; row <= 23; ++row) {
    write_at(1, row, std::string(1, kDoubleDown));
    write_at(80, row, std::string(1, kDoubleDown));
  }
  write_at(1, 24, kDoubleBottomLeft + across + kDoubleBottomRight);
}

}  // namespace

std::vector<std::string> title_lettering() {
  const int width = static_cast<int>(kWordPicture[0].size());
  const int height = static_cast<int>(kWordPicture.size());
  std::vector<std::string> rows;
  // Both loops run one past the cells, because they walk the lines between cells: 8 rows of cells
  // have 9 border lines, and 23 columns have 24 joints.
  for (int i = 0; i <= height; ++i) {
    std::string line;
    for (int j = 0; j <= width; ++j) {
      const bool up_left = filled(i - 1, j - 1), up_right = filled(i - 1, j);
      const bool down_left = filled(i, j - 1), down_right = filled(i, j);
      // At the top left point only the cell below and to the right is filled, so a border leaves
      // downwards and one to the right, which picks kCornerTopLeft. Each flag is simply whether
      // the two cells beside that line differ.
      line += corner(up_left != up_right, down_left != down_right, up_left != down_left,
                     up_right != down_right);
      // A horizontal stroke appears where the cell above differs from the one below. The last
      // joint has no cell after it and gets no filling.
      if (j < width)
        line.append(kCellColumns - 1, filled(i - 1, j) != filled(i, j) ? kAcross : ' ');
    }
    rows.push_back(line);
  }
  return rows;
}

std::string_view title_version_line() {
  return kReal48Build ? "                              Ver 2.05   1/98"
                      : "                             Ver 2/87.05  1/98";
}

void show_title_screen() {
  platform::text_clear();
  platform::text_colour(kRed);
  draw_frame();

  platform::text_window(2, 2, 79, 5);
  platform::text_colour(kWhite);
  write_centred(2, "Loudspeaker and room measurements on the PC");
  write_centred(3, "impulse  -  MLS  -  frequency response  -  impedance  -  Thiele/Small");

  platform::text_window(2, 5, 79, 22);
  platform::text_colour(kYellow);
  const std::vector<std::string> lettering = title_lettering();
  // The nine texts fill window rows 4 to 12, clear of the lines written from row 16 on.
  for (std::size_t k = 0; k < lettering.size(); ++k)
    write_centred(4 + static_cast<int>(k), lettering[k]);
  write_centred(16, "* the acoustic measurement system *");
  write_at(1, 17, "                              AUDIO  ANALYZER");
  write_at(1, 18, title_version_line());

  platform::text_window(2, 22, 79, 24);
  platform::text_colour(kYellow);
  write_centred(2, "press any key to begin");

  platform::text_window(2, 5, 79, 22);
  // Blanks columns 1 to 17, left of the centred line in that row, which starts at column 22.
  write_at(1, 16, std::string(17, ' '));
}

}  // namespace shell
