// The printer channel and the two printer families' screen dumps.
#include <array>
#include <string>

#include "hardcopy/hardcopy.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace hardcopy {

// Prints the current graphics view: the view is copied once, each slot is judged black or white,
// and dots are packed eight to a byte behind the printer's own graphics command. Epson dumps send
// bands of eight rows as column bytes; HP dumps send raster rows, upright or turned. Dumps and
// help text alike go out through printer_send, whose result the dumps check only for the opening
// HP commands. The HP settings are read while the dump runs, so they must be set before it.
PrintSettings print_settings;

void set_print_mode(std::uint16_t mode) {
  print_settings.print_mode = mode;
}

void set_printer_number(int number) {
  // Only the low eight bits are kept, so 256 would become 0.
  print_settings.printer_number = static_cast<std::uint8_t>(number);
}

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kSelected = 0x10;
constexpr std::uint8_t kPaperOut = 0x20;

// Which colour slots print black in colour mode.
constexpr std::array<bool, 16> kBlackSlots = {false, false, false, true,  true, true,  true, false,
                                              true,  false, true,  false, true, false, true, true};

// Epson/IBM commands by print mode: ESC and these bytes.
constexpr std::array<std::array<std::uint8_t, 2>, 13> kEpsonCommands = {{{'*', 0},
                                                                         {'*', 1},
                                                                         {'*', 2},
                                                                         {'*', 3},
                                                                         {'*', 4},
                                                                         {'*', 5},
                                                                         {'*', 6},
                                                                         {'*', 7},
                                                                         {'*', 0},
                                                                         {'K', 0},
                                                                         {'L', 0},
                                                                         {'Y', 0},
                                                                         {'Z', 0}}};

constexpr int kEpsonColumns = 640;
constexpr int kSidewaysMarginRows = 41;

bool help_printer_ready = false;

// A literal passed here ends at its first zero byte, so a command with a zero parameter can't be
// built this way; epson_command fills a byte vector instead.
std::string esc(std::string_view text) {
  return std::string(1, static_cast<char>(kEsc)) + std::string(text);
}

// Eight dots as one byte, bit 7 first: dot(j) for j = 0..7.
template <typename Dot>
std::uint8_t dot_byte(Dot dot) {
  std::uint8_t byte = 0;
  for (int j = 0; j < 8; ++j) {
    if (dot(j)) byte |= static_cast<std::uint8_t>(0x80 >> j);
  }
  return byte;
}

const char* resolution_command(int dpi) {
  switch (dpi) {
    case 0:
    case 75:
      return "*t75R";
    case 150:
      return "*t150R";
    case 300:
      return "*t300R";
    default:
      return "*t100R";
  }
}

}  // namespace

int printer_send(int printer, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  const std::uint8_t status = platform::printer_write_span(printer, bytes).status;
  // Only a cleared select bit counts as failure, and paper-out then merely picks the code. A
  // printer that reports paper-out while still selected returns 0.
  if ((status & kSelected) == 0) return (status & kPaperOut) != 0 ? kOutOfPaper : kWriteFault;
  return 0;
}

