// The printer streams decoded back into dots: every dump must equal the
// screen's black test pixel for pixel, in the exact bytes the printers expect.
#include <string>

#include "hardcopy_fixture.h"
#include "printer_decode.h"

namespace hardcopy_test {
namespace {

// Sends the fixture's picture through the Epson and HP dumps, decodes the caught bytes back into
// dots and compares them with a black test worked out from the screen's slots. A test that dumps
// more than once removes the scratch file and configures the printer again in between, because
// reading the output closes the printer. Further tests cover command selection, the black test
// itself and ports that cannot be written. Comparisons count all wrong dots but report just the
// first five.
void expect_same_dots(const Dots& printed, const Dots& screen, int rows) {
  int wrong = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (printed[y][x] != screen[y][x] && wrong++ < 5)
        ADD_FAILURE() << "dot (" << x << "," << y << ")";
  EXPECT_EQ(wrong, 0);
}

TEST_F(HardcopyTest, EpsonModeTenIsTheBlackTestInBands) {
  const Bytes command = hardcopy::epson_command(10);
  ASSERT_EQ(command, (Bytes{27, 'L'}));
  hardcopy::epson_dump(0, command);
  const Bytes data = printed();
  // ESC "3" 24, then 44 bands of command, two count bytes, 640 columns and CR LF, then FF CR LF:
  // 28430 bytes.
  EXPECT_EQ(data.size(), 3u + 44 * (2 + 2 + 640 + 2) + 3);
  const Dots dots = decode_epson(data, command);
  expect_same_dots(dots, screen_black(true), kHeight);
  // 44 bands cover 352 rows but the screen has 348, so the last four rows of the last band must
  // stay white.
  for (int y = kHeight; y < 44 * 8; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_FALSE(dots[y][x]) << "below the screen at " << x << "," << y;
}

TEST_F(HardcopyTest, EpsonFirstByteHoldsRowZeroInBitSeven) {
  struct Case {
    int y;
    std::uint8_t first;
  };
  // The top dot of a band is the high bit: row 3 gives 0x80 >> 3 = 16.
  for (Case c : {Case{0, 128}, Case{7, 1}, Case{3, 16}}) {
    platform::clear_device();
    platform::put_pixel(0, c.y, 15);
    std::filesystem::remove(printer_file);
    platform::printer_configure(printer_file);
    hardcopy::epson_dump(0, hardcopy::epson_command(10));
    const Bytes data = printed();
    ASSERT_GT(data.size(), 7u);
    // Three bytes of line spacing, two of command and two of column count come first, so index 7
    // is column 0 of band 0.
    EXPECT_EQ(data[7], c.first) << "black pixel at (0," << c.y << ")";
  }
}

TEST_F(HardcopyTest, EpsonCommandsByMode) {
  // Indexed by mode: 0 to 7 use ESC "*" with the mode number, 8 repeats mode 0, and 9 to 12 have
  // letter commands.
  const std::vector<Bytes> want = {{27, '*', 0}, {27, '*', 1}, {27, '*', 2}, {27, '*', 3},
                                   {27, '*', 4}, {27, '*', 5}, {27, '*', 6}, {27, '*', 7},
                                   {27, '*', 0}, {27, 'K'},    {27, 'L'},    {27, 'Y'},
                                   {27, 'Z'}};
  for (int mode = 0; mode <= 12; ++mode)
    EXPECT_EQ(hardcopy::epson_command(mode), want[mode]) << mode;
  for (int mode : {-1, 13, 19, 21, 94}) EXPECT_TRUE(hardcopy::epson_command(mode).empty()) << mode;
}

TEST_F(HardcopyTest, EpsonModeEightEqualsModeZeroAndNoCommandPrintsNothing) {
  hardcopy::epson_dump(0, hardcopy::epson_command(0));
  const Bytes mode0 = printed();
  std::filesystem::remove(printer_file);
  platform::printer_configure(printer_file);
  hardcopy::epson_dump(0, hardcopy::epson_command(8));
  EXPECT_EQ(printed(), mode0);
  // Decoding proves that mode 0 produced a complete dump; two empty outputs would also have
  // compared equal.
  decode_epson(mode0, {27, '*', 0});

  std::filesystem::remove(printer_file);
  platform::printer_configure(printer_file);
  hardcopy::epson_dump(0, hardcopy::epson_command(13));
  EXPECT_TRUE(printed().empty());
}

TEST_F(HardcopyTest, HpNormalAndHinormRowsAreTheBlackTest) {
  struct Case {
    int dpi;
    bool single_row;
    const char* resolution;
  };
  for (Case c : {Case{100, true, "100"}, Case{75, true, "75"}, Case{150, true, "150"},
                 Case{300, true, "300"}, Case{100, false, "100"}}) {
    SCOPED_TRACE(std::to_string(c.dpi) + (c.single_row ? " single" : " hinorm"));
    std::filesystem::remove(printer_file);
    platform::printer_configure(printer_file);
    hardcopy::print_settings.hp_resolution_dpi = c.dpi;
    hardcopy::print_settings.hp_single_row = c.single_row;
    hardcopy::hp_dump(0);
    const HpStream hp = decode_hp(printed(), 80);
    EXPECT_EQ(hp.resolution, c.resolution);
    const int copies = c.single_row ? 1 : 2;
    // Checked with ASSERT because the loop below indexes the rows. The dump sends 349 lines, one
    // more than the screen has, and each line twice when single row is off.
    ASSERT_EQ(hp.rows.size(), 349u * copies);
    Dots dots = blank_dots(kWidth, 349);
    for (int y = 0; y < 349; ++y) {
      const Bytes& row = hp.rows[y * copies];
      if (!c.single_row) {
        EXPECT_EQ(hp.rows[y * 2 + 1], row) << "row " << y << " sent twice";
      }
      for (int x = 0; x < kWidth; ++x) dots[y][x] = bit(row, x);
    }
    expect_same_dots(dots, screen_black(true), kHeight);
    EXPECT_EQ(hp.rows.back(), Bytes(80, 0)) << "the row past the screen is blank";
  }
}

TEST_F(HardcopyTest, HpSidewaysIsTheScreenTurnedClockwise) {
  // Resolution 0 selects the sideways dump, which still announces 75 dpi to the printer.
  hardcopy::print_settings.hp_resolution_dpi = 0;
  hardcopy::hp_dump(0);
  const HpStream hp = decode_hp(printed(), 44);
  EXPECT_EQ(hp.resolution, "75");
  // 41 blank margin rows, then one row for each of 640 columns and one blank row past the right
  // edge.
  ASSERT_EQ(hp.rows.size(), 41u + 641u);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(hp.rows[i], Bytes(44, 0)) << "margin row " << i;
  // Row i is screen column x = i; bit n of it is screen line 348 - n.
  const Dots screen = screen_black(true);
  int wrong = 0;
  for (int x = 0; x < 641; ++x) {
    const Bytes& row = hp.rows[41 + x];
    for (int n = 0; n < 44 * 8; ++n) {
      const int y = 348 - n;
      const bool want = x < kWidth && y >= 0 && y < kHeight && screen[y][x];
      if (bit(row, n) != want && wrong++ < 5) ADD_FAILURE() << "column " << x << " line " << y;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(HardcopyTest, BlackTestByColourMode) {
  for (int slot = 0; slot < 16; ++slot) {
    screen::colour_mode = true;
    EXPECT_EQ(hardcopy::prints_black(slot), expected_black(slot, true)) << slot;
    screen::colour_mode = false;
    EXPECT_EQ(hardcopy::prints_black(slot), slot != 0) << slot;
  }
  screen::colour_mode = true;
  EXPECT_FALSE(hardcopy::prints_black(7)) << "the plot fill prints white";
  EXPECT_TRUE(hardcopy::prints_black(15));

  screen::colour_mode = false;
  hardcopy::epson_dump(0, hardcopy::epson_command(10));
  expect_same_dots(decode_epson(printed(), {27, 'L'}), screen_black(false), kHeight);
}

TEST_F(HardcopyTest, UnwritablePrinterIsAWriteFaultNotACrash) {
  platform::printer_configure("/nonexistent-folder/printer");
  EXPECT_EQ(hardcopy::printer_send(0, "x"), hardcopy::kWriteFault);
  // The dumps return nothing to check here; the test holds that they come back when the port
  // cannot be opened.
  hardcopy::hp_dump(0);
  hardcopy::epson_dump(0, hardcopy::epson_command(10));
  EXPECT_EQ(hardcopy::printer_send(3, "x"), hardcopy::kWriteFault) << "no fourth port";

  platform::printer_configure("|exit 0");
  // The command exits without reading, and 200000 bytes are more than a default Linux pipe holds,
  // so the write cannot finish by buffering alone.
  std::string page(200000, 'x');
  EXPECT_EQ(hardcopy::printer_send(0, page), hardcopy::kWriteFault) << "a queue that went away";
  platform::printer_close_all();
}

}  // namespace
}  // namespace hardcopy_test