int printer_send(int printer, std::string_view text) {
  return printer_send(printer,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool prints_black(int slot) {
  if (!screen::colour_mode) return slot != 0;
  // The mask keeps the index inside the table: slot 19 is looked up as 3 and prints black.
  return kBlackSlots[static_cast<std::size_t>(slot & 15)];
}

PageCopy copy_page() {
  const platform::ViewPort v = platform::get_view_settings();
  PageCopy page;
  // View corners are inclusive, so 0 to 639 gives 640 columns.
  page.width = v.x2 - v.x1 + 1;
  page.height = v.y2 - v.y1 + 1;
  platform::get_slots(0, 0, page.width - 1, page.height - 1, page.slots);
  return page;
}

// Points off the page count as white; both dumps rely on this to pad their last bytes and margins.
bool black_dot(const PageCopy& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
  return prints_black(page.slot(x, y));
}

// Mode 3 gives ESC * 3, mode 10 just ESC L. A mode out of range gives an empty command, on which
// epson_dump sends nothing.
std::vector<std::uint8_t> epson_command(int mode) {
  if (mode < 0 || mode > kLastEpsonMode) return {};
  const auto& c = kEpsonCommands[static_cast<std::size_t>(mode)];
  if (c[0] == '*') return {kEsc, c[0], c[1]};
  return {kEsc, c[0]};
}

void epson_dump(int printer, std::span<const std::uint8_t> command) {
  if (command.empty()) return;
  const PageCopy page = copy_page();
  // Line spacing of 24/216 inch equals eight dots at 72 per inch, so successive bands join without
  // gaps.
  printer_send(printer, esc("3\x18"));
  const int last_row = page.height - 1;
  std::vector<std::uint8_t> band;
  for (int y0 = 0; y0 < last_row; y0 += 8) {
    band.assign(command.begin(), command.end());
    // The column count goes low byte first: 640 is sent as 128, then 2.
    band.push_back(kEpsonColumns & 0xFF);
    band.push_back(kEpsonColumns >> 8);
    // The count above promises exactly 640 data bytes, so a narrower page is filled up with white
    // columns.
    for (int x = 0; x < kEpsonColumns; ++x) {
      band.push_back(
          dot_byte([&](int j) { return y0 + j <= last_row && black_dot(page, x, y0 + j); }));
    }
    band.push_back('\r');
    band.push_back('\n');
    printer_send(printer, band);
  }
  printer_send(printer, "\f\r\n");
}

void hp_dump(int printer) {
  const bool sideways = print_settings.hp_resolution_dpi == 0;
  const PageCopy page = copy_page();
  const int width = page.width;
  const int height = page.height;
  // A 640-dot row takes 633 / 8 + 1 = 80 bytes. Sideways, a height of 350 takes 343 / 8 + 2 = 44
  // bytes, room for the blank dot that leads each row.
  const int row_bytes = sideways ? (height - 7) / 8 + 2 : (width - 7) / 8 + 1;
  const int last_row = sideways ? width - 1 : height - 1;

  for (const std::string& command :
       {esc("E"), esc(resolution_command(print_settings.hp_resolution_dpi)), esc("&a5C"),
        esc("*r1A")}) {
    // A printer that fails here gets no rows at all.
    if (printer_send(printer, command) != 0) return;
  }
  const std::string header = esc("*b") + std::to_string(row_bytes) + "W";
  std::vector<std::uint8_t> row;
  auto send_row = [&](auto dot_of_byte) {
    row.assign(header.begin(), header.end());
    for (int k = 0; k < row_bytes; ++k)
      row.push_back(dot_byte([&](int j) { return dot_of_byte(k, j); }));
    printer_send(printer, row);  // a row the printer did not take is not tried again
  };

  if (sideways) {
    for (int i = 0; i < kSidewaysMarginRows; ++i) send_row([](int, int) { return false; });
  }
  // Runs one step past the last row, which adds a blank row at the end.
  for (int i = 0; i <= last_row + 1; ++i) {
    if (sideways) {
      // Page column i becomes a printed row, read from the bottom up. With height 350, the first
      // dot asks for y = 350, off the page and white; the next is the bottom row, 349.
      send_row([&](int k, int j) { return black_dot(page, i, height - 8 * k - j); });
      continue;
    }
    auto line = [&](int k, int j) { return black_dot(page, 8 * k + j, i); };
    send_row(line);
    // Upright rows are printed twice unless single rows are set, so 350 page rows become 700.
    if (!print_settings.hp_single_row) send_row(line);
  }
  printer_send(printer, esc("*rB") + esc("E"));
}

void open_help_printer() {
  // The host's LPT1 destination takes bytes as they are, the raw mode the help
  // text needs; it is opened at the first byte, so an unused printer leaves no file.
  help_printer_ready = true;
}

// Text sent before open_help_printer is dropped silently. It goes to printer 0, whatever printer
// number is set.
void help_printer_send(std::string_view text) {
  if (help_printer_ready) printer_send(0, text);
}

}  // namespace hardcopy
